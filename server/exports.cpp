// The in-process server's exports: the class object, the unload query,
// registration and the interface description for tools. The platform's
// string, variant and error-object functions that callers use with it are
// exported from the COM layer's own definitions (exports.map).
#include "platform/com/bstr.h"
#include "platform/com/class_factory.h"
#include "platform/com/error_info.h"
#include "platform/com/variant.h"
#include "platform/registry/registry.h"
#include "server/obiekt_ksiegowania.h"
#include "service/rejestracja.h"

using namespace dravolen;
using com::HRESULT;

#define DRAVOLEN_EXPORT extern "C" __attribute__((visibility("default")))

DRAVOLEN_EXPORT HRESULT DllGetClassObject(const com::CLSID& rclsid, const com::IID& riid, void** ppv) {
    return com::getClassObject<service::KsiegowanieObiekt>(service::CLSID_Ksiegowanie, rclsid, riid, ppv);
}

DRAVOLEN_EXPORT HRESULT DllCanUnloadNow() { return com::module::canUnloadNow(); }

DRAVOLEN_EXPORT HRESULT DllRegisterServer() {
    try {
        registry::Registry rejestr(registry::Registry::defaultPath());
        service::ZarejestrujKlase(rejestr, service::SciezkaBiblioteki());
        return com::S_OK;
    } catch (const std::exception& e) {
        com::setErrorInfo(com::GUID_NULL, u"", text::utf8ToUtf16(e.what()));
        return com::SELFREG_E_CLASS;
    }
}

DRAVOLEN_EXPORT HRESULT DllUnregisterServer() {
    try {
        registry::Registry rejestr(registry::Registry::defaultPath());
        service::WyrejestrujKlase(rejestr);
        return com::S_OK;
    } catch (const std::exception& e) {
        com::setErrorInfo(com::GUID_NULL, u"", text::utf8ToUtf16(e.what()));
        return com::SELFREG_E_CLASS;
    }
}

// The methods of IKsiegowanie with their DISPIDs, slots and parameters.
DRAVOLEN_EXPORT const com::InterfaceDescription* DravolenOpisInterfejsu() {
    return &service::IKsiegowanie::description();
}
