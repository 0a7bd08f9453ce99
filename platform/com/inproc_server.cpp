/*
 * Finds a COM class's library through the registry, loads it with dlopen and creates objects
 * through its exported entry points. Control runs from a CLSID to the registered path, a library
 * handle, a class factory and finally the requested interface. Missing registrations and failed
 * loads are thrown as ComError, while createInstance returns plain HRESULTs. The text for a failed
 * call comes from the library's own error object, or else from resultMessage.
 */
#include "platform/com/inproc_server.h"

#include <dlfcn.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/com/bstr.h"
#include "platform/com/error_info.h"
#include "platform/text/codepage.h"

namespace dravolen::com {

std::string resultMessage(HRESULT hr) {
    switch (hr) {
        case E_NOTIMPL: return "Not implemented";
        case E_NOINTERFACE: return "No such interface supported";
        case E_POINTER: return "Invalid pointer";
        case E_ABORT: return "Operation aborted";
        case E_FAIL: return "Unspecified error";
        case E_UNEXPECTED: return "Catastrophic failure";
        case E_OUTOFMEMORY: return "Not enough storage is available to complete this operation";
        case E_INVALIDARG: return "The parameter is incorrect";
        case CLASS_E_NOAGGREGATION: return "Class does not support aggregation (or class object is remote)";
        case CLASS_E_CLASSNOTAVAILABLE: return "ClassFactory cannot supply requested class";
        case REGDB_E_CLASSNOTREG: return "Class not registered";
        case CO_E_ERRORINDLL: return "Error in the DLL";
        case CO_E_DLLNOTFOUND: return "The specified module could not be found";
        default: {
            char text[32];
            // DISP_E_EXCEPTION, for example, has no case above and gives "OLE error 80020009".
            std::snprintf(text, sizeof text, "OLE error %.8X", static_cast<unsigned>(hr));
            return text;
        }
    }
}

bool clsidFromProgId(const registry::Registry& registry, std::string_view progId, CLSID& clsid) {
    auto text = registry.readString(std::string(progId) + "\\CLSID", "");
    // `clsid` stays unchanged when the key is missing or its text is not a GUID.
    return text && parseGuid(*text, clsid);
}

std::string inprocServerPath(const registry::Registry& registry, REFCLSID clsid) {
    return registry.readString("CLSID\\" + formatGuid(clsid) + "\\InprocServer32", "").value_or(std::string());
}

std::string fileContaining(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname) return {};
    char full[PATH_MAX];
    // The loader's name may be relative; if it cannot be resolved, it is returned as it stands.
    if (realpath(info.dli_fname, full)) return full;
    return info.dli_fname;
}

InprocServer InprocServer::load(const std::string& path) {
    // RTLD_NOW makes unresolved functions fail here and not at a later call. RTLD_LOCAL keeps this
    // library's exports, GetErrorInfo among them, from serving libraries loaded afterwards.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror clears its message once read, so it is called once and the pointer kept.
        const char* why = dlerror();
        throw ComError(CO_E_DLLNOTFOUND, resultMessage(CO_E_DLLNOTFOUND) + ": " + (why ? why : path));
    }
    return InprocServer(handle, path);
}

InprocServer InprocServer::forClass(const registry::Registry& registry, REFCLSID clsid) {
    std::string path = inprocServerPath(registry, clsid);
    if (path.empty()) throw ComError(REGDB_E_CLASSNOTREG, resultMessage(REGDB_E_CLASSNOTREG));
    return load(path);
}

// With glibc a null handle means RTLD_DEFAULT, and dlsym would search the whole process and could
// return another copy's function.
void* InprocServer::symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

HRESULT InprocServer::createInstance(REFCLSID clsid, REFIID riid, void** ppv) const {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
    auto getClassObject = reinterpret_cast<GetClassObjectFn>(symbol("DllGetClassObject"));
    if (!getClassObject) return CO_E_ERRORINDLL;

    ComPtr<IClassFactory> factory;
    HRESULT hr = getClassObject(clsid, IClassFactory::iid, factory.out());
    if (failed(hr)) return hr;
    // Covers a server that reports success but hands back no object; the same holds for `unknown`
    // below.
    if (!factory) return E_POINTER;
    ComPtr<IUnknown> unknown;
    hr = factory->CreateInstance(nullptr, IUnknown::iid, unknown.out());
    if (failed(hr)) return hr;
    if (!unknown) return E_POINTER;
    // QueryInterface takes the caller's reference before `unknown` drops the one from
    // CreateInstance, so the object survives the return.
    return unknown->QueryInterface(riid, ppv);
}

std::u16string InprocServer::takeErrorDescription() const {
    using GetErrorInfoFn = HRESULT (*)(ULONG, IErrorInfo**);
    using FreeStringFn = void (*)(BSTR);
    auto get = reinterpret_cast<GetErrorInfoFn>(symbol("GetErrorInfo"));
    auto freeString = reinterpret_cast<FreeStringFn>(symbol("SysFreeString"));
    // Checked before the call because fetching the error object also removes it, and its text has
    // to be freed by the library that allocated it.
    if (!get || !freeString) return {};
    IErrorInfo* info = nullptr;
    if (get(0, &info) != S_OK || !info) return {};
    BSTR description = nullptr;
    info->GetDescription(&description);
    std::u16string text(bstrView(description));
    freeString(description);
    info->Release();
    return text;
}

std::string InprocServer::failureMessage(HRESULT hr) const {
    // This takes the error object, so a second call for the same failure falls back to the text of
    // the code.
    std::u16string description = takeErrorDescription();
    return description.empty() ? resultMessage(hr) : text::utf16ToCp1250(description);
}

}  // namespace dravolen::com
