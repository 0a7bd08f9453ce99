#include "registers/rejestr_eksportowy_krokowo.h"

#include <deque>
#include <exception>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "platform/datasets/client_dataset.h"
#include "platform/text/codepage.h"
#include "registers/usuwanie_rejestru_zakupu.h"
#include "sales/log_importu.h"
#include "sales/wiersze_sprzedazy.h"
#include "service/dokument_ksiegowy.h"
#include "service/ksiegowanie.h"
#include "service/kroki_silnika.h"
#include "service/ksiegowanie_w_toku.h"
#include "service/log.h"
#include "service/pakiety.h"
#include "service/sprawdzenia.h"
#include "service/wykonanie_procedury.h"
#include "service/zrzut_parametrow.h"

namespace dravolen::registers {

constexpr WersjaRejestruEksportowego kEksport_1{
    .kontekst = "HurtRejestrEksportowyDodaj",
    .kursyKsiegowyIVat = false,
    .sprzedawca = false,
    .spNaglowek = "spDodajRSE_2_5_2",
    .spPozycja = "spDodajPozycjeRSE_2_5_2",
};
constexpr WersjaRejestruEksportowego kEksport_9_6_0 =
    service::WersjaPo(kEksport_1, "HurtRejestrEksportowyDodaj_9_6_0", [](WersjaRejestruEksportowego& w) {
        w.kursyKsiegowyIVat = true;
        w.spNaglowek = "spDodajRSE_9_6_0";
        w.spPozycja = "spDodajPozycjeRSE_9_6_0";
    });
constexpr WersjaRejestruEksportowego kEksport_10_1_0 = service::WersjaPo(
    kEksport_9_6_0, "HurtRejestrEksportowyDodaj_10_1_0", [](WersjaRejestruEksportowego& w) { w.sprzedawca = true; });

namespace {

// A posting cut off by a crash is undone with the export register's deletion.
void UsunRejestrWToku(service::TKsiegowanie& m, const service::ZamiarKsiegowania& z, std::string& blad) {
    Value numer, dokument;
    UsunRejestrEksportowy(m, z.idRejestru, z.idRok, numer, dokument, blad);
}
const service::RodzinaKsiegowan& kWToku =
    service::ZarejestrujRodzine({"RejestrEksportowyKrokowo", &UsunRejestrWToku, nullptr});

using ado::TRADOStoredProc;
using datasets::TClientDataSet;
using sales::WierszPozycjiSprzedazy;
namespace Kod = service::KodKrokuImportu;

std::string cp(const char* utf8) { return text::utf8ToCp1250(utf8); }

// A GUID text as the database answers it: upper case in braces.
std::string postacGuid(const Value& v) {
    std::string s = text::upperAscii(text::trim(v.asString()));
    return !s.empty() && s.front() != '{' ? "{" + s + "}" : s;
}

// How a call that ends in a step leaves its trace: the text log, a
// rollback of the open transaction.
enum Slad : unsigned { BezLogu = 0, Log = 1, Wycofaj = 2 };

class KsiegowanieEksportu
    : service::SilnikKrokowy<WersjaRejestruEksportowego, ParametryRejestruEksportowego, WynikRejestruEksportowego> {
  public:
    using SilnikKrokowy::SilnikKrokowy;

    // The answer's identifiers hold the caller's values (the method sets
    // them) and go back whatever the outcome.
    void Wykonaj() {
        if (p_.pAKTUALIZUJ != "T" && p_.pAKTUALIZUJ != "N") {
            Koniec(cp("Parametr \"pAKTUALIZUJ\" może przyjmować wartości \"T\" lub \"N\""));
            return;
        }
        if (!service::ZalogujDoMetody(m_, p_.plogin, w_.pblad, v_.kontekst)) return;
        if (v_.sprzedawca) ZrzutParametrow();
        service::WykonajKroki(*this, Kroki(), &KsiegowanieEksportu::BlokKoncowy);
    }

  private:
    using Krok = bool (KsiegowanieEksportu::*)();
    // Every read-only refusal comes before the earlier register of a key is
    // deleted for its replacement; the writes follow the comparison.
    static std::span<const Krok> Kroki() {
        using E = KsiegowanieEksportu;
        static constexpr Krok kroki[] = {
            // the call's values and the checks that write nothing
            &E::SprawdzenieWersji, &E::Identyfikatory, &E::RodzajRejestru, &E::Pakiet, &E::RokObrotowy,
            &E::PoczatekZapisow, &E::KontrolaKlucza, &E::SlownikRejestrow, &E::SlownikDokumentow, &E::MpzIMpk,
            &E::Waluta,
            // the replacement, the document's choice, the log and the comparison
            &E::Zastapienie, &E::WyborDokumentu, &E::LogImportu, &E::Porownanie,
            // the writes
            &E::KontaIMpk, &E::ZapisyRejestru, &E::NowyDokument, &E::Naglowek, &E::Pozycje, &E::Wynik,
        };
        return kroki;
    }

    // --- how a step ends: the text, the rollback, the import-error row
    // with its step code, the log line
    bool Koniec(std::string tekst, unsigned slad = Log, std::string_view kod = {}) {
        w_.pblad = std::move(tekst);
        if (slad & Wycofaj) m_.WycofajTransakcje();
        if (!kod.empty()) service::ZapiszBladKrokuImportu(m_, idImportu_, w_.pblad, kod);
        if (slad & Log) service::ZapiszLog(w_.pblad, v_.kontekst);
        return false;
    }
    // Runs a step's database work; a failure ends the call with the
    // prefix and the failure's message.
    template <class F>
    bool Sprobuj(const char* prefiks, unsigned slad, std::string_view kod, F&& praca) {
        try {
            return praca();
        } catch (const std::exception& e) {
            return Koniec(cp(prefiks) + e.what(), slad, kod);
        }
    }
    // A dictionary's refusal ends the call, logged; none goes on.
    bool Odmowa(const std::string& odmowa) { return odmowa.empty() || Koniec(odmowa); }

    std::string idRejestru() const { return w_.pID_REJESTRU_ALT.asString(); }
    std::string tekstKlucza() const { return cp("Zapis o takim kluczu został zaksięgowany -> ") + p_.pID_KLUCZ_OBCY.asString(); }
    bool kluczZaksiegowany() { return service::SprawdzKluczeObce(m_, p_.pID_KLUCZ_OBCY, p_.pMPZ, p_.pID_FIRMY) != 0; }

    // The dump of 10_1_0, written after every login.
    void ZrzutParametrow() {
        std::deque<std::u16string> teksty;
        std::vector<service::zrzut::Pozycja> z;
        auto tekst = [&](const char* etykieta, const std::string& w) {
            z.push_back(service::zrzut::Tekst(etykieta, teksty.emplace_back(text::cp1250ToUtf16(w))));
        };
        auto wariant = [&](const char* etykieta, const Value& w) { z.push_back(service::zrzut::Wariant(etykieta, w)); };
        auto liczba = [&](const char* etykieta, std::int32_t w) { z.push_back(service::zrzut::Liczba(etykieta, w)); };
        auto data = [&](const char* etykieta, DateTime w) { z.push_back(service::zrzut::Data(etykieta, w.days)); };
        auto kwota = [&](const char* etykieta, Currency w) { z.push_back(service::zrzut::Kwota(etykieta, w)); };
        tekst("    pTYP_DOKUMENTU:", p_.pTYP_DOKUMENTU);
        wariant("    pID_REJESTRU_ALT: ", p_.pID_REJESTRU_ALT);
        wariant("    pID_DOKUMENTU_ALT: ", p_.pID_DOKUMENTU_ALT);
        wariant("    pID_KLUCZ_OBCY: ", p_.pID_KLUCZ_OBCY);
        tekst("    pSYMBOL_DOKUMENTU:", p_.pSYMBOL_DOKUMENTU);
        liczba("    pMIESIAC: ", p_.pMIESIAC);
        liczba("    pROK: ", p_.pROK);
        data("    pDATA_WYSTAWIENIA_DOK: ", p_.pDATA_WYSTAWIENIA_DOK);
        tekst("    pSYMBOL_REJESTRU: ", p_.pSYMBOL_REJESTRU);
        tekst("    pMPZ: ", p_.pMPZ);
        tekst("    pMPK: ", p_.pMPK);
        liczba("    pID_FIRMY: ", p_.pID_FIRMY);
        tekst("    pTRANSAKCJA: ", p_.pTRANSAKCJA);
        tekst("    pWYROZNIK: ", p_.pWYROZNIK);
        tekst("    pKONTO: ", p_.pKONTO);
        tekst("    pKOMENTARZ: ", p_.pKOMENTARZ);
        data("    pDATA_WYSTAWIENIA: ", p_.pDATA_WYSTAWIENIA);
        data("    pDATA_ODPRAWY_CELNEJ: ", p_.pDATA_ODPRAWY_CELNEJ);
        data("    pTERMIN_ZAPLATY: ", p_.pTERMIN_ZAPLATY);
        kwota("    pKWOTA: ", p_.pKWOTA);
        kwota("    pWALUTA: ", p_.pWALUTA);
        tekst("    pSYMBOL_WALUTY: ", p_.pSYMBOL_WALUTY);
        kwota("    pKURS_KSIEG: ", p_.pKURS_KSIEG);
        kwota("    pKURS_VAT: ", p_.pKURS_VAT);
        tekst("    pWERYFIKACJA: ", p_.pWERYFIKACJA);
        tekst("    pAKTUALIZUJ: ", p_.pAKTUALIZUJ);
        tekst("    pSPRZEDAWCA: ", p_.pSPRZEDAWCA);
        z.push_back(service::zrzut::Tekst("    pPozycje: ", p_.pPozycje));
        service::ZapiszLog(service::ZrzutParametrowLubBlad(text::cp1250ToUtf16(p_.plogin), z), v_.kontekst);
    }

    // --- the posting in progress, recorded before the writes
    service::ZamiarKsiegowania Zamiar() const {
        return service::ZamiarRejestru(v_.kontekst, p_.plogin, p_.pID_KLUCZ_OBCY.asString(), p_.pMPZ, p_.pID_FIRMY,
                                       rodzaj_, idRejestru(), idRok_);
    }
    // Before the key check: what a crash cut off earlier is undone first.
    bool PoczatekZapisow() {
        const auto koniec = wToku_.Rozpocznij(Zamiar());
        return !koniec || Koniec(*koniec);
    }
    // Before the document and the header: from here on the register of the
    // identifier is this call's, and the document it creates or a
    // replacement emptied is offered for deletion.
    bool ZapisyRejestru() {
        if (nowyDokument_) idNowegoDokumentu_ = w_.pID_DOKUMENTU_ALT.isNull() ? service::NowyGuid() : w_.pID_DOKUMENTU_ALT;
        const Value dokument = nowyDokument_ ? idNowegoDokumentu_ : zastapiono_ ? w_.pID_DOKUMENTU_ALT : Value();
        const auto koniec = wToku_.ZapisyRejestru(Zamiar(), dokument, false);
        return !koniec || Koniec(*koniec);
    }

    // --- the call's values, its kind and packet, the fiscal year, the key
    bool SprawdzenieWersji() {
        std::u16string blad;
        return service::SprawdzWersjeVAMFK(m_, p_.plogin, blad) == 0;
    }

    bool Identyfikatory() {
        rodzaj_ = text::upperAscii(p_.pTYP_DOKUMENTU);
        numerRejestru_ = Value();
        if (w_.pID_REJESTRU_ALT.isNull()) w_.pID_REJESTRU_ALT = service::NowyGuid();
        idImportu_ = service::NowyGuid();
        return true;
    }

    bool RodzajRejestru() {
        return rodzaj_ == "RSE" || Koniec(cp("Niepoprawny rodzaj rejestru -> ") + "\"" + rodzaj_ + "\"");
    }

    // A packet that cannot be read is not caught: it fails the call.
    bool Pakiet() {
        pozycje_ = std::make_unique<TClientDataSet>();
        service::WczytajPakietRoboczy(*pozycje_, p_.pPozycje);
        return !service::PakietPusty(*pozycje_) || Koniec(cp("Nie można zaksięgować rejestru bez pozycji"));
    }

    bool RokObrotowy() {
        return Sprobuj("Błąd podczas odczytywania identyfikatora roku -> ", Log, {}, [&] {
            TRADOStoredProc& sp = service::UstawParametry(
                m_.sp("spZwrocIDRok"), {{"@ID_FIRMY", p_.pID_FIRMY}, {"@ROK", p_.pROK}, {"@MIESIAC", p_.pMIESIAC}});
            sp.execProc();
            idRok_ = sp.param("@ID_ROK").asInt32();
            return true;
        });
    }

    // A key posted before is refused, or marked for replacement: its
    // register goes only after the checks that can still refuse the call.
    bool KontrolaKlucza() {
        bool zaksiegowany = false;
        if (!Sprobuj("Błąd podczas sprawdzania kluczy obcych -> ", Log, {},
                     [&] { return (zaksiegowany = kluczZaksiegowany()), true; }))
            return false;
        if (!zaksiegowany) return true;
        if (p_.pAKTUALIZUJ == "N") {
            w_.pblad = tekstKlucza();
            w_.wynik = service::WynikJuzZaksiegowano;
            return false;
        }
        zastapienie_ = true;
        return true;
    }

    // --- dictionaries, centres, currency
    bool SlownikRejestrow() {
        int ilosc = 0;
        return Sprobuj("Błąd podczas odczytywania identyfikatora rejestru -> ", Log, {}, [&] {
                   TRADOStoredProc& sp = service::UstawParametry(
                       m_.sp("spZwrocIdRejestru"),
                       {{"@ID_FIRMY", p_.pID_FIRMY}, {"@SYMBOL", p_.pSYMBOL_REJESTRU}, {"@RODZAJ", rodzaj_}});
                   sp.execProc();
                   idRejestruSlownik_ = sp.param("@ID_REJESTRU");
                   ilosc = sp.param("@ILOSC").asInt32();
                   return true;
               }) &&
               Odmowa(service::OdmowaSlownikaRejestrow(ilosc, p_.pSYMBOL_REJESTRU, p_.pTYP_DOKUMENTU));
    }

    bool SlownikDokumentow() {
        int odpowiedz = 0;
        return Sprobuj("Błąd podczas sprawdzania symbolu dokumentu -> ", BezLogu, {}, [&] {
                   odpowiedz = service::SprawdzDokumentSlownik(m_, p_.pID_FIRMY, p_.pSYMBOL_DOKUMENTU,
                                                               p_.pTYP_DOKUMENTU);
                   return true;
               }) &&
               Odmowa(service::OdmowaSlownikaDokumentow(odpowiedz, p_.pSYMBOL_DOKUMENTU, p_.pTYP_DOKUMENTU));
    }

    Value ZwrocIdMpz(const std::string& symbol) { return service::ZwrocIdMpz(m_, p_.pID_FIRMY, symbol); }

    // A cost centre's identifier: the profit centre's for its own symbol,
    // any other looked up; one not found ends the call without a log line.
    bool IdMpk(const std::string& symbol, Value& id) {
        return Sprobuj("Błąd podczas odczytywania identyfikatora MPK -> ", BezLogu, {}, [&] {
                   id = symbol == p_.pMPZ ? idMpz_ : ZwrocIdMpz(symbol);
                   return true;
               }) &&
               (!id.isNull() || Koniec(cp("Nie odnaleziono MPK o podanym symbolu (") + symbol + ")", BezLogu));
    }

    // A profit centre given but unknown is refused: the register would be
    // posted without one. An empty symbol stays Null.
    bool MpzIMpk() {
        if (!Sprobuj("Błąd podczas odczytywania identyfikatora MPZ -> ", BezLogu, {},
                     [&] { return (idMpz_ = ZwrocIdMpz(p_.pMPZ)), true; }))
            return false;
        if (!p_.pMPZ.empty() && idMpz_.isNull())
            return Koniec(cp("Nie odnaleziono MPZ o podanym symbolu (") + p_.pMPZ + ")", BezLogu);
        return IdMpk(p_.pMPK, idMpk_);
    }

    bool Waluta() { return !p_.pSYMBOL_WALUTY.empty() || Koniec(cp("Symbol waluty musi zostać podany")); }

    // The earlier register of the key goes now; its number and document
    // pass to the new one. The key is checked again: a register of the key
    // under another identifier (or one that could not be deleted) would
    // otherwise be posted twice.
    bool Zastapienie() {
        if (!zastapienie_) return true;
        std::string blad;
        UsunRejestrEksportowy(m_, idRejestru(), idRok_, numerRejestru_, w_.pID_DOKUMENTU_ALT, blad);
        bool zaksiegowany = false;
        if (!Sprobuj("Błąd podczas sprawdzania kluczy obcych -> ", Log, {},
                     [&] { return (zaksiegowany = kluczZaksiegowany()), true; }))
            return false;
        if (zaksiegowany)
            return Koniec(cp("Błąd podczas usuwania rejestru -> ") + idRejestru() + " " +
                          (blad.empty() ? tekstKlucza() : blad));
        zastapiono_ = true;
        return true;
    }

    // --- the document, the import log, the comparison
    // The document lookup of the version: PLN documents by their foreign
    // number, or any currency's with its currency. Answers the document
    // found and the count.
    std::pair<Value, int> SzukajDokumentu() {
        const bool zWaluta = v_.kursyKsiegowyIVat;
        const std::string pre = zWaluta ? "@P_" : "@";
        TRADOStoredProc& sp = m_.sp(zWaluta ? "spZwrocDokumentWaluta" : "spZwrocDokumentNrObcy_5_8_0");
        sp.beginExecution();
        const std::pair<const char*, Value> wartosci[] = {
            {"ID_FIRMY", Value(p_.pID_FIRMY)},     {"ID_MPZ", idMpz_},
            {"SYMBOL_DOKUMENTU", Value(p_.pSYMBOL_DOKUMENTU)},
            {"DATA_WYSTAWIENIA", Value(p_.pDATA_WYSTAWIENIA_DOK)},
            {"ROK", Value(p_.pROK)},               {"MIESIAC", Value(p_.pMIESIAC)},
            {"NR_OBCY", Value(std::string())},     {"ID_DOKUMENTU_ALT", w_.pID_DOKUMENTU_ALT},
            {"ILOSC", Value()}};
        for (const auto& [nazwa, wartosc] : wartosci) sp.setParam(pre + nazwa, wartosc);
        if (zWaluta) sp.setParam("@P_SYMBOL_WALUTY", p_.pSYMBOL_WALUTY);
        sp.execProc();
        const Value ilosc = sp.param(pre + "ILOSC");
        return {sp.param(pre + "ID_DOKUMENTU_ALT"), ilosc.isNull() ? 0 : ilosc.asInt32()};
    }

    bool WyborDokumentu() {
        nowyDokument_ = true;
        const bool pln = p_.pSYMBOL_WALUTY == "PLN";
        if (!pln && !v_.kursyKsiegowyIVat) return true;
        return Sprobuj("Błąd podczas odczytywania parametrów dokumentu -> ", Log, {}, [&] {
            const auto [id, ilosc] = SzukajDokumentu();
            if (pln) {
                nowyDokument_ = id.isNull();
                if (!id.isNull() && ilosc > 0) w_.pID_DOKUMENTU_ALT = id;
            } else {
                // A document of another currency is taken only when it is
                // the one the caller named, and the only one.
                nowyDokument_ = !(ilosc == 1 && !id.isNull() && !w_.pID_DOKUMENTU_ALT.isNull() &&
                                  postacGuid(id) == postacGuid(w_.pID_DOKUMENTU_ALT));
            }
            return true;
        });
    }

    bool LogImportu() {
        return Sprobuj("Błąd podczas zapisywania rejestru (log)-> ", Log | Wycofaj, {}, [&] {
            service::LogImportuRS wiersz{
                .idImportu = idImportu_,
                .idRejestruAlt = w_.pID_REJESTRU_ALT,
                .symbolDokumentu = p_.pSYMBOL_DOKUMENTU,
                .symbolRejestru = p_.pSYMBOL_REJESTRU,
                .mpz = p_.pMPZ,
                .mpk = p_.pMPK,
                .idFirmy = p_.pID_FIRMY,
                .transakcja = p_.pTRANSAKCJA,
                .wyroznik = p_.pWYROZNIK,
                .korekta = p_.pKOREKTA,
                .konto = p_.pKONTO,
                .komentarz = p_.pKOMENTARZ,
                .dataWystawienia = Value(p_.pDATA_WYSTAWIENIA),
                .dataSprzedazy = Value(),
                .dataObPodatk = Value(p_.pDATA_ODPRAWY_CELNEJ),
                .dataPotwKor = p_.pDATA_POTW_ODPRAWY,
                .terminZaplaty = Value(p_.pTERMIN_ZAPLATY),
                .kwota = p_.pKWOTA,
                .platnosc = Value(),
            };
            service::ZapiszLogImportuRS(m_, wiersz);
            return true;
        });
    }

    // An identical register posted before answers 0 and writes nothing
    // more; one that differs is refused with an import-error row.
    bool Porownanie() {
        int odpowiedz = 0;
        if (!Sprobuj("Błąd podczas sprawdzania rejestru -> ", Log, {}, [&] {
                const auto [netto, vat] = service::SumyPozycji<WierszPozycjiSprzedazy>(*pozycje_);
                odpowiedz =
                    SprawdzRejestrEksportowy(m_, idRejestru(), p_.pTRANSAKCJA, p_.pKONTO, p_.pKWOTA, netto, vat);
                return true;
            }))
            return false;
        if (odpowiedz == service::WynikSprawdzeniaRejestru::Identyczny) {
            w_.wynik = service::WynikWykonano;
            return false;
        }
        const std::string niezgodny = service::NiezgodnyRejestr(odpowiedz, idRejestru());
        return niezgodny.empty() || Koniec(niezgodny, BezLogu, Kod::RejestrNiezgodny);
    }

    // --- accounts and the positions' cost centres, the new document
    bool Konto(const char* prefiks, std::string_view kod, const Value& konto) {
        return Sprobuj(prefiks, Log | Wycofaj, kod, [&] {
            service::SprawdzUtworzKonto(m_, p_.pID_FIRMY, konto, p_.pROK, p_.pMIESIAC);
            return true;
        });
    }

    // A position's cost centre into its row: empty is Null.
    bool MpkPozycji(const Value& pole, void (WierszPozycjiSprzedazy::*ustaw)(const Value&),
                    WierszPozycjiSprzedazy& wiersz) {
        const std::string symbol = pole.asString();
        Value id;
        if (!symbol.empty() && !IdMpk(symbol, id)) return false;
        (wiersz.*ustaw)(id);
        return true;
    }

    bool KontaIMpk() {
        if (!Konto("Błąd podczas tworzenia konta brutto -> ", Kod::KontoBrutto, Value(p_.pKONTO))) return false;
        return Sprobuj("Błąd podczas dodawania rejestru -> ", Log | Wycofaj, Kod::Rejestr, [&] {
            for (pozycje_->First(); !pozycje_->Eof(); pozycje_->Next()) {
                WierszPozycjiSprzedazy wiersz(*pozycje_);
                const Value netto = wiersz.KONTO_NETTO(), vat = wiersz.KONTO_VAT();
                if (!Konto("Błąd podczas tworzenia konta netto -> ", Kod::KontoNetto, netto)) return false;
                if (!vat.asString().empty() && !Konto("Błąd podczas tworzenia konta vat -> ", Kod::KontoVat, vat))
                    return false;
                if (!MpkPozycji(wiersz.MPK_NETTO(), &WierszPozycjiSprzedazy::UstawID_MPK_NETTO, wiersz) ||
                    !MpkPozycji(wiersz.MPK_VAT(), &WierszPozycjiSprzedazy::UstawID_MPK_VAT, wiersz))
                    return false;
            }
            return true;
        });
    }

    bool NowyDokument() {
        if (!nowyDokument_) return true;
        return Sprobuj("Błąd podczas odczytywania parametrów dokumentu -> ", Log | Wycofaj, {}, [&] {
            // The document of the register's kind, in its currency.
            service::NowyDokumentKsiegowy dokument = service::DokumentRejestru(p_, idNowegoDokumentu_, idMpz_, rodzaj_);
            dokument.symbolWaluty = p_.pSYMBOL_WALUTY;
            dokument.kurs = v_.kursyKsiegowyIVat ? Currency{} : p_.pKURS;
            service::DodajDokumentKsiegowy(m_, dokument);
            const Value& id = dokument.idDokumentuAlt;
            w_.pID_DOKUMENTU_ALT = id;
            dokumentUtworzony_ = true;
            return true;
        });
    }

    // --- the writes of the register, undone on failure
    service::IdentyfikatoryNaglowka IdentyfikatoryNaglowka() const {
        return {w_.pID_REJESTRU_ALT, idRok_, w_.pID_DOKUMENTU_ALT, idMpz_, idMpk_, idRejestruSlownik_, numerRejestru_};
    }

    bool Naglowek() {
        try {
            TRADOStoredProc& sp = m_.sp(v_.spNaglowek);
            m_.RozpocznijTransakcje();
            service::UstawNaglowekRejestru(sp, p_, IdentyfikatoryNaglowka());
            sp.setParam("@DATA_ODPRAWY_CELNEJ", p_.pDATA_ODPRAWY_CELNEJ);
            sp.setParam("@DATA_POTW_ODPRAWY", p_.pDATA_POTW_ODPRAWY);
            sp.setParam("@WALUTA", p_.pWALUTA);
            sp.setParam("@PLATNOSC", Value());
            if (v_.kursyKsiegowyIVat) {
                sp.setParam("@P_KURS_KSIEG", p_.pKURS_KSIEG);
                sp.setParam("@P_KURS_VAT", p_.pKURS_VAT);
            }
            sp.execProc();
            service::UstawParametry(m_.sp("spDodajKluczeObce"), {{"@ID_KLUCZ_OBCY", p_.pID_KLUCZ_OBCY},
                                                                 {"@ID_REJESTRU_ALT", w_.pID_REJESTRU_ALT},
                                                                 {"@ID_KSIEGOWANIA_ALT", Value()},
                                                                 {"@MPZ", p_.pMPZ},
                                                                 {"@ID_FIRMY", p_.pID_FIRMY}})
                .execProc();
            // The seller goes with the header: committed or rolled back together.
            if (v_.sprzedawca)
                service::UstawParametry(m_.sp("spUzupelnijSprzedawce"), {{"@P_ID_DOKUMENTU_ALT", w_.pID_REJESTRU_ALT},
                                                                          {"@P_SPRZEDAWCA", p_.pSPRZEDAWCA}})
                    .execProc();
            m_.ZatwierdzTransakcje();
            naglowekZapisany_ = true;
            w_.pID_REJESTRU_ALT = sp.param("@ID_REJESTRU_ALT");
            return true;
        } catch (const std::exception& e) {
            return Kompensacja(e.what());
        }
    }

    bool Pozycje() {
        try {
            TRADOStoredProc& sp = m_.sp(v_.spPozycja);
            // Outside PLN every position gets its own off-register identifier.
            const bool pln = text::upperAscii(p_.pSYMBOL_WALUTY) == "PLN";
            for (pozycje_->First(); !pozycje_->Eof(); pozycje_->Next())
                service::WykonajWTransakcji(m_, service::UstawPozycjeTypuSprzedazy(
                                                    sp, WierszPozycjiSprzedazy(*pozycje_), IdentyfikatoryNaglowka(),
                                                    p_.pID_FIRMY, Value(p_.pROK), v_.kursyKsiegowyIVat, pln));
            return true;
        } catch (const std::exception& e) {
            return Kompensacja(e.what());
        }
    }

    bool Wynik() {
        w_.wynik = p_.pAKTUALIZUJ == "T" && zastapiono_ ? service::WynikZaksiegowanoPonownie : service::WynikWykonano;
        return true;
    }

    // A failed header or position. The register is deleted only when this
    // call committed its header (a refused header leaves another caller's
    // register of the identifier alone), and a failed deletion is reported.
    // The document is offered for deletion only when this call created it
    // or emptied it by a replacement, and never as a Null identifier.
    bool Kompensacja(const std::string& komunikat) {
        Koniec(cp("Błąd podczas dodawania rejestru -> ") + komunikat, Log | Wycofaj, Kod::Rejestr);
        if (naglowekZapisany_) {
            std::string blad;
            UsunRejestrEksportowy(m_, idRejestru(), idRok_, numerRejestru_, w_.pID_DOKUMENTU_ALT, blad);
            if (!blad.empty()) {
                w_.pblad += cp("Błąd podczas usuwania rejestru -> ") + idRejestru() + " " + blad;
                return false;
            }
        }
        if ((!dokumentUtworzony_ && !zastapiono_) || w_.pID_DOKUMENTU_ALT.isNull()) return false;
        std::string blad;
        service::UsunPustyDokument(m_, w_.pID_DOKUMENTU_ALT.asString(), blad);
        w_.pblad += blad;
        return false;
    }

    void BlokKoncowy() {
        pozycje_.reset();
        m_.ZamknijPolaczenie();
    }

    // Working values of the call: the packet's own copy, the kind, the
    // identifiers looked up, the kept number, and how far the call went.
    service::KsiegowanieWToku wToku_{m_, kWToku};
    std::unique_ptr<TClientDataSet> pozycje_;
    std::string rodzaj_;
    Value idImportu_, numerRejestru_, idMpz_, idMpk_, idRejestruSlownik_, idNowegoDokumentu_;
    std::int32_t idRok_ = 0;
    bool zastapienie_ = false, zastapiono_ = false;  // the key's register to replace; replaced
    bool nowyDokument_ = false, dokumentUtworzony_ = false, naglowekZapisany_ = false;
};

}  // namespace

void DodajRejestrEksportowyKrokowo(service::TKsiegowanie& m, const WersjaRejestruEksportowego& wersja,
                                   const ParametryRejestruEksportowego& p, WynikRejestruEksportowego& w) {
    KsiegowanieEksportu ksiegowanie(m, wersja, p, w);
    ksiegowanie.Wykonaj();
}

}  // namespace dravolen::registers
