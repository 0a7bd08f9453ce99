#include "service/interface/ksiegowanie_interfejs.h"

namespace dravolen::service {

const com::InterfaceDescription& IKsiegowanie::description() {
    static const com::InterfaceDescription opis("IKsiegowanie", IID_IKsiegowanie, {
#define DRAVOLEN_METHOD(...) DRAVOLEN_DESCRIBE_METHOD(IKsiegowanie, __VA_ARGS__)
#include "service/interface/ksiegowanie_methods.def"
#undef DRAVOLEN_METHOD
    });
    return opis;
}

}  // namespace dravolen::service
