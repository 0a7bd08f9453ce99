#pragma once
// Compensations (HurtKompensatyDodaj): a netting of receivables against
// payables booked as a DP document under the caller's document id, each
// posting linked to the booked invoice it compensates; or the cancellation
// of such a document, which zeroes it.
#include <cstdint>
#include <string>
#include <string_view>

#include "documents/dokument_magazynowy_krokowo.h"
#include "platform/value/value.h"

namespace dravolen::documents {

// The interface's parameters by their names; texts in Windows-1250.
struct ParametryKompensaty {
    std::string plogin;
    std::u16string_view Dane;
    std::string pID_DOKUMENTU_ALT;
    Value pID_FIRMY;
    Value pMPZ;
    DateTime pDATA_WYSTAWIENIA;
    std::string pSYMBOL_DOKUMENTU;
    std::int32_t pROK = 0;
    std::int32_t pMIESIAC = 0;
    std::string pNUMER_KOMPENSATY;
    std::string pANULOWANA;
};

// Deletes the accounting document with USUN_DOKUMENT (spUsunDokument_3_0_0),
// without transaction commands; `blad` is empty on success and holds the
// failure's message otherwise. Raises nothing.
void UsunDokument(service::TKsiegowanie& m, const std::string& idDokumentuAlt, std::string& blad);

// pblad and wynik as the warehouse documents answer them.
void DodajKompensate(service::TKsiegowanie& m, const char* kontekst, const ParametryKompensaty& p,
                     const WyjsciaDokumentuMagazynowego& wy);

}  // namespace dravolen::documents
