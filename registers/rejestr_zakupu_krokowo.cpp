/*
 * Posts a purchase register through a sequence of separate stored procedures, for a chain of
 * interface versions that each copy the row before and change a few fields. After the login an
 * ordered list of steps checks the call, resolves identifiers, deletes an earlier register if it
 * is to be replaced, and then writes the document, header, positions and transfer. The steps pass
 * their findings on through members of one object that lives for a single call, so their order
 * matters. The posting is recorded as in progress before the writes, and a failed header or
 * position is undone by compensation.
 */
#include "registers/rejestr_zakupu_krokowo.h"

#include <deque>
#include <exception>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

#include "platform/datasets/client_dataset.h"
#include "platform/text/codepage.h"
#include "platform/text/oledate.h"
#include "registers/usuwanie_rejestru_zakupu.h"
#include "registers/wiersz_pozycji_zakupu.h"
#include "registers/wyszukiwania_rejestru.h"
#include "service/dokument_ksiegowy.h"
#include "service/kroki_silnika.h"
#include "service/ksiegowanie.h"
#include "service/ksiegowanie_w_toku.h"
#include "service/log.h"
#include "service/pakiety.h"
#include "service/sprawdz_iban.h"
#include "service/sprawdzenia.h"
#include "service/ustawienia.h"
#include "service/wykonanie_procedury.h"
#include "service/zrzut_parametrow.h"

namespace dravolen::registers {

namespace {
// The version rows refer to these arrays instead of copying them, so they need static storage.
// Their order is visible to callers, because OdmowaOdliczenia lists the accepted types in it.
constexpr const char* kDwaOdliczenia[] = {"DATA_WPLYWU", "TERMIN_ZAPLATY"};
constexpr const char* kOdliczeniaZInnym[] = {"DATA_WPLYWU", "TERMIN_ZAPLATY", "INNY"};
// DATA_VAT_DOSTAWCY is the one type whose period depends on both the call and the position;
// OkresOdliczenia works it out.
constexpr const char* kCzteryOdliczenia[] = {"DATA_WPLYWU", "TERMIN_ZAPLATY", "DATA_VAT_DOSTAWCY", "INNY"};

// The base of the chain, with every optional behaviour switched off. A field changed here reaches
// each later version that does not override it. RZK and RZW have their own header and position
// procedures, and the steps choose between them by the call's kind.
constexpr WersjaRejestruZakupu kPierwsza{
    .kontekst = "HurtRejestrZakupuDodaj",
    .zrzutParametrow = false,
    .sprzedawca = false,
    .odliczenia = kDwaOdliczenia,
    .logDoBazy = false,
    .mpzPrzedStraznikiem = false,
    .ponowneSprawdzenieDokumentu = false,
    .zrzutZKorekta = false,
    .spNaglowekRZK = "spDodajRejestrRZK",
    .spNaglowekRZW = "spDodajRejestrRZUE",
    .spPozycjaRZK = "spDodajPozycjeRZK",
    .spPozycjaRZW = "spDodajPozycjeRZUE_5_8_0",
};

// A later version: the row before it with its own name and what it adds.
constexpr WersjaRejestruZakupu Nastepna(WersjaRejestruZakupu w, const char* kontekst) {
    // The row came in by value, so the earlier version keeps its own name. This name is used for
    // the login, the log entries and the record of the posting in progress.
    w.kontekst = kontekst;
    return w;
}
constexpr WersjaRejestruZakupu ZeZrzutem(WersjaRejestruZakupu w) {
    w.zrzutParametrow = true;
    return w;
}
constexpr WersjaRejestruZakupu ZeSprzedawca(WersjaRejestruZakupu w) {
    // Switches on two things at once: the pSPRZEDAWCA line of the dump and the
    // spUzupelnijSprzedawce call inside the header's transaction.
    w.sprzedawca = true;
    return w;
}
constexpr WersjaRejestruZakupu ZTowarem(WersjaRejestruZakupu w) {
    // Only the procedure name changes. Whether @P_TOWAR_USLUGA is sent is decided in Pozycje,
    // which looks for it among the procedure's parameters.
    w.spPozycjaRZW = "spDodajPozycjeRZUE_11_4_0";
    return w;
}
constexpr WersjaRejestruZakupu ZInnym(WersjaRejestruZakupu w) {
    // With INNY the deduction month and year are read from each position rather than derived from
    // a date of the call.
    w.odliczenia = kOdliczeniaZInnym;
    return w;
}
constexpr WersjaRejestruZakupu ZLogiemIOdwrotnymVat(WersjaRejestruZakupu w) {
    // The flag only permits the database log; LogDoBazy also requires the setting
    // ZapisacLogDoBazy.
    w.logDoBazy = true;
    w.spPozycjaRZK = "spDodajPozycjeRZK_13_4_0";
    return w;
}
constexpr WersjaRejestruZakupu ZDataVatDostawcy(WersjaRejestruZakupu w) {
    w.odliczenia = kCzteryOdliczenia;
    // This flag moves the MPZ lookup ahead of the transfer guard, and StraznikPrzelewu also picks
    // its refusal text by it, so the two change together.
    w.mpzPrzedStraznikiem = true;
    // After a replacement's deletion the kept document is compared with the call and may be given
    // up. The flag also narrows the case in which Wynik reports a repeated posting.
    w.ponowneSprawdzenieDokumentu = true;
    w.zrzutZKorekta = true;
    w.spNaglowekRZK = "spDodajRejestrRZK_13_5_0";
    return w;
}
}  // namespace

// The chain is evaluated at compile time, so the rows do not depend on the start-up order of other
// objects. Each row is built from the one above it, which makes an inserted change carry on to all
// rows below.
constexpr WersjaRejestruZakupu kZakup_1 = kPierwsza;
constexpr WersjaRejestruZakupu kZakup_7_1_0 = Nastepna(kPierwsza, "HurtRejestrZakupuDodaj_7_1_0");
constexpr WersjaRejestruZakupu kZakup_8_7_0 = ZeZrzutem(Nastepna(kZakup_7_1_0, "HurtRejestrZakupuDodaj_8_7_0"));
constexpr WersjaRejestruZakupu kZakup_10_1_0 = ZeSprzedawca(Nastepna(kZakup_8_7_0, "HurtRejestrZakupuDodaj_10_1_0"));
constexpr WersjaRejestruZakupu kZakup_11_4_0 = ZTowarem(Nastepna(kZakup_10_1_0, "HurtRejestrZakupuDodaj_11_4_0"));
constexpr WersjaRejestruZakupu kZakup_12_7_0 = ZInnym(Nastepna(kZakup_11_4_0, "HurtRejestrZakupuDodaj_12_7_0"));
constexpr WersjaRejestruZakupu kZakup_13_4_0 =
    ZLogiemIOdwrotnymVat(Nastepna(kZakup_12_7_0, "HurtRejestrZakupuDodaj_13_4_0"));
// Traced through the chain, this row has the dump, the seller, the database log and four deduction
// types. Its RZK header is spDodajRejestrRZK_13_5_0 and its RZK position spDodajPozycjeRZK_13_4_0;
// for RZW it keeps the header spDodajRejestrRZUE of the first row and uses the position
// spDodajPozycjeRZUE_11_4_0.
constexpr WersjaRejestruZakupu kZakup_13_5_0 =
    ZDataVatDostawcy(Nastepna(kZakup_13_4_0, "HurtRejestrZakupuDodaj_13_5_0"));

namespace {

// A posting cut off by a crash is undone with the register deletion of its kind.
void UsunRejestrWToku(service::TKsiegowanie& m, const service::ZamiarKsiegowania& z,
                      std::string& blad) {
    // The deletion hands back a number and a document, which UsunRejestr reuses for a replacement.
    // Nothing is posted again here, so both are dropped and only the error text reaches the
    // caller. RZW selects the internal deletion and any other kind the ordinary one.
    Value numer, dokument;
    (z.rodzaj == "RZW" ? UsunRejestrZakupuWew : UsunRejestrZakupu)(m, z.idRejestru, z.idRok, numer,
                                                                   dokument, blad);
}
// The family is registered while the program's static objects are initialised, which ties the name
// to its undo function. Each call's wToku_ is bound to this same entry.
const service::RodzinaKsiegowan& kWToku =
    service::ZarejestrujRodzine({"RejestrZakupuKrokowo", &UsunRejestrWToku, nullptr});

using ado::TRADOStoredProc;
using datasets::TClientDataSet;

// The service's Polish texts are Windows-1250.
std::string cp(const char* utf8) { return text::utf8ToCp1250(utf8); }

// Asks the procedure itself whether it has a parameter, so one step can serve older and newer
// procedures without another version flag. Names are compared without regard to case.
bool maParametr(TRADOStoredProc& sp, std::string_view nazwa) {
    for (const auto& parametr : sp.parameters().specs())
        if (text::equalsNoCase(parametr.name, nazwa)) return true;
    return false;
}

// One object serves one call. The flags and identifiers below start empty and are never reset as a
// whole, so an object must not be run twice.
class KsiegowanieZakupu
    : service::SilnikKrokowy<WersjaRejestruZakupu, ParametryRejestruZakupu, WynikRejestruZakupu> {
  public:
    using SilnikKrokowy::SilnikKrokowy;

    // The answer's document holds the caller's value (the method sets it).
    void Wykonaj() {
        // A failed login ends the call before the step list, so neither a step nor BlokKoncowy
        // runs on this path.
        if (!service::ZalogujDoMetody(m_, p_.plogin, w_.pblad, v_.kontekst)) return;
        service::WykonajKroki(*this, Kroki(), &KsiegowanieZakupu::BlokKoncowy);
    }

  private:
    using Krok = bool (KsiegowanieZakupu::*)();
    // The order carries dependencies. RodzajRejestru needs the kind set by ParametryWywolania, the
    // steps after RokObrotowy use idRok_, Mpk may copy idMpz_, and ZapisyRejestru has to fix the
    // new document's identifier before NowyDokument uses it. Steps that do not apply to a version
    // or a call return true and change nothing.
    static std::span<const Krok> Kroki() {
        // Static storage is required, because the returned span only points at the array.
        static constexpr Krok kroki[] = {
            &KsiegowanieZakupu::ParametryWywolania,  // version check, deduction type, update flag
            &KsiegowanieZakupu::RodzajRejestru,
            &KsiegowanieZakupu::Pakiet,
            &KsiegowanieZakupu::RokObrotowy,
            &KsiegowanieZakupu::MpzPrzedStraznikiem,
            &KsiegowanieZakupu::StraznikPrzelewu,
            &KsiegowanieZakupu::PoczatekZapisow,
            &KsiegowanieZakupu::KontrolaKlucza,
            &KsiegowanieZakupu::Slownik,
            &KsiegowanieZakupu::MpzPoSlowniku,
            &KsiegowanieZakupu::Mpk,
            &KsiegowanieZakupu::WyborDokumentu,
            &KsiegowanieZakupu::Porownanie,
            &KsiegowanieZakupu::IdRejestru,
            &KsiegowanieZakupu::Zastapienie,
            &KsiegowanieZakupu::Konta,
            &KsiegowanieZakupu::RachunekBankowy,
            &KsiegowanieZakupu::ZapisyRejestru,
            &KsiegowanieZakupu::NowyDokument,
            &KsiegowanieZakupu::Naglowek,
            &KsiegowanieZakupu::Pozycje,
            &KsiegowanieZakupu::Przelew,
            &KsiegowanieZakupu::Wynik,
        };
        return kroki;
    }

    // Once RodzajRejestru has passed, a false answer means RZW; before that it would only mean
    // that the kind is not RZK.
    bool jestRZK() const { return rodzaj_ == "RZK"; }
    // The caller's own identifier of the register. It serves as the key that is checked, as the
    // identifier of the written register and as the posting identifier of the transfer.
    const std::string& idRejestru() const { return p_.pID_REJESTRU_ALT; }
    // The bank account and the transfer belong to a domestic register with a number.
    bool zRachunkiem() const { return jestRZK() && !p_.pRACHUNEK_BANKOWY.empty(); }

    // --- dump, version check and the parameter checks
    void ZrzutParametrow() {
        // Two conditions must hold: the version has a dump, and the service runs with Testowanie
        // switched on.
        if (!v_.zrzutParametrow || !service::flagaWlaczona(m_.Testowanie)) return;
        // The dump entries hold views into these converted texts. A deque leaves its elements in
        // place when it grows at the end, whereas a vector could move them and leave earlier views
        // dangling. It must therefore outlive the log call at the end of the method.
        std::deque<std::u16string> teksty;
        auto t = [&](const std::string& s) -> std::u16string_view {
            return teksty.emplace_back(text::cp1250ToUtf16(s));
        };
        namespace z = service::zrzut;
        std::vector<z::Pozycja> pozycje = {
            z::Tekst("    pNOWY_DOKUMENT:", t(p_.pNOWY_DOKUMENT)),
            z::Tekst("    pTYP_DOKUMENTU:", t(p_.pTYP_DOKUMENTU)),
            z::Tekst("    pSYMBOL_DOKUMENTU:", t(p_.pSYMBOL_DOKUMENTU)),
            z::Data("    pDATA_WYSTAWIENIA_DOK: ", p_.pDATA_WYSTAWIENIA_DOK.days),
            z::Liczba("    pROK: ", p_.pROK),
            z::Liczba("    pMIESIAC: ", p_.pMIESIAC),
            z::Tekst("    pID_REJESTRU_ALT: ", t(p_.pID_REJESTRU_ALT)),
            z::Tekst("    pSYMBOL_REJESTRU: ", t(p_.pSYMBOL_REJESTRU)),
            z::Tekst("    pMPZ: ", t(p_.pMPZ)),
            z::Tekst("    pMPK: ", t(p_.pMPK)),
            z::Liczba("    pID_FIRMY: ", p_.pID_FIRMY),
            z::Tekst("    pTRANSAKCJA: ", t(p_.pTRANSAKCJA)),
            z::Tekst("    pWYROZNIK: ", t(p_.pWYROZNIK)),
        };
        // The list is built in parts because optional lines sit in the middle of it: pKOREKTA
        // belongs between pWYROZNIK and pKONTO, and the seller follows the bank account.
        if (v_.zrzutZKorekta) pozycje.push_back(z::Wariant("    pKOREKTA: ", p_.pKOREKTA));
        pozycje.insert(pozycje.end(), {
            z::Tekst("    pKONTO: ", t(p_.pKONTO)),
            z::Tekst("    pKOMENTARZ: ", t(p_.pKOMENTARZ)),
            z::Data("    pDATA_WYSTAWIENIA: ", p_.pDATA_WYSTAWIENIA.days),
            z::Data("    pDATA_WPLYWU: ", p_.pDATA_WPLYWU.days),
            z::Data("    pTERMIN_ZAPLATY: ", p_.pTERMIN_ZAPLATY.days),
            z::Kwota("    pKWOTA: ", p_.pKWOTA),
            z::Tekst("    pODLICZENIE_VAT: ", t(p_.pODLICZENIE_VAT)),
            z::Tekst("    pPLATNOSC_OD_DATY: ", t(p_.pPLATNOSC_OD_DATY)),
            z::Tekst("    pWERYFIKACJA: ", t(p_.pWERYFIKACJA)),
            z::Tekst("    pAKTUALIZUJ: ", t(p_.pAKTUALIZUJ)),
            z::Tekst("    pRACHUNEK_BANKOWY: ", t(p_.pRACHUNEK_BANKOWY)),
        });
        if (v_.sprzedawca) pozycje.push_back(z::Tekst("    pSPRZEDAWCA: ", t(p_.pSPRZEDAWCA)));
        if (v_.zrzutZKorekta) {
            const Value& data = p_.pDATA_VAT_DOSTAWCY;
            // The value may be Null or of another kind, so asDate is called only when it really
            // holds a date; otherwise it is dumped as a plain variant.
            pozycje.push_back(data.kind() == ValueKind::Date ? z::Data("    pDATA_VAT_DOSTAWCY: ", data.asDate().days)
                                                             : z::Wariant("    pDATA_VAT_DOSTAWCY: ", data));
        }
        // The packet is UTF-16 already, unlike the other texts, so it is passed without the
        // conversion done by t.
        pozycje.push_back(z::Tekst("    pDane: ", p_.Dane));
        service::ZapiszLog(service::ZrzutParametrowLubBlad(t(p_.plogin), pozycje), v_.kontekst);
    }

    bool ParametryWywolania() {
        // The dump and the database log come before the first check, so a call that is refused for
        // its version or parameters is still recorded with its values.
        ZrzutParametrow();
        LogDoBazy();
        try {
            std::u16string blad;
            // Zero means that the version is accepted. Any other answer ends the call with the
            // text that the check supplied.
            if (service::SprawdzWersjeVAMFK(m_, p_.plogin, blad) != 0) {
                w_.pblad = text::utf16ToCp1250(blad);
                return false;
            }
            // Upper-casing lets a caller write "rzk" for RZK. From here on the kind is read from
            // rodzaj_, not from the parameter, which the logs keep as it was sent.
            rodzaj_ = text::upperAscii(p_.pTYP_DOKUMENTU);
            // A working copy, because a replacement overwrites it with the deleted register's
            // number.
            numerRejestru_ = p_.pNUMER_REJESTRU;
            odliczenie_ = text::upperAscii(p_.pODLICZENIE_VAT);
            if (!OdliczeniePrzyjete()) return Koniec(OdmowaOdliczenia());
            // This flag is compared as sent, so a lower-case "t" is refused, whereas the deduction
            // type above was upper-cased first. Later steps rely on the value being exactly T or
            // N.
            if (p_.pAKTUALIZUJ != "T" && p_.pAKTUALIZUJ != "N")
                return Koniec(cp("Parametr \"pAKTUALIZUJ\" może przyjmować wartości \"T\" lub \"N\""));
            return true;
        } catch (const std::exception& e) {
            return Koniec(cp("Błąd podczas dodawania rejestru zakupu -> ") + e.what());
        }
    }

    // Compares the upper-cased type with the version's own list, so a type introduced by a later
    // version is refused in an earlier one.
    bool OdliczeniePrzyjete() const {
        for (const char* typ : v_.odliczenia)
            if (odliczenie_ == typ) return true;
        return false;
    }
    // "A" lub "B", "A", "B" lub "C", ...: the version's accepted types.
    std::string OdmowaOdliczenia() const {
        std::string lista;
        for (std::size_t i = 0; i < v_.odliczenia.size(); ++i) {
            // The last entry is joined with " lub " and those before it with a comma. With three
            // types, i = 1 gives ", " because 2 is not 3, and i = 2 gives " lub ", so the text
            // reads "DATA_WPLYWU", "TERMIN_ZAPLATY" lub "INNY".
            if (i > 0) lista += i + 1 == v_.odliczenia.size() ? " lub " : ", ";
            lista += std::string("\"") + v_.odliczenia[i] + "\"";
        }
        return cp("Pole \"ODLICZENIE_VAT\" przyjmuje wyłącznie wartości ") + lista + ". Podano : " + odliczenie_;
    }

    // The raw parameters into the database's log; its failure is logged
    // and the call goes on.
    void LogDoBazy() {
        if (!v_.logDoBazy || !service::flagaWlaczona(m_.ZapisacLogDoBazy)) return;
        try {
            // The values are sent as they arrived, before the kind and deduction type are
            // upper-cased. Only the position packet is converted, from UTF-16 to the code page of
            // the other texts.
            service::UstawParametry(m_.sp("spLogHurtRejestrZakupu"),
                                    {{"@p_id_rejestru_alt", p_.pID_REJESTRU_ALT},
                                     {"@p_id_dokumentu_alt", p_.pID_DOKUMENTU_ALT},
                                     {"@p_nowy_dokument", p_.pNOWY_DOKUMENT},
                                     {"@p_typ_dokumentu", p_.pTYP_DOKUMENTU},
                                     {"@p_symbol_dokumentu", p_.pSYMBOL_DOKUMENTU},
                                     {"@p_data_wystawienia_dok", p_.pDATA_WYSTAWIENIA_DOK},
                                     {"@p_miesiac_ewidencji", p_.pMIESIAC},
                                     {"@p_rok_ewidencji", p_.pROK},
                                     {"@p_numer", p_.pNUMER_REJESTRU},
                                     {"@p_symbol_rejestru", p_.pSYMBOL_REJESTRU},
                                     {"@p_mpz", p_.pMPZ},
                                     {"@p_mpk", p_.pMPK},
                                     {"@p_id_firmy", p_.pID_FIRMY},
                                     {"@p_transakcja", p_.pTRANSAKCJA},
                                     {"@p_wyroznik", p_.pWYROZNIK},
                                     {"@p_korekta", p_.pKOREKTA},
                                     {"@p_konto_brutto", p_.pKONTO},
                                     {"@p_komentarz", p_.pKOMENTARZ},
                                     {"@p_data_wystawienia", p_.pDATA_WYSTAWIENIA},
                                     {"@p_data_wplywu", p_.pDATA_WPLYWU},
                                     {"@p_termin_zaplaty", p_.pTERMIN_ZAPLATY},
                                     {"@p_kwota_brutto", p_.pKWOTA},
                                     {"@p_odliczenie_vat", p_.pODLICZENIE_VAT},
                                     {"@p_platnosc_od_daty", p_.pPLATNOSC_OD_DATY},
                                     {"@p_weryfikacja", p_.pWERYFIKACJA},
                                     {"@p_aktualizuj", p_.pAKTUALIZUJ},
                                     {"@p_rachunek_bankowy", p_.pRACHUNEK_BANKOWY},
                                     {"@p_sprzedawca", p_.pSPRZEDAWCA},
                                     {"@p_pozycje", text::utf16ToCp1250(p_.Dane)},
                                     {"@p_data_vat_dostawcy", p_.pDATA_VAT_DOSTAWCY}})
                .execProc();
        } catch (const std::exception& e) {
            service::ZapiszLog(std::string("Wystapil blad podczas zapisywania parametrow do tabeli log-> ") + e.what(),
                               v_.kontekst);
        }
    }

    // A wrong kind and an unusable packet fail the call itself.
    bool RodzajRejestru() {
        if (rodzaj_ == "RZK" || rodzaj_ == "RZW") return true;
        // Throws where other refusals return through Koniec. The text quotes the upper-cased kind,
        // not the caller's spelling.
        throw std::runtime_error(cp("Niepoprawny rodzaj rejestru -> ") + "\"" + rodzaj_ + "\"");
    }

    bool Pakiet() {
        // The positions stay in this dataset for the rest of the call. They are summed for the
        // comparison, completed with cost centre identifiers and finally written row by row.
        pozycje_ = std::make_unique<TClientDataSet>();
        service::WczytajPakietRoboczy(*pozycje_, p_.Dane);
        // A packet without rows is refused here, so the loops over positions in later steps have
        // at least one row to work on.
        if (service::PakietPusty(*pozycje_))
            throw std::runtime_error(cp("Nie można zaksięgować rejestru bez pozycji"));
        return true;
    }

    // --- fiscal year, transfer guard, key check
    bool RokObrotowy() {
        try {
            TRADOStoredProc& sp = service::UstawParametry(
                m_.sp("spZwrocIDRok"), {{"@ID_FIRMY", p_.pID_FIRMY}, {"@ROK", p_.pROK}, {"@MIESIAC", p_.pMIESIAC}});
            sp.execProc();
            // The fiscal year's identifier goes into the record of the posting, the RZK
            // comparison, the deletion, the header and the positions.
            idRok_ = sp.param("@ID_ROK").asInt32();
            return true;
        } catch (const std::exception& e) {
            return Koniec(cp("Błąd podczas odczytywania identyfikatora roku -> ") + e.what());
        }
    }

    bool StraznikPrzelewu() {
        // With N no earlier register is ever deleted, since KontrolaKlucza answers a known key at
        // once, so there is no transfer to guard.
        if (p_.pAKTUALIZUJ != "T") return true;
        try {
            // Only the answer 1 stops the call. The check runs before KontrolaKlucza, so it is
            // made for every update call, whether or not the key was posted before.
            const int przelew = service::WykonajIZwrocWynik(service::UstawParametry(
                m_.sp("spSprawdzPrzelew"), {{"@ID_KSIEGOWANIA_ALT", idRejestru()}}));
            if (przelew == 1)
                return Koniec(v_.mpzPrzedStraznikiem
                                  ? cp("Nie można usunąć faktury ze względu na istniejący zgrupowany przelew")
                                  : cp("Nie można usunąć faktury ze względu na istniejący przelew"));
            return true;
        } catch (const std::exception& e) {
            return Koniec(cp("Błąd podczas sprawdzania przelewu -> ") + e.what());
        }
    }

    // --- the posting in progress, recorded before the writes
    service::ZamiarKsiegowania Zamiar() const {
        // Built separately for PoczatekZapisow and ZapisyRejestru. The kind and the fiscal year do
        // not change between those steps, so both calls describe the same posting.
        return service::ZamiarRejestru(v_.kontekst, p_.plogin, idRejestru(), p_.pMPZ, p_.pID_FIRMY,
                                       rodzaj_, idRejestru(), idRok_);
    }

    // Before the key check: what a crash cut off earlier is undone first,
    // so that the check does not find a half-written register.
    bool PoczatekZapisow() {
        const auto koniec = wToku_.Rozpocznij(Zamiar());
        // An empty answer lets the call go on; a text in it ends the call through Koniec.
        return !koniec || Koniec(*koniec);
    }

    // Before the document and the header: from here on the register of the
    // identifier is this call's; the document it creates or a replacement
    // emptied is offered for deletion, as the compensation offers it.
    bool ZapisyRejestru() {
        // The identifier is settled before the document exists, so that it can be recorded first
        // and found again after a crash. A Null identifier gets a new GUID and one given by the
        // caller is kept.
        if (nowyDokument_)
            idNowegoDokumentu_ =
                w_.pID_DOKUMENTU_ALT.isNull() ? service::NowyGuid() : w_.pID_DOKUMENTU_ALT;
        // Three cases: a document about to be created gives its new identifier, a replacement
        // gives the document taken over from the deleted register, and a document merely found for
        // the call gives Null, so it is not offered for deletion.
        const Value dokument = nowyDokument_ ? idNowegoDokumentu_
                               : zastapiono_ ? w_.pID_DOKUMENTU_ALT
                                             : Value();
        const auto koniec = wToku_.ZapisyRejestru(Zamiar(), dokument, false);
        return !koniec || Koniec(*koniec);
    }

    // The key is answered at once; the earlier register of a key posted
    // before is deleted only after the read-only checks that can still
    // refuse the call (step Zastapienie).
    bool KontrolaKlucza() {
        try {
            // Zero means that the key is free and the call is a first posting. Any other answer
            // leads to the choice between N and T below.
            if (service::SprawdzKluczeObce(m_, Value(idRejestru()), p_.pMPZ, p_.pID_FIRMY) == 0) return true;
        } catch (const std::exception& e) {
            return Koniec(cp("Błąd podczas sprawdzania kluczy obcych -> ") + e.what());
        }
        // With N the answer carries both a message and the result for an already posted register,
        // and the steps stop without having written one.
        if (p_.pAKTUALIZUJ == "N") {
            w_.pblad = cp("Zapis o takim kluczu został zaksięgowany -> ") + idRejestru();
            w_.wynik = service::WynikJuzZaksiegowano;
            return false;
        }
        // With T only the intention is noted. Deleting here would lose the old register if the
        // dictionary, a cost centre or the bank account then refused the call.
        zastapienie_ = true;
        return true;
    }

    // --- dictionaries, centres, the document, the comparison
    bool Slownik() {
        try {
            const std::string odmowa = service::OdmowaSlownikaDokumentow(
                service::SprawdzDokumentSlownik(m_, p_.pID_FIRMY, p_.pSYMBOL_DOKUMENTU, rodzaj_), p_.pSYMBOL_DOKUMENTU,
                rodzaj_);
            // The refusal text doubles as the verdict: empty lets the step succeed, and anything
            // else goes to Koniec.
            return odmowa.empty() || Koniec(odmowa);
        } catch (const std::exception& e) {
            return Koniec(cp("Błąd podczas sprawdzania symbolu dokumentu -> ") + e.what());
        }
    }

    // Looks up profit centres and cost centres alike, within the call's company. Callers must test
    // the result for Null, which stands for a symbol that was not found.
    Value ZwrocIdMpz(const std::string& symbol) { return service::ZwrocIdMpz(m_, p_.pID_FIRMY, symbol); }

    std::string BrakMpk(const std::string& symbol) {
        return cp("Nie odnaleziono MPK o podanym symbolu (") + symbol + ")";
    }

    bool Mpz() {
        try {
            idMpz_ = ZwrocIdMpz(p_.pMPZ);
            // Nothing after this step has to deal with a missing profit centre, because Null ends
            // the call here.
            if (idMpz_.isNull()) return Koniec(cp("Nie odnaleziono MPZ o podanym symbolu (") + p_.pMPZ + ")");
            return true;
        } catch (const std::exception& e) {
            return Koniec(cp("Błąd podczas odczytywania identyfikatora MPZ -> ") + e.what());
        }
    }
    // This step and MpzPoSlowniku test the same flag in opposite ways, so Mpz runs exactly once
    // per call. The flag decides which refusal wins: with it set, an unknown profit centre is
    // answered before an existing transfer or an already posted key.
    bool MpzPrzedStraznikiem() { return !v_.mpzPrzedStraznikiem || Mpz(); }
    bool MpzPoSlowniku() { return v_.mpzPrzedStraznikiem || Mpz(); }

    bool Mpk() {
        try {
            // Equal symbols reuse the identifier that was just found and save a second lookup, so
            // the profit centre must already be resolved.
            idMpk_ = p_.pMPK == p_.pMPZ ? idMpz_ : ZwrocIdMpz(p_.pMPK);
            if (idMpk_.isNull()) return Koniec(BrakMpk(p_.pMPK));
            return true;
        } catch (const std::exception& e) {
            return Koniec(cp("Błąd podczas odczytywania identyfikatora MPK -> ") + e.what());
        }
    }

    bool WyborDokumentu() {
        // Reset because the method can run twice: as a step, and again from Zastapienie once the
        // old document has been given up. For a replacement the first run leaves at the test
        // below.
        nowyDokument_ = false;
        // A replacement keeps the document of the register it deletes,
        // unless that document no longer fits the call.
        if (zastapienie_ && !dokumentZmieniony_) return true;
        try {
            // Only T, in either case, asks for a new document; any other value takes the search by
            // the document's own data further down.
            if (text::upperAscii(p_.pNOWY_DOKUMENT) == "T") {
                const Value& dany = w_.pID_DOKUMENTU_ALT;
                // Without an identifier there is nothing to check, so a new document is chosen at
                // once. This is also the path of a replacement with T whose document was given up,
                // since its identifier was set to Null.
                if (dany.isNull() || dany.asString().empty()) {
                    nowyDokument_ = true;
                    return true;
                }
                const int odpowiedz = service::WykonajIZwrocWynik(
                    service::UstawParametry(m_.sp("spSprawdzDokument_5_8_0"),
                                            {{"@ID_DOKUMENTU_ALT", dany},
                                             {"@ID_FIRMY", p_.pID_FIRMY},
                                             {"@ID_MPZ", idMpz_},
                                             {"@SYMBOL_DOKUMENTU", p_.pSYMBOL_DOKUMENTU},
                                             {"@DATA_WYSTAWIENIA", p_.pDATA_WYSTAWIENIA_DOK},
                                             {"@ROK", p_.pROK},
                                             {"@MIESIAC", p_.pMIESIAC}}));
                // The answer 1 means that the given document can be used as it stands. With any
                // other answer a document is created under the identifier the caller gave.
                nowyDokument_ = odpowiedz != 1;
                return true;
            }
            Value ilosc;
            const Value znaleziony =
                ZwrocDokumentNrObcy(m_, p_.pID_FIRMY, idMpz_, p_.pSYMBOL_DOKUMENTU, p_.pDATA_WYSTAWIENIA_DOK, p_.pROK,
                                    p_.pMIESIAC, Value(), ilosc);
            if (znaleziony.isNull()) {
                // A search that finds nothing leads to a new document even though the caller did
                // not ask for one.
                nowyDokument_ = true;
            } else if (!ilosc.isNull() && ilosc.asInt32() > 0) {
                w_.pID_DOKUMENTU_ALT = znaleziony;
            }
            return true;
        } catch (const std::exception& e) {
            return Koniec(cp("Błąd podczas odczytywania parametrów dokumentu -> ") + e.what());
        }
    }

    // Runs where the Part places it, or, for a replacement, right after the
    // earlier register was deleted (it then compares with what is left).
    bool Porownanie() {
        // Before a replacement's deletion the comparison would meet the very register that is to
        // be replaced, so the step is skipped and Zastapienie calls it later.
        if ((zastapienie_ && !zastapiono_) || dokumentZmieniony_) return true;
        try {
            // The stored register is compared by its totals, so the net and VAT amounts of all
            // positions are summed first.
            const auto [netto, vat] = service::SumyPozycji<WierszPozycjiZakupu>(*pozycje_);
            // The two kinds have their own checks, and only the RZK one takes the fiscal year.
            const int odpowiedz =
                jestRZK() ? SprawdzRejestrZakupu(m_, idRejestru(), idRok_, p_.pTRANSAKCJA, p_.pKONTO, p_.pKWOTA,
                                                 netto, vat)
                          : SprawdzRejestrZakupuWew(m_, idRejestru(), p_.pTRANSAKCJA, p_.pKONTO, p_.pKWOTA, netto,
                                                    vat);
            if (odpowiedz == service::WynikSprawdzeniaRejestru::Identyczny) {
                // An identical register ends the call with the already-posted result and no
                // message, unlike the N case of KontrolaKlucza, which sets a text as well.
                w_.wynik = service::WynikJuzZaksiegowano;
                return false;
            }
            const std::string niezgodny = service::NiezgodnyRejestr(odpowiedz, idRejestru());
            return niezgodny.empty() || Koniec(niezgodny);
        } catch (const std::exception& e) {
            return Koniec(cp("Błąd podczas sprawdzania rejestru zakupu -> ") + e.what());
        }
    }

    bool IdRejestru() {
        try {
            // The dictionary codes the kinds differently from the call: RZK is asked for as "Z",
            // while RZW keeps its name.
            TRADOStoredProc& sp = service::UstawParametry(m_.sp("spZwrocIdRejestru"),
                                                          {{"@ID_FIRMY", p_.pID_FIRMY},
                                                           {"@SYMBOL", p_.pSYMBOL_REJESTRU},
                                                           {"@RODZAJ", jestRZK() ? "Z" : "RZW"}});
            sp.execProc();
            // This is the dictionary's identifier for the register symbol and must not be confused
            // with idRejestru(), the caller's identifier of the posted register. The header needs
            // both.
            idRejestruSlownik_ = sp.param("@ID_REJESTRU");
            const std::string odmowa =
                service::OdmowaSlownikaRejestrow(sp.param("@ILOSC").asInt32(), p_.pSYMBOL_REJESTRU, rodzaj_);
            return odmowa.empty() || Koniec(odmowa);
        } catch (const std::exception& e) {
            return Koniec(cp("Błąd podczas odczytywania identyfikatora rejestru -> ") + e.what());
        }
    }

    // The register deletion of the call's kind; its outputs replace the
    // working number and document.
    std::string UsunRejestr() {
        // Zastapienie and Kompensacja both use this. An empty text means success, and callers must
        // test it, because a failure is returned rather than thrown.
        std::string blad;
        (jestRZK() ? UsunRejestrZakupu : UsunRejestrZakupuWew)(m_, idRejestru(), idRok_, numerRejestru_,
                                                              w_.pID_DOKUMENTU_ALT, blad);
        return blad;
    }

    // The deferred part of the key check: every read-only refusal has
    // passed (the bank-account number and the positions' cost centres are
    // checked first), so the earlier register goes now and the new one takes
    // its number and document; then the comparison runs.
    bool Zastapienie() {
        if (!zastapienie_) return true;
        // Both checks also belong to later steps. Made now, they refuse a bad account number or an
        // unknown cost centre while the old register still exists; their flags then keep the later
        // steps from repeating them.
        if (!RachunekBankowy() || !CentraPozycji()) return false;
        if (std::string blad = UsunRejestr(); !blad.empty())
            return Koniec((jestRZK() ? cp("Błąd podczas usuwania rejestru -> ") : cp("Błąd podczas usuwania rejestru UE -> ")) +
                          idRejestru() + " " + blad);
        if (v_.ponowneSprawdzenieDokumentu && !PonowneSprawdzenieDokumentu()) return false;
        // Must be set before Porownanie is called, which otherwise still takes the old register as
        // present and skips itself. ZapisyRejestru, Wynik and Kompensacja read it too.
        zastapiono_ = true;
        // A document given up is chosen anew, and there is nothing to compare.
        if (dokumentZmieniony_) return WyborDokumentu();
        return Porownanie();
    }

    // The deleted register's document read back: when its profit centre,
    // issue date (time included), year or month differ from the call's,
    // the document and the register number are given up.
    bool PonowneSprawdzenieDokumentu() {
        try {
            ado::TRADOQuery& q = *m_.qryDokumentKsiegowy;
            q.close();
            // The identifier is the one the deletion has just handed back, not necessarily the
            // caller's. The query is shared, so it is closed before it gets a new parameter.
            q.setParam("id_dokumentu_alt", w_.pID_DOKUMENTU_ALT);
            q.OtworzZKursorem();
            if (q.eof()) return true;
            const Value mpz = q.fieldByName("id_mpz"), data = q.fieldByName("data_wystawienia");
            const Value rok = q.fieldByName("rok"), miesiac = q.fieldByName("miesiac");
            // A Null in any of the four fields counts as different. Days are compared as whole
            // values with their fraction, so 45000.5 (noon) does not match 45000.0 (midnight) of
            // the same day.
            const bool inny = mpz.isNull() || mpz.asInt() != idMpz_.asInt() || data.isNull() ||
                              data.asDate().days != p_.pDATA_WYSTAWIENIA_DOK.days || rok.isNull() ||
                              rok.asInt() != p_.pROK || miesiac.isNull() || miesiac.asInt() != p_.pMIESIAC;
            if (inny) {
                // The three changes belong together. The header then gets a Null number instead of
                // the old one, WyborDokumentu sees no identifier to keep, and the flag lets it run
                // and keeps Porownanie from running.
                numerRejestru_ = Value();
                w_.pID_DOKUMENTU_ALT = Value();
                dokumentZmieniony_ = true;
            }
            return true;
        } catch (const std::exception& e) {
            return Koniec(cp("Błąd podczas sprawdzania kluczy obcych -> ") + e.what());
        }
    }

    // --- accounts, the bank account, the document
    bool Konta() {
        // The gross account belongs to the call and is handled once, before the accounts of the
        // positions. Kompensacja deals with the register and the document only, so it does not
        // undo work done on accounts.
        try {
            service::SprawdzUtworzKonto(m_, p_.pID_FIRMY, Value(p_.pKONTO), p_.pROK, p_.pMIESIAC);
        } catch (const std::exception& e) {
            return KoniecZapisu(cp("Błąd podczas tworzenia konta brutto -> ") + e.what());
        }
        try {
            for (pozycje_->First(); !pozycje_->Eof(); pozycje_->Next()) {
                WierszPozycjiZakupu wiersz(*pozycje_);
                // Every position must pass with its net account, while the VAT account is handled
                // only when the row names one.
                const Value kontoNetto = wiersz.KONTO_NETTO();
                if (!KontoPozycji(kontoNetto, "Błąd podczas tworzenia konta netto (")) return false;
                const Value kontoVat = wiersz.KONTO_VAT();
                if (!kontoVat.asString().empty() && !KontoPozycji(kontoVat, "Błąd podczas tworzenia konta vat ("))
                    return false;
                // For a replacement the centres were already put into the rows by CentraPozycji,
                // so this lookup is left to first postings.
                if (!centraPozycji_ && !MpkWiersza(wiersz)) return false;
            }
            return true;
        } catch (const std::exception& e) {
            return BladWierszy(e);
        }
    }

    bool BladWierszy(const std::exception& e) { return Koniec(cp("Błąd podczas dodawania rejestru -> ") + e.what()); }

    bool MpkWiersza(WierszPozycjiZakupu& wiersz) {
        // The net centre is handled first, and the VAT centre only if that succeeded. The last
        // argument decides whether a centre that was not found goes through Koniec.
        return MpkPozycji(wiersz.MPK(), &WierszPozycjiZakupu::UstawID_MPK_NETTO, wiersz, false) &&
               MpkPozycji(wiersz.MPK_VAT(), &WierszPozycjiZakupu::UstawID_MPK_VAT, wiersz, true);
    }

    // The positions' cost centres of a replacement, resolved before the
    // earlier register is deleted; the step Konta then only creates the
    // accounts.
    bool CentraPozycji() {
        try {
            for (pozycje_->First(); !pozycje_->Eof(); pozycje_->Next()) {
                WierszPozycjiZakupu wiersz(*pozycje_);
                if (!MpkWiersza(wiersz)) return false;
            }
        } catch (const std::exception& e) {
            return BladWierszy(e);
        }
        // Set only after the last row, so Konta never skips its own lookup on rows that are only
        // partly filled.
        centraPozycji_ = true;
        return true;
    }

    // Catches its own exceptions so that the message can name the account. Left to the loop in
    // Konta, the failure would be reported without it.
    bool KontoPozycji(const Value& konto, const char* prefiks) {
        try {
            service::SprawdzUtworzKonto(m_, p_.pID_FIRMY, konto, p_.pROK, p_.pMIESIAC);
            return true;
        } catch (const std::exception& e) {
            return KoniecZapisu(cp(prefiks) + konto.asString() + ") -> " + e.what());
        }
    }

    // A position's cost centre into its row: empty is Null, the profit
    // centre's own symbol its identifier, any other symbol looked up. A net
    // cost centre that is not found is answered without a log line.
    bool MpkPozycji(const Value& symbolPola, void (WierszPozycjiZakupu::*ustaw)(const Value&),
                    WierszPozycjiZakupu& wiersz, bool logowany) {
        const std::string symbol = symbolPola.asString();
        Value id;
        // With the call's MPZ "A", a row's "A" takes idMpz_ without a query, "B" is looked up, and
        // an empty symbol skips both branches and leaves Null. The test for empty keeps a blank
        // symbol from matching a blank MPZ.
        if (!symbol.empty() && symbol == p_.pMPZ) {
            id = idMpz_;
        } else if (!symbol.empty()) {
            try {
                id = ZwrocIdMpz(symbol);
            } catch (const std::exception& e) {
                return Koniec(cp("Błąd podczas odczytywania identyfikatora MPK -> ") + e.what());
            }
            if (id.isNull()) {
                if (logowany) return Koniec(BrakMpk(symbol));
                w_.pblad = BrakMpk(symbol);
                return false;
            }
        }
        (wiersz.*ustaw)(id);
        return true;
    }

    bool RachunekBankowy() {
        // For a replacement the check has already run inside Zastapienie, so the step of the same
        // name then finds the flag set and passes.
        if (!zRachunkiem() || rachunekSprawdzony_) return true;
        rachunekSprawdzony_ = true;
        try {
            // The check works on UTF-16 text, so the current message is converted on the way in
            // and the result on the way back, where it is added to the refusal.
            std::u16string blad = text::cp1250ToUtf16(w_.pblad);
            if (service::SprawdzNumerIBAN(p_.pRACHUNEK_BANKOWY, blad)) return true;
            return Koniec(cp("Podany rachunek bankowy nie jest poprawny!") + text::utf16ToCp1250(blad));
        } catch (const std::exception& e) {
            return Koniec(cp("Błąd podczas sprawdzania rachunku bankowego -> ") + e.what());
        }
    }

    bool NowyDokument() {
        if (!nowyDokument_) return true;
        try {
            // Uses the identifier that ZapisyRejestru recorded before this write; creating one
            // here would leave the record pointing at a different document.
            service::DodajDokumentKsiegowy(m_, service::DokumentRejestru(p_, idNowegoDokumentu_, idMpz_, rodzaj_));
            // The answer gets the identifier only after the document has been added. The flag
            // beside it allows Kompensacja to delete the document later.
            w_.pID_DOKUMENTU_ALT = idNowegoDokumentu_;
            dokumentUtworzony_ = true;
            return true;
        } catch (const std::exception& e) {
            return KoniecZapisu(cp("Błąd podczas dodawania dokumentu [2]-> ") + e.what());
        }
    }

    // --- the writes of the register, undone on failure
    bool Naglowek() {
        try {
            TRADOStoredProc& sp = m_.sp(jestRZK() ? v_.spNaglowekRZK : v_.spNaglowekRZW);
            // The header, its key entry and the seller share one transaction, so none of them is
            // committed without the others. The positions are written after it has been committed.
            m_.RozpocznijTransakcje();
            // The register number passed here is the caller's, or that of the deleted register, or
            // Null when the replaced document was given up.
            service::UstawNaglowekRejestru(sp, p_, {Value(idRejestru()), idRok_, w_.pID_DOKUMENTU_ALT, idMpz_, idMpk_,
                                                    idRejestruSlownik_, numerRejestru_});
            sp.setParam("@ID_KSIEGOWANIA_ALT", Value());
            sp.setParam("@DATA_WPLYWU", p_.pDATA_WPLYWU);
            sp.setParam("@ODLICZENIE_VAT", p_.pODLICZENIE_VAT);
            sp.setParam("@PLATNOSC_OD_DATY", p_.pPLATNOSC_OD_DATY);
            // The value is sent only if the chosen header procedure declares the parameter, so
            // versions with different procedures can share this step.
            if (jestRZK() && maParametr(sp, "@P_DATA_VAT_DOSTAWCY"))
                sp.setParam("@P_DATA_VAT_DOSTAWCY", p_.pDATA_VAT_DOSTAWCY);
            if (!jestRZK()) {
                // An RZW header gets a zero foreign-currency amount and takes the receipt date as
                // its VAT deduction date, whatever deduction type the call names.
                sp.setParam("@WALUTA", Currency{});
                sp.setParam("@DATA_ODLICZENIA_VAT", p_.pDATA_WPLYWU);
            }
            sp.execProc();
            service::UstawParametry(m_.sp("spDodajKluczeObce"), {{"@ID_KLUCZ_OBCY", idRejestru()},
                                                                 {"@ID_REJESTRU_ALT", idRejestru()},
                                                                 {"@ID_KSIEGOWANIA_ALT", Value()},
                                                                 {"@MPZ", Value()},
                                                                 {"@ID_FIRMY", Value()}})
                .execProc();
            if (v_.sprzedawca)
                service::UstawParametry(m_.sp("spUzupelnijSprzedawce"),
                                        {{"@P_ID_DOKUMENTU_ALT", idRejestru()}, {"@P_SPRZEDAWCA", p_.pSPRZEDAWCA}})
                    .execProc();
            m_.ZatwierdzTransakcje();
            // Set only after the commit. If anything before it fails, Kompensacja knows that this
            // call has no header and leaves the register of that identifier alone.
            naglowekZapisany_ = true;
            return true;
        } catch (const std::exception& e) {
            return Kompensacja(e.what());
        }
    }

    // The deduction period of an RZK position.
    std::pair<Value, Value> OkresOdliczenia(const WierszPozycjiZakupu& wiersz) const {
        if (odliczenie_ == "INNY") return {wiersz.MIESIAC_ODLICZENIA(), wiersz.ROK_ODLICZENIA()};
        // The receipt date is the starting value, also for DATA_VAT_DOSTAWCY, which below either
        // replaces it or leaves it.
        double data = odliczenie_ == "TERMIN_ZAPLATY" ? p_.pTERMIN_ZAPLATY.days : p_.pDATA_WPLYWU.days;
        if (odliczenie_ == "DATA_VAT_DOSTAWCY") {
            // The supplier's VAT date: always for a reverse-charged position,
            // otherwise not before the receipt date.
            const Value& odwrocony = wiersz.CZY_VAT_ODWROCONY();
            const Value& dostawcy = p_.pDATA_VAT_DOSTAWCY;
            // Take a receipt date of 10 March. A reverse-charged position with a supplier's date
            // of 28 February gets February; an ordinary one keeps March, because the date is
            // earlier; with 2 April both get April.
            if (!odwrocony.isNull() && odwrocony.asBool()) {
                // A reverse-charged position cannot do without the supplier's date. The exception
                // is caught in Pozycje, which then runs the compensation.
                if (dostawcy.isNull()) throw std::runtime_error("Could not convert variant of type (Null) into type (Date)");
                data = dostawcy.asDate().days;
            } else if (dostawcy.isNull()) {
                // For an ordinary position a missing supplier's date is accepted, and the period
                // is sent as two Nulls.
                return {Value(), Value()};
            } else if (dostawcy.asDate().days >= p_.pDATA_WPLYWU.days) {
                data = dostawcy.asDate().days;
            }
        }
        const text::DateParts d = text::decodeDate(data);
        // The month comes first in the pair, as in the INNY case above; Pozycje unpacks it in this
        // order.
        return {Value(d.month), Value(d.year)};
    }

    // The extended RZK position: fixed values for the newer parameters and
    // the row's reverse-charge flag unchanged.
    static void UstawOdwrotnyVat(TRADOStoredProc& sp, const WierszPozycjiZakupu& wiersz) {
        sp.setParam("@P_ID_BRUTTO_ALT", Value());
        sp.setParam("@P_KONTO_TYTULY", Value());
        sp.setParam("@P_WALUTA_NETTO", Currency{});
        sp.setParam("@P_WALUTA_VAT", Currency{});
        sp.setParam("@P_RODZAJ", "D");
        sp.setParam("@P_ID_POZA_REJ", Value());
        sp.setParam("@P_WYPOSAZENIE", "N");
        sp.setParam("@P_TRANSAKCJA", Value());
        sp.setParam("@P_NISKOWARTOSCIOWY", false);
        // Not reduced to true or false: a Null flag is passed on as Null, although OkresOdliczenia
        // treats it like a position without reverse charge.
        sp.setParam("@P_VAT_ROZLICZA_NABYWCA", wiersz.CZY_VAT_ODWROCONY());
    }

    bool Pozycje() {
        try {
            TRADOStoredProc& sp = m_.sp(jestRZK() ? v_.spPozycjaRZK : v_.spPozycjaRZW);
            // The parameter list is searched once before the loop, because the same procedure
            // object serves all rows.
            const bool towarUsluga = !jestRZK() && maParametr(sp, "@P_TOWAR_USLUGA");
            const bool odwrotnyVat = jestRZK() && maParametr(sp, "@P_VAT_ROZLICZA_NABYWCA");
            for (pozycje_->First(); !pozycje_->Eof(); pozycje_->Next()) {
                WierszPozycjiZakupu wiersz(*pozycje_);
                service::UstawPozycjeRejestru(sp, wiersz, Value(idRejestru()), idRok_);
                sp.setParam("@ID_FIRMY", wiersz.ID_FIRMY());
                // The year comes from the call, while the company is read from the row. The call's
                // comment is used for both the net and the VAT entry.
                sp.setParam("@ROK", p_.pROK);
                sp.setParam("@KOMENTARZ", p_.pKOMENTARZ);
                sp.setParam("@KOMENTARZ_VAT", p_.pKOMENTARZ);
                sp.setParam("@SRODKI_TRWALE", wiersz.SRODKI_TRWALE());
                if (jestRZK()) {
                    sp.setParam("@WYROZNIK", wiersz.WYROZNIK());
                    const auto [miesiac, rok] = OkresOdliczenia(wiersz);
                    sp.setParam("@MIESIAC_ODLICZENIA", miesiac);
                    sp.setParam("@ROK_ODLICZENIA", rok);
                    if (odwrotnyVat) UstawOdwrotnyVat(sp, wiersz);
                } else {
                    // RZW positions get a fixed mark instead of the row's own, and no deduction
                    // period, which only the RZK branch sends.
                    sp.setParam("@WYROZNIK", "B");
                    if (towarUsluga) sp.setParam("@P_TOWAR_USLUGA", wiersz.TOWAR_USLUGA());
                }
                // Each position is executed on its own after the header was committed. If the
                // third row fails, the header and two rows are already stored, which is why the
                // catch below deletes the whole register instead of relying on a rollback.
                service::WykonajWTransakcji(m_, sp);
            }
            return true;
        } catch (const std::exception& e) {
            return Kompensacja(e.what());
        }
    }

    // The planned transfer of a domestic register with a bank account; its
    // failure leaves the posted register as it is.
    bool Przelew() {
        if (!zRachunkiem()) return true;
        // Prepared in advance because two exits use it: a failed check adds the exception's text,
        // and an empty account identifier is answered with the text alone.
        const std::string tekstRachunku =
            cp("Wystąpił błąd podczas sprawdzania rachunku bankowego (") + p_.pRACHUNEK_BANKOWY + ")";
        std::string idRachunku;
        try {
            TRADOStoredProc& sp = service::UstawParametry(m_.sp("spSprawdzRachunekKth"),
                                                          {{"@ID_FIRMY", p_.pID_FIRMY},
                                                           {"@RACHUNEK", p_.pRACHUNEK_BANKOWY},
                                                           {"@KONTO_KSIEGOWE", p_.pKONTO}});
            service::WykonajWTransakcji(m_, sp);
            const Value id = sp.param("@ID_RACHUNKU");
            // A Null identifier is turned into an exception so that it leaves through the same
            // exit as a failed procedure, with a reason in the message.
            if (id.isNull()) throw std::runtime_error("Could not convert variant of type (Null) into type (String)");
            idRachunku = id.asString();
        } catch (const std::exception& e) {
            return KoniecZapisu(tekstRachunku + e.what());
        }
        if (idRachunku.empty()) return Koniec(tekstRachunku);
        try {
            // The transfer is added with no planned date and with realisation "N". It refers to
            // the register by idRejestru(), so the header has to exist by now.
            service::WykonajWTransakcji(m_, service::UstawParametry(m_.sp("spDodajPrzelew"),
                                                                     {{"@P_ID_KSIEGOWANIA_ALT", idRejestru()},
                                                                      {"@P_ID_RACHUNKU", idRachunku},
                                                                      {"@P_PLANOWANY_TERMIN_PLATNOSCI", Value()},
                                                                      {"@P_REALIZACJA", "N"}}));
            return true;
        } catch (const std::exception& e) {
            return KoniecZapisu(cp("Wystąpił błąd podczas dodawania przelewu [") + idRejestru() + "] " + e.what());
        }
    }

    bool Wynik() {
        // In a version without the document recheck, any completed replacement is reported as a
        // repeated posting. With the recheck, that result is given only if the document was given
        // up: replacing a register in 13_5_0 and keeping its document answers WynikWykonano.
        const bool ponownie = p_.pAKTUALIZUJ == "T" && zastapiono_ &&
                              (!v_.ponowneSprawdzenieDokumentu || dokumentZmieniony_);
        w_.wynik = ponownie ? service::WynikZaksiegowanoPonownie : service::WynikWykonano;
        return true;
    }

    // A failed header or position. The register is deleted only when this
    // call committed its header (a refused header leaves another caller's
    // register of the identifier alone); the document is offered for
    // deletion only when this call created it or emptied it by a
    // replacement (a document found by its data is left to its other
    // registers), and never as a Null identifier.
    bool Kompensacja(const std::string& komunikat) {
        // The cause is reported first. Errors of the clean-up that follows are added behind it by
        // Dopisz and do not take its place.
        KoniecZapisu((jestRZK() ? cp("Błąd podczas dodawania rejestru zakupu -> ")
                                : cp("Błąd podczas dodawania rejestru zakupu UE -> ")) +
                     komunikat);
        const std::string prefiks = cp("Błąd podczas usuwania rejestru -> ") + idRejestru() + " ";
        if (naglowekZapisany_) {
            // If the register cannot be deleted, its document is still in use, so the clean-up
            // stops before the document.
            if (std::string blad = UsunRejestr(); !blad.empty()) {
                Dopisz(prefiks + blad);
                return false;
            }
        }
        // A document found for the call holds other registers: it is not
        // this call's to delete.
        if (!dokumentUtworzony_ && !zastapiono_) return false;
        if (w_.pID_DOKUMENTU_ALT.isNull()) return false;
        std::string blad;
        // The identifier is read after UsunRejestr, which may have replaced it with the document
        // of the register it deleted.
        service::UsunPustyDokument(m_, w_.pID_DOKUMENTU_ALT.asString(), blad);
        if (!blad.empty()) Dopisz(prefiks + blad);
        return false;
    }
    // Logs only the new text but appends it to the answer, so the caller sees the original error
    // followed by the clean-up error.
    void Dopisz(const std::string& tekst) {
        service::ZapiszLog(tekst, v_.kontekst);
        w_.pblad += tekst;
    }

    // Handed to WykonajKroki as the closing block, so the steps themselves return early without
    // closing the connection that the login opened.
    void BlokKoncowy() {
        pozycje_.reset();
        m_.ZamknijPolaczenie();
    }

    // Working values of the call.
    std::string rodzaj_;
    // The upper-cased deduction type, used for decisions here; the header procedure is given the
    // parameter as the caller wrote it.
    std::string odliczenie_;
    // Holds the caller's number first, then that of a deleted register, and Null once that
    // register's document has been given up.
    Value numerRejestru_;
    std::int32_t idRok_ = 0;
    // Identifiers found by the lookup steps. They are Null until then, and a Null centre ends the
    // call in its own step.
    Value idMpz_, idMpk_, idRejestruSlownik_;
    bool zastapienie_ = false;  // the key was posted before and is to be replaced
    bool zastapiono_ = false;   // the earlier register is deleted
    bool dokumentZmieniony_ = false;  // the replaced register's document no longer fits
    bool rachunekSprawdzony_ = false;
    bool centraPozycji_ = false;  // the positions' cost centres are in their rows
    // The choice made by WyborDokumentu; ZapisyRejestru and NowyDokument act on it.
    bool nowyDokument_ = false;
    // Unlike nowyDokument_, which is only a plan, this says that the document was really added and
    // may be removed by Kompensacja.
    bool dokumentUtworzony_ = false;
    // Filled by ZapisyRejestru only when a document is to be created.
    Value idNowegoDokumentu_;
    // True once the header's transaction is committed, which makes the register this call's to
    // delete.
    bool naglowekZapisany_ = false;
    std::unique_ptr<TClientDataSet> pozycje_;
    // Initialised from m_, which belongs to the base class and is therefore ready before the
    // members of this class.
    service::KsiegowanieWToku wToku_{m_, kWToku};
};

}  // namespace

void DodajRejestrZakupuKrokowo(service::TKsiegowanie& m, const WersjaRejestruZakupu& wersja,
                               const ParametryRejestruZakupu& p, WynikRejestruZakupu& w) {
    // The object is a temporary, so every call starts with fresh flags. Results reach the caller
    // only through w.
    KsiegowanieZakupu(m, wersja, p, w).Wykonaj();
}

}  // namespace dravolen::registers
