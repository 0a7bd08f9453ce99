#pragma once
// The step-by-step purchase register posting: one engine for every
// step-by-step protocol version of HurtRejestrZakupuDodaj. A version is a
// row saying which components its steps call and which of the later rules
// it applies; a parameter that a version lacks keeps its empty default in
// the parameter record (no register number, no bank account, no seller).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/value/value.h"
#include "registers/wynik_rejestru.h"
#include "service/parametry_rejestru.h"

namespace dravolen::service {
class TKsiegowanie;
}

namespace dravolen::registers {

struct WersjaRejestruZakupu {
    const char* kontekst;  // the method's name, the context of its log lines
    // The parameter dump under TESTOWANIE, after the login.
    bool zrzutParametrow;
    // The seller written inside the header's transaction.
    bool sprzedawca;
    // The accepted deduction types, in the order the refusal names them.
    std::span<const char* const> odliczenia;
    // The raw parameters copied into the database's log under
    // ZAPISAC_LOG_DO_BAZY, after the dump and before any validation.
    bool logDoBazy;
    // The profit centre looked up before the transfer guard, which then
    // speaks of a grouped transfer.
    bool mpzPrzedStraznikiem;
    // After a replacement the deleted register's document is read back; a
    // document that no longer fits is given up with the register number,
    // and only such a replacement answers 90002.
    bool ponowneSprawdzenieDokumentu;
    // The dump also lists pKOREKTA and pDATA_VAT_DOSTAWCY.
    bool zrzutZKorekta;
    // The header and position components of the two kinds.
    const char* spNaglowekRZK;
    const char* spNaglowekRZW;
    const char* spPozycjaRZK;
    const char* spPozycjaRZW;
};

extern const WersjaRejestruZakupu kZakup_1;
extern const WersjaRejestruZakupu kZakup_7_1_0;
extern const WersjaRejestruZakupu kZakup_8_7_0;
extern const WersjaRejestruZakupu kZakup_10_1_0;
extern const WersjaRejestruZakupu kZakup_11_4_0;
extern const WersjaRejestruZakupu kZakup_12_7_0;
extern const WersjaRejestruZakupu kZakup_13_4_0;
extern const WersjaRejestruZakupu kZakup_13_5_0;

// The parameters of every step-by-step version, named as the interface
// names them (they are filled by name): those of every register and the
// purchase's own; texts in Windows-1250, the packet as the caller sent it.
struct ParametryRejestruZakupu : service::ParametryRejestru {
    std::u16string_view Dane;
    Value pID_DOKUMENTU_ALT;
    std::string pNOWY_DOKUMENT;
    std::string pID_REJESTRU_ALT;
    Value pNUMER_REJESTRU;
    DateTime pDATA_WPLYWU;
    std::string pODLICZENIE_VAT;
    std::string pPLATNOSC_OD_DATY;
    std::string pRACHUNEK_BANKOWY;
    Value pDATA_VAT_DOSTAWCY;
};

using WynikRejestruZakupu = WynikRejestru;

// Runs the posting. Returns normally whatever the outcome, except for a
// wrong kind and an unreadable or empty packet, which leave it as
// exceptions (the COM call fails), the connection closed.
void DodajRejestrZakupuKrokowo(service::TKsiegowanie& m, const WersjaRejestruZakupu& wersja,
                               const ParametryRejestruZakupu& p, WynikRejestruZakupu& w);

}  // namespace dravolen::registers
