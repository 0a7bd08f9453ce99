#pragma once
// The trade system's log of documents in the accounting database: an entry
// recorded for a document with an error text, and the entries of a
// document deleted. The interface's parameters reach the bodies by name.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/value/value.h"
#include "service/interface/parametry_metod.h"

namespace dravolen::service {

class TKsiegowanie;

// The type code of a document kind named by the posting method that
// handled it: the first method name of the table equal to pTYP after both
// are upper-cased (a to z); the empty text when none is.
std::string TypLoguDokumentu(std::string_view pTYP);

// The values of both methods, texts in Windows-1250. In HurtDodajLog pblad
// brings the text to be recorded; in HurtUsunLog it brings nothing.
struct ParametryLoguDokumentu {
    std::string plogin;
    std::int32_t pID_FIRMY = 0;
    std::string pID_DOKUMENTU;
    std::string pTYP;
    std::string pNAZWA;
    std::string pMPZ;
    Value pDATA_WYSTAWIENIA;
    std::string pblad;
    std::string pID_SESJI;
};

struct WyjsciaLoguDokumentu {
    com::BSTR* pblad = nullptr;
    com::LONG* wynik = nullptr;
};

// What one method does with the entry.
struct OperacjaLoguDokumentu {
    const char* kontekst;
    const char* bladOperacji;  // a database failure, before the message (UTF-8)
    // Sets and runs the component with the type code.
    void (*wykonaj)(TKsiegowanie& m, const ParametryLoguDokumentu& p, const std::string& typ);
};

extern const OperacjaLoguDokumentu kDodanieLogu;
extern const OperacjaLoguDokumentu kUsuniecieLogu;

// Answers the call's own error text in pblad: empty after success.
void ZapiszLogDokumentu(TKsiegowanie& m, const OperacjaLoguDokumentu& o, const ParametryLoguDokumentu& p,
                        const WyjsciaLoguDokumentu& w);

namespace metody {

DRAVOLEN_CIALO_METODY(HurtDodajLog, ParametryLoguDokumentu, WyjsciaLoguDokumentu, ZapiszLogDokumentu, kDodanieLogu)
DRAVOLEN_CIALO_METODY(HurtUsunLog, ParametryLoguDokumentu, WyjsciaLoguDokumentu, ZapiszLogDokumentu, kUsuniecieLogu)

}  // namespace metody
}  // namespace dravolen::service
