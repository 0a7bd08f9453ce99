#pragma once
// The postings of a settlement invoice (HurtKsiegowaniaFaktRozlDodaj):
// written one by one, each in its own transaction, into an accounting
// document of type RS found or created for the invoice; a failed posting
// deletes the postings of the invoice's key again.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/bstr.h"
#include "platform/com/variant.h"
#include "platform/value/value.h"

namespace dravolen::service {
class TKsiegowanie;
}

namespace dravolen::documents {

// The method's parameters by their interface names; texts in Windows-1250.
struct ParametryFakturyRozliczeniowej {
    std::string plogin;
    std::u16string_view pKsiegowania;
    std::string pID_KLUCZ_OBCY;
    Value pID_DOKUMENTU_ALT;
    std::int32_t pID_FIRMY = 0;
    std::string pMPZ;
    DateTime pDATA_WYSTAWIENIA;
    std::string pSYMBOL_DOKUMENTU;
    std::string pTYP_DOKUMENTU;  // named only in the dictionary's type-mismatch text
    std::int32_t pROK = 0;
    std::int32_t pMIESIAC = 0;
};

struct WyjsciaFakturyRozliczeniowej {
    com::BSTR* blad = nullptr;
    com::VARIANT* pID_DOKUMENTU_ALT = nullptr;
    com::LONG* wynik = nullptr;
};

// Posts the invoice under the log context `kontekst` and answers through
// the interface's parameters, also when the call fails as a COM error.
void DodajKsiegowaniaFakturyRozliczeniowej(service::TKsiegowanie& m, const char* kontekst,
                                           const ParametryFakturyRozliczeniowej& p,
                                           const WyjsciaFakturyRozliczeniowej& w);

}  // namespace dravolen::documents
