#include <gtest/gtest.h>

#include "platform/value/value.h"

using dravolen::ConversionError;
using dravolen::Value;

TEST(Value, NullRefusesNumbersWithThePlatformMessage) {
    try {
        (void)Value().asInt32();
        FAIL();
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "Could not convert variant of type (Null) into type (Integer)");
    }
    EXPECT_EQ(Value().asString(), "");
}

TEST(Value, Conversions) {
    EXPECT_EQ(Value("42").asInt32(), 42);
    EXPECT_EQ(Value(" 12,5 ").asDouble(), 12.5);
    EXPECT_EQ(Value("12.3456").asCurrency().scaled, 123456);
    EXPECT_TRUE(Value("TRUE").asBool());
    EXPECT_THROW((void)Value("abc").asInt(), ConversionError);
    EXPECT_THROW((void)Value(std::int64_t{1} << 40).asInt32(), ConversionError);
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
