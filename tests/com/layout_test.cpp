// The binary layout a C client relies on.
#include <cstddef>

#include <gtest/gtest.h>

#include "platform/com/interfaces.h"

namespace dravolen::com {
namespace {

static_assert(sizeof(GUID) == 16);
static_assert(offsetof(GUID, Data2) == 4 && offsetof(GUID, Data3) == 6 && offsetof(GUID, Data4) == 8);
// These figures assume 8-byte pointers: the value starts at 8, after the type tag and reserved
// words.
static_assert(sizeof(VARIANT) == 24);
static_assert(offsetof(VARIANT, vt) == 0);
static_assert(offsetof(VARIANT, lVal) == 8 && offsetof(VARIANT, bstrVal) == 8 && offsetof(VARIANT, cyVal) == 8);
static_assert(sizeof(CY) == 8 && sizeof(VARIANT_BOOL) == 2 && sizeof(DATE) == 8);
static_assert(sizeof(DISPPARAMS) == 24);
// Two pointers fill the first 16 bytes, then two 4-byte counts bring the size to 24.
static_assert(offsetof(DISPPARAMS, cArgs) == 16 && offsetof(DISPPARAMS, cNamedArgs) == 20);
static_assert(sizeof(EXCEPINFO) == 64);
// Three BSTR pointers take bytes 8 to 31. The help context at 32 is padded to 40, two more
// pointers reach 56, and scode is padded to 64.
static_assert(offsetof(EXCEPINFO, bstrSource) == 8 && offsetof(EXCEPINFO, dwHelpContext) == 32 &&
              offsetof(EXCEPINFO, scode) == 56);
// Interfaces are a bare vtable pointer.
static_assert(sizeof(IDispatch) == sizeof(void*));

TEST(ComCodes, HaveTheirNumericValues) {
    // HRESULT is signed and failure codes are negative, so the cast allows comparison with the
    // unsigned hex form.
    EXPECT_EQ(static_cast<std::uint32_t>(E_NOTIMPL), 0x80004001u);
    EXPECT_EQ(static_cast<std::uint32_t>(E_UNEXPECTED), 0x8000FFFFu);
    EXPECT_EQ(static_cast<std::uint32_t>(E_INVALIDARG), 0x80070057u);
    EXPECT_EQ(static_cast<std::uint32_t>(CLASS_E_NOAGGREGATION), 0x80040110u);
    EXPECT_EQ(static_cast<std::uint32_t>(DISP_E_EXCEPTION), 0x80020009u);
    EXPECT_EQ(static_cast<std::uint32_t>(DISP_E_BADPARAMCOUNT), 0x8002000Eu);
    EXPECT_EQ(static_cast<std::uint32_t>(RPC_E_WRONG_THREAD), 0x8001010Eu);
    EXPECT_TRUE(failed(E_FAIL));
    // S_FALSE is 1, not negative, so it counts as success although it differs from S_OK.
    EXPECT_TRUE(succeeded(S_FALSE));
}

TEST(ComInterfaces, WalkTheirBaseChain) {
    EXPECT_TRUE(interfaceIs<IDispatch>(IUnknown::iid));
    EXPECT_TRUE(interfaceIs<IDispatch>(IDispatch::iid));
    EXPECT_FALSE(interfaceIs<IDispatch>(IClassFactory::iid));
    // The walk goes from an interface to its bases, never down to a derived one.
    EXPECT_FALSE(interfaceIs<IUnknown>(IDispatch::iid));
}

}  // namespace
}  // namespace dravolen::com
