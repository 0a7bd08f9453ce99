/*
 * Describes IKsiegowanie at run time, so that code such as OpisMetody can find a method by name.
 * The seven application-server operations are spelled out by hand; the service's own methods
 * follow from the method table, included here with a macro that describes them instead of
 * declaring them. Slots and parameter lists written by hand have to match the virtual declarations
 * of IAppServer, or a description would no longer fit the call it stands for.
 */
#include "service/interface/ksiegowanie_interfejs.h"

namespace dravolen::service {

namespace {

using com::ParamDirection;
// The OR promotes to int, hence the cast back: VT_I4 (3) with VT_BYREF (0x4000) gives 0x4003, a
// pointer to a LONG.
constexpr com::VARTYPE ref(com::VARTYPE vt) { return static_cast<com::VARTYPE>(vt | com::VT_BYREF); }
const com::ParamDescription kDostawca{"ProviderName", com::VT_BSTR, ParamDirection::In};
const com::ParamDescription kOwnerData{"OwnerData", ref(com::VT_VARIANT), ParamDirection::InOut};
const com::ParamDescription kResult{"Result", ref(com::VT_VARIANT), ParamDirection::Retval};

}  // namespace

const com::InterfaceDescription& IKsiegowanie::description() {
    // Built on the first call, which the language makes thread-safe, and shared afterwards. In the
    // hand-written part a DISPID is 20000000 plus the slot less 7, so AS_Execute in slot 13 has
    // 20000006.
    static const com::InterfaceDescription opis("IKsiegowanie", IID_IKsiegowanie, {
        com::describeMethod<&IAppServer::AS_ApplyUpdates>(
            "AS_ApplyUpdates", 20000000, 7,
            {kDostawca, {"Delta", com::VT_VARIANT, ParamDirection::In}, {"MaxErrors", com::VT_I4, ParamDirection::In},
             {"ErrorCount", ref(com::VT_I4), ParamDirection::Out}, kOwnerData, kResult}),
        com::describeMethod<&IAppServer::AS_GetRecords>(
            "AS_GetRecords", 20000001, 8,
            {kDostawca, {"Count", com::VT_I4, ParamDirection::In}, {"RecsOut", ref(com::VT_I4), ParamDirection::Out},
             {"Options", com::VT_I4, ParamDirection::In}, {"CommandText", com::VT_BSTR, ParamDirection::In},
             {"Params", ref(com::VT_VARIANT), ParamDirection::InOut}, kOwnerData, kResult}),
        com::describeMethod<&IAppServer::AS_DataRequest>(
            "AS_DataRequest", 20000002, 9, {kDostawca, {"Data", com::VT_VARIANT, ParamDirection::In}, kResult}),
        com::describeMethod<&IAppServer::AS_GetProviderNames>("AS_GetProviderNames", 20000003, 10, {kResult}),
        com::describeMethod<&IAppServer::AS_GetParams>("AS_GetParams", 20000004, 11, {kDostawca, kOwnerData, kResult}),
        com::describeMethod<&IAppServer::AS_RowRequest>(
            "AS_RowRequest", 20000005, 12,
            {kDostawca, {"Row", com::VT_VARIANT, ParamDirection::In}, {"RequestType", com::VT_I4, ParamDirection::In},
             kOwnerData, kResult}),
        com::describeMethod<&IAppServer::AS_Execute>(
            "AS_Execute", 20000006, 13,
            {kDostawca, {"CommandText", com::VT_BSTR, ParamDirection::In},
             {"Params", ref(com::VT_VARIANT), ParamDirection::InOut}, kOwnerData}),
#define DRAVOLEN_METHOD(...) DRAVOLEN_DESCRIBE_METHOD(IKsiegowanie, __VA_ARGS__)
#include "service/interface/ksiegowanie_methods.def"
#undef DRAVOLEN_METHOD
    });
    return opis;
}

}  // namespace dravolen::service
