#pragma once
// The bodies of the interface methods are functions of namespace
// dravolen::service::metody taking the data module first and then the
// method's own parameters. A method whose body is not declared falls back
// to the placeholder below, and the object answers it as not built yet.
#include "service/interface/ksiegowanie_interfejs.h"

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

}  // namespace metody
}  // namespace dravolen::service

// The bodies, by subsystem.
#include "service/metody_serwisowe.h"
#include "sales/metody_sprzedazy.h"
#include "sales/korekty_vat.h"
#include "sales/pakiety_faktur.h"
#include "service/log_dokumentow.h"
#include "documents/metody_dokumentow.h"
#include "registers/metody_rejestrow.h"
