#pragma once
// One IDispatch for every described interface: names to DISPIDs, and Invoke
// that converts the caller's VARIANTs to the method's parameter types, calls
// the vtable method and hands back outputs, retval and failures.
#include "platform/com/apartment.h"
#include "platform/com/type_description.h"

namespace dravolen::com {

HRESULT dispatchGetIDsOfNames(const InterfaceDescription& d, REFIID riid, OLECHAR** names,
                              UINT count, DISPID* ids);

// `self` is the interface pointer whose methods the description's adapters call.
HRESULT dispatchInvoke(const InterfaceDescription& d, void* self, DISPID member, REFIID riid,
                       WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo,
                       UINT* argErr);

// Serves IDispatch for interface I (which extends IDispatch and has a static
// `description()`), and binds the object to its creating thread: Invoke from
// another thread answers RPC_E_WRONG_THREAD.
template <class I>
class Dispatched : public I, public ApartmentBound {
public:
    HRESULT GetTypeInfoCount(UINT* pctinfo) override {
        if (!pctinfo) return E_POINTER;
        *pctinfo = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override {
        if (ppTInfo) *ppTInfo = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID riid, OLECHAR** names, UINT count, LCID, DISPID* ids) override {
        return dispatchGetIDsOfNames(I::description(), riid, names, count, ids);
    }
    HRESULT Invoke(DISPID member, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) override {
        if (HRESULT hr = checkApartment(); failed(hr)) return hr;
        return dispatchInvoke(I::description(), static_cast<I*>(this), member, riid, flags, params,
                              result, excepInfo, argErr);
    }
};

}  // namespace dravolen::com
