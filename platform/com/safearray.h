#pragma once
// SAFEARRAY as COM lays it out on x86-64, with the SafeArray* family of the
// automation runtime that the service needs: creation (of any number of
// dimensions, or a vector), bounds, access to the data, copy and
// destruction. The element type is kept in the four bytes before the
// descriptor (FADF_HAVEVARTYPE), where the runtime keeps it.
#include <cstdint>

#include "platform/com/variant.h"

namespace dravolen::com {

using USHORT = std::uint16_t;

struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
};

struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    void* pvData;
    // One bound per dimension, the last dimension first.
    SAFEARRAYBOUND rgsabound[1];
};

// fFeatures.
enum : USHORT {
    FADF_AUTO = 0x0001,
    FADF_STATIC = 0x0002,
    FADF_EMBEDDED = 0x0004,
    FADF_FIXEDSIZE = 0x0010,
    FADF_RECORD = 0x0020,
    FADF_HAVEIID = 0x0040,
    FADF_HAVEVARTYPE = 0x0080,
    FADF_BSTR = 0x0100,
    FADF_UNKNOWN = 0x0200,
    FADF_DISPATCH = 0x0400,
    FADF_VARIANT = 0x0800,
};

extern "C" {
// An array of `dims` dimensions with these bounds (the first dimension
// first), its elements zeroed; null for an element type it cannot hold or
// when memory runs out.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements);
// Frees the elements (texts, variants, interface references) and the array;
// DISP_E_ARRAYISLOCKED while its data is accessed.
HRESULT SafeArrayDestroy(SAFEARRAY* psa);
// Locks the array and gives its data; every access is ended by UnaccessData.
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);
// Bounds of dimension `dim`, counted from 1; DISP_E_BADINDEX outside.
HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT dim, LONG* lowerBound);
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT dim, LONG* upperBound);
UINT SafeArrayGetDim(SAFEARRAY* psa);
HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* vt);
// A deep copy: texts and variants copied, interface references added.
HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** out);
}

}  // namespace dravolen::com
