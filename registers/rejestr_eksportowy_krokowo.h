#pragma once
// The export register posting (kind RSE), step by step: one engine for the
// three protocol versions of HurtRejestrEksportowyDodaj. A version is a row
// saying which components its steps call and which of the later rules it
// applies; a parameter that a version lacks keeps its empty default.
#include "platform/value/value.h"
#include "service/parametry_rejestru.h"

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
// (they are filled by name): the sales-type register's and the export's
// own; texts in Windows-1250, the packet as the caller sent it.
struct ParametryRejestruEksportowego : service::ParametryRejestruTypuSprzedazy {
    Value pID_REJESTRU_ALT;
    Value pID_DOKUMENTU_ALT;
    DateTime pDATA_ODPRAWY_CELNEJ;
    Value pDATA_POTW_ODPRAWY;
};

using WynikRejestruEksportowego = service::WynikRejestruTypuSprzedazy;

// Runs the posting. Returns normally whatever the outcome, except for a
// packet that cannot be read, which leaves it as an exception (the COM
// call fails), the connection closed.
void DodajRejestrEksportowyKrokowo(service::TKsiegowanie& m, const WersjaRejestruEksportowego& wersja,
                                   const ParametryRejestruEksportowego& p, WynikRejestruEksportowego& w);

}  // namespace dravolen::registers
