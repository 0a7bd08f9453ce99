#include "platform/com/dispatch.h"

#include <cstring>
#include <vector>

#include "platform/com/error_info.h"

namespace dravolen::com {
namespace {

// The prepared VARIANTs of one call, cleared whatever way the call ends;
// a borrowed slot holds the caller's own text and is left to the caller,
// a handed-over one the caller's [in, out] text, which goes back to the
// caller's reference after the call.
struct CallSlots {
    std::vector<VARIANT> slots;
    std::vector<bool> borrowed, handedOver;
    explicit CallSlots(std::size_t n) : slots(n), borrowed(n, false), handedOver(n, false) {
        for (VARIANT& v : slots) VariantInit(&v);
    }
    ~CallSlots() {
        for (std::size_t i = 0; i < slots.size(); ++i)
            if (!borrowed[i]) VariantClear(&slots[i]);
    }
};

// The value of a parameter the caller did not pass: the empty value of its type.
void emptyValueOf(const ParamDescription& p, VARIANT& v) {
    VariantInit(&v);
    VARTYPE base = p.baseType();
    if (base == VT_VARIANT)
        v.vt = p.direction == ParamDirection::Out ? VT_EMPTY : VT_NULL;
    else
        v.vt = base;  // zero, false, NULL text (the empty text)
}

bool omitted(const VARIANT* arg) {
    return arg && arg->vt == VT_ERROR && arg->scode == DISP_E_PARAMNOTFOUND;
}

// The size of a by-reference target of this type.
std::size_t storageSize(VARTYPE vt) {
    switch (vt) {
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: return 4;
    case VT_I8: case VT_UI8: case VT_R8: case VT_CY: case VT_DATE: case VT_BSTR:
    case VT_UNKNOWN: case VT_DISPATCH: return 8;
    default: return 0;
    }
}

// Moves `value` into what the caller's by-reference argument points to,
// converted to its type; what the target held is freed.
HRESULT writeBack(VARIANT& target, VARIANT& value) {
    VARTYPE base = static_cast<VARTYPE>(target.vt & ~VT_BYREF);
    if (!target.byref) return DISP_E_TYPEMISMATCH;
    if (base == VT_VARIANT) {
        VariantClear(target.pvarVal);
        *target.pvarVal = value;
        VariantInit(&value);
        return S_OK;
    }
    std::size_t size = storageSize(base);
    if (size == 0) return DISP_E_TYPEMISMATCH;
    VARIANT converted;
    VariantInit(&converted);
    if (HRESULT hr = VariantChangeType(&converted, &value, 0, base); failed(hr)) return hr;
    if (base == VT_BSTR)
        SysFreeString(*target.pbstrVal);
    else if ((base == VT_UNKNOWN || base == VT_DISPATCH) && *target.ppunkVal)
        (*target.ppunkVal)->Release();
    std::memcpy(target.byref, &converted.llVal, size);
    VariantInit(&converted);  // ownership went to the target
    return S_OK;
}

void fillExcepInfo(EXCEPINFO* info, HRESULT hr) {
    std::memset(info, 0, sizeof *info);
    info->scode = hr;
    ErrorDetails error;
    if (!takeErrorInfo(error)) return;
    info->bstrSource = allocBstr(error.source);
    info->bstrDescription = allocBstr(error.description);
    if (!error.helpFile.empty()) info->bstrHelpFile = allocBstr(error.helpFile);
    info->dwHelpContext = error.helpContext;
}

}  // namespace

void clearExcepInfo(EXCEPINFO* info) {
    if (!info) return;
    SysFreeString(info->bstrSource);
    SysFreeString(info->bstrDescription);
    SysFreeString(info->bstrHelpFile);
    std::memset(info, 0, sizeof *info);
}

HRESULT dispatchGetIDsOfNames(const InterfaceDescription& d, REFIID riid, OLECHAR** names,
                              UINT count, DISPID* ids) {
    if (!(riid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if (!names || !ids) return E_POINTER;
    if (count == 0) return E_INVALIDARG;
    HRESULT hr = S_OK;
    const MethodDescription* m = names[0] ? d.findByName(std::u16string_view(names[0])) : nullptr;
    ids[0] = m ? m->dispid : DISPID_UNKNOWN;
    if (!m) hr = DISP_E_UNKNOWNNAME;
    for (UINT i = 1; i < count; ++i) {
        int index = m && names[i] ? m->paramIndex(std::u16string_view(names[i])) : -1;
        ids[i] = index >= 0 ? index : DISPID_UNKNOWN;
        if (index < 0) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT dispatchInvoke(const InterfaceDescription& d, void* self, DISPID member, REFIID riid,
                       WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo,
                       UINT* argErr) {
    if (!(riid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    const MethodDescription* m = d.findByDispid(member);
    if (!m || !(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return DISP_E_MEMBERNOTFOUND;
    if (!m->invoke || !self) return E_UNEXPECTED;
    if (!params) return E_INVALIDARG;
    const UINT argc = params->cArgs, named = params->cNamedArgs;
    if ((argc && !params->rgvarg) || named > argc || (named && !params->rgdispidNamedArgs))
        return E_INVALIDARG;
    const std::size_t visible = m->dispatchParamCount();
    if (argc > visible) return DISP_E_BADPARAMCOUNT;
    auto reportArg = [&](UINT index) {
        if (argErr) *argErr = index;
    };

    // Which of the caller's arguments (index in rgvarg) feeds each parameter.
    const std::size_t n = m->params.size();
    std::vector<VARIANT*> source(n, nullptr);
    std::vector<UINT> sourceIndex(n, 0);
    const UINT positional = argc - named;
    for (UINT k = 0; k < positional; ++k) {
        sourceIndex[k] = argc - 1 - k;
        source[k] = &params->rgvarg[sourceIndex[k]];
    }
    for (UINT j = 0; j < named; ++j) {
        DISPID pos = params->rgdispidNamedArgs[j];
        if (pos < 0 || static_cast<std::size_t>(pos) >= visible || source[pos]) {
            reportArg(j);
            return DISP_E_PARAMNOTFOUND;
        }
        source[pos] = &params->rgvarg[j];
        sourceIndex[pos] = j;
    }

    CallSlots call(n);
    for (std::size_t i = 0; i < n; ++i) {
        const ParamDescription& p = m->params[i];
        emptyValueOf(p, call.slots[i]);
        if (omitted(source[i])) source[i] = nullptr;
        if (!source[i] || p.direction == ParamDirection::Out || p.direction == ParamDirection::Retval)
            continue;
        // An [in] text given as a text is passed as it is, not copied: the
        // method only reads it, and a packet may be hundreds of megabytes.
        if (p.direction == ParamDirection::In && p.baseType() == VT_BSTR &&
            (source[i]->vt == VT_BSTR || source[i]->vt == (VT_BSTR | VT_BYREF))) {
            call.slots[i].vt = VT_BSTR;
            call.slots[i].bstrVal = source[i]->vt == VT_BSTR ? source[i]->bstrVal
                                    : source[i]->pbstrVal ? *source[i]->pbstrVal
                                                          : nullptr;
            call.borrowed[i] = true;
            continue;
        }
        // An [in, out] text given by reference is handed to the method as
        // it is, as a vtable call hands the caller's reference: the method
        // reads it in place and, to answer another text, frees it and puts
        // its own, which then goes back to the caller. Neither way copies
        // the text (a packet may be hundreds of megabytes).
        if (p.direction == ParamDirection::InOut && p.baseType() == VT_BSTR &&
            source[i]->vt == (VT_BSTR | VT_BYREF) && source[i]->pbstrVal) {
            call.slots[i].vt = VT_BSTR;
            call.slots[i].bstrVal = *source[i]->pbstrVal;
            call.borrowed[i] = call.handedOver[i] = true;
            continue;
        }
        HRESULT hr = p.baseType() == VT_VARIANT
                         ? VariantCopyInd(&call.slots[i], source[i])
                         : VariantChangeType(&call.slots[i], source[i], 0, p.baseType());
        if (failed(hr)) {
            reportArg(sourceIndex[i]);
            return hr == DISP_E_OVERFLOW || hr == E_OUTOFMEMORY ? hr : DISP_E_TYPEMISMATCH;
        }
    }

    HRESULT hr;
    try {
        hr = m->invoke(self, call.slots.data());
    } catch (...) {
        hr = E_UNEXPECTED;  // nothing may escape through the vtable
    }

    // Outputs go back to the by-reference arguments; a value passed for an
    // output parameter just lets the output drop.
    HRESULT writeError = S_OK;
    for (std::size_t i = 0; i < n; ++i) {
        const ParamDescription& p = m->params[i];
        if ((p.direction != ParamDirection::Out && p.direction != ParamDirection::InOut) || !source[i] ||
            !(source[i]->vt & VT_BYREF))
            continue;
        if (call.handedOver[i]) {
            *source[i]->pbstrVal = call.slots[i].bstrVal;  // the same text, or the method's answer
            continue;
        }
        if (HRESULT w = writeBack(*source[i], call.slots[i]); failed(w) && succeeded(writeError)) {
            writeError = w == DISP_E_OVERFLOW ? w : DISP_E_TYPEMISMATCH;
            reportArg(sourceIndex[i]);
        }
    }

    if (failed(hr)) {
        if (excepInfo) fillExcepInfo(excepInfo, hr);
        return DISP_E_EXCEPTION;
    }
    if (result) {
        VariantInit(result);
        if (int r = m->retvalIndex(); r >= 0) {
            *result = call.slots[r];
            VariantInit(&call.slots[r]);
        }
    }
    return writeError;
}

}  // namespace dravolen::com
