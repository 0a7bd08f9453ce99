#pragma once
// The class object of a creatable class: every CreateInstance builds a new
// object (multi-instance); aggregation is refused.
#include <exception>
#include <new>

#include "platform/com/error_info.h"
#include "platform/com/object.h"
#include "platform/text/codepage.h"

namespace dravolen::com {

// T is a ComObject with a default constructor; a constructor that throws
// fails the creation (E_OUTOFMEMORY, or E_FAIL with the message in the
// thread's error object) and no object is handed out.
template <class T>
class ClassFactory final : public ComObject<IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        T* object = nullptr;
        try {
            object = new T();
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (const std::exception& e) {
            setErrorInfo(IClassFactory::iid, u"", text::cp1250ToUtf16(e.what()), 0);
            return E_FAIL;
        } catch (...) {
            return E_FAIL;
        }
        HRESULT hr = object->QueryInterface(riid, ppv);
        object->Release();
        return hr;
    }

    HRESULT LockServer(BOOL fLock) override {
        if (fLock)
            module::lock();
        else
            module::unlock();
        return S_OK;
    }
};

// DllGetClassObject of a library serving the one class `clsid` with T.
template <class T>
HRESULT getClassObject(REFCLSID clsid, REFCLSID rclsid, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!(rclsid == clsid)) return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) ClassFactory<T>();
    if (!factory) return E_OUTOFMEMORY;
    HRESULT hr = factory->QueryInterface(riid, ppv);
    factory->Release();
    return hr;
}

}  // namespace dravolen::com
