/*
 * Books a warehouse document in steps chosen by a version record: every later kDM_ constant copies
 * an earlier one with some fields changed, and one class reads those fields to pick checks,
 * procedures and logs. Kroki loads the packet into m.cds, resolves the MPZ, checks the caller's
 * key and goes over the rows three times. Pass 1 checks the rows and may fill in MPK, pass 2
 * writes document identifiers into them, and pass 3 posts what the rows then hold, so the order is
 * fixed. A KoniecKroku thrown by a step ends the run and becomes the answer in one place.
 */
#include "documents/dokument_magazynowy_krokowo.h"

#include <optional>
#include <vector>

#include "documents/kroki.h"
#include "platform/text/oledate.h"
#include "service/dokument_ksiegowy.h"
#include "service/ksiegowanie.h"
#include "service/log.h"
#include "service/pakiety.h"
#include "service/sprawdzenia.h"
#include "service/wykonanie_procedury.h"
#include "service/zrzut_parametrow.h"

namespace dravolen::documents {

// The values the other versions start from: a change here reaches each of them unless a modifier
// on its way sets the field again. sprzedawca, for example, stays false in 8_2_0 and 9_6_0 and is
// true from 10_1_0 on.
const WersjaDokumentuMagazynowego kDM_1{
    .kontekst = "HurtDokumentMagazynowyDodaj",
    .sprawdzenieWersji = true,
    .kontrolaKlucza = KontrolaKluczaDM::Ogolna,
    .mpzPrzedKontrolaKlucza = false,
    .lancuchKluczy = true,
    .wyszukanieZWaluta = false,
    .ksiegowania = KsiegowaniaDM::Zwykle,
    .sprzedawca = false,
    .zrzut = ZrzutDM::Brak,
    .logBazy = LogBazyDM::Brak,
    .mapowanieMpk = false,
    .opisDokumentu = false,
    .dokumentyPrzyjecia = false,
    .centraZnane = false,
};

namespace {

// Applied outermost, since the copied record still carries the name of the version it came from.
// The record is taken by value, so the source constant stays as it was.
WersjaDokumentuMagazynowego odmiana(WersjaDokumentuMagazynowego w, const char* kontekst) {
    w.kontekst = kontekst;
    return w;
}

// Leaves lancuchKluczy on, which the linked postings need: they read the posting identifier and
// key that pass 2 writes into the row.
WersjaDokumentuMagazynowego zPowiazaniami(WersjaDokumentuMagazynowego w) {
    w.ksiegowania = KsiegowaniaDM::Powiazane;
    return w;
}

// 9_6_0: the warehouse key check after the MPZ, documents found with their
// currency, postings under the caller's key; no version check.
WersjaDokumentuMagazynowego magazynowa(WersjaDokumentuMagazynowego w) {
    w.sprawdzenieWersji = false;
    w.kontrolaKlucza = KontrolaKluczaDM::Magazynowa;
    // This key check sends the MPZ identifier to its procedure, so the identifier must be read
    // first.
    w.mpzPrzedKontrolaKlucza = true;
    // Goes together with ZKluczem, which makes its own identifier and sends the caller's key, so
    // the rows need no chain.
    w.lancuchKluczy = false;
    w.wyszukanieZWaluta = true;
    w.ksiegowania = KsiegowaniaDM::ZKluczem;
    w.centraZnane = true;
    return w;
}

// Adds one call at the end of pass 3, inside the transaction of the postings.
WersjaDokumentuMagazynowego zeSprzedawca(WersjaDokumentuMagazynowego w) {
    w.sprzedawca = true;
    return w;
}

// 10_4_0: the dump, the database log, the cost-centre mapping, the description.
WersjaDokumentuMagazynowego zLogiem(WersjaDokumentuMagazynowego w) {
    w.zrzut = ZrzutDM::GdyTestowanie;
    w.logBazy = LogBazyDM::GdyUstawienie;
    w.mapowanieMpk = true;
    w.opisDokumentu = true;
    return w;
}

// Replaces both log rules set by zLogiem: the database log no longer depends on the setting, and
// the dump is written at the start only when testing with that setting off, and again after an
// error. The cost-centre mapping and the description stay on.
WersjaDokumentuMagazynowego zPrzyjeciami(WersjaDokumentuMagazynowego w) {
    w.zrzut = ZrzutDM::BezLoguBazyIPoBledach;
    w.logBazy = LogBazyDM::Zawsze;
    w.dokumentyPrzyjecia = true;
    return w;
}

}  // namespace

// Constants of one source file are initialised in the order they are written, so a version must
// stand below the one it copies.
const WersjaDokumentuMagazynowego kDM_8_2_0 = odmiana(zPowiazaniami(kDM_1), "HurtDokumentMagazynowyDodaj");
const WersjaDokumentuMagazynowego kDM_9_6_0 = odmiana(magazynowa(kDM_1), "HurtDokumentMagazynowyDodaj_9_6_0");
const WersjaDokumentuMagazynowego kDM_10_1_0 =
    odmiana(zeSprzedawca(kDM_9_6_0), "HurtDokumentMagazynowyDodaj_10_1_0");
// Read from the inside out: kDM_1, then magazynowa, zeSprzedawca and zLogiem. It therefore has no
// version check and posts under the caller's key.
const WersjaDokumentuMagazynowego kDM_10_4_0 = odmiana(zLogiem(kDM_10_1_0), "HurtDokumentMagazynowyDodaj_10_4_0");
const WersjaDokumentuMagazynowego kDM_13_3_0 =
    odmiana(zPrzyjeciami(kDM_10_4_0), "HurtDokumentMagazynowyDodaj_13_3_0");

namespace {

using ado::TRADOStoredProc;
using datasets::TClientDataSet;

// The log takes UTF-16, while these parameters arrive in Windows-1250.
std::u16string u16(const std::string& cp1250) { return text::cp1250ToUtf16(cp1250); }

// One call's work. The rows of ds_ carry values from pass to pass, and two flags carry the key
// check's decision to the deletion and to the final result.
class DokumentMagazynowy {
public:
    DokumentMagazynowy(service::TKsiegowanie& m, const WersjaDokumentuMagazynowego& v,
                       const ParametryDokumentuMagazynowego& p, WynikDokumentuMagazynowego& w)
        : m_(m), v_(v), p_(p), w_(w), ds_(m.cds) {}

    void Wykonaj() {
        w_.pblad.clear();
        // Failure is the starting answer, so each early return below answers it without setting it
        // again.
        w_.wynik = service::WynikBlad;
        // Checked before logging in. The comparison is exact, so "t" or an empty text is refused;
        // later steps can take anything but "N" as "T".
        if (p_.pAKTUALIZUJ != "T" && p_.pAKTUALIZUJ != "N") {
            w_.pblad = cp("Parametr \"pAKTUALIZUJ\" może przyjmować wartości \"T\" lub \"N\"");
            service::ZapiszLog(w_.pblad, v_.kontekst);
            return;
        }
        PoZalogowaniu(m_, p_.plogin, w_.pblad, v_.kontekst, [&] { Kroki(); });
    }

private:
    bool testowanie() const { return service::flagaWlaczona(m_.Testowanie); }
    bool logDoBazy() const { return service::flagaWlaczona(m_.ZapisacLogDoBazy); }

    void Kroki() {
        try {
            if (v_.zrzut == ZrzutDM::GdyTestowanie && testowanie()) Zrzut();
            if (v_.zrzut == ZrzutDM::BezLoguBazyIPoBledach && testowanie() && !logDoBazy()) Zrzut();
            // Comes before the version check and the packet, so calls refused there are logged
            // too.
            LogBazy();
            if (v_.sprawdzenieWersji) {
                std::u16string blad;
                // Ends with the WynikBlad set in Wykonaj; the text in blad is not passed to pblad.
                if (service::SprawdzWersjeVAMFK(m_, p_.plogin, blad) != 0) return;
            }
            Pakiet();
            if (v_.mpzPrzedKontrolaKlucza) Mpz();
            KontrolaKlucza();
            if (!v_.mpzPrzedKontrolaKlucza) Mpz();
            Przebieg1();
            // Between the passes on purpose: a row refused in pass 1 ends the call while the
            // earlier postings still stand.
            UsuniecieWczesniejszych();
            Przebieg2();
            Przebieg3();
            // "T" alone does not mean booked again: with no earlier postings usunieto_ is false
            // and the answer is WynikWykonano.
            w_.wynik = p_.pAKTUALIZUJ == "T" && usunieto_ ? service::WynikZaksiegowanoPonownie : service::WynikWykonano;
        } catch (const KoniecKroku& k) {
            ZakonczKroki(m_, k, w_.pblad, w_.wynik, v_.kontekst);
            // Does not ask for testowanie(), so a failed 13_3_0 call is dumped in normal work too;
            // with testing on and the database log setting off it is dumped a second time. An
            // already booked key is an ordinary answer and is left out.
            if (v_.zrzut == ZrzutDM::BezLoguBazyIPoBledach && k.wynik != service::WynikJuzZaksiegowano) Zrzut();
        }
    }

    // --- the dump and the database log
    void Zrzut() {
        namespace z = service::zrzut;
        const std::u16string mpz = u16(p_.pMPZ), klucz = u16(p_.pID_KLUCZ_OBCY), flaga = u16(p_.pAKTUALIZUJ),
                             sprzedawca = u16(p_.pSPRZEDAWCA);
        std::vector<z::Pozycja> pozycje = {z::Tekst("    pDane:", p_.Dane),
                                           z::Liczba("    pID_FIRMY: ", p_.pID_FIRMY),
                                           z::Tekst("    pMPZ: ", mpz),
                                           z::Tekst("    pID_KLUCZ_OBCY: ", klucz),
                                           z::Tekst("    pAKTUALIZUJ: ", flaga),
                                           z::Tekst("    pSPRZEDAWCA: ", sprzedawca)};
        if (v_.dokumentyPrzyjecia) pozycje.push_back(z::Tekst("    pDokumentyPrzyjecia: ", p_.pDokumentyPrzyjecia));
        service::ZapiszLog(service::ZrzutParametrowLubBlad(u16(p_.plogin), pozycje), v_.kontekst);
    }

    void LogBazy() {
        // Zawsze passes both tests, and GdyUstawienie passes only with the setting on.
        if (v_.logBazy == LogBazyDM::Brak || (v_.logBazy == LogBazyDM::GdyUstawienie && !logDoBazy())) return;
        // A failed log entry is only noted in the log; the booking goes on.
        try {
            service::UstawParametry(
                m_.sp("spLogHurtDM"),
                {{"@p_Dane", std::u16string(p_.Dane)},
                 {"@p_IdFirmy", p_.pID_FIRMY},
                 {"@p_Mpz", p_.pMPZ},
                 {"@p_IdKluczObcy", p_.pID_KLUCZ_OBCY},
                 {"@p_Aktualizuj", p_.pAKTUALIZUJ},
                 {"@p_Sprzedawca", p_.pSPRZEDAWCA},
                 {"@p_DokumentyPrzyjecia", v_.dokumentyPrzyjecia ? std::u16string(p_.pDokumentyPrzyjecia)
                                                                 : std::u16string()}})
                .execProc();
        } catch (const std::exception& e) {
            service::ZapiszLog(std::string("Wystapil blad podczas zapisywania parametrow do tabeli log-> ") + e.what(),
                               v_.kontekst);
        }
    }

    // --- packet, MPZ, key
    void Pakiet() {
        // An empty packet is thrown into the same handler as an unreadable one, so both answer
        // WynikBladStrumienia with the same opening text.
        try {
            service::WczytajPakietRoboczy(ds_, p_.Dane);
            if (service::PakietPusty(ds_)) throw std::runtime_error("Dataset jest pusty");
        } catch (const std::exception& e) {
            throw KoniecKroku{cp("Błąd podczas wczytywania strumienia : ") + e.what(), false, false,
                              service::WynikBladStrumienia};
        }
    }

    // Hides the function of the same name in the namespace, so the call inside has to be
    // qualified.
    Value ZwrocIdMpz(const std::string& symbol) { return documents::ZwrocIdMpz(m_, p_.pID_FIRMY, symbol); }

    void Mpz() {
        Krok("Błąd podczas odczytywania identyfikatora MPZ -> ", [&] { idMpz_ = ZwrocIdMpz(p_.pMPZ); });
        // Versions without centraZnane go on with a Null identifier.
        if (v_.centraZnane && idMpz_.isNull())
            throw KoniecKroku{cp("Nie odnaleziono MPZ o podanym symbolu (") + p_.pMPZ + ")"};
    }

    // A row's cost centre: looked up, and refused when it is named but unknown.
    void Mpk() {
        // The identifier serves only the check: the posting sends the row's MPK symbol. An empty
        // symbol is accepted.
        const std::string mpk = tekstPola(ds_, "MPK");
        const Value id = ZwrocIdMpz(mpk);
        if (v_.centraZnane && !mpk.empty() && id.isNull())
            throw KoniecKroku{cp("Nie odnaleziono MPK o podanym symbolu (") + mpk + ")"};
    }

    // Answered at once; the deletion of the earlier postings waits until the
    // read-only checks of pass 1 have passed.
    void KontrolaKlucza() {
        int odpowiedz = 0;
        Krok("Błąd podczas sprawdzania kluczy obcych -> ", [&] {
            if (v_.kontrolaKlucza == KontrolaKluczaDM::Ogolna) {
                odpowiedz = service::SprawdzKluczeObce(m_, Value(p_.pID_KLUCZ_OBCY), p_.pMPZ, p_.pID_FIRMY);
            } else {
                // Needs Mpz to have run; the versions that come this way also have centraZnane, so
                // a Null identifier was refused there.
                TRADOStoredProc& sp = service::UstawParametry(m_.sp("spSprawdzDMKHKsiegowania"),
                                                              {{"@P_ID_KLUCZ_OBCY", p_.pID_KLUCZ_OBCY},
                                                               {"@P_ID_MPZ", idMpz_.asInt32()},
                                                               {"@P_ID_FIRMY", p_.pID_FIRMY}});
                odpowiedz = service::WykonajIZwrocWynik(sp);
            }
        }, true);
        // Zero means no earlier postings under this key. Otherwise "N" ends the call as already
        // booked, and "T" only notes that they are to be deleted.
        if (odpowiedz == 0) return;
        if (p_.pAKTUALIZUJ == "N")
            throw KoniecKroku{cp("Zapis o takim kluczu został zaksięgowany -> ") + p_.pID_KLUCZ_OBCY, false, false,
                              service::WynikJuzZaksiegowano};
        doUsuniecia_ = true;
    }

    void UsuniecieWczesniejszych() {
        if (!doUsuniecia_) return;
        Krok("Błąd podczas sprawdzania kluczy obcych -> ", [&] {
            // The deletion follows the same choice as the check: the general one goes by the key
            // alone, the warehouse one by key, MPZ and company, so that it removes what its own
            // check asked about.
            if (v_.kontrolaKlucza == KontrolaKluczaDM::Ogolna)
                service::WykonajWTransakcji(
                    m_, service::UstawParametry(m_.sp("spUsunDM"), {{"@ID_KLUCZ_OBCY", p_.pID_KLUCZ_OBCY}}));
            else
                service::WykonajWTransakcji(m_, service::UstawParametry(m_.sp("spUsunDMKHKsiegowanie"),
                                                                        {{"@P_ID_KLUCZ_OBCY", p_.pID_KLUCZ_OBCY},
                                                                         {"@P_ID_MPZ", idMpz_},
                                                                         {"@P_ID_FIRMY", p_.pID_FIRMY}}));
            // Set only after the procedure has returned, so the result never speaks of a renewed
            // booking when the deletion failed.
            usunieto_ = true;
        }, true);
    }

    // --- pass 1: accounts, cost centres and document symbols
    static text::DateParts okres(const Value& data) { return text::decodeDate(data.asDate().days); }

    void Przebieg1() {
        Krok("Błąd podczas dodawania dokumentu magazynowego -> ", [&] {
            for (ds_.First(); !ds_.Eof(); ds_.Next()) {
                // Taken from each row, so one packet may hold documents of several months.
                const text::DateParts data = okres(ds_.FieldByName("DATA_WYSTAWIENIA_DOK"));
                Krok("Błąd podczas tworzenia konta -> ", [&] {
                    service::SprawdzUtworzKonto(m_, p_.pID_FIRMY, ds_.FieldByName("KONTO"), data.year, data.month);
                }, true);
                // A sibling code takes precedence over the row's own MPK, which MapujMpk
                // overwrites. Without a code the row's MPK is looked up as in the earlier
                // versions.
                if (v_.mapowanieMpk && !tekstPola(ds_, "ID_ZNT_MPK").empty())
                    Krok("Błąd podczas odczytywania identyfikatora MPK(ZNT) -> ", [&] { MapujMpk(); });
                else
                    Krok("Błąd podczas odczytywania identyfikatora MPK -> ", [&] { Mpk(); });
                SymbolDokumentu();
            }
        });
    }

    // The sibling dictionary's code of the row's cost centre becomes its
    // MPK; a code the dictionary does not know is refused rather than
    // posted without a cost centre.
    void MapujMpk() {
        const std::string kod = tekstPola(ds_, "ID_ZNT_MPK");
        TRADOStoredProc& sp = service::UstawParametry(
            m_.sp("spZwrocMpzzZntMpz"),
            {{"@P_ID_FIRMY", p_.pID_FIRMY}, {"@P_ID_ZNT", kod}, {"@P_ID_MPZ", Value()}, {"@P_KOD_MPZ", Value()}});
        sp.execProc();
        const Value mpk = sp.param("@P_KOD_MPZ");
        if (mpk.isNull()) throw std::runtime_error(cp("Nie odnaleziono MPK dla kodu ") + kod);
        // Stored in the row because pass 3 takes the cost centre from there.
        service::ZapiszPoleWiersza(ds_, "MPK", mpk);
    }

    // "DP" is also the type OtworzDokument gives to a new document; the two must agree.
    void SymbolDokumentu() { SprawdzSymbolDokumentu(m_, p_.pID_FIRMY, tekstPola(ds_, "SYMBOL_DOKUMENTU"), "DP"); }

    // --- pass 2: documents and identifiers
    void Przebieg2() {
        Krok("Błąd podczas odczytywania parametrów dokumentu -> ", [&] {
            // No document is open before the first row, whatever its number.
            std::optional<std::int32_t> numer;
            Value idDokumentu;
            // Starts the chain of keys: with the caller's key K and new identifiers G1, G2, G3,
            // the three rows get the keys K, G1 and G2. Each posting thus points to the one before
            // it, and the first to the caller.
            std::string poprzedniKlucz = p_.pID_KLUCZ_OBCY;
            for (ds_.First(); !ds_.Eof(); ds_.Next()) {
                const Value idKsiegowania = service::NowyGuid();
                const std::int32_t lp = ds_.FieldByName("LP_DOKUMENTU").asInt32();
                // Only a change of number opens a document, so the rows of one must stand
                // together: the numbers 1, 1, 2, 1 open three times, and the last row goes through
                // the search again.
                if (!numer || lp != *numer) {
                    numer = lp;
                    idDokumentu = OtworzDokument();
                }
                // Editing starts after OtworzDokument, which reads the row's fields; Post must
                // close it before the loop moves on.
                ds_.Edit();
                if (v_.lancuchKluczy) {
                    ds_.SetFieldValue("ID_KSIEGOWANIA_ALT", idKsiegowania);
                    ds_.SetFieldValue("ID_KLUCZ_OBCY", poprzedniKlucz);
                    poprzedniKlucz = idKsiegowania.asString();
                }
                ds_.SetFieldValue("ID_DOKUMENTU_ALT", idDokumentu);
                ds_.Post();
            }
        }, true);
    }

    // The document of a run, found again by symbol, date and warehouse, or
    // created; always created when the run's first row asks for it.
    Value OtworzDokument() {
        const Value data = ds_.FieldByName("DATA_WYSTAWIENIA_DOK");
        const text::DateParts d = okres(data);
        const std::string symbol = tekstPola(ds_, "SYMBOL_DOKUMENTU");
        const std::string magazyn = tekstPola(ds_, "MAGAZYN");
        const std::string opis = tekstPola(ds_, "OPIS");
        Value id;
        // With "T" the search is skipped and id stays Null, which leads to a new document below.
        if (tekstPola(ds_, "CZY_KSIEGOWAC_INDYWIDUALNIE") != "T") {
            // The two procedures name their parameters alike but for the prefix: "@P_ROK" in one
            // is "@ROK" in the other.
            const std::string p = v_.wyszukanieZWaluta ? "@P_" : "@";
            TRADOStoredProc& sp = m_.sp(v_.wyszukanieZWaluta ? "spZwrocDokumentWaluta" : "spZwrocDokumentNrObcy_5_8_0");
            sp.beginExecution();
            sp.setParam(p + "ID_FIRMY", p_.pID_FIRMY);
            sp.setParam(p + "ID_MPZ", idMpz_);
            sp.setParam(p + "SYMBOL_DOKUMENTU", symbol);
            sp.setParam(p + "DATA_WYSTAWIENIA", data);
            sp.setParam(p + "ROK", d.year);
            sp.setParam(p + "MIESIAC", d.month);
            // The warehouse goes in as the external number, the same field a new header stores it
            // in, so a document created by one call can be found by the next.
            sp.setParam(p + "NR_OBCY", magazyn);
            if (v_.wyszukanieZWaluta) sp.setParam("@P_SYMBOL_WALUTY", "PLN");
            sp.execProc();
            id = sp.param(p + "ID_DOKUMENTU_ALT");
        }
        // Null covers both a skipped search and one that found nothing.
        if (!id.isNull()) return id;
        service::NowyDokumentKsiegowy n;
        // The identifier is made before the insert and returned to pass 2 for every row of the
        // run.
        n.idDokumentuAlt = service::NowyGuid();
        n.idFirmy = p_.pID_FIRMY;
        n.idMpz = idMpz_;
        n.dataWystawienia = data;
        n.symbolDokumentu = symbol;
        n.typDokumentu = "DP";
        n.rok = d.year;
        n.miesiac = d.month;
        n.nrObcy = magazyn;
        // Versions without the description leave the field at its default, though the row may hold
        // a text.
        if (v_.opisDokumentu) n.opis = opis;
        service::DodajDokumentKsiegowy(m_, n);
        return n.idDokumentuAlt;
    }

    // --- pass 3: the postings, in one transaction
    void Przebieg3() {
        Krok("Błąd podczas księgowania dokumentów magazynowych -> ", [&] {
            // The headers were added in pass 2, before this point, so they are not part of this
            // transaction. An exception from any row skips the commit below, so the rows are
            // committed together.
            m_.RozpocznijTransakcje();
            for (ds_.First(); !ds_.Eof(); ds_.Next()) {
                switch (v_.ksiegowania) {
                    case KsiegowaniaDM::Zwykle: Ksiegowanie(); break;
                    case KsiegowaniaDM::Powiazane: KsiegowaniePowiazane(); break;
                    case KsiegowaniaDM::ZKluczem: KsiegowanieZKluczem(); break;
                }
            }
            // Runs once, after the last row and before the commit. The parameter is named for a
            // document but takes the caller's key, which the postings of these versions were
            // given.
            if (v_.sprzedawca)
                service::UstawParametry(m_.sp("spUzupelnijSprzedawce"), {{"@P_ID_DOKUMENTU_ALT", p_.pID_KLUCZ_OBCY},
                                                                         {"@P_SPRZEDAWCA", p_.pSPRZEDAWCA}})
                    .execProc();
            m_.ZatwierdzTransakcje();
        }, true);
    }

    // Reads the row the loop of pass 3 stands on.
    const Value& pole(std::string_view nazwa) const { return ds_.FieldByName(nazwa); }

    // The values every version's posting takes from its row; what is not
    // set goes as Null (the correction, the link, the cash-report posting).
    TRADOStoredProc& UstawKsiegowanie(const char* komponent, const std::string& p) {
        // Only prepares the procedure: the caller adds the identifiers and runs it. The prefix p
        // has to match the component, "@P_" for the linked postings and "@" for the other two.
        TRADOStoredProc& sp = m_.sp(komponent);
        sp.beginExecution();
        sp.setParam(p + "ID_DOKUMENTU_ALT", pole("ID_DOKUMENTU_ALT"));
        // These fields and parameters share their names; the payment date below does not, so it is
        // set apart.
        for (const char* nazwa : {"KONTO", "KWOTA_WN", "KWOTA_MA", "MPK", "KOMENTARZ", "WYROZNIK", "TRANSAKCJA"})
            sp.setParam(p + nazwa, pole(nazwa));
        sp.setParam(p + "TERMIN_ZAPLATY", pole("DATA_PLATNOSCI"));
        sp.setParam(p + "AUTO", "N");
        return sp;
    }

    void Ksiegowanie() {
        TRADOStoredProc& sp = UstawKsiegowanie("spDodajKsiegowanie", "@");
        // Identifier and key were written in pass 2, which does so only with lancuchKluczy on.
        sp.setParam("@ID_KSIEGOWANIA_ALT", pole("ID_KSIEGOWANIA_ALT"));
        sp.setParam("@DATA_WYSTAWIENIA", pole("DATA_WYSTAWIENIA_KS"));
        sp.setParam("@ID_KLUCZ_OBCY", pole("ID_KLUCZ_OBCY"));
        sp.execProc();
    }

    // The counterparty of the row's account and sibling identifier.
    Value Kontrahent() {
        TRADOStoredProc& sp = service::UstawParametry(m_.sp("spSprawdzCzyZapisPowiazany"),
                                                      {{"@P_ID_DOKUMENTU_ALT", pole("ID_DOKUMENTU_ALT")},
                                                       {"@P_KONTO", pole("KONTO")},
                                                       {"@P_ID_ZNT", pole("ID_ZNT")},
                                                       {"@P_ID_KTH_ALT", Value()}});
        sp.execProc();
        // May be Null; the posting then goes out with a Null link, not refused.
        return sp.param("@P_ID_KTH_ALT");
    }

    // The linked posting, then its key row.
    void KsiegowaniePowiazane() {
        const Value kontrahent = Kontrahent();
        TRADOStoredProc& ksiegowanie = UstawKsiegowanie("spDodajKsiegowaniePowiazane", "@P_");
        ksiegowanie.setParam("@P_ID_KSIEGOWANIA_ALT", pole("ID_KSIEGOWANIA_ALT"));
        ksiegowanie.setParam("@P_ID_KTH_POWIAZ", kontrahent);
        TRADOStoredProc& klucz = service::UstawParametry(m_.sp("spDodajKluczeObce"),
                                                         {{"@ID_KLUCZ_OBCY", pole("ID_KLUCZ_OBCY")},
                                                          {"@ID_REJESTRU_ALT", Value()},
                                                          {"@ID_KSIEGOWANIA_ALT", pole("ID_KSIEGOWANIA_ALT")},
                                                          {"@MPZ", p_.pMPZ},
                                                          {"@ID_FIRMY", p_.pID_FIRMY}});
        // Both procedures are prepared first, then run in this order: the key row refers to the
        // posting by its identifier.
        ksiegowanie.execProc();
        klucz.execProc();
    }

    // Under a new identifier and the caller's key.
    void KsiegowanieZKluczem() {
        // Made here because these versions have lancuchKluczy off, so pass 2 stored no identifier
        // in the row.
        const Value id = service::NowyGuid();
        const Value kontrahent = Kontrahent();
        TRADOStoredProc& sp = UstawKsiegowanie("spDodajKsiegowanieRS_8_2_0", "@");
        sp.setParam("@ID_KSIEGOWANIA_ALT", id);
        sp.setParam("@ID_KLUCZ_OBCY", p_.pID_KLUCZ_OBCY);
        sp.setParam("@MPZ", p_.pMPZ);
        // The one parameter of this procedure with the "@P_" prefix; the others take "@".
        sp.setParam("@P_ID_KTH_POWIAZ", kontrahent);
        sp.execProc();
    }

    service::TKsiegowanie& m_;
    const WersjaDokumentuMagazynowego& v_;
    const ParametryDokumentuMagazynowego& p_;
    WynikDokumentuMagazynowego& w_;
    // The module's own data set, not a copy: loading a packet replaces what m.cds held.
    TClientDataSet& ds_;

    // Null until Mpz has run, and still Null afterwards for an unknown symbol in versions without
    // centraZnane.
    Value idMpz_;
    // Set by KontrolaKlucza only when earlier postings exist and pAKTUALIZUJ is "T".
    bool doUsuniecia_ = false;
    bool usunieto_ = false;
};

}  // namespace

// A new object for each call, so both deletion flags start as false.
void DodajDokumentMagazynowy(service::TKsiegowanie& m, const WersjaDokumentuMagazynowego& wersja,
                             const ParametryDokumentuMagazynowego& p, WynikDokumentuMagazynowego& w) {
    DokumentMagazynowy(m, wersja, p, w).Wykonaj();
}

// The same work for callers that hold output pointers: the result is gathered in a plain structure
// first, and WykonajIZwroc is given both.
void DodajDokumentMagazynowyIZwroc(service::TKsiegowanie& m, const WersjaDokumentuMagazynowego& wersja,
                                   const ParametryDokumentuMagazynowego& p, const WyjsciaDokumentuMagazynowego& wy) {
    WykonajIZwroc<WynikDokumentuMagazynowego>(wy, [&](WynikDokumentuMagazynowego& w) { DodajDokumentMagazynowy(m, wersja, p, w); });
}

}  // namespace dravolen::documents
