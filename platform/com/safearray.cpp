/*
 * Builds, locks, measures, copies and frees arrays made of two heap blocks, a descriptor and its
 * element data. Creation records the element type and derives feature flags from it; copying and
 * destruction branch on those flags to treat elements as variants, texts, interface pointers or
 * plain bytes. The access pair raises and lowers a lock count, and destruction is refused while
 * that count is nonzero.
 */
#include "platform/com/safearray.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/com/interfaces.h"

namespace dravolen::com {
namespace {

// The element size of the types an array can hold; 0 for any other.
ULONG elementSize(VARTYPE vt) {
    switch (vt) {
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: return 4;
    case VT_I8: case VT_UI8: case VT_R8: case VT_CY: case VT_DATE: return 8;
    case VT_BSTR: case VT_UNKNOWN: case VT_DISPATCH: return sizeof(void*);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
    }
}

USHORT featuresOf(VARTYPE vt) {
    USHORT f = FADF_HAVEVARTYPE;
    if (vt == VT_BSTR) f |= FADF_BSTR;
    if (vt == VT_UNKNOWN) f |= FADF_UNKNOWN;
    if (vt == VT_DISPATCH) f |= FADF_DISPATCH;
    if (vt == VT_VARIANT) f |= FADF_VARIANT;
    return f;
}

// The descriptor lies after a prefix of 16 bytes, whose last four hold the
// element type; the whole block is one allocation.
constexpr std::size_t kPrefix = 16;

// SAFEARRAY already contains one bound, so three dimensions add two more. dims must be at least 1,
// because the unsigned subtraction would wrap at 0.
std::size_t descriptorSize(UINT dims) { return sizeof(SAFEARRAY) + (dims - 1) * sizeof(SAFEARRAYBOUND); }

SAFEARRAY* allocateDescriptor(VARTYPE vt, UINT dims) {
    // Zeroed memory leaves cLocks at 0 and pvData null, so the descriptor starts unlocked and
    // without data until its caller attaches some.
    auto* block = static_cast<unsigned char*>(std::calloc(1, kPrefix + descriptorSize(dims)));
    if (!block) return nullptr;
    const std::uint32_t type = vt;
    std::memcpy(block + kPrefix - 4, &type, 4);
    auto* psa = reinterpret_cast<SAFEARRAY*>(block + kPrefix);
    psa->cDims = static_cast<USHORT>(dims);
    psa->fFeatures = featuresOf(vt);
    psa->cbElements = elementSize(vt);
    return psa;
}

// Steps back to the address calloc returned, the one address free accepts for this block. Element
// data is separate and has to be freed before.
void freeDescriptor(SAFEARRAY* psa) { std::free(reinterpret_cast<unsigned char*>(psa) - kPrefix); }

VARTYPE typeOf(const SAFEARRAY* psa) {
    std::uint32_t type;
    std::memcpy(&type, reinterpret_cast<const unsigned char*>(psa) - 4, 4);
    return static_cast<VARTYPE>(type);
}

// The number of elements; false when it overflows.
bool elementCount(const SAFEARRAY* psa, std::size_t& n) {
    n = 1;
    for (USHORT d = 0; d < psa->cDims; ++d) {
        const std::size_t c = psa->rgsabound[d].cElements;
        // Dividing the maximum by c tests the product before it is formed; a zero count skips the
        // division and makes the total 0.
        if (c && n > std::numeric_limits<std::size_t>::max() / c) return false;
        n *= c;
    }
    // The size in bytes must fit as well, so that n * cbElements cannot wrap in a later memcpy.
    return n <= std::numeric_limits<std::size_t>::max() / (psa->cbElements ? psa->cbElements : 1);
}

void clearElements(SAFEARRAY* psa) {
    if (!psa->pvData) return;
    std::size_t n = 0;
    elementCount(psa, n);
    if (psa->fFeatures & FADF_VARIANT) {
        auto* v = static_cast<VARIANT*>(psa->pvData);
        for (std::size_t i = 0; i < n; ++i) VariantClear(&v[i]);
    } else if (psa->fFeatures & FADF_BSTR) {
        auto* b = static_cast<BSTR*>(psa->pvData);
        for (std::size_t i = 0; i < n; ++i) SysFreeString(b[i]);
    } else if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
        auto* u = static_cast<IUnknown**>(psa->pvData);
        for (std::size_t i = 0; i < n; ++i)
            if (u[i]) u[i]->Release();
    }
}

}  // namespace

extern "C" {

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds) {
    // cDims has 16 bits, so a larger dimension count would be cut off when stored.
    if (!dims || !bounds || !elementSize(vt) || dims > 0xFFFF) return nullptr;
    SAFEARRAY* psa = allocateDescriptor(vt, dims);
    if (!psa) return nullptr;
    // With two dimensions, bounds[0] goes to rgsabound[1] and bounds[1] to rgsabound[0]; the bound
    // getters undo this with cDims - dim.
    for (UINT d = 0; d < dims; ++d) psa->rgsabound[dims - 1 - d] = bounds[d];
    std::size_t n = 0;
    if (!elementCount(psa, n)) {
        freeDescriptor(psa);
        return nullptr;
    }
    // An empty array still gets room for one element, so a null result means failure and not a
    // zero-sized request.
    psa->pvData = std::calloc(n ? n : 1, psa->cbElements);
    if (!psa->pvData) {
        freeDescriptor(psa);
        return nullptr;
    }
    return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements) {
    const SAFEARRAYBOUND bound{elements, lowerBound};
    return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
    if (!psa) return S_OK;
    // Refusing before anything is freed leaves the array whole, so the caller can end the access
    // and try again.
    if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
    clearElements(psa);
    std::free(psa->pvData);
    freeDescriptor(psa);
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** data) {
    if (!psa || !data) return E_INVALIDARG;
    // One more increment would wrap the count to 0 and make an array in use look unlocked.
    if (psa->cLocks == std::numeric_limits<ULONG>::max()) return E_UNEXPECTED;
    ++psa->cLocks;
    *data = psa->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) {
    if (!psa) return E_INVALIDARG;
    if (!psa->cLocks) return E_UNEXPECTED;
    --psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT dim, LONG* lowerBound) {
    if (!psa || !lowerBound) return E_INVALIDARG;
    if (dim < 1 || dim > psa->cDims) return DISP_E_BADINDEX;
    *lowerBound = psa->rgsabound[psa->cDims - dim].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT dim, LONG* upperBound) {
    if (!psa || !upperBound) return E_INVALIDARG;
    if (dim < 1 || dim > psa->cDims) return DISP_E_BADINDEX;
    // The upper bound is lower bound plus count minus 1, summed in 64 bits: lower bound 1 with 3
    // elements gives 3, and lower bound 0 with no elements gives -1.
    const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - dim];
    *upperBound = static_cast<LONG>(static_cast<std::int64_t>(b.lLbound) + b.cElements - 1);
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* vt) {
    if (!psa || !vt) return E_INVALIDARG;
    if (!(psa->fFeatures & FADF_HAVEVARTYPE)) return E_INVALIDARG;
    *vt = typeOf(psa);
    return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    // A null source counts as a successful copy whose result is null, which lets array variants
    // without an array be copied.
    if (!psa) return S_OK;
    if (!(psa->fFeatures & FADF_HAVEVARTYPE) || !psa->cDims) return E_INVALIDARG;
    std::size_t n = 0;
    if (!elementCount(psa, n)) return E_OUTOFMEMORY;
    SAFEARRAY* copy = allocateDescriptor(typeOf(psa), psa->cDims);
    if (!copy) return E_OUTOFMEMORY;
    for (USHORT d = 0; d < psa->cDims; ++d) copy->rgsabound[d] = psa->rgsabound[d];
    copy->pvData = std::calloc(n ? n : 1, psa->cbElements);
    if (!copy->pvData) {
        freeDescriptor(copy);
        return E_OUTOFMEMORY;
    }
    if (psa->fFeatures & FADF_VARIANT) {
        auto* from = static_cast<VARIANT*>(psa->pvData);
        auto* to = static_cast<VARIANT*>(copy->pvData);
        for (std::size_t i = 0; i < n; ++i) {
            VariantInit(&to[i]);
            // On failure the elements not reached yet are still zeroed, hence empty variants, and
            // SafeArrayDestroy can clear the partial copy as a whole.
            if (HRESULT hr = VariantCopy(&to[i], &from[i]); failed(hr)) {
                SafeArrayDestroy(copy);
                return hr;
            }
        }
    } else if (psa->fFeatures & FADF_BSTR) {
        auto* from = static_cast<BSTR*>(psa->pvData);
        auto* to = static_cast<BSTR*>(copy->pvData);
        for (std::size_t i = 0; i < n; ++i) {
            // A null text stays null in the copy instead of turning into an allocated empty one.
            if (!from[i]) continue;
            to[i] = allocBstr(bstrView(from[i]));
            if (!to[i]) {
                SafeArrayDestroy(copy);
                return E_OUTOFMEMORY;
            }
        }
    } else {
        if (n) std::memcpy(copy->pvData, psa->pvData, n * psa->cbElements);
        if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
            auto* u = static_cast<IUnknown**>(copy->pvData);
            // The memcpy duplicated the pointers alone; each non-null one needs a reference of its
            // own, to match the Release when the copy is destroyed.
            for (std::size_t i = 0; i < n; ++i)
                if (u[i]) u[i]->AddRef();
        }
    }
    *out = copy;
    return S_OK;
}

}  // extern "C"

}  // namespace dravolen::com
