#pragma once
// The bank statement postings: DodajWyciagBankowy_3_0_0 books a statement
// from its postings and balances it against a closing account;
// HurtWyciagBankowyDodaj lets the database's handling kind choose between
// that and the extended handling, which books the statement's operations
// with their postings. Both write the statement in one transaction: it is
// there whole or not at all.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/bstr.h"
#include "platform/com/variant.h"
#include "platform/value/value.h"
#include "service/wyniki.h"

namespace dravolen::service {
class TKsiegowanie;
}

namespace dravolen::documents {

// The interface's parameters, by their names; texts in Windows-1250,
// packets as the caller sent them.
struct ParametryWyciaguBankowego {
    std::string plogin;
    std::u16string_view pPozycje;  // the operations, in the extended handling
    std::u16string_view pKsiegowania;
    std::int32_t pID_FIRMY = 0;
    std::string pMPZ;
    std::string pID_DOKUMENTU_ALT;
    std::string pSYMBOL_DOKUMENTU;
    std::int32_t pMIESIAC = 0;
    std::int32_t pROK = 0;
    DateTime pDATA_WYSTAWIENIA;
    std::string pAKTUALIZUJ;
    std::string pRACHUNEK_BANKOWY;
    std::string pNUMER_WYCIAGU;
    std::string pSYMBOL_WALUTY;
    std::string pZAMYKAC_KAZDA_OPERACJE;
    std::string pKONTO_ZAMYKAJACE;
};

struct WyjsciaWyciaguBankowego {
    com::BSTR* pblad = nullptr;
    com::LONG* wynik = nullptr;
};

struct WynikWyciaguBankowego {
    std::string pblad;  // Windows-1250
    std::int32_t wynik = service::WynikBlad;
};

enum class MetodaWyciagu {
    ZKsiegowan,        // DodajWyciagBankowy_3_0_0
    WedlugRodzajuObslugi,  // HurtWyciagBankowyDodaj
};

// Runs the method. Returns normally whatever the outcome; only failures of
// the final block leave it as exceptions.
void DodajWyciagBankowy(service::TKsiegowanie& m, MetodaWyciagu metoda, const ParametryWyciaguBankowego& p,
                        WynikWyciaguBankowego& w);

// The same, answering through the interface's own parameters.
void DodajWyciagBankowyIZwroc(service::TKsiegowanie& m, MetodaWyciagu metoda, const ParametryWyciaguBankowego& p,
                              const WyjsciaWyciaguBankowego& wy);

}  // namespace dravolen::documents
