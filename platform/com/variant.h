#pragma once
// VARIANT as COM lays it out on x86-64 (24 bytes: type, three reserved
// words, a 16-byte union), with the Variant* family of the automation runtime.
#include <cstdint>

#include "platform/com/bstr.h"
#include "platform/com/hresult.h"

namespace dravolen::com {

struct IUnknown;
struct IDispatch;
struct SAFEARRAY;

using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
using DATE = double;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using BOOL = std::int32_t;
using LCID = std::uint32_t;

inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// Currency: a 64-bit integer of ten-thousandths.
union CY {
    struct {
        std::uint32_t Lo;
        std::int32_t Hi;
    } parts;
    std::int64_t int64;
};

enum : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_ARRAY = 0x2000,  // with the element type: VT_ARRAY | VT_VARIANT, VT_ARRAY | VT_UI1
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        std::int64_t llVal;
        std::int32_t lVal;
        std::uint8_t bVal;
        std::int16_t iVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        CY cyVal;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        std::int8_t cVal;
        std::uint16_t uiVal;
        std::uint32_t ulVal;
        std::uint64_t ullVal;
        std::int32_t intVal;
        std::uint32_t uintVal;
        std::uint8_t* pbVal;
        std::int16_t* piVal;
        std::int32_t* plVal;
        std::int64_t* pllVal;
        float* pfltVal;
        double* pdblVal;
        VARIANT_BOOL* pboolVal;
        SCODE* pscode;
        CY* pcyVal;
        DATE* pdate;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        VARIANT* pvarVal;
        SAFEARRAY* parray;
        SAFEARRAY** pparray;
        void* byref;
        std::int8_t* pcVal;
        std::uint16_t* puiVal;
        std::uint32_t* pulVal;
        std::uint64_t* pullVal;
        std::int32_t* pintVal;
        std::uint32_t* puintVal;
        struct {
            void* pvRecord;
            void* pRecInfo;
        } brecVal;
    };
};
using VARIANTARG = VARIANT;

// Flag of VariantChangeType: a Boolean becomes "True"/"False" instead of "-1"/"0".
inline constexpr std::uint16_t VARIANT_ALPHABOOL = 0x02;

extern "C" {
void VariantInit(VARIANT* v);
// Frees what the variant owns (text, interface reference, array) and makes it empty.
HRESULT VariantClear(VARIANT* v);
// dest is cleared first; a by-reference source is copied as a reference.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
// As VariantCopy, but a by-reference source is copied as the value it refers to.
HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src);
// Converts src (by-reference dereferenced) to `vt` into dest; dest may be src.
// DISP_E_TYPEMISMATCH when the value has no such form, DISP_E_OVERFLOW when it
// does not fit; dest is untouched on failure.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, std::uint16_t flags, VARTYPE vt);
}

// Small constructors for code and tests.
VARIANT makeEmpty();
VARIANT makeNull();
VARIANT makeI4(std::int32_t v);
VARIANT makeR8(double v);
VARIANT makeDate(DATE v);
VARIANT makeCy(std::int64_t scaled);
VARIANT makeBool(bool v);
VARIANT makeBstr(std::u16string_view text);  // owns a fresh BSTR
VARIANT makeError(SCODE code);
VARIANT makeByRef(VARTYPE vt, void* target);  // vt without VT_BYREF

// The kind of a variant as the platform's messages name it: "Empty", "Null",
// "Integer", "OleStr", ...
const char* vartypeName(VARTYPE vt);

// Owner of one VARIANT, cleared when it goes.
class Variant {
public:
    Variant() { VariantInit(&v_); }
    explicit Variant(const VARIANT& adopted) : v_(adopted) {}
    Variant(Variant&& o) noexcept : v_(o.v_) { VariantInit(&o.v_); }
    Variant& operator=(Variant&& o) noexcept {
        if (this != &o) {
            VariantClear(&v_);
            v_ = o.v_;
            VariantInit(&o.v_);
        }
        return *this;
    }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    ~Variant() { VariantClear(&v_); }

    VARIANT* get() { return &v_; }
    const VARIANT* get() const { return &v_; }
    VARIANT* operator->() { return &v_; }
    const VARIANT* operator->() const { return &v_; }
    VARIANT release() {
        VARIANT v = v_;
        VariantInit(&v_);
        return v;
    }

private:
    VARIANT v_;
};

}  // namespace dravolen::com
