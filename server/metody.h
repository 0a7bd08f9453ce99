#pragma once
// The bodies of the interface methods are functions of namespace
// dravolen::service::metody taking the data module first and then the
// method's own parameters. A method whose body is not declared falls back
// to the placeholder below, and the object answers it as not built yet.
#include "service/interface/cialo_po_nazwie.h"
#include "service/interface/ksiegowanie_interfejs.h"
#include "service/jedna_procedura.h"

namespace dravolen::service {

class TKsiegowanie;

namespace metody {

// What the placeholder of a method without a body returns.
struct NieZbudowana {};

#define DRAVOLEN_METHOD(Name, dispid, slot, PARAMS) \
    template <class... A>                           \
    NieZbudowana Name(TKsiegowanie&, A&&...) {      \
        return {};                                  \
    }
#include "service/interface/ksiegowanie_methods.def"
#undef DRAVOLEN_METHOD

// The bodies of the methods that a subsystem builds by name
// (service/interface/cialo_po_nazwie.h).
#define DRAVOLEN_METHOD DRAVOLEN_BODY_PO_NAZWIE
#include "service/interface/ksiegowanie_methods.def"
#undef DRAVOLEN_METHOD

// The bodies of the methods posted by one procedure (service/jedna_procedura.h).
#define DRAVOLEN_METHOD DRAVOLEN_BODY_JEDNEJ_PROCEDURY
#include "service/interface/ksiegowanie_methods.def"
#undef DRAVOLEN_METHOD

}  // namespace metody
}  // namespace dravolen::service

// The bodies, by subsystem.
#include "service/metody_serwisowe.h"
#include "sales/metody_sprzedazy.h"
#include "documents/metody_dokumentow.h"
