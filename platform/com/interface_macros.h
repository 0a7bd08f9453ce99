#pragma once
// Turning a method table file into code. The table lists
//   DRAVOLEN_METHOD(Name, dispid, slot, PARAMS)
// with PARAMS a sequence of DRAVOLEN_IN(type, name), DRAVOLEN_OUT(type, name)
// and DRAVOLEN_INOUT(type, name), type one of BSTR, LONG, CY, DATE, DOUBLE,
// VBOOL, VARIANT; [in] parameters are passed by value, OUT and INOUT by
// pointer, and `wynik` ([out, retval] LONG*) is implicit and last.
//
// DRAVOLEN_IN/OUT/INOUT are defined here once: each becomes a tuple
// (direction, type, name). What a table turns into depends only on the
// definition of DRAVOLEN_METHOD around its #include:
//
//   (a) interface methods, inside the interface struct:
//         #define DRAVOLEN_METHOD DRAVOLEN_DECLARE_METHOD
//   (b) the description entries, inside the braces of an InterfaceDescription:
//         #define DRAVOLEN_METHOD(...) DRAVOLEN_DESCRIBE_METHOD(IFace, __VA_ARGS__)
//   (c) the Invoke adapters come with (b): one per method, from &IFace::Name;
//   (d) in a class implementing the interface, the body declarations
//         #define DRAVOLEN_METHOD DRAVOLEN_BODY_METHOD
//       and the overriding methods that forward into the class's frame
//         #define DRAVOLEN_METHOD(...) DRAVOLEN_FORWARD_METHOD(IFace, __VA_ARGS__)
//       Each override calls `frame(const FrameCall&, body)` of the class, with
//       body a callable that runs `body_Name(args..., wynik)`.
//
// then #include the table and #undef DRAVOLEN_METHOD.
#include <iterator>
#include <span>

#include "platform/com/invoke_adapter.h"
#include "platform/com/type_description.h"

namespace dravolen::com {

// What a forwarded method hands to the frame of its class.
struct FrameCall {
    const MethodDescription& method;
    std::span<BSTR* const> outTexts;  // the [out] BSTR parameters, to be emptied on entry
    LONG* wynik;
};

}  // namespace dravolen::com

#define DRAVOLEN_IN(type, name) (IN_, type, name)
#define DRAVOLEN_OUT(type, name) (OUT_, type, name)
#define DRAVOLEN_INOUT(type, name) (INOUT_, type, name)

// The C type and VARTYPE of each table type.
#define DRAVOLEN_COM_TYPE_BSTR ::dravolen::com::BSTR
#define DRAVOLEN_COM_TYPE_LONG ::dravolen::com::LONG
#define DRAVOLEN_COM_TYPE_CY ::dravolen::com::CY
#define DRAVOLEN_COM_TYPE_DATE ::dravolen::com::DATE
#define DRAVOLEN_COM_TYPE_DOUBLE double
#define DRAVOLEN_COM_TYPE_VBOOL ::dravolen::com::VARIANT_BOOL
#define DRAVOLEN_COM_TYPE_VARIANT ::dravolen::com::VARIANT
#define DRAVOLEN_COM_VT_BSTR ::dravolen::com::VT_BSTR
#define DRAVOLEN_COM_VT_LONG ::dravolen::com::VT_I4
#define DRAVOLEN_COM_VT_CY ::dravolen::com::VT_CY
#define DRAVOLEN_COM_VT_DATE ::dravolen::com::VT_DATE
#define DRAVOLEN_COM_VT_DOUBLE ::dravolen::com::VT_R8
#define DRAVOLEN_COM_VT_VBOOL ::dravolen::com::VT_BOOL
#define DRAVOLEN_COM_VT_VARIANT ::dravolen::com::VT_VARIANT

// Walking a parameter sequence: each walker has an A and a B step that
// alternate, and a closing (END_, , ) tuple stops it. NEXT picks the other
// step after a parameter and nothing after the end.
#define DRAVOLEN_COM_NEXT_IN_(step) step
#define DRAVOLEN_COM_NEXT_OUT_(step) step
#define DRAVOLEN_COM_NEXT_INOUT_(step) step
#define DRAVOLEN_COM_NEXT_END_(step)

// Typed parameters, each followed by a comma.
#define DRAVOLEN_COM_DECL_A(d, t, n) DRAVOLEN_COM_DECL_##d(t, n) DRAVOLEN_COM_NEXT_##d(DRAVOLEN_COM_DECL_B)
#define DRAVOLEN_COM_DECL_B(d, t, n) DRAVOLEN_COM_DECL_##d(t, n) DRAVOLEN_COM_NEXT_##d(DRAVOLEN_COM_DECL_A)
#define DRAVOLEN_COM_DECL_IN_(t, n) DRAVOLEN_COM_TYPE_##t n,
#define DRAVOLEN_COM_DECL_OUT_(t, n) DRAVOLEN_COM_TYPE_##t* n,
#define DRAVOLEN_COM_DECL_INOUT_(t, n) DRAVOLEN_COM_TYPE_##t* n,
#define DRAVOLEN_COM_DECL_END_(t, n)

// Parameter names, each followed by a comma.
#define DRAVOLEN_COM_ARGS_A(d, t, n) DRAVOLEN_COM_ARGS_##d(n) DRAVOLEN_COM_NEXT_##d(DRAVOLEN_COM_ARGS_B)
#define DRAVOLEN_COM_ARGS_B(d, t, n) DRAVOLEN_COM_ARGS_##d(n) DRAVOLEN_COM_NEXT_##d(DRAVOLEN_COM_ARGS_A)
#define DRAVOLEN_COM_ARGS_IN_(n) n,
#define DRAVOLEN_COM_ARGS_OUT_(n) n,
#define DRAVOLEN_COM_ARGS_INOUT_(n) n,
#define DRAVOLEN_COM_ARGS_END_(n)

// ParamDescription entries, each followed by a comma.
#define DRAVOLEN_COM_DESC_A(d, t, n) DRAVOLEN_COM_DESC_##d(t, n) DRAVOLEN_COM_NEXT_##d(DRAVOLEN_COM_DESC_B)
#define DRAVOLEN_COM_DESC_B(d, t, n) DRAVOLEN_COM_DESC_##d(t, n) DRAVOLEN_COM_NEXT_##d(DRAVOLEN_COM_DESC_A)
#define DRAVOLEN_COM_DESC_ENTRY(n, vt, dir) \
    ::dravolen::com::ParamDescription{#n, static_cast<::dravolen::com::VARTYPE>(vt), ::dravolen::com::ParamDirection::dir},
#define DRAVOLEN_COM_DESC_IN_(t, n) DRAVOLEN_COM_DESC_ENTRY(n, DRAVOLEN_COM_VT_##t, In)
#define DRAVOLEN_COM_DESC_OUT_(t, n) DRAVOLEN_COM_DESC_ENTRY(n, DRAVOLEN_COM_VT_##t | ::dravolen::com::VT_BYREF, Out)
#define DRAVOLEN_COM_DESC_INOUT_(t, n) DRAVOLEN_COM_DESC_ENTRY(n, DRAVOLEN_COM_VT_##t | ::dravolen::com::VT_BYREF, InOut)
#define DRAVOLEN_COM_DESC_END_(t, n)

// The [out] BSTR parameters, each followed by a comma.
#define DRAVOLEN_COM_OUTS_A(d, t, n) DRAVOLEN_COM_OUTS_##d(t, n) DRAVOLEN_COM_NEXT_##d(DRAVOLEN_COM_OUTS_B)
#define DRAVOLEN_COM_OUTS_B(d, t, n) DRAVOLEN_COM_OUTS_##d(t, n) DRAVOLEN_COM_NEXT_##d(DRAVOLEN_COM_OUTS_A)
#define DRAVOLEN_COM_OUTS_IN_(t, n)
#define DRAVOLEN_COM_OUTS_OUT_(t, n) DRAVOLEN_COM_OUTTEXT_##t(n)
#define DRAVOLEN_COM_OUTS_INOUT_(t, n)
#define DRAVOLEN_COM_OUTS_END_(t, n)
#define DRAVOLEN_COM_OUTTEXT_BSTR(n) n,
#define DRAVOLEN_COM_OUTTEXT_LONG(n)
#define DRAVOLEN_COM_OUTTEXT_CY(n)
#define DRAVOLEN_COM_OUTTEXT_DATE(n)
#define DRAVOLEN_COM_OUTTEXT_DOUBLE(n)
#define DRAVOLEN_COM_OUTTEXT_VBOOL(n)
#define DRAVOLEN_COM_OUTTEXT_VARIANT(n)

#define DRAVOLEN_COM_PARAMS(PARAMS) DRAVOLEN_COM_DECL_A PARAMS (END_, , ) ::dravolen::com::LONG* wynik

// (a) virtual HRESULT Name(params..., LONG* wynik) = 0;
#define DRAVOLEN_DECLARE_METHOD(Name, dispid, slot, PARAMS) \
    virtual ::dravolen::com::HRESULT Name(DRAVOLEN_COM_PARAMS(PARAMS)) = 0;

// (b) + (c) describeMethod<&IFace::Name>(...), followed by a comma.
#define DRAVOLEN_DESCRIBE_METHOD(IFace, Name, dispid, slot, PARAMS)                         \
    ::dravolen::com::describeMethod<&IFace::Name>(                                          \
        #Name, dispid, slot, {DRAVOLEN_COM_DESC_A PARAMS (END_, , ) ::dravolen::com::retvalParam()}),

// (d) void body_Name(params..., LONG* wynik);
#define DRAVOLEN_BODY_METHOD(Name, dispid, slot, PARAMS) void body_##Name(DRAVOLEN_COM_PARAMS(PARAMS));

// (d) HRESULT Name(params..., LONG* wynik) override, forwarding to frame().
#define DRAVOLEN_FORWARD_METHOD(IFace, Name, dispid, slot, PARAMS)                                      \
    ::dravolen::com::HRESULT Name(DRAVOLEN_COM_PARAMS(PARAMS)) override {                               \
        static const ::dravolen::com::MethodDescription& method_ =                                      \
            ::dravolen::com::methodOf(IFace::description(), dispid);                                    \
        ::dravolen::com::BSTR* const outTexts_[] = {DRAVOLEN_COM_OUTS_A PARAMS (END_, , ) nullptr};     \
        return frame(::dravolen::com::FrameCall{method_, {outTexts_, std::size(outTexts_) - 1}, wynik}, \
                     [&]() { body_##Name(DRAVOLEN_COM_ARGS_A PARAMS (END_, , ) wynik); });              \
    }
