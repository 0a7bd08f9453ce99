#pragma once
// The internal register posting (kinds WWK and WWU): one engine for the
// three protocol versions of HurtRejestrWewnetrznyDodaj. A version is a
// row saying which of the later rules it applies; a parameter that a
// version lacks keeps its empty default in the parameter record.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/value/value.h"
#include "registers/wynik_rejestru.h"
#include "service/parametry_rejestru.h"

namespace dravolen::service {
class TKsiegowanie;
}

namespace dravolen::registers {

struct WersjaRejestruWewnetrznego {
    const char* kontekst;  // the context of its log lines
    // The version check, the call's import identifier and the error rows
    // of the failed writes.
    bool bledyImportu;
    // pAKTUALIZUJ "T" re-posts a key posted before; the profit centre is
    // looked up before the key; the deletions hand back what the deleted
    // register held, and their failure fails the call.
    bool ponowneKsiegowanie;
    // The parameter dump under TESTOWANIE, after the login.
    bool zrzutParametrow;
    // The WWK header links a purchase register (its 13_4_0 component).
    bool rejestrZakupu;
};

extern const WersjaRejestruWewnetrznego kWewnetrzny_1;
extern const WersjaRejestruWewnetrznego kWewnetrzny_11_4_0;
extern const WersjaRejestruWewnetrznego kWewnetrzny_13_4_0;

// The parameters of every version, named as the interface names them:
// those of every register and the internal register's own; texts in
// Windows-1250, the packet as the caller sent it.
struct ParametryRejestruWewnetrznego : service::RdzenParametrowRejestru {
    std::u16string_view pPozycje;
    std::string pRODZAJ;
    std::string pID_REJESTRU_ALT;
    Value pID_DOKUMENTU_ALT;
    Value pID_KLUCZ_OBCY;
    std::string pWYROZNIK;
    Value pKOREKTA;
    std::string pID_KONTRAHENTA;
    DateTime pDATA_SPRZEDAZY;
    std::string pAKTUALIZUJ;
    std::string pID_REJESTRU_ZAKUPU;
};

// Runs the posting. Returns normally whatever the outcome, except for a
// wrong kind, an unreadable or empty packet and (from 11_4_0) a failed
// compensating deletion, which leave it as exceptions (the COM call
// fails), the connection closed.
void DodajRejestrWewnetrzny(service::TKsiegowanie& m, const WersjaRejestruWewnetrznego& wersja,
                            const ParametryRejestruWewnetrznego& p, WynikRejestru& w);

}  // namespace dravolen::registers
