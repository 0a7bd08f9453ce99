// SAFEARRAY in COM's layout: creation, bounds, locked access, destruction of
// what the elements own, and arrays inside variants through copy, clear,
// conversion and IDispatch::Invoke.
#include <gtest/gtest.h>

#include <cstddef>

#include "platform/com/safearray.h"
#include "tests/com/test_service.h"

namespace dravolen::com {
namespace {

// cLocks ends at byte 12, and four bytes of padding align the pointer at 16. The size of 32 covers
// one 8-byte bound; further dimensions lie past the end of the struct.
static_assert(offsetof(SAFEARRAY, cDims) == 0 && offsetof(SAFEARRAY, fFeatures) == 2 &&
              offsetof(SAFEARRAY, cbElements) == 4 && offsetof(SAFEARRAY, cLocks) == 8 &&
              offsetof(SAFEARRAY, pvData) == 16 && offsetof(SAFEARRAY, rgsabound) == 24 && sizeof(SAFEARRAY) == 32);
static_assert(sizeof(SAFEARRAYBOUND) == 8);

// A vector of variants holding the texts.
VARIANT texts(std::initializer_list<const char16_t*> values) {
    SAFEARRAY* a = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(values.size()));
    VARIANT* data = nullptr;
    EXPECT_EQ(SafeArrayAccessData(a, reinterpret_cast<void**>(&data)), S_OK);
    // Each element owns the BSTR made here. The returned variant owns the array and so its texts,
    // and whoever receives it has to clear it.
    for (const char16_t* v : values) *data++ = makeBstr(v);
    SafeArrayUnaccessData(a);
    VARIANT v = makeEmpty();
    v.vt = VT_ARRAY | VT_VARIANT;
    v.parray = a;
    return v;
}

// The variant must hold an array of variants and i must be in range, as neither is checked. The
// text is copied into the result before the lock is given up.
std::u16string textAt(const VARIANT& v, int i) {
    VARIANT* data = nullptr;
    SafeArrayAccessData(v.parray, reinterpret_cast<void**>(&data));
    std::u16string s(data[i].vt == VT_BSTR ? bstrView(data[i].bstrVal) : u"<not a text>");
    SafeArrayUnaccessData(v.parray);
    return s;
}

TEST(SafeArray, BoundsOfEachDimensionAndTheDescriptor) {
    // Each pair is an element count and a lower bound: {3, 1} runs from 1 to 3, and {4, -2} from
    // -2 to 1.
    const SAFEARRAYBOUND bounds[] = {{3, 1}, {4, -2}};
    SAFEARRAY* a = SafeArrayCreate(VT_I4, 2, bounds);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(SafeArrayGetDim(a), 2u);
    EXPECT_EQ(a->cbElements, 4u);
    EXPECT_EQ(a->cLocks, 0u);
    EXPECT_TRUE(a->fFeatures & FADF_HAVEVARTYPE);
    // The descriptor keeps the last dimension first.
    EXPECT_EQ(a->rgsabound[0].cElements, 4u);
    EXPECT_EQ(a->rgsabound[1].lLbound, 1);
    LONG l = 0, u = 0;
    // Dimensions are numbered from 1 in the order given at creation, the reverse of their order in
    // rgsabound. So dimension 1 reads rgsabound[1], and 0 and 3 are bad indexes.
    ASSERT_EQ(SafeArrayGetLBound(a, 1, &l), S_OK);
    ASSERT_EQ(SafeArrayGetUBound(a, 1, &u), S_OK);
    EXPECT_EQ(l, 1);
    EXPECT_EQ(u, 3);
    ASSERT_EQ(SafeArrayGetLBound(a, 2, &l), S_OK);
    ASSERT_EQ(SafeArrayGetUBound(a, 2, &u), S_OK);
    EXPECT_EQ(l, -2);
    EXPECT_EQ(u, 1);
    EXPECT_EQ(SafeArrayGetLBound(a, 0, &l), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayGetUBound(a, 3, &u), DISP_E_BADINDEX);
    VARTYPE vt = 0;
    ASSERT_EQ(SafeArrayGetVartype(a, &vt), S_OK);
    EXPECT_EQ(vt, VT_I4);
    std::int32_t* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(a, reinterpret_cast<void**>(&data)), S_OK);
    // 3 times 4 gives 12 elements, all zero on creation.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(data[i], 0);
    // The access above holds one lock, so destruction is refused and the array stays usable. After
    // the matching unaccess, a second one finds no lock to release and fails.
    EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayUnaccessData(a), S_OK);
    EXPECT_EQ(SafeArrayUnaccessData(a), E_UNEXPECTED);
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);

    SAFEARRAY* empty = SafeArrayCreateVector(VT_UI1, 0, 0);
    ASSERT_NE(empty, nullptr);
    ASSERT_EQ(SafeArrayGetUBound(empty, 1, &u), S_OK);
    // The upper bound is lower bound plus count minus one, here 0 + 0 - 1, so a loop from lower to
    // upper bound runs zero times.
    EXPECT_EQ(u, -1);
    EXPECT_EQ(SafeArrayDestroy(empty), S_OK);
    EXPECT_EQ(SafeArrayCreateVector(VT_EMPTY, 0, 1), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_I4, 0, bounds), nullptr);
    // The element count alone is close to 2 to the power 96, beyond 64 bits. The size calculation
    // must notice this, as a wrapped product could pass for a small allocation.
    const SAFEARRAYBOUND huge[] = {{0xFFFFFFFF, 0}, {0xFFFFFFFF, 0}, {0xFFFFFFFF, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_VARIANT, 3, huge), nullptr);
}

TEST(SafeArray, VariantArraysAreCopiedDeepAndClearedWithWhatTheyHold) {
    Variant original(texts({u"jeden", u"dwa"}));
    Variant copy;
    ASSERT_EQ(VariantCopy(copy.get(), original.get()), S_OK);
    ASSERT_EQ(copy->vt, VT_ARRAY | VT_VARIANT);
    EXPECT_NE(copy->parray, original->parray);
    // Changing the original leaves the copy as it was.
    VARIANT* data = nullptr;
    SafeArrayAccessData(original->parray, reinterpret_cast<void**>(&data));
    // The old text has to be released before the slot is overwritten, or its BSTR would leak.
    VariantClear(&data[0]);
    data[0] = makeBstr(u"inny");
    SafeArrayUnaccessData(original->parray);
    EXPECT_EQ(textAt(*copy.get(), 0), u"jeden");
    EXPECT_EQ(textAt(*copy.get(), 1), u"dwa");

    // Through a reference: VariantCopyInd copies the array, VariantCopy the reference.
    SAFEARRAY* held = original->parray;
    // The reference stores the address of held, not of the array, so held must outlive ref and
    // asRef. The pparray check below relies on that address.
    VARIANT ref = makeByRef(VT_ARRAY | VT_VARIANT, &held);
    Variant ind, asRef;
    ASSERT_EQ(VariantCopyInd(ind.get(), &ref), S_OK);
    EXPECT_EQ(ind->vt, VT_ARRAY | VT_VARIANT);
    EXPECT_NE(ind->parray, held);
    EXPECT_EQ(textAt(*ind.get(), 0), u"inny");
    ASSERT_EQ(VariantCopy(asRef.get(), &ref), S_OK);
    EXPECT_EQ(asRef->pparray, &held);

    // An array converts to its own type only.
    Variant same, other;
    EXPECT_EQ(VariantChangeType(same.get(), original.get(), 0, VT_ARRAY | VT_VARIANT), S_OK);
    EXPECT_EQ(textAt(*same.get(), 1), u"dwa");
    EXPECT_EQ(VariantChangeType(other.get(), original.get(), 0, VT_BSTR), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(VariantChangeType(other.get(), original.get(), 0, VT_ARRAY | VT_UI1), DISP_E_TYPEMISMATCH);
    Variant number(makeI4(1));
    EXPECT_EQ(VariantChangeType(other.get(), number.get(), 0, VT_ARRAY | VT_VARIANT), DISP_E_TYPEMISMATCH);
    EXPECT_STREQ(vartypeName(VT_ARRAY | VT_UI1), "Array Byte");

    // A locked array is not cleared away under its reader.
    void* reading = nullptr;
    SafeArrayAccessData(copy->parray, &reading);
    // The refused clear leaves the variant as it was, so copy->parray can still be used to unlock.
    // Without that unlock, the array could not be freed when copy goes out of scope.
    EXPECT_EQ(VariantClear(copy.get()), DISP_E_ARRAYISLOCKED);
    SafeArrayUnaccessData(copy->parray);
}

TEST(SafeArray, AnArrayTravelsThroughInvokeInAVariantParameter) {
    auto* service = new testing::TestService();
    BSTR tekst = allocBstr(u"a");
    LONG licznik = 0;
    VARIANT wartosc = makeEmpty(), wyjscie = makeEmpty();
    // Zamien: pWartosc takes pWejscie, pWyjscie the old pWartosc.
    VARIANT args[] = {makeByRef(VT_VARIANT, &wyjscie), texts({u"x", u"y", u"z"}), makeByRef(VT_VARIANT, &wartosc),
                      makeByRef(VT_I4, &licznik), makeByRef(VT_BSTR, &tekst)};
    // Invoke takes its arguments last parameter first, so args[4], the text, is the first
    // parameter and args[0] the last. All five are positional, hence no named arguments.
    DISPPARAMS dp{args, nullptr, 5, 0};
    VARIANT result = makeEmpty();
    ASSERT_EQ(service->Invoke(0x103, IID_NULL, 0, DISPATCH_METHOD, &dp, &result, nullptr, nullptr), S_OK);
    ASSERT_EQ(wartosc.vt, VT_ARRAY | VT_VARIANT);
    EXPECT_NE(wartosc.parray, args[1].parray);  // the method's own copy came back
    EXPECT_EQ(textAt(wartosc, 2), u"z");
    // The by-reference arguments own nothing, so the variables behind them are cleared directly.
    // args[1] holds its array by value and is still the caller's to clear, separate from the copy
    // in wartosc.
    VariantClear(&wartosc);
    VariantClear(&wyjscie);
    VariantClear(&args[1]);
    VariantClear(&result);
    SysFreeString(tekst);
    service->Release();
}

}  // namespace
}  // namespace dravolen::com
