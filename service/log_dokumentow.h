#pragma once
// The trade system's log of documents in the accounting database: an entry
// recorded for a document with an error text, and the entries of a
// document deleted.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/value/value.h"
#include "service/interface/ksiegowanie_interfejs.h"

namespace dravolen::service {

class TKsiegowanie;

// The type code of a document kind named by the posting method that
// handled it: the first method name of the table equal to pTYP after both
// are upper-cased (a to z); the empty text when none is.
std::string TypLoguDokumentu(std::string_view pTYP);

// The values of a call, texts in Windows-1250.
struct ParametryLoguDokumentu {
    std::string plogin;
    std::int32_t pID_FIRMY = 0;
    std::string pID_DOKUMENTU;
    std::string pTYP;
    std::string pNAZWA;
    std::string pMPZ;
    Value pDATA_WYSTAWIENIA;
    std::string pID_SESJI;
};

// HurtDodajLog: pblad brings the text to be recorded and answers the call's
// own error text (empty after success).
void DodajLogDokumentu(TKsiegowanie& m, const ParametryLoguDokumentu& p, std::string& pblad, int& wynik);
// HurtUsunLog.
void UsunLogDokumentu(TKsiegowanie& m, const ParametryLoguDokumentu& p, std::string& pblad, int& wynik);

namespace metody {

void HurtDodajLog(TKsiegowanie& m, BSTR plogin, LONG pID_FIRMY, BSTR pID_DOKUMENTU, BSTR pTYP, BSTR pNAZWA,
                  BSTR pMPZ, VARIANT pDATA_WYSTAWIENIA, BSTR* pblad, BSTR pID_SESJI, LONG* wynik);
void HurtUsunLog(TKsiegowanie& m, BSTR plogin, BSTR* pblad, LONG pID_FIRMY, BSTR pID_DOKUMENTU, BSTR pTYP,
                 LONG* wynik);

}  // namespace metody

}  // namespace dravolen::service
