#pragma once
// Documents booked with their postings under the caller's id, and brought
// up to date by a later call (HurtDokumentZKsiegowaniamiDodaj), and the
// purchase-price corrections (HurtKorektyCenZakupuDodaj): one engine, each
// method a row saying how it names the company and profit centre, which
// type its header gets, how a posting row is written and whether it votes
// on the caller's COM+ transaction.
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

// The parameters of both methods by their interface names; texts in
// Windows-1250, the packet as the caller sent it (Dane in the first
// method, pDane in the correction).
struct ParametryDokumentuZKsiegowaniami {
    std::string plogin;
    std::u16string_view Dane;
    std::u16string_view pDane;
    std::string pID_DOKUMENTU_ALT;
    Value pID_FIRMY;
    Value pID_FIRMY_ALT;
    Value pMPZ;
    Value pID_MPZ;
    Value pID_MPZ_ALT;
    DateTime pDATA_WYSTAWIENIA;
    std::string pSYMBOL_DOKUMENTU;
    std::string pTYP_DOKUMENTU;
    std::int32_t pROK = 0;
    std::int32_t pMIESIAC = 0;
    std::string pAKTUALIZACJA;
};

// The error text is `blad` in the first method and `pblad` in the correction.
struct WyjsciaDokumentuZKsiegowaniami {
    com::BSTR* blad = nullptr;
    com::BSTR* pblad = nullptr;
    com::LONG* wynik = nullptr;
};

struct RodzajDokumentuZKsiegowaniami;
extern const RodzajDokumentuZKsiegowaniami kDokumentZKsiegowaniami;
extern const RodzajDokumentuZKsiegowaniami kKorektaCenZakupu;

// Books the document (or brings it up to date) and answers through the
// interface's parameters, also when the call fails as a COM error.
void DodajDokumentZKsiegowaniami(service::TKsiegowanie& m, const RodzajDokumentuZKsiegowaniami& rodzaj,
                                 const ParametryDokumentuZKsiegowaniami& p, const WyjsciaDokumentuZKsiegowaniami& w);

}  // namespace dravolen::documents
