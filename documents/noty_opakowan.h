#pragma once
// Returnable-packaging notes (HurtNotyOpakowanZwrotnychDodaj).
#include <cstdint>
#include <string>
#include <string_view>

#include "documents/dokument_magazynowy_krokowo.h"
#include "platform/value/value.h"

namespace dravolen::documents {

// The interface's parameters by their names; texts in Windows-1250.
struct ParametryNotyOpakowan {
    std::string plogin;
    std::u16string_view pDane;
    std::int32_t pID_FIRMY = 0;
    std::string pMPZ;
    DateTime pDATA_WYSTAWIENIA;
    std::string pSYMBOL_DOKUMENTU;
    std::int32_t pROK = 0;
    std::int32_t pMIESIAC = 0;
    std::string pID_KLUCZ_OBCY;
    std::string pAKTUALIZACJA;
};

// pblad and wynik as the warehouse documents answer them.
void DodajNoteOpakowan(service::TKsiegowanie& m, const char* kontekst, const ParametryNotyOpakowan& p,
                       const WyjsciaDokumentuMagazynowego& wy);

}  // namespace dravolen::documents
