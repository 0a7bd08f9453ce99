/*
 * Checks the variant functions in three groups: conversion between types, copying and clearing,
 * and the passage between VARIANT and Value. Most conversions run from one table, where each row
 * gives a source, a target type, the expected result code and the expected value. The remaining
 * tests cover what a table cannot show well: in-place conversion, references and who owns a
 * string. Variants are plain structs here, so each test clears the strings it made, and a string
 * shared by mistake would be freed twice.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/com/variant.h"
#include "platform/com/variant_value.h"
#include "platform/text/oledate.h"

namespace dravolen::com {
namespace {

// Builds the expected OLE date from its parts: whole days plus the time as a fraction, so 12:30
// adds 12.5 / 24, about 0.5208. A date that cannot be encoded is reported as a test failure.
double dateOf(int y, int m, int d, int hh = 0, int nn = 0) {
    text::DateParts p;
    p.year = y, p.month = m, p.day = d, p.hour = hh, p.minute = nn;
    double out = 0;
    EXPECT_TRUE(text::encodeDate(p, out));
    return out;
}

// Compares kind and value; texts by content.
::testing::AssertionResult sameVariant(const VARIANT& a, const VARIANT& b) {
    // The kinds must match first, since they decide which union member may be read below.
    if (a.vt != b.vt) return ::testing::AssertionFailure() << "vt " << a.vt << " vs " << b.vt;
    bool same = true;
    switch (a.vt) {
    case VT_EMPTY: case VT_NULL: break;
    case VT_BSTR: same = bstrView(a.bstrVal) == bstrView(b.bstrVal); break;
    // A DATE is stored as a double and so shares this branch. The tolerance absorbs rounding in
    // the time fraction; 1e-9 of a day is under a tenth of a millisecond.
    case VT_R8: case VT_DATE: same = std::fabs(a.dblVal - b.dblVal) < 1e-9; break;
    case VT_R4: same = a.fltVal == b.fltVal; break;
    // VARIANT_BOOL is a 16-bit integer in the same place as iVal, with true as -1.
    case VT_BOOL: case VT_I2: same = a.iVal == b.iVal; break;
    case VT_I4: case VT_UI4: same = a.lVal == b.lVal; break;
    // Meant for the 8-byte kinds, such as VT_CY and VT_I8. A kind with a narrower payload needs a
    // case of its own, or the unused bytes would be compared too.
    default: same = a.llVal == b.llVal; break;
    }
    if (!same) return ::testing::AssertionFailure() << "values differ (vt " << a.vt << ")";
    return ::testing::AssertionSuccess();
}

// One row of the conversion table. expected counts only where hr is a success; failing rows put an
// empty variant there. Texts in from and expected belong to the row until the loop clears them.
struct ChangeCase {
    const char* name;
    VARIANT from;
    VARTYPE to;
    HRESULT hr;
    VARIANT expected;
};

TEST(VariantChangeType, ConvertsAsDispatchCallsNeed) {
    std::int32_t seven = 7;
    VARIANT nine = makeBstr(u"9");
    VARIANT ui4 = makeEmpty();
    // Set by hand to a value above 2147483647, the largest VT_I4, so the conversion has to check
    // the range and not just reuse the bits.
    ui4.vt = VT_UI4;
    ui4.ulVal = 4000000000u;
    // Currency sources are in ten-thousandths: 25000 is 2.5 and rounds to the even 2, 35000 is 3.5
    // and rounds to 4, -26000 is -2.6 and rounds to -3. The other way, 1.23456 becomes 12345.6
    // units and is stored as 12346. Text that is no number gives a type mismatch, while a number
    // outside the target's range gives an overflow.
    std::vector<ChangeCase> cases = {
        {"int to text", makeI4(42), VT_BSTR, S_OK, makeBstr(u"42")},
        {"negative int to text", makeI4(-5), VT_BSTR, S_OK, makeBstr(u"-5")},
        {"comma decimal", makeBstr(u"12,5"), VT_R8, S_OK, makeR8(12.5)},
        {"point decimal", makeBstr(u"12.5"), VT_R8, S_OK, makeR8(12.5)},
        {"exponent", makeBstr(u"1e3"), VT_R8, S_OK, makeR8(1000)},
        {"tiny exponent", makeBstr(u"1e-400"), VT_R8, S_OK, makeR8(0)},
        {"huge exponent", makeBstr(u"1e400"), VT_I4, DISP_E_OVERFLOW, makeEmpty()},
        {"blanks around", makeBstr(u" -7 "), VT_I4, S_OK, makeI4(-7)},
        {"text half to even down", makeBstr(u"2.5"), VT_I4, S_OK, makeI4(2)},
        {"text half to even up", makeBstr(u"3,5"), VT_I4, S_OK, makeI4(4)},
        {"no number", makeBstr(u"abc"), VT_I4, DISP_E_TYPEMISMATCH, makeEmpty()},
        {"two separators", makeBstr(u"1.2.3"), VT_R8, DISP_E_TYPEMISMATCH, makeEmpty()},
        {"empty text", makeBstr(u""), VT_I4, DISP_E_TYPEMISMATCH, makeEmpty()},
        {"text too big", makeBstr(u"3000000000"), VT_I4, DISP_E_OVERFLOW, makeEmpty()},
        {"double too big", makeR8(1e10), VT_I4, DISP_E_OVERFLOW, makeEmpty()},
        {"unsigned too big", ui4, VT_I4, DISP_E_OVERFLOW, makeEmpty()},
        {"negative unsigned", makeI4(-1), VT_UI4, DISP_E_OVERFLOW, makeEmpty()},
        {"double half to even", makeR8(-2.5), VT_I4, S_OK, makeI4(-2)},
        {"currency half to even", makeCy(25000), VT_I4, S_OK, makeI4(2)},
        {"currency half up", makeCy(35000), VT_I4, S_OK, makeI4(4)},
        {"currency rounds", makeCy(-26000), VT_I4, S_OK, makeI4(-3)},
        {"currency text comma", makeBstr(u"1234,5678"), VT_CY, S_OK, makeCy(12345678)},
        {"currency text exponent", makeBstr(u"1e2"), VT_CY, S_OK, makeCy(1000000)},
        {"currency from double", makeR8(1.23456), VT_CY, S_OK, makeCy(12346)},
        {"currency from int", makeI4(-3), VT_CY, S_OK, makeCy(-30000)},
        {"currency too big", makeR8(1e18), VT_CY, DISP_E_OVERFLOW, makeEmpty()},
        {"currency to text", makeCy(125000), VT_BSTR, S_OK, makeBstr(u"12.5")},
        {"currency to double", makeCy(125000), VT_R8, S_OK, makeR8(12.5)},
        {"iso date", makeBstr(u"2024-03-01"), VT_DATE, S_OK, makeDate(dateOf(2024, 3, 1))},
        {"polish date with time", makeBstr(u"01.03.2024 12:30"), VT_DATE, S_OK,
         makeDate(dateOf(2024, 3, 1, 12, 30))},
        {"impossible date", makeBstr(u"2024-02-30"), VT_DATE, DISP_E_TYPEMISMATCH, makeEmpty()},
        {"number text is no date", makeBstr(u"45000"), VT_DATE, DISP_E_TYPEMISMATCH, makeEmpty()},
        {"date to text", makeDate(dateOf(2024, 3, 1)), VT_BSTR, S_OK, makeBstr(u"2024-03-01")},
        {"date with time to text", makeDate(dateOf(2024, 3, 1, 8, 5)), VT_BSTR, S_OK,
         makeBstr(u"2024-03-01 08:05:00")},
        {"int to date", makeI4(45000), VT_DATE, S_OK, makeDate(45000)},
        {"date out of range", makeR8(1e7), VT_DATE, DISP_E_OVERFLOW, makeEmpty()},
        {"date to double", makeDate(1.5), VT_R8, S_OK, makeR8(1.5)},
        {"true to int", makeBool(true), VT_I4, S_OK, makeI4(-1)},
        {"int to bool", makeI4(5), VT_BOOL, S_OK, makeBool(true)},
        {"zero double to bool", makeR8(0), VT_BOOL, S_OK, makeBool(false)},
        {"true text", makeBstr(u"TRUE"), VT_BOOL, S_OK, makeBool(true)},
        {"false text", makeBstr(u"False"), VT_BOOL, S_OK, makeBool(false)},
        {"zero text", makeBstr(u"0"), VT_BOOL, S_OK, makeBool(false)},
        {"bool text mismatch", makeBstr(u"tak"), VT_BOOL, DISP_E_TYPEMISMATCH, makeEmpty()},
        {"bool to text", makeBool(true), VT_BSTR, S_OK, makeBstr(u"-1")},
        {"double to text", makeR8(0.1), VT_BSTR, S_OK, makeBstr(u"0.1")},
        {"float overflow", makeR8(1e39), VT_R4, DISP_E_OVERFLOW, makeEmpty()},
        {"empty to text", makeEmpty(), VT_BSTR, S_OK, makeBstr(u"")},
        {"empty to int", makeEmpty(), VT_I4, S_OK, makeI4(0)},
        {"null to int", makeNull(), VT_I4, DISP_E_TYPEMISMATCH, makeEmpty()},
        {"null to text", makeNull(), VT_BSTR, DISP_E_TYPEMISMATCH, makeEmpty()},
        {"error to int", makeError(E_FAIL), VT_I4, DISP_E_TYPEMISMATCH, makeEmpty()},
        {"by reference int", makeByRef(VT_I4, &seven), VT_BSTR, S_OK, makeBstr(u"7")},
        {"by reference variant", makeByRef(VT_VARIANT, &nine), VT_I4, S_OK, makeI4(9)},
        {"null reference", makeByRef(VT_I4, nullptr), VT_BSTR, E_INVALIDARG, makeEmpty()},
        {"unknown target", makeI4(1), 0x0FFE, DISP_E_BADVARTYPE, makeEmpty()},
    };
    for (ChangeCase& c : cases) {
        // A fresh empty target for every row lets the failure branch see whether the conversion
        // wrote to it.
        VARIANT out = makeEmpty();
        EXPECT_EQ(VariantChangeType(&out, &c.from, 0, c.to), c.hr) << c.name;
        if (succeeded(c.hr))
            EXPECT_TRUE(sameVariant(out, c.expected)) << c.name;
        else
            EXPECT_EQ(out.vt, VT_EMPTY) << c.name << ": target touched on failure";
        // Target and source are both cleared, so a text result has to own its string. Clearing a
        // by-reference source frees nothing it points to.
        VariantClear(&out);
        VariantClear(&c.from);
        VariantClear(&c.expected);
    }
    // Released only after the loop, because the "by reference variant" row points at it.
    VariantClear(&nine);
}

TEST(VariantChangeType, NamesBooleansWhenAsked) {
    // The flag makes the difference: without it a boolean turns into its number, as the table's
    // "bool to text" row shows with "-1".
    VARIANT b = makeBool(false), out = makeEmpty();
    ASSERT_EQ(VariantChangeType(&out, &b, VARIANT_ALPHABOOL, VT_BSTR), S_OK);
    EXPECT_EQ(bstrView(out.bstrVal), u"False");
    VariantClear(&out);
}

// Source and target are the same variant, so the text must be read before the result overwrites
// it, and must survive when the conversion fails.
TEST(VariantChangeType, ConvertsInPlace) {
    VARIANT v = makeBstr(u"15");
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 15);
    VARIANT t = makeBstr(u"x");
    EXPECT_EQ(VariantChangeType(&t, &t, 0, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(bstrView(t.bstrVal), u"x");  // kept on failure
    VariantClear(&t);
}

// A text to a text, given directly, by reference or in a variant by
// reference, or converted in place: a string of its own with the same
// characters (a shared one would be freed twice), Null as the empty text.
TEST(VariantChangeType, ATextToATextIsACopyOfItsOwn) {
    // The length is given because the text holds a NUL in the middle; without it the view would
    // stop after three characters. This also shows that the copy goes by the stored length and not
    // by a terminator.
    const std::u16string_view characters(u"Ab\u0142\0c", 5);
    // The second source is a VT_BSTR with a null pointer, which COM treats as an empty string.
    VARIANT text = makeBstr(characters), nothing = makeEmpty();
    nothing.vt = VT_BSTR;
    nothing.bstrVal = nullptr;
    for (VARIANT* source : {&text, &nothing}) {
        // b and inVariant borrow the source's pointer and are never cleared, as the source stays
        // the owner.
        BSTR b = source->bstrVal;
        VARIANT inVariant = *source;
        VARIANT byRef = makeByRef(VT_BSTR, &b), variantByRef = makeByRef(VT_VARIANT, &inVariant);
        for (const VARIANT* from : std::initializer_list<const VARIANT*>{source, &byRef, &variantByRef}) {
            // Starts as an integer, so a conversion that did nothing would show up in the type
            // check.
            VARIANT out = makeI4(7);
            ASSERT_EQ(VariantChangeType(&out, from, 0, VT_BSTR), S_OK);
            EXPECT_EQ(out.vt, VT_BSTR);
            ASSERT_NE(out.bstrVal, nullptr);
            // A different pointer proves a separate allocation; clearing out below then leaves the
            // source intact for the next form.
            EXPECT_NE(out.bstrVal, source->bstrVal);
            EXPECT_EQ(bstrView(out.bstrVal), bstrView(source->bstrVal));
            VariantClear(&out);
        }
    }
    // In place, the copy has to be made before the old string is released. Only text needs
    // clearing at the end, since the other source holds no string.
    ASSERT_EQ(VariantChangeType(&text, &text, 0, VT_BSTR), S_OK);
    EXPECT_EQ(bstrView(text.bstrVal), characters);
    VariantClear(&text);
}

TEST(VariantCopy, CopiesTextsDeepAndReferencesAsTheyAre) {
    VARIANT src = makeBstr(u"abc"), dst = makeI4(1);
    ASSERT_EQ(VariantCopy(&dst, &src), S_OK);
    EXPECT_NE(dst.bstrVal, src.bstrVal);
    EXPECT_EQ(bstrView(dst.bstrVal), u"abc");
    VariantClear(&dst);

    // Refers to the pointer field inside src, not to a string of its own. VariantCopy duplicates
    // that reference, while VariantCopyInd follows it and allocates a new string.
    VARIANT ref = makeByRef(VT_BSTR, &src.bstrVal);
    ASSERT_EQ(VariantCopy(&dst, &ref), S_OK);
    EXPECT_EQ(dst.vt, VT_BSTR | VT_BYREF);
    EXPECT_EQ(dst.pbstrVal, &src.bstrVal);
    // dst still holds the reference when it is overwritten. Releasing a reference must not free
    // its target, which the later check that src is still "abc" confirms.
    ASSERT_EQ(VariantCopyInd(&dst, &ref), S_OK);
    EXPECT_EQ(dst.vt, VT_BSTR);
    EXPECT_EQ(bstrView(dst.bstrVal), u"abc");
    EXPECT_NE(dst.bstrVal, src.bstrVal);
    // A copy that cleared its target first would destroy the source here.
    EXPECT_EQ(VariantCopy(&src, &src), S_OK);  // onto itself: nothing happens
    EXPECT_EQ(bstrView(src.bstrVal), u"abc");
    VariantClear(&dst);
    VariantClear(&src);
    EXPECT_EQ(src.vt, VT_EMPTY);
    EXPECT_EQ(VariantClear(nullptr), E_POINTER);
}

// Takes each value to a variant and back. The integer's size picks the type: -12 fits 32 bits and
// becomes VT_I4, while 1 << 40 does not and becomes VT_I8. Both must come back equal to the 64-bit
// value they started from.
TEST(VariantValue, ConvertsBothWays) {
    struct Case {
        const char* name;
        Value value;
        VARTYPE vt;
    };
    std::vector<Case> cases = {
        {"null", Value::null(), VT_NULL},
        {"bool", Value(true), VT_BOOL},
        {"small int", Value(std::int64_t{-12}), VT_I4},
        {"big int", Value(std::int64_t{1} << 40), VT_I8},
        {"double", Value(2.25), VT_R8},
        {"currency", Value(Currency::fromScaled(123456)), VT_CY},
        {"date", Value(DateTime{45000.5}), VT_DATE},
        {"unicode text", Value(std::u16string(u"Zażółć")), VT_BSTR},
    };
    for (const Case& c : cases) {
        VARIANT v = variantFromValue(c.value);
        EXPECT_EQ(v.vt, c.vt) << c.name;
        EXPECT_EQ(valueFromVariant(v), c.value) << c.name;
        VariantClear(&v);
    }
}

// An 8-bit text is decoded, not widened byte by byte: widening would turn B9 into U+00B9 instead
// of ą.
TEST(VariantValue, TakesEightBitTextsAsWindows1250) {
    VARIANT v = variantFromValue(Value(std::string("\xB9\xE6")));  // "ąć" in Windows-1250
    EXPECT_EQ(bstrView(v.bstrVal), u"ąć");
    VariantClear(&v);
}

TEST(VariantValue, ReadsReferencesAndOmittedArguments) {
    std::int32_t n = 5;
    EXPECT_EQ(valueFromVariant(makeByRef(VT_I4, &n)), Value(std::int64_t{5}));
    VARIANT inner = makeBstr(u"x");
    // The Value is read through the reference, and inner remains the test's to clear.
    EXPECT_EQ(valueFromVariant(makeByRef(VT_VARIANT, &inner)), Value(std::u16string(u"x")));
    VariantClear(&inner);
    EXPECT_TRUE(valueFromVariant(makeEmpty()).isNull());
    // This one error code is how COM marks an omitted optional argument, so it reads as null. Any
    // other error value, such as E_FAIL below, is refused.
    EXPECT_TRUE(valueFromVariant(makeError(DISP_E_PARAMNOTFOUND)).isNull());
    EXPECT_THROW(valueFromVariant(makeError(E_FAIL)), ConversionError);
    // An interface pointer has no counterpart in Value, and raw bytes have none among the variants
    // made here, so both directions throw.
    VARIANT unknown = makeEmpty();
    unknown.vt = VT_UNKNOWN;
    EXPECT_THROW(valueFromVariant(unknown), ConversionError);
    EXPECT_THROW(variantFromValue(Value(Bytes{1, 2})), ConversionError);
}

}  // namespace
}  // namespace dravolen::com
