/*
 * Exercises the variant value through conversions, assignments in place and texts lent without a
 * copy. A value keeps its kind, and the conversions throw ConversionError, naming the source and
 * target types, when the content does not fit. Wide texts are UTF-16 and narrow ones CP1250, so
 * the date table runs in both forms. The loan test depends on scopes: where a value finds its
 * characters changes when the loan ends.
 */
#include <memory>

#include <gtest/gtest.h>

#include "platform/text/oledate.h"
#include "platform/value/value.h"

using dravolen::ConversionError;
using dravolen::Value;
using dravolen::WideLoan;

TEST(Value, NullRefusesNumbersWithThePlatformMessage) {
    try {
        (void)Value().asInt32();
        FAIL();
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "Could not convert variant of type (Null) into type (Integer)");
    }
    // Null is refused as a number yet reads as an empty text, so a caller who must tell it from a
    // real empty text has to ask isNull.
    EXPECT_EQ(Value().asString(), "");
}

TEST(Value, Conversions) {
    EXPECT_EQ(Value("42").asInt32(), 42);
    // Blanks around the number and a decimal comma are accepted here; the currency text below uses
    // a point.
    EXPECT_EQ(Value(" 12,5 ").asDouble(), 12.5);
    EXPECT_EQ(Value("12.3456").asCurrency().scaled, 123456);
    EXPECT_TRUE(Value("TRUE").asBool());
    EXPECT_THROW((void)Value("abc").asInt(), ConversionError);
    // 2^40 has zero in its low 32 bits, so a plain cut would give 0 in place of the error.
    EXPECT_THROW((void)Value(std::int64_t{1} << 40).asInt32(), ConversionError);
    // The literal is split before d because d is a hex digit and would be read as part of the
    // escape.
    EXPECT_EQ(Value(u"Łódź").asString(), "\xA3\xF3" "d\x9F");
}

TEST(Value, AssignmentsInPlaceGiveWhatConstructionGives) {
    Value v;
    v.assignInt(42);
    EXPECT_EQ(v, Value(std::int64_t{42}));
    v.assignInt(-7);
    EXPECT_EQ(v, Value(std::int64_t{-7}));
    v.assignBool(true);
    EXPECT_EQ(v, Value(true));
    v.assignDouble(2.5);
    EXPECT_EQ(v, Value(2.5));
    v.assignCurrency(dravolen::Currency::fromScaled(12345));
    EXPECT_EQ(v, Value(dravolen::Currency::fromScaled(12345)));
    v.assignDate(dravolen::DateTime{45306.5});
    EXPECT_EQ(v, Value(dravolen::DateTime{45306.5}));
    v.assignNull();
    EXPECT_TRUE(v.isNull());
    // Long, short, empty and long again take one value across the small-buffer limit in both
    // directions; an empty text stays of kind String and is not Null.
    v.assignString("a text longer than the small string buffer");
    EXPECT_EQ(v, Value("a text longer than the small string buffer"));
    v.assignString("short");
    EXPECT_EQ(v, Value("short"));
    v.assignString("");
    EXPECT_EQ(v, Value(""));
    EXPECT_EQ(v.kind(), dravolen::ValueKind::String);
    v.assignString("grows again past the small buffer, and further still");
    EXPECT_EQ(v.asString(), "grows again past the small buffer, and further still");
    v.assignInt(1);
    EXPECT_EQ(v, Value(std::int64_t{1}));
    Value w(u"wide");
    w.assignString("narrow");
    EXPECT_EQ(w, Value("narrow"));
}

// A text in a variant read as a date by the Polish short date format: the
// date, the date with minutes or seconds, or the conversion error.
TEST(Value, TextsReadAsDatesByTheRegionalShortDate) {
    struct Case {
        const char16_t* text;
        bool date;
        dravolen::text::DateParts parts;
    };
    const Case cases[] = {
        {u"2026-03-15", true, {2026, 3, 15}},
        {u"2026-3-5", true, {2026, 3, 5}},
        {u" 2026-03-15 ", true, {2026, 3, 15}},
        {u"2026-03-15 10:20", true, {2026, 3, 15, 10, 20}},
        {u"2026-03-15  7:05:09", true, {2026, 3, 15, 7, 5, 9}},
        {u"2024-02-29 23:59:59", true, {2024, 2, 29, 23, 59, 59}},
        {u"1899-12-30", true, {1899, 12, 30}},
        {u"", false, {}},
        {u"   ", false, {}},
        {u"jutro", false, {}},
        {u"15.03.2026", false, {}},
        {u"2026/03/15", false, {}},
        {u"26-03-15", false, {}},
        {u"2026-03", false, {}},
        {u"2026-03-15T10:20", false, {}},
        {u"2026-03-15 10", false, {}},
        {u"2026-03-15 10:20:", false, {}},
        {u"2026-03-15 10:20:30.500", false, {}},
        {u"2026-03-15 10:20 x", false, {}},
        {u"2026-003-15", false, {}},
        {u"2025-02-29", false, {}},
        {u"2026-13-01", false, {}},
        {u"2026-03-15 24:00", false, {}},
        {u"2026-03-15 10:60", false, {}},
    };
    for (const Case& c : cases) {
        const Value wide{std::u16string(c.text)};
        const Value narrow{wide.asString()};
        // Both forms must agree on the date, and on failure the message differs only in the source
        // type, OleStr or String.
        for (const Value* v : {&wide, &narrow}) {
            SCOPED_TRACE(wide.asString() + (v == &wide ? " (OleStr)" : " (String)"));
            if (!c.date) {
                try {
                    (void)v->asDate();
                    ADD_FAILURE() << "read as a date";
                } catch (const ConversionError& e) {
                    EXPECT_EQ(std::string(e.what()), std::string("Could not convert variant of type (") +
                                                         (v == &wide ? "OleStr" : "String") + ") into type (Date)");
                }
                continue;
            }
            dravolen::text::OleDate expected = 0;
            ASSERT_TRUE(dravolen::text::encodeDate(c.parts, expected));
            EXPECT_DOUBLE_EQ(v->asDate().days, expected);
        }
    }
}

// A lent text is read where it lies by the value and all its copies; a
// copy that outlives the loan gets its own characters when the loan ends,
// so that the lender's text may change and go; copies that end within the
// loan cost no copy at all.
TEST(WideLoan, CopiesReadTheLendersTextAndOneThatOutlivesTheLoanIsItsOwn) {
    // Held by pointer so that the text can be destroyed while kept and keptCopy are still alive.
    auto lender = std::make_unique<std::u16string>(u"<DATAPACKET>\u017C\u00F3\u0142w</DATAPACKET>");
    Value kept, keptCopy;
    {
        WideLoan loan(*lender);
        const Value lent = loan.value();
        ASSERT_NE(lent.wideText(), nullptr);
        EXPECT_EQ(lent.wideText()->data(), lender->data());
        const Value copy = lent;
        // Equal pointers show that copies share one holder, which is why kept and keptCopy can
        // still share a single text after the loan has ended.
        EXPECT_EQ(copy.wideText(), lent.wideText());
        EXPECT_EQ(lent, Value(*lender));
        EXPECT_EQ(lent.asString(), "<DATAPACKET>\xBF\xF3\xB3w</DATAPACKET>");
        kept = copy;
        keptCopy = kept;
        WideLoan moved(std::move(loan));  // the loan goes on in its new place
        // Moving must not end the loan: the data pointer is still the lender's here and differs
        // after the closing brace.
        EXPECT_EQ(kept.wideText()->data(), lender->data());
    }
    ASSERT_NE(kept.wideText(), nullptr);
    EXPECT_NE(kept.wideText()->data(), lender->data());
    EXPECT_EQ(keptCopy.wideText(), kept.wideText());  // one copy for all that outlived the loan
    // Overwriting in place before freeing makes a value that still read the lender's characters
    // show x instead of the text.
    lender->assign(lender->size(), u'x');
    lender.reset();
    EXPECT_EQ(kept.asWString(), u"<DATAPACKET>\u017C\u00F3\u0142w</DATAPACKET>");
    EXPECT_EQ(keptCopy, kept);

    // A loan whose values all went before it leaves nothing behind.
    std::u16string empty;
    { WideLoan none(empty); EXPECT_EQ(none.value().asWString(), u""); }
}
