/*
 * Checks the text form of GUIDs and the memory form of BSTRs. The GUID tests turn on one fixed
 * value: accepted spellings must parse to it, and formatting must give back its braced upper-case
 * text. The BSTR tests read the length stored in front of the characters, then go through null,
 * empty, reallocated and moved strings. Strings from the raw allocation calls are either handed to
 * a Bstr owner or freed by hand.
 */
#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/com/bstr.h"
#include "platform/com/guid.h"

namespace dravolen::com {
namespace {

// The last array holds the final two text groups byte by byte: A0 0E is the group A00E, and the
// other six bytes are FC672E3399BA.
constexpr GUID kSample{0x131B425F, 0xD9AF, 0x442F, {0xA0, 0x0E, 0xFC, 0x67, 0x2E, 0x33, 0x99, 0xBA}};

TEST(Guid, ParsesBracedOrBareInAnyCase) {
    for (const char* text : {"{131B425F-D9AF-442F-A00E-FC672E3399BA}", "131b425f-d9af-442f-a00e-fc672e3399ba",
                             "{131b425F-D9aF-442F-A00E-FC672E3399Ba}"}) {
        GUID g{};
        ASSERT_TRUE(parseGuid(std::string_view(text), g)) << text;
        EXPECT_EQ(g, kSample) << text;
    }
    GUID g{};
    EXPECT_TRUE(parseGuid(std::u16string_view(u"{131B425F-D9AF-442F-A00E-FC672E3399BA}"), g));
    EXPECT_EQ(g, kSample);
}

TEST(Guid, RefusesBadTextAndKeepsTheTarget) {
    // Besides the empty forms, each entry breaks one rule: a single brace, 31 or 33 digits, a
    // hyphen moved by one place with the length unchanged, a G, parentheses, or a space for a
    // hyphen.
    for (const char* text :
         {"", "{}", "{131B425F-D9AF-442F-A00E-FC672E3399BA", "131B425F-D9AF-442F-A00E-FC672E3399BA}",
          "{131B425F-D9AF-442F-A00E-FC672E3399B}", "{131B425F-D9AF-442F-A00E-FC672E3399BAA}",
          "{131B425FD-9AF-442F-A00E-FC672E3399BA}", "{131B425G-D9AF-442F-A00E-FC672E3399BA}",
          "(131B425F-D9AF-442F-A00E-FC672E3399BA)", "{131B425F D9AF-442F-A00E-FC672E3399BA}"}) {
        GUID g = GUID_NULL;
        EXPECT_FALSE(parseGuid(std::string_view(text), g)) << text;
        EXPECT_EQ(g, GUID_NULL) << text;
    }
}

TEST(Guid, FormatsThirtyEightUpperCaseCharacters) {
    EXPECT_EQ(formatGuid(kSample), "{131B425F-D9AF-442F-A00E-FC672E3399BA}");
    EXPECT_EQ(formatGuidUtf16(GUID_NULL), u"{00000000-0000-0000-0000-000000000000}");
}

TEST(Guid, GeneratesDistinctVersionFourGuids) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        GUID g = generateGuid();
        // The version sits in the top four bits of Data3 and the variant in the top two bits of
        // Data4[0]. In kSample, 0x442F >> 12 is 4 and 0xA0 & 0xC0 is 0x80.
        EXPECT_EQ(g.Data3 >> 12, 4);
        EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
        std::string text = formatGuid(g);
        GUID back{};
        ASSERT_TRUE(parseGuid(text, back));
        EXPECT_EQ(back, g);
        seen.insert(text);
    }
    // The set drops duplicates, so a single repeated GUID would leave fewer than 200.
    EXPECT_EQ(seen.size(), 200u);
}

std::uint32_t prefixOf(BSTR b) {
    std::uint32_t n;
    // The cast to char makes the step back four bytes; on the BSTR itself it would be four UTF-16
    // units. The argument must not be null.
    std::memcpy(&n, reinterpret_cast<const char*>(b) - 4, 4);
    return n;
}

TEST(Bstr, CarriesItsByteLengthBeforeTheTextAndEndsInZero) {
    Bstr b = Bstr::adopt(SysAllocString(u"Zażółć"));
    ASSERT_NE(b.get(), nullptr);
    EXPECT_EQ(prefixOf(b.get()), 12u);
    EXPECT_EQ(SysStringLen(b.get()), 6u);
    EXPECT_EQ(SysStringByteLen(b.get()), 12u);
    EXPECT_EQ(b.get()[6], u'\0');
    EXPECT_EQ(b.str(), u"Zażółć");
}

TEST(Bstr, KeepsEmbeddedZerosAndOddByteLengths) {
    Bstr withZero = Bstr::adopt(SysAllocStringLen(u"a\0b", 3));
    EXPECT_EQ(withZero.view(), std::u16string_view(u"a\0b", 3));
    Bstr zeros = Bstr::adopt(SysAllocStringLen(nullptr, 2));
    EXPECT_EQ(zeros.view(), std::u16string_view(u"\0\0", 2));
    Bstr bytes = Bstr::adopt(SysAllocStringByteLen("abc", 3));
    EXPECT_EQ(SysStringByteLen(bytes.get()), 3u);
    EXPECT_EQ(SysStringLen(bytes.get()), 1u);
    // The literal has five bytes, its own zero included, so two zero bytes are required after the
    // c.
    EXPECT_EQ(std::memcmp(bytes.get(), "abc\0", 5), 0);  // terminated after the odd byte
}

TEST(Bstr, NullIsTheEmptyText) {
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    SysFreeString(nullptr);
    EXPECT_TRUE(bstrView(nullptr).empty());
    EXPECT_EQ(bstrToU16(nullptr), u"");
    Bstr empty(u"");
    EXPECT_NE(empty.get(), nullptr);
    EXPECT_EQ(SysStringLen(empty.get()), 0u);
}

TEST(Bstr, ReallocatesFromItsOwnText) {
    BSTR b = SysAllocString(u"abcdef");
    // The source lies inside the string being replaced, so its text has to be copied before the
    // old block is freed.
    ASSERT_EQ(SysReAllocString(&b, b + 2), 1);  // a tail of itself
    EXPECT_EQ(bstrView(b), u"cdef");
    EXPECT_EQ(SysReAllocString(nullptr, u"x"), 0);
    SysFreeString(b);
}

TEST(Bstr, OwnerHandsOutAnEmptyOutSlot) {
    Bstr b(u"old");
    BSTR* slot = b.out();
    EXPECT_EQ(*slot, nullptr);
    *slot = SysAllocString(u"new");
    EXPECT_EQ(b.str(), u"new");
    Bstr moved = std::move(b);
    EXPECT_EQ(b.get(), nullptr);
    EXPECT_EQ(moved.str(), u"new");
}

}  // namespace
}  // namespace dravolen::com
