#pragma once
// The step from a generic IDispatch::Invoke to a typed vtable method: one
// adapter per method, made from its member-function pointer, takes each
// argument from the prepared VARIANT of its parameter.
#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/com/type_description.h"

namespace dravolen::com {

// How a parameter of C type T is taken from its prepared VARIANT, and which
// VARTYPEs a description may give for it. DATE and DOUBLE share one C type:
// the description decides which conversion filled the VARIANT.
template <class T>
struct SlotArg;

#define DRAVOLEN_COM_SLOT_ARG(Type, member, vt1, vt2)                           \
    template <>                                                                 \
    struct SlotArg<Type> {                                                      \
        static Type get(VARIANT& v) { return v.member; }                        \
        static bool accepts(VARTYPE vt) { return vt == (vt1) || vt == (vt2); }  \
    };                                                                          \
    template <>                                                                 \
    struct SlotArg<Type*> {                                                     \
        static Type* get(VARIANT& v) { return &v.member; }                      \
        static bool accepts(VARTYPE vt) {                                       \
            return vt == ((vt1) | VT_BYREF) || vt == ((vt2) | VT_BYREF);        \
        }                                                                       \
    };
DRAVOLEN_COM_SLOT_ARG(BSTR, bstrVal, VT_BSTR, VT_BSTR)
DRAVOLEN_COM_SLOT_ARG(LONG, lVal, VT_I4, VT_I4)
DRAVOLEN_COM_SLOT_ARG(CY, cyVal, VT_CY, VT_CY)
DRAVOLEN_COM_SLOT_ARG(double, dblVal, VT_R8, VT_DATE)
DRAVOLEN_COM_SLOT_ARG(VARIANT_BOOL, boolVal, VT_BOOL, VT_BOOL)
#undef DRAVOLEN_COM_SLOT_ARG

template <>
struct SlotArg<VARIANT> {
    static VARIANT get(VARIANT& v) { return v; }
    static bool accepts(VARTYPE vt) { return vt == VT_VARIANT; }
};
template <>
struct SlotArg<VARIANT*> {
    static VARIANT* get(VARIANT& v) { return &v; }
    static bool accepts(VARTYPE vt) { return vt == (VT_VARIANT | VT_BYREF); }
};

template <auto Method>
struct InvokeAdapterOf;

template <class I, class... Args, HRESULT (I::*Method)(Args...)>
struct InvokeAdapterOf<Method> {
    static constexpr std::size_t arity = sizeof...(Args);

    static HRESULT invoke(void* self, VARIANT* slots) {
        return call(static_cast<I*>(self), slots, std::index_sequence_for<Args...>{});
    }

    // True when the described parameters have the method's C types.
    static bool matches(const std::vector<ParamDescription>& params) {
        if (params.size() != arity) return false;
        std::size_t i = 0;
        return (SlotArg<Args>::accepts(params[i++].vt) && ...);
    }

private:
    template <std::size_t... N>
    static HRESULT call(I* object, VARIANT* slots, std::index_sequence<N...>) {
        return (object->*Method)(SlotArg<Args>::get(slots[N])...);
    }
};

// The description of one method with its adapter; std::logic_error when the
// parameters do not fit the member function's signature.
template <auto Method>
MethodDescription describeMethod(const char* name, DISPID dispid, int slot,
                                 std::initializer_list<ParamDescription> params) {
    MethodDescription m{name, dispid, slot, params, &InvokeAdapterOf<Method>::invoke};
    if (!InvokeAdapterOf<Method>::matches(m.params))
        throw std::logic_error(std::string("Parameters of ") + name + " do not fit its signature");
    return m;
}

// The implicit last parameter of every method: [out, retval] LONG* wynik.
inline ParamDescription retvalParam() {
    return ParamDescription{"wynik", static_cast<VARTYPE>(VT_I4 | VT_BYREF), ParamDirection::Retval};
}

}  // namespace dravolen::com
