#pragma once
// Creating an object of a registered in-process class as any caller does:
// the class's library from the registry (InprocServer32), the library
// loaded, its class object from DllGetClassObject, an instance from
// IClassFactory::CreateInstance, and the wanted interface by QueryInterface.
//
// Each in-process server carries its own copy of the platform's functions
// (strings, error object), so the error object that one of its methods
// leaves is read through that library's own GetErrorInfo.
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/com/interfaces.h"
#include "platform/com/object.h"
#include "platform/registry/registry.h"

namespace dravolen::com {

inline constexpr HRESULT REGDB_E_CLASSNOTREG = hresultOf(0x80040154);
inline constexpr HRESULT CO_E_ERRORINDLL = hresultOf(0x800401F9);
inline constexpr HRESULT CO_E_DLLNOTFOUND = hresultOf(0x8007007E);

// A failed COM call as an exception: the result code and its message.
class ComError : public std::runtime_error {
public:
    ComError(HRESULT code, const std::string& message) : std::runtime_error(message), code_(code) {}
    HRESULT code() const { return code_; }

private:
    HRESULT code_;
};

// The system's text of a result code ("Class not registered", ...); for a
// code it does not know, "OLE error " and the code in eight hexadecimal digits.
std::string resultMessage(HRESULT hr);

// The class registered for a ProgID; false when there is none.
bool clsidFromProgId(const registry::Registry& registry, std::string_view progId, CLSID& clsid);
// The library file registered for a class (the default value of its
// InprocServer32 key); empty when there is none. Reads only.
std::string inprocServerPath(const registry::Registry& registry, REFCLSID clsid);

// The full path of the loaded file (library or program) that holds the
// address; empty when there is none.
std::string fileContaining(const void* address);

// A loaded in-process server library. A library stays loaded for the rest
// of the process, as objects it handed out may live anywhere.
class InprocServer {
public:
    InprocServer() = default;  // no library
    // Loads the file; ComError CO_E_DLLNOTFOUND naming it when it cannot be loaded.
    static InprocServer load(const std::string& path);
    // The library registered for the class; ComError REGDB_E_CLASSNOTREG
    // when the class has no library.
    static InprocServer forClass(const registry::Registry& registry, REFCLSID clsid);

    explicit operator bool() const { return handle_ != nullptr; }
    const std::string& path() const { return path_; }
    // The export of that name, or null.
    void* symbol(const char* name) const;

    // DllGetClassObject for the class, CreateInstance of IUnknown, then
    // QueryInterface for riid; *ppv is null unless S_OK. The factory and the
    // IUnknown are released on every path.
    HRESULT createInstance(REFCLSID clsid, REFIID riid, void** ppv) const;

    // The description of the error object that the library's code left on
    // this thread, taken from it; empty when there is none.
    std::u16string takeErrorDescription() const;
    // The message of a failed call into the library, in Windows-1250 as the
    // service's texts: its error object's description, else the system's
    // text of the code.
    std::string failureMessage(HRESULT hr) const;

private:
    InprocServer(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}

    void* handle_ = nullptr;
    std::string path_;
};

// Creates an object of a registered class and asks it for I; raises
// ComError with the library's own message or the system's text of the
// failure. `server`, when given, receives the library it came from.
template <class I>
ComPtr<I> createRegistered(const registry::Registry& registry, REFCLSID clsid, InprocServer* server = nullptr) {
    InprocServer library = InprocServer::forClass(registry, clsid);
    ComPtr<I> object;
    HRESULT hr = library.createInstance(clsid, I::iid, object.out());
    if (failed(hr)) throw ComError(hr, library.failureMessage(hr));
    if (server) *server = library;
    return object;
}

}  // namespace dravolen::com
