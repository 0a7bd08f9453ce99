#include "registers/rejestr_wewnetrzny_krokowo.h"

#include <deque>
#include <exception>
#include <span>
#include <stdexcept>

#include "platform/datasets/client_dataset.h"
#include "platform/text/codepage.h"
#include "registers/wyszukiwania_rejestru.h"
#include "service/dokument_ksiegowy.h"
#include "service/kroki_silnika.h"
#include "service/ksiegowanie.h"
#include "service/ksiegowanie_w_toku.h"
#include "service/pakiety.h"
#include "service/przebieg_metody.h"
#include "service/sprawdzenia.h"
#include "service/ustawienia.h"
#include "service/wykonanie_procedury.h"
#include "service/zrzut_parametrow.h"

namespace dravolen::registers {

// The versions: context, import-error rows, re-posting, dump, purchase link.
// The log context of 11_4_0 names another version: callers may match it.
constexpr WersjaRejestruWewnetrznego kWewnetrzny_1{"HurtRejestrWewnetrznyDodaj", true, false, false, false};
constexpr WersjaRejestruWewnetrznego kWewnetrzny_11_4_0{"HurtRejestrWewnetrznyDodaj_11_5_0", false, true, false, false};
constexpr WersjaRejestruWewnetrznego kWewnetrzny_13_4_0{"HurtRejestrWewnetrznyDodaj_13_4_0", false, true, true, true};

namespace {

using ado::TRADOStoredProc;

// A posting cut off by a crash is undone with the register deletion of its
// kind, in a transaction of its own.
void UsunRejestrWToku(service::TKsiegowanie& m, const service::ZamiarKsiegowania& z, std::string& blad) {
    try {
        service::WykonajWTransakcji(m, service::UstawParametry(m.sp(z.rodzaj == "WWU" ? "spUsunRejestrWWU"
                                                                                        : "spUsunRejestrWWK"),
                                                               {{"@ID_REJESTRU_ALT", z.idRejestru}}));
    } catch (const std::exception& e) {
        service::WycofajPoBledzie(m);
        blad = e.what();
    }
}
const service::RodzinaKsiegowan& kWToku =
    service::ZarejestrujRodzine({"RejestrWewnetrzny", &UsunRejestrWToku, nullptr});

std::string cp(const char* utf8) { return text::utf8ToCp1250(utf8); }

// Profit-centre identifiers compared as the platform compares variants:
// Null equals only Null.
bool teSameCentrum(const Value& a, const Value& b) {
    if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
    return a.asInt() == b.asInt();
}

// What a deletion of an internal register hands back.
struct UsunietyRejestr {
    Value numer, idDokumentu, idMpz;
};

class KsiegowanieWewnetrzne
    : service::SilnikKrokowy<WersjaRejestruWewnetrznego, ParametryRejestruWewnetrznego, WynikRejestru> {
  public:
    KsiegowanieWewnetrzne(service::TKsiegowanie& m, const WersjaRejestruWewnetrznego& wersja,
                          const ParametryRejestruWewnetrznego& p, WynikRejestru& w)
        : SilnikKrokowy(m, wersja, p, w), k_(m, w.pblad, wersja.kontekst), szukaj_(m, k_, p) {}

    void Wykonaj() {
        w_.pID_DOKUMENTU_ALT = p_.pID_DOKUMENTU_ALT;
        if (!IdentyfikatorRejestru(k_, p_.pID_REJESTRU_ALT)) return;
        if (!service::ZalogujLubZglos(m_, p_.plogin, v_.kontekst, w_.pblad)) return;
        service::WykonajKroki(*this, Kroki(), &KsiegowanieWewnetrzne::BlokKoncowy);
    }

  private:
    using Krok = bool (KsiegowanieWewnetrzne::*)();
    static std::span<const Krok> Kroki() {
        static constexpr Krok kroki[] = {
            &KsiegowanieWewnetrzne::ZrzutParametrow,
            &KsiegowanieWewnetrzne::WersjaIImport,
            &KsiegowanieWewnetrzne::RodzajRejestru,
            &KsiegowanieWewnetrzne::Pakiet,
            &KsiegowanieWewnetrzne::RokObrotowy,
            &KsiegowanieWewnetrzne::MpzPrzedKluczem,
            &KsiegowanieWewnetrzne::PoczatekZapisow,
            &KsiegowanieWewnetrzne::KontrolaKlucza,
            &KsiegowanieWewnetrzne::SlownikRejestrow,
            &KsiegowanieWewnetrzne::SlownikDokumentow,
            &KsiegowanieWewnetrzne::MpzPoSlownikach,
            &KsiegowanieWewnetrzne::Zastapienie,
            &KsiegowanieWewnetrzne::WyborDokumentu,
            &KsiegowanieWewnetrzne::Konta,
            &KsiegowanieWewnetrzne::ZapisyRejestru,
            &KsiegowanieWewnetrzne::NowyDokument,
            &KsiegowanieWewnetrzne::Naglowek,
            &KsiegowanieWewnetrzne::Pozycje,
            &KsiegowanieWewnetrzne::Wynik,
        };
        return kroki;
    }

    bool jestWWK() const { return rodzaj_ == "WWK"; }
    const std::string& idRejestru() const { return p_.pID_REJESTRU_ALT; }

    // A failed write: the text, the rollback, the import-error row of the
    // step (first version only), the log line.
    bool KoniecZapisu(const std::string& tekst, const char* kod) {
        k_.KoniecZapisu(tekst);
        if (v_.bledyImportu && kod) service::ZapiszBladImportuRS(m_, idImportu_, tekst + kod);
        return false;
    }

    // --- before the posting
    bool ZrzutParametrow() {
        if (!v_.zrzutParametrow || !service::flagaWlaczona(m_.Testowanie)) return true;
        std::deque<std::u16string> teksty;
        auto t = [&](const std::string& s) -> std::u16string_view {
            return teksty.emplace_back(text::cp1250ToUtf16(s));
        };
        namespace z = service::zrzut;
        // The labels as the version writes them: some without a blank after
        // the colon, the month before the year, the packet last.
        const z::Pozycja pozycje[] = {
            z::Tekst("    pRODZAJ:", t(p_.pRODZAJ)), z::Tekst("    pID_REJESTRU_ALT:", t(p_.pID_REJESTRU_ALT)),
            z::Wariant("    pID_KLUCZ_OBCY: ", p_.pID_KLUCZ_OBCY),
            // the accounting document
            z::Tekst("    pSYMBOL_DOKUMENTU:", t(p_.pSYMBOL_DOKUMENTU)), z::Liczba("    pMIESIAC: ", p_.pMIESIAC),
            z::Liczba("    pROK: ", p_.pROK), z::Data("    pDATA_WYSTAWIENIA_DOK: ", p_.pDATA_WYSTAWIENIA_DOK.days),
            // the register
            z::Tekst("    pSYMBOL_REJESTRU: ", t(p_.pSYMBOL_REJESTRU)), z::Tekst("    pMPZ: ", t(p_.pMPZ)),
            z::Liczba("    pID_FIRMY: ", p_.pID_FIRMY), z::Tekst("    pTRANSAKCJA: ", t(p_.pTRANSAKCJA)),
            z::Tekst("    pWYROZNIK: ", t(p_.pWYROZNIK)), z::Tekst("    pID_KONTRAHENTA: ", t(p_.pID_KONTRAHENTA)),
            z::Tekst("    pKOMENTARZ: ", t(p_.pKOMENTARZ)),
            z::Data("    pDATA_WYSTAWIENIA: ", p_.pDATA_WYSTAWIENIA.days),
            z::Data("    pDATA_SPRZEDAZY: ", p_.pDATA_SPRZEDAZY.days), z::Kwota("    pKWOTA: ", p_.pKWOTA),
            // the flags, the purchase register, the packet
            z::Tekst("    pWERYFIKACJA: ", t(p_.pWERYFIKACJA)), z::Tekst("    pAKTUALIZUJ: ", t(p_.pAKTUALIZUJ)),
            z::Tekst("    pID_REJESTRU_ZAKUPU:", t(p_.pID_REJESTRU_ZAKUPU)), z::Tekst("    pPozycje: ", p_.pPozycje),
        };
        service::ZapiszLog(service::ZrzutParametrowLubBlad(t(p_.plogin), pozycje), v_.kontekst);
        return true;
    }

    bool WersjaIImport() {
        if (!v_.bledyImportu) return true;
        std::u16string blad;
        if (service::SprawdzWersjeVAMFK(m_, p_.plogin, blad) != 0) return k_.Odpowiedz(text::utf16ToCp1250(blad));
        idImportu_ = service::NowyGuid();
        return true;
    }

    // A wrong kind and an empty packet fail the call itself.
    bool RodzajRejestru() {
        rodzaj_ = text::upperAscii(p_.pRODZAJ);
        if (rodzaj_ == "WWK" || rodzaj_ == "WWU") return true;
        throw std::runtime_error(cp("Niepoprawny rodzaj rejestru -> ") + "\"" + rodzaj_ + "\"");
    }

    bool Pakiet() {
        service::WczytajPakiet(m_.cds, p_.pPozycje);
        if (service::PakietPusty(m_.cds)) throw std::runtime_error(cp("Nie można zaksięgować rejestru bez pozycji"));
        return true;
    }

    bool RokObrotowy() { return szukaj_.RokObrotowy(idRok_); }

    bool Mpz() {
        return szukaj_.Centrum(p_.pMPZ, idMpz_, "Nie odnaleziono MPZ o podanym symbolu (",
                               "Błąd podczas odczytywania identyfikatora MPZ -> ", false);
    }
    bool MpzPrzedKluczem() { return !v_.ponowneKsiegowanie || Mpz(); }
    bool MpzPoSlownikach() { return v_.ponowneKsiegowanie || Mpz(); }

    // --- the posting in progress, recorded before the writes
    service::ZamiarKsiegowania Zamiar() const {
        return service::ZamiarRejestru(v_.kontekst, p_.plogin, p_.pID_KLUCZ_OBCY.asString(), p_.pMPZ, p_.pID_FIRMY,
                                       rodzaj_, idRejestru(), idRok_);
    }

    // Before the key check: what a crash cut off earlier is undone first,
    // so that the check does not find a half-written register.
    bool PoczatekZapisow() {
        const auto koniec = wToku_.Rozpocznij(Zamiar());
        return !koniec || k_.Koniec(*koniec);
    }

    // After a re-posting's deletion, before the document and the header:
    // from here on the register of the identifier is this call's; the
    // document it creates or the re-posting emptied is offered for deletion.
    bool ZapisyRejestru() {
        if (nowyDokument_)
            idNowegoDokumentu_ = w_.pID_DOKUMENTU_ALT.isNull() ? service::NowyGuid() : w_.pID_DOKUMENTU_ALT;
        const Value dokument = nowyDokument_ ? idNowegoDokumentu_ : zastapienie_ ? w_.pID_DOKUMENTU_ALT : Value();
        const auto koniec = wToku_.ZapisyRejestru(Zamiar(), dokument, false);
        return !koniec || k_.Koniec(*koniec);
    }

    std::string zajetyKlucz() const {
        return cp("Zapis o takim kluczu został zaksięgowany -> ") + p_.pID_KLUCZ_OBCY.asString();
    }

    // A key posted before is refused, or, asked for exactly by "T", marked
    // for re-posting: the earlier register goes only once every read-only
    // refusal has passed (step Zastapienie).
    bool KontrolaKlucza() {
        try {
            if (service::SprawdzKluczeObce(m_, p_.pID_KLUCZ_OBCY, p_.pMPZ, p_.pID_FIRMY) == 0) return true;
        } catch (const std::exception& e) {
            return k_.Odpowiedz(cp("Błąd podczas sprawdzania kluczy obcych -> ") + e.what());
        }
        if (v_.ponowneKsiegowanie && p_.pAKTUALIZUJ == "T") {
            zastapienie_ = true;
            return true;
        }
        w_.wynik = service::WynikJuzZaksiegowano;
        return k_.Odpowiedz(zajetyKlucz());
    }

    bool SlownikRejestrow() { return szukaj_.SlownikRejestrow(rodzaj_, idRejestruSlownik_, false); }
    bool SlownikDokumentow() { return szukaj_.SlownikDokumentow(rodzaj_); }

    // The deletion of the kind by the register's identifier. With outputs
    // (from 11_4_0) it hands back what the register held and raises its
    // failure after the rollback; without, its failure is rolled back and
    // dropped.
    UsunietyRejestr UsunRejestr() {
        UsunietyRejestr u;
        const char* komponent = v_.ponowneKsiegowanie ? (jestWWK() ? "spUsunRejestrWWK_11_4_0" : "spUsunRejestrWWU_11_4_0")
                                                      : (jestWWK() ? "spUsunRejestrWWK" : "spUsunRejestrWWU");
        try {
            TRADOStoredProc& sp = service::UstawParametry(m_.sp(komponent), {{"@ID_REJESTRU_ALT", idRejestru()}});
            service::WykonajWTransakcji(m_, sp);
            if (v_.ponowneKsiegowanie) {
                u.numer = sp.param("@P_NUMER_REJESTRU");
                u.idDokumentu = sp.param("@P_ID_DOKUMENTU_ALT");
                u.idMpz = sp.param("@P_ID_MPZ");
            }
        } catch (const std::exception&) {
            service::WycofajPoBledzie(m_);
            if (v_.ponowneKsiegowanie) throw;
        }
        return u;
    }

    // The re-posting: the earlier register is deleted, its document kept
    // for the new one when the profit centre is the same; a key that is
    // still posted afterwards (another register carries it) ends the call,
    // so that a key is never posted twice.
    bool Zastapienie() {
        if (!zastapienie_) return true;
        const std::string prefiks = cp("Błąd podczas usuwania rejestru -> ") + idRejestru() + " ";
        UsunietyRejestr u;
        try {
            u = UsunRejestr();
        } catch (const std::exception& e) {
            return k_.Koniec(prefiks + e.what());
        }
        w_.pID_DOKUMENTU_ALT = u.idDokumentu;
        if (!teSameCentrum(u.idMpz, idMpz_)) w_.pID_DOKUMENTU_ALT = Value();
        try {
            if (service::SprawdzKluczeObce(m_, p_.pID_KLUCZ_OBCY, p_.pMPZ, p_.pID_FIRMY) != 0)
                return k_.Koniec(prefiks + zajetyKlucz());
        } catch (const std::exception& e) {
            return k_.Odpowiedz(cp("Błąd podczas sprawdzania kluczy obcych -> ") + e.what());
        }
        return true;
    }

    bool WyborDokumentu() {
        try {
            std::int32_t ilosc = 0;
            const Value dokument = szukaj_.DokumentNrObcy(idMpz_, w_.pID_DOKUMENTU_ALT, ilosc);
            if (dokument.isNull())
                nowyDokument_ = true;
            else if (ilosc > 0)
                w_.pID_DOKUMENTU_ALT = dokument;
            return true;
        } catch (const std::exception& e) {
            return k_.Koniec(cp("Błąd podczas odczytywania parametrów dokumentu -> ") + e.what());
        }
    }

    // --- the writes
    bool Konta() {
        try {
            for (m_.cds.First(); !m_.cds.Eof(); m_.cds.Next()) {
                if (!Konto("KONTO_VAT", "Błąd podczas tworzenia konta netto -> ", "[3]")) return false;
                if (!Konto("KONTO_VAT_WN", "Błąd podczas tworzenia konta vat -> ", "[4]")) return false;
            }
            return true;
        } catch (const std::exception& e) {
            // Both kinds answer with the domestic text.
            return KoniecZapisu(cp("Błąd podczas dodawania rejestru wew kraj -> ") + e.what(), "[5]");
        }
    }
    bool Konto(const char* pole, const char* prefiks, const char* kod) {
        const Value konto = m_.cds.FieldByName(pole);
        if (konto.asString().empty()) return true;
        try {
            service::SprawdzUtworzKonto(m_, p_.pID_FIRMY, konto, p_.pROK, p_.pMIESIAC);
            return true;
        } catch (const std::exception& e) {
            return KoniecZapisu(cp(prefiks) + e.what(), kod);
        }
    }

    bool NowyDokument() {
        if (!nowyDokument_) return true;
        try {
            szukaj_.NowyDokument(idNowegoDokumentu_, idMpz_, rodzaj_);
            w_.pID_DOKUMENTU_ALT = idNowegoDokumentu_;
            return true;
        } catch (const std::exception& e) {
            return KoniecZapisu(cp("Błąd podczas odczytywania parametrów dokumentu -> ") + e.what(), nullptr);
        }
    }

    // The header and its key, committed together.
    bool Naglowek() {
        try {
            const bool zRejestremZakupu = jestWWK() && v_.rejestrZakupu;
            TRADOStoredProc& sp = m_.sp(!jestWWK()        ? "spDodajRejestrWWU"
                                        : zRejestremZakupu ? "spDodajRejestrWWK_13_4_0"
                                                           : "spDodajRejestrWWK");
            service::UstawParametry(sp, {{"@ID_REJESTRU_ALT", idRejestru()},
                                         {"@ID_DOKUMENTU_ALT", w_.pID_DOKUMENTU_ALT},
                                         {"@ID_MPZ", idMpz_},
                                         {"@ID_FIRMY", p_.pID_FIRMY},
                                         {"@ID_REJESTRU_SLOWNIK", idRejestruSlownik_},
                                         {"@NUMER", Value()},
                                         {"@TRANSAKCJA", p_.pTRANSAKCJA},
                                         {"@WYROZNIK", p_.pWYROZNIK},
                                         {"@KOREKTA", p_.pKOREKTA},
                                         {"@ID_KONTRAHENTA", p_.pID_KONTRAHENTA},
                                         {"@ROK", p_.pROK},
                                         {"@MIESIAC", p_.pMIESIAC},
                                         {"@KOMENTARZ", p_.pKOMENTARZ},
                                         {"@DATA_WYSTAWIENIA", p_.pDATA_WYSTAWIENIA},
                                         {jestWWK() ? "@DATA_SPRZEDAZY" : "@DATA_DOSTAWY", p_.pDATA_SPRZEDAZY},
                                         {"@KWOTA", p_.pKWOTA},
                                         {"@PLATNOSC", Value()}});
            if (zRejestremZakupu)
                sp.setParam("@P_ID_REJESTRU_ZAKUPU",
                            p_.pID_REJESTRU_ZAKUPU.empty() ? Value() : Value(p_.pID_REJESTRU_ZAKUPU));
            m_.RozpocznijTransakcje();
            TRADOStoredProc& klucz = service::UstawParametry(m_.sp("spDodajKluczeObce"),
                                                             {{"@ID_KLUCZ_OBCY", p_.pID_KLUCZ_OBCY},
                                                              {"@ID_REJESTRU_ALT", idRejestru()},
                                                              {"@ID_KSIEGOWANIA_ALT", Value()},
                                                              {"@MPZ", p_.pMPZ},
                                                              {"@ID_FIRMY", p_.pID_FIRMY}});
            sp.execProc();
            klucz.execProc();
            m_.ZatwierdzTransakcje();
            naglowekZapisany_ = true;
            return true;
        } catch (const std::exception& e) {
            return Kompensacja(e.what());
        }
    }

    bool Pozycje() {
        try {
            TRADOStoredProc& sp = m_.sp(jestWWK() ? "spDodajPozycjeWWK" : "spDodajPozycjeWWU");
            for (m_.cds.First(); !m_.cds.Eof(); m_.cds.Next()) {
                service::UstawParametry(sp, {{"@ID_POZYCJI_ALT", service::NowyGuid()},
                                             {"@ID_ROK", idRok_},
                                             {"@ID_VAT_WN", service::NowyGuid()},
                                             {"@ID_REJESTRU_ALT", idRejestru()},
                                             {"@ID_FIRMY", p_.pID_FIRMY},
                                             {"@SYMBOL_ST_VAT", m_.cds.FieldByName("SYMBOL_ST_VAT")},
                                             {"@KONTO_VAT_MA", m_.cds.FieldByName("KONTO_VAT")},
                                             {"@KWOTA_NETTO", m_.cds.FieldByName("KWOTA_NETTO")},
                                             {"@KONTO_VAT_WN", m_.cds.FieldByName("KONTO_VAT_WN")},
                                             {"@KWOTA_VAT", m_.cds.FieldByName("KWOTA_VAT")},
                                             {"@KOMENTARZ", m_.cds.FieldByName("KOMENTARZ_VAT")}});
                service::WykonajWTransakcji(m_, sp);
            }
            return true;
        } catch (const std::exception& e) {
            return Kompensacja(e.what());
        }
    }

    bool Wynik() {
        w_.wynik = service::WynikWykonano;
        return true;
    }

    // A failed header or position. The register is deleted only when this
    // call committed its header (a refused header leaves another caller's
    // register of the identifier alone); the document goes when the
    // database finds it empty, and never as a Null identifier. From 11_4_0
    // a failed deletion fails the call.
    bool Kompensacja(const std::string& komunikat) {
        KoniecZapisu(cp("Błąd podczas dodawania rejestru wewnętrznego -> ") + komunikat, "[5]");
        if (naglowekZapisany_) {
            const UsunietyRejestr u = UsunRejestr();
            if (v_.ponowneKsiegowanie) w_.pID_DOKUMENTU_ALT = u.idDokumentu;
        }
        if (w_.pID_DOKUMENTU_ALT.isNull()) return false;
        std::string blad;
        service::UsunPustyDokument(m_, w_.pID_DOKUMENTU_ALT.asString(), blad);
        if (!blad.empty()) k_.Dopisz(blad);
        return false;
    }

    void BlokKoncowy() { m_.ZamknijPolaczenie(); }

    const service::KoniecKroku k_;
    const WyszukiwaniaRejestru szukaj_;

    // Working values of the call.
    std::string rodzaj_;
    Value idImportu_;
    std::int32_t idRok_ = 0;
    Value idMpz_, idRejestruSlownik_;
    bool zastapienie_ = false;  // the key was posted before and is to be re-posted
    bool nowyDokument_ = false;
    Value idNowegoDokumentu_;
    bool naglowekZapisany_ = false;
    service::KsiegowanieWToku wToku_{m_, kWToku};
};

}  // namespace

void DodajRejestrWewnetrzny(service::TKsiegowanie& m, const WersjaRejestruWewnetrznego& wersja,
                            const ParametryRejestruWewnetrznego& p, WynikRejestru& w) {
    KsiegowanieWewnetrzne(m, wersja, p, w).Wykonaj();
}

}  // namespace dravolen::registers
