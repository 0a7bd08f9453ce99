#pragma once
// The opening balance (HurtDodajBilansOtwarcia): one posting per call in
// the month's BO document of the symbol and profit centre.
#include <cstdint>
#include <string>

#include "documents/dokument_magazynowy_krokowo.h"
#include "platform/value/value.h"

namespace dravolen::documents {

// The interface's parameters by their names; texts in Windows-1250.
struct ParametryBilansuOtwarcia {
    std::string plogin;
    std::string pSYMBOL_DOKUMENTU;
    std::int32_t pMIESIAC = 0;
    std::int32_t pROK = 0;
    DateTime pDATA_WYSTAWIENIA_DOK;
    std::string pMPZ;
    std::int32_t pID_FIRMY = 0;
    std::string pSYMBOL_WALUTY;
    Currency pKURS;
    std::string pID_KSIEGOWANIA;
    std::string pKONTO;
    Currency pKWOTA_WN;
    Currency pKWOTA_MA;
    std::string pMPK;
    std::string pKOMENTARZ;
    std::string pWYROZNIK;
    std::string pTRANSAKCJA;
    std::string pKOREKTA;
    DateTime pTERMIN_ZAPLATY;
    DateTime pDATA_WYSTAWIENIA;
};

// The external number of a month's document: YYYY-MM of the posting's issue date.
std::string NumerObcyBilansu(const DateTime& dataWystawienia);

// pblad and wynik as the warehouse documents answer them.
void DodajBilansOtwarcia(service::TKsiegowanie& m, const char* kontekst, const ParametryBilansuOtwarcia& p,
                         const WyjsciaDokumentuMagazynowego& wy);

}  // namespace dravolen::documents
