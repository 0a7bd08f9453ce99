#pragma once
// The export register posting (kind RSE), step by step: one engine for the
// three protocol versions of HurtRejestrEksportowyDodaj. A version is a row
// saying which components its steps call and which of the later rules it
// applies; a parameter that a version lacks keeps its empty default.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/value/value.h"
#include "service/wyniki.h"

namespace dravolen::service {
class TKsiegowanie;
}

namespace dravolen::registers {

struct WersjaRejestruEksportowego {
    const char* kontekst;  // the method's name, the context of its log lines
    // The booking and VAT rates in place of the one rate: the document of
    // any currency looked up with its currency, a new document at rate 0,
    // the positions' currency amounts.
    bool kursyKsiegowyIVat;
    // The seller written inside the header's transaction, and the
    // parameter dump after every login.
    bool sprzedawca;
    const char* spNaglowek;
    const char* spPozycja;
};

extern const WersjaRejestruEksportowego kEksport_1;
extern const WersjaRejestruEksportowego kEksport_9_6_0;
extern const WersjaRejestruEksportowego kEksport_10_1_0;

// The parameters of every version, named as the interface names them
// (they are filled by name); texts in Windows-1250, the packet as the
// caller sent it.
struct ParametryRejestruEksportowego {
    std::string plogin;
    std::u16string_view pPozycje;
    std::string pTYP_DOKUMENTU;
    Value pID_REJESTRU_ALT;
    Value pID_DOKUMENTU_ALT;
    Value pID_KLUCZ_OBCY;
    std::string pSYMBOL_DOKUMENTU;
    std::int32_t pMIESIAC = 0;
    std::int32_t pROK = 0;
    DateTime pDATA_WYSTAWIENIA_DOK;
    std::string pSYMBOL_REJESTRU;
    std::string pMPZ;
    std::string pMPK;
    std::int32_t pID_FIRMY = 0;
    std::string pTRANSAKCJA;
    std::string pWYROZNIK;
    Value pKOREKTA;
    std::string pKONTO;
    std::string pKOMENTARZ;
    DateTime pDATA_WYSTAWIENIA;
    DateTime pDATA_ODPRAWY_CELNEJ;
    Value pDATA_POTW_ODPRAWY;
    DateTime pTERMIN_ZAPLATY;
    Currency pKWOTA;
    Currency pWALUTA;
    std::string pSYMBOL_WALUTY;
    Currency pKURS;
    Currency pKURS_KSIEG;
    Currency pKURS_VAT;
    std::string pWERYFIKACJA;  // only dumped
    std::string pAKTUALIZUJ;
    std::string pSPRZEDAWCA;
};

// What the caller gets back; the two identifiers come in with the
// caller's values and go back whatever the outcome.
struct WynikRejestruEksportowego {
    std::string blad;  // Windows-1250
    std::int32_t wynik = service::WynikBlad;
    Value pID_REJESTRU_ALT;
    Value pID_DOKUMENTU_ALT;
};

// Runs the posting. Returns normally whatever the outcome, except for a
// packet that cannot be read, which leaves it as an exception (the COM
// call fails), the connection closed.
void DodajRejestrEksportowyKrokowo(service::TKsiegowanie& m, const WersjaRejestruEksportowego& wersja,
                                   const ParametryRejestruEksportowego& p, WynikRejestruEksportowego& w);

}  // namespace dravolen::registers
