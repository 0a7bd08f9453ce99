// Documents with postings and purchase-price corrections. A call books a
// new document (its header, then each posting, every write in its own
// transaction) or, asked with pAKTUALIZACJA "T" for a document that
// exists, compares each posting of the packet with the database and adds
// the missing ones and changes the differing ones. A failed first booking
// deletes what this call wrote; the update path keeps what it wrote.
#include "documents/dokument_z_ksiegowaniami.h"

#include <stdexcept>

#include "documents/dokument_magazynowy_krokowo.h"
#include "documents/kroki.h"
#include "platform/com/object_context.h"
#include "sales/usuwanie_rejestru.h"
#include "sales/wiersze_sprzedazy.h"
#include "service/dokument_ksiegowy.h"
#include "service/ksiegowanie.h"
#include "service/ksiegowanie_w_toku.h"
#include "service/log.h"
#include "service/pakiety.h"
#include "service/sprawdzenia.h"
#include "service/wykonanie_procedury.h"

namespace dravolen::documents {

using ado::TRADOStoredProc;
using Parametry = ParametryDokumentuZKsiegowaniami;
using sales::WierszKsiegowania;

// The values of a posting row that a method shapes in its own way; the
// account, the cost centre and the texts always go as the row has them.
struct WartosciKsiegowania {
    Value kwotaWn, kwotaMa, korekta, terminZaplaty, dataWystawienia, idKsiegowaniaRk, idKluczObcy, autoZapis;
};

struct RodzajDokumentuZKsiegowaniami {
    const char* kontekst;  // the method; the context of its log lines
    std::u16string_view Parametry::*pakiet;
    // The company's and the profit centre's identifiers are checked before
    // the packet (exactly one of each kind given).
    bool identyfikatoryFirmyIMpz;
    // The company id and the profit centre id the call books under.
    void (*firmaIMpz)(service::TKsiegowanie& m, const Parametry& p, Value& idFirmy, Value& idMpz);
    const char* typDokumentu;  // the header's type; null: the caller's pTYP_DOKUMENTU
    // Rows marked "TWN" or "TMA" are the automatic closing postings: a new
    // id on the first booking, the document's own ids on an update.
    bool zapisyAutomatyczne;
    WartosciKsiegowania (*wartosci)(const WierszKsiegowania& wiersz, const Parametry& p);
    // A call that did not book votes abort on the caller's COM+ transaction.
    bool glosuj;
};

namespace {

bool jestT(const std::string& s) { return text::upperAscii(s) == "T"; }

// What a deletion of a document's postings leaves: the first failure's
// text (empty: every posting listed is gone), and whether a deletion failed
// rather than the listing.
struct UsuniecieKsiegowan {
    std::string blad;
    bool usuniecieNieudane = false;
};

// Deletes every posting API_ZWROC_KSIEGOWANIA lists for the document, in
// order, each in its own transaction, up to the first that fails.
UsuniecieKsiegowan UsunKsiegowaniaDokumentu(service::TKsiegowanie& m, const std::string& idDokumentu) {
    UsuniecieKsiegowan u;
    TRADOStoredProc& sp = m.sp("spZwrocKsiegowania");
    try {
        service::UstawParametry(sp, {{"@ID_DOKUMENTU_ALT", idDokumentu}}).open();
        for (sp.first(); !sp.eof(); sp.next()) {
            service::UsunKsiegowanie(m, sp.fieldByName("ID_KSIEGOWANIA_ALT").asString(), u.blad);
            if (!u.blad.empty()) {
                u.usuniecieNieudane = true;
                break;
            }
        }
    } catch (const std::exception& e) {
        u.blad = e.what();
    }
    // An open result would be served again, stale, by the next open.
    sp.close();
    return u;
}

// A first booking cut off by a crash: the postings of its document go,
// then the document itself as an empty one.
void UsunDokumentWToku(service::TKsiegowanie& m, const service::ZamiarKsiegowania& z, std::string& blad) {
    blad = UsunKsiegowaniaDokumentu(m, z.idRejestru).blad;
}
const service::RodzinaKsiegowan& kWToku =
    service::ZarejestrujRodzine({"DokumentZKsiegowaniami", &UsunDokumentWToku, nullptr});

class DokumentZKsiegowaniami {
public:
    DokumentZKsiegowaniami(service::TKsiegowanie& m, const RodzajDokumentuZKsiegowaniami& r, const Parametry& p,
                           WynikDokumentuMagazynowego& w)
        : m_(m), r_(r), p_(p), w_(w) {}

    void Wykonaj() {
        w_.pblad.clear();
        w_.wynik = service::WynikBlad;
        // After every call that logged in, the vote only when nothing was booked.
        PoZalogowaniu(m_, p_.plogin, w_.pblad, r_.kontekst, [&] { Kroki(); }, [&] {
            if (w_.wynik != service::WynikWykonano) Glosuj();
        });
    }

private:
    void Kroki() {
        std::u16string bladWersji;
        if (service::SprawdzWersjeVAMFK(m_, p_.plogin, bladWersji) != 0) return;
        try {
            Identyfikatory();
            Krok("Błąd podczas sprawdzania parametrów dokumentu -> ", [&] { Przygotowanie(); }, true);
            if (!jestT(p_.pAKTUALIZACJA) || nowyDokument_)
                Wstawianie();
            else
                Krok("Błąd podczas aktualizacji dokumentu -> ", [&] { Aktualizacja(); }, true);
            w_.wynik = service::WynikWykonano;
        } catch (const KoniecKroku& k) {
            ZakonczKroki(m_, k, w_.pblad, w_.wynik, r_.kontekst);
        }
    }

    void Glosuj() {
        if (r_.glosuj && com::objectContextIsInTransaction()) com::objectContextSetAbort();
    }

    void Identyfikatory() {
        if (p_.pID_DOKUMENTU_ALT.empty()) throw KoniecKroku{cp("Nie podano identyfikatora dokumentu")};
        if (!r_.identyfikatoryFirmyIMpz) return;
        const bool idFirmy = !p_.pID_FIRMY.isNull(), guidFirmy = !p_.pID_FIRMY_ALT.isNull();
        if (!idFirmy && !guidFirmy) throw KoniecKroku{cp("Nie podano identyfikatora firmy")};
        if (idFirmy && guidFirmy)
            throw KoniecKroku{cp("Jeden z identyfikatorów może być uzupełniony : \"pID_FIRMY\" lub \"pID_FIRMY_ALT\"")};
        const int centra = !p_.pMPZ.isNull() + !p_.pID_MPZ.isNull() + !p_.pID_MPZ_ALT.isNull();
        if (centra == 0) throw KoniecKroku{cp("Nie podano identyfikatora MPZ")};
        if (centra > 1)
            throw KoniecKroku{
                cp("Jeden z identyfikatorów może być uzupełniony : \"pMPZ\", \"pID_MPZ\" lub \"pID_MPZ_ALT\"")};
    }

    void Przygotowanie() {
        service::WczytajPakiet(m_.cds, p_.*r_.pakiet);
        if (service::PakietPusty(m_.cds)) throw std::runtime_error(cp("Strumień jest pusty"));
        r_.firmaIMpz(m_, p_, idFirmy_, idMpz_);
        // What a crash cut off earlier goes first, so that the existence
        // check does not find a half-booked document.
        if (auto koniec = wToku_.Rozpocznij(Zamiar())) throw KoniecKroku{*koniec};
        Krok("Błąd podczas sprawdzania dokumentu -> ", [&] { Istnienie(); });
        // Accounts created for earlier rows stay when a later one fails.
        WierszKsiegowania wiersz(m_.cds);
        for (m_.cds.First(); !m_.cds.Eof(); m_.cds.Next())
            Krok("Błąd podczas tworzenia konta -> ", [&] {
                service::SprawdzUtworzKonto(m_, idFirmy_.asInt32(), wiersz.KONTO(), p_.pROK, p_.pMIESIAC);
            }, true);
    }

    void Istnienie() {
        const bool istnieje = service::SprawdzDokument(m_, p_.pID_DOKUMENTU_ALT) != 0;
        if (jestT(p_.pAKTUALIZACJA))
            nowyDokument_ = !istnieje;
        else if (istnieje)
            throw KoniecKroku{cp("Dokument o podanym identyfikatorze już istnieje -> ") + p_.pID_DOKUMENTU_ALT, true,
                              false, service::WynikJuzZaksiegowano};
    }

    std::string typDokumentu() const { return r_.typDokumentu ? r_.typDokumentu : p_.pTYP_DOKUMENTU; }

    service::ZamiarKsiegowania Zamiar() const {
        return service::ZamiarRejestru(r_.kontekst, p_.plogin, p_.pID_DOKUMENTU_ALT,
                                       idMpz_.isNull() ? std::string() : idMpz_.asString(), idFirmy_.asInt32(),
                                       typDokumentu(), p_.pID_DOKUMENTU_ALT, 0);
    }

    // --- the first booking

    void Wstawianie() {
        // From here on the document of the id is this call's: a crash
        // leaves it to the next call's deletion.
        if (auto koniec = wToku_.ZapisyRejestru(Zamiar(), Value(p_.pID_DOKUMENTU_ALT), false))
            throw KoniecKroku{*koniec};
        try {
            Naglowek();
            naglowekZapisany_ = true;
            WierszKsiegowania wiersz(m_.cds);
            for (m_.cds.First(); !m_.cds.Eof(); m_.cds.Next())
                DodajKsiegowanie(wiersz, automatyczny(wiersz) ? service::NowyGuid() : wiersz.ID_KSIEGOWANIA_ALT());
        } catch (const std::exception& e) {
            Kompensata(e.what());
        }
    }

    void Naglowek() {
        service::NowyDokumentKsiegowy n;
        n.idDokumentuAlt = Value(p_.pID_DOKUMENTU_ALT);
        n.idFirmy = idFirmy_.asInt32();
        n.idMpz = idMpz_;
        n.dataWystawienia = Value(p_.pDATA_WYSTAWIENIA);
        n.symbolDokumentu = p_.pSYMBOL_DOKUMENTU;
        n.typDokumentu = typDokumentu();
        n.rok = p_.pROK;
        n.miesiac = p_.pMIESIAC;
        service::DodajDokumentKsiegowy(m_, n);
    }

    // A failed header or posting: the postings of the document and then the
    // document go again, but only once this call has committed the header
    // (a header refused because the document exists is another call's).
    // The log line holds the failure alone; pblad has the deletions' texts
    // appended. A posting that cannot be deleted ends the call at once.
    [[noreturn]] void Kompensata(const std::string& komunikat) {
        std::string tekst = cp("Błąd podczas dodawania dokumentu -> ") + komunikat;
        service::WycofajPoBledzie(m_);
        service::ZapiszLog(tekst, r_.kontekst);
        if (naglowekZapisany_) {
            const UsuniecieKsiegowan u = UsunKsiegowaniaDokumentu(m_, p_.pID_DOKUMENTU_ALT);
            tekst += u.blad;
            if (u.usuniecieNieudane) {
                Glosuj();
                m_.ZamknijPolaczenie();
            } else if (u.blad.empty()) {
                std::string blad;
                service::UsunPustyDokument(m_, p_.pID_DOKUMENTU_ALT, blad);
                tekst += blad;
            }
        }
        throw KoniecKroku{tekst, false};
    }

    // --- the update

    void Aktualizacja() {
        Value idWn, idMa;
        if (r_.zapisyAutomatyczne) {
            TRADOStoredProc& sp = service::UstawParametry(m_.sp("spZwrocZapisyWNMA"),
                                                          {{"@PID_DOKUMENTU_ALT", p_.pID_DOKUMENTU_ALT},
                                                           {"@PID_KSIEGOWANIA_WN", Value()},
                                                           {"@PID_KSIEGOWANIA_MA", Value()}});
            sp.execProc();
            idWn = sp.param("@PID_KSIEGOWANIA_WN");
            idMa = sp.param("@PID_KSIEGOWANIA_MA");
        }
        WierszKsiegowania wiersz(m_.cds);
        for (m_.cds.First(); !m_.cds.Eof(); m_.cds.Next()) {
            if (automatyczny(wiersz)) wiersz.UstawID_KSIEGOWANIA_ALT(wiersz.AUTO().asString() == "TWN" ? idWn : idMa);
            TRADOStoredProc& sp = UstawZapis(m_.sp("spSprawdzZapisy"), wiersz);
            for (const char* flaga :
                 {"@PNIE_ODNALEZIONO_DOKUMENTU", "@PNIE_ODNALEZIONO_KSIEGOWANIA", "@PNIEZGODNE_KSIEGOWANIE"})
                sp.setParam(flaga, Value(std::string()));
            sp.execProc();
            // What the packet brought in the field does not count: a posting
            // found equal is neither inserted nor changed.
            Value rodzaj;
            if (sp.param("@PNIE_ODNALEZIONO_KSIEGOWANIA").asString() == "T") rodzaj = Value("INSERT");
            if (sp.param("@PNIEZGODNE_KSIEGOWANIE").asString() == "T") rodzaj = Value("UPDATE");
            wiersz.UstawRODZAJ_AKTUALIZACJI(rodzaj);
        }
        for (m_.cds.First(); !m_.cds.Eof(); m_.cds.Next()) {
            const std::string rodzaj = wiersz.RODZAJ_AKTUALIZACJI().asString();
            if (rodzaj == "INSERT")
                DodajKsiegowanie(wiersz, wiersz.ID_KSIEGOWANIA_ALT());
            else if (rodzaj == "UPDATE")
                service::WykonajWTransakcji(m_, UstawZapis(m_.sp("spModyfikujKsiegowanie"), wiersz));
        }
    }

    // --- a posting row

    bool automatyczny(const WierszKsiegowania& wiersz) const {
        if (!r_.zapisyAutomatyczne) return false;
        const std::string a = wiersz.AUTO().asString();
        return a == "TWN" || a == "TMA";
    }

    void DodajKsiegowanie(const WierszKsiegowania& wiersz, const Value& id) {
        const WartosciKsiegowania w = r_.wartosci(wiersz, p_);
        TRADOStoredProc& sp = service::UstawParametry(m_.sp("spDodajKsiegowanie"),
                                                      {{"@ID_DOKUMENTU_ALT", p_.pID_DOKUMENTU_ALT},
                                                       {"@ID_KSIEGOWANIA_ALT", id},
                                                       {"@ID_KSIEGOWANIA_RK", w.idKsiegowaniaRk},
                                                       {"@ID_KLUCZ_OBCY", w.idKluczObcy},
                                                       {"@AUTO", w.autoZapis}});
        UstawWartosci(sp, "@", wiersz, w);
        service::WykonajWTransakcji(m_, sp);
    }

    // The comparison and the change of a posting take the same values.
    TRADOStoredProc& UstawZapis(TRADOStoredProc& sp, const WierszKsiegowania& wiersz) {
        service::UstawParametry(sp, {{"@PID_DOKUMENTU_ALT", p_.pID_DOKUMENTU_ALT},
                                     {"@PID_KSIEGOWANIA_ALT", wiersz.ID_KSIEGOWANIA_ALT()}});
        UstawWartosci(sp, "@P", wiersz, r_.wartosci(wiersz, p_));
        return sp;
    }

    // The values that the posting, its comparison and its change share,
    // under the names of each procedure (prefix + the field's name).
    static void UstawWartosci(TRADOStoredProc& sp, const char* prefiks, const WierszKsiegowania& wiersz,
                              const WartosciKsiegowania& w) {
        const std::pair<const char*, const Value&> wartosci[] = {
            {"KONTO", wiersz.KONTO()},           {"MPK", wiersz.MPK()},
            {"KWOTA_WN", w.kwotaWn},             {"KWOTA_MA", w.kwotaMa},
            {"KOMENTARZ", wiersz.KOMENTARZ()},   {"WYROZNIK", wiersz.WYROZNIK()},
            {"TRANSAKCJA", wiersz.TRANSAKCJA()}, {"KOREKTA", w.korekta},
            {"TERMIN_ZAPLATY", w.terminZaplaty}, {"DATA_WYSTAWIENIA", w.dataWystawienia}};
        for (const auto& [pole, wartosc] : wartosci) sp.setParam(std::string(prefiks) + pole, wartosc);
    }

    service::TKsiegowanie& m_;
    const RodzajDokumentuZKsiegowaniami& r_;
    const Parametry& p_;
    WynikDokumentuMagazynowego& w_;
    Value idFirmy_, idMpz_;
    bool nowyDokument_ = true;
    bool naglowekZapisany_ = false;
    service::KsiegowanieWToku wToku_{m_, kWToku};
};

// --- the rows

// The company and the profit centre by whichever identifiers the caller gave.
void FirmaIMpzWedlugIdentyfikatorow(service::TKsiegowanie& m, const Parametry& p, Value& idFirmy, Value& idMpz) {
    TRADOStoredProc& sp = service::UstawParametry(m.sp("spZwrocMpzFirme"), {{"@PID_FIRMY", p.pID_FIRMY},
                                                                            {"@PID_FIRMY_ALT", p.pID_FIRMY_ALT},
                                                                            {"@PMPZ", p.pMPZ},
                                                                            {"@PID_MPZ", p.pID_MPZ},
                                                                            {"@PID_MPZ_ALT", p.pID_MPZ_ALT}});
    sp.execProc();
    idFirmy = sp.param("@PID_FIRMY");
    idMpz = sp.param("@PID_MPZ");
    // A company the database does not answer would go into the header as 0.
    if (idFirmy.isNull()) throw std::runtime_error(cp("Nie odnaleziono firmy o podanym identyfikatorze"));
}

// The company's id as given, the profit centre by its symbol. A symbol the
// dictionary does not know would go into the header as Null: refused
// before anything is written.
void FirmaIMpzKorekty(service::TKsiegowanie& m, const Parametry& p, Value& idFirmy, Value& idMpz) {
    idFirmy = p.pID_FIRMY;
    const std::string mpz = p.pMPZ.asString();
    Krok("Błąd podczas odczytywania identyfikatora pMPZ -> ", [&] {
        idMpz = ZwrocIdMpz(m, p.pID_FIRMY.asInt32(), mpz);
        if (idMpz.isNull() && !text::trim(mpz).empty())
            throw KoniecKroku{cp("Nie odnaleziono MPZ o podanym symbolu (") + mpz + ")"};
    });
}

// A cancelled posting ("T" in any letter case) goes with both amounts 0.
WartosciKsiegowania WartosciDokumentu(const WierszKsiegowania& w, const Parametry&) {
    const bool anulowana = jestT(w.CZY_ANULOWANA().asString());
    const Value zero{Currency{}};
    return {anulowana ? zero : w.KWOTA_WN(), anulowana ? zero : w.KWOTA_MA(), w.KOREKTA(), w.TERMIN_ZAPLATY(),
            w.DATA_WYSTAWIENIA(),           w.ID_KSIEGOWANIA_RK(),        w.ID_KLUCZ_OBCY(), w.AUTO()};
}

// A correction's posting: due on the document's issue date, an ordinary
// posting, without correction mark, issue date, cash posting or key.
WartosciKsiegowania WartosciKorekty(const WierszKsiegowania& w, const Parametry& p) {
    return {w.KWOTA_WN(), w.KWOTA_MA(), Value(), Value(p.pDATA_WYSTAWIENIA), Value(), Value(), Value(), Value("N")};
}

}  // namespace

const RodzajDokumentuZKsiegowaniami kDokumentZKsiegowaniami{
    "HurtDokumentZKsiegowaniamiDodaj", &Parametry::Dane, true, &FirmaIMpzWedlugIdentyfikatorow, nullptr, true,
    &WartosciDokumentu, true};
const RodzajDokumentuZKsiegowaniami kKorektaCenZakupu{
    "HurtKorektyCenZakupuDodaj", &Parametry::pDane, false, &FirmaIMpzKorekty, "DP", false, &WartosciKorekty, false};

void DodajDokumentZKsiegowaniami(service::TKsiegowanie& m, const RodzajDokumentuZKsiegowaniami& rodzaj,
                                 const Parametry& p, const WyjsciaDokumentuZKsiegowaniami& w) {
    WykonajIZwroc<WynikDokumentuMagazynowego>(
        WyjsciaDokumentuMagazynowego{w.blad ? w.blad : w.pblad, w.wynik},
        [&](WynikDokumentuMagazynowego& wynik) { DokumentZKsiegowaniami(m, rodzaj, p, wynik).Wykonaj(); });
}

}  // namespace dravolen::documents
