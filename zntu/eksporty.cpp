// The contractor library's exports: its class object, the unload query and
// its registration beside the posting service. The platform's string,
// variant and error-object functions are exported too (eksporty.map), for
// its callers to read its error object.
#include "platform/com/class_factory.h"
#include "platform/com/error_info.h"
#include "platform/com/inproc_server.h"
#include "platform/registry/registry.h"
#include "platform/text/codepage.h"
#include "zntu/obsluga_zntu.h"

using namespace dravolen;
using com::HRESULT;

// C linkage keeps the names unmangled, so a loader can find them by their plain names; default
// visibility exports them even when the build hides symbols.
#define DRAVOLEN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr const char* kOpisKlasy = "COMObslugaZNTU Object";

// Registration and removal both take their keys from these helpers, so they address the same
// entries.
std::string kluczKlasy() { return "CLSID\\" + com::formatGuid(zntu::CLSID_COMObslugaZNTU); }
std::string kluczInterfejsu() { return "Interface\\" + com::formatGuid(zntu::IObslugaZNTU2::iid); }

// The file this library was loaded from.
std::string sciezkaBiblioteki() { return com::fileContaining(reinterpret_cast<const void*>(&sciezkaBiblioteki)); }

// Opens the default registry and runs body on it. Exceptions must not cross the C interface, so a
// standard one becomes SELFREG_E_CLASS, with its text left in the error object.
template <class Body>
HRESULT rejestracja(Body&& body) {
    try {
        registry::Registry rejestr(registry::Registry::defaultPath());
        body(rejestr);
        return com::S_OK;
    } catch (const std::exception& e) {
        com::setErrorInfo(com::GUID_NULL, u"", text::utf8ToUtf16(e.what()));
        return com::SELFREG_E_CLASS;
    }
}

}  // namespace

DRAVOLEN_EXPORT HRESULT DllGetClassObject(const com::CLSID& rclsid, const com::IID& riid, void** ppv) {
    // The library serves a single class, so the requested identifier is passed along with the one
    // it is compared to.
    return com::getClassObject<zntu::ObslugaZNTU>(zntu::CLSID_COMObslugaZNTU, rclsid, riid, ppv);
}

DRAVOLEN_EXPORT HRESULT DllCanUnloadNow() { return com::module::canUnloadNow(); }

DRAVOLEN_EXPORT HRESULT DllRegisterServer() {
    return rejestracja([](registry::Registry& r) {
        const std::string clsid = com::formatGuid(zntu::CLSID_COMObslugaZNTU);
        r.writeString(kluczInterfejsu(), "", "IObslugaZNTU2");
        r.writeString(kluczKlasy(), "", kOpisKlasy);
        // The path is the library's location at registration; after a move it has to be registered
        // again.
        r.writeString(kluczKlasy() + "\\InprocServer32", "", sciezkaBiblioteki());
        // Apartment tells COM that an object is to be called on the thread of the apartment that
        // created it.
        r.writeString(kluczKlasy() + "\\InprocServer32", "ThreadingModel", "Apartment");
        // The class key names the ProgID and the ProgID key names the class, so a lookup can start
        // from either.
        r.writeString(kluczKlasy() + "\\ProgID", "", zntu::kProgIDObslugaZNTU);
        r.writeString(zntu::kProgIDObslugaZNTU, "", kOpisKlasy);
        r.writeString(std::string(zntu::kProgIDObslugaZNTU) + "\\CLSID", "", clsid);
    });
}

DRAVOLEN_EXPORT HRESULT DllUnregisterServer() {
    return rejestracja([](registry::Registry& r) {
        // These are the three keys under which registration writes all its values.
        r.deleteKey(kluczKlasy());
        r.deleteKey(zntu::kProgIDObslugaZNTU);
        r.deleteKey(kluczInterfejsu());
    });
}
