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
