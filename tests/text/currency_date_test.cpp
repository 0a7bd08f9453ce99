/*
 * Checks fixed-point money and OLE day numbers against literal results. An amount is an integer
 * count of ten-thousandths (1234.5 is 12345000), and a date is a day count from 1899-12-30 with
 * the time of day as a fraction. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "platform/text/currency.h"
#include "platform/text/oledate.h"

using namespace dravolen::text;

TEST(Currency, RoundsHalfAwayFromZero) {
    // The result keeps the same scale: 12350 at 2 decimals is a tie and gives 12400, 12349 gives
    // 12300, and at 4 decimals nothing is left to round.
    struct Case {
        std::int64_t scaled;
        int decimals;
        std::int64_t expected;
    } cases[] = {
        {12345, 2, 12300}, {12350, 2, 12400}, {-12350, 2, -12400}, {-12349, 2, -12300},
        {5000, 0, 10000},  {-5000, 0, -10000}, {4999, 0, 0},        {12345, 4, 12345},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Currency::fromScaled(c.scaled).rounded(c.decimals).scaled, c.expected) << c.scaled;
}

TEST(Currency, ParseAndFormat) {
    Currency c;
    ASSERT_TRUE(parseCurrency("1234.5", c));
    EXPECT_EQ(c.scaled, 12345000);
    EXPECT_EQ(formatPlain(c), "1234.5");
    // A fifth decimal is rounded, not refused: -0.00005 is half a unit and goes away from zero to
    // -1.
    ASSERT_TRUE(parseCurrency("-0.00005", c));
    EXPECT_EQ(c.scaled, -1);
    EXPECT_FALSE(parseCurrency("", c));
    EXPECT_FALSE(parseCurrency("1,5", c));
    EXPECT_FALSE(parseCurrency("99999999999999999999", c));
    EXPECT_EQ(formatPlain(Currency::fromScaled(INT64_MIN)), "-922337203685477.5808");
    // The range ends where a 64-bit integer's does, on both sides.
    ASSERT_TRUE(parseCurrency("-922337203685477.5808", c));
    EXPECT_EQ(c.scaled, INT64_MIN);
    ASSERT_TRUE(parseCurrency("922337203685477.5807", c));
    EXPECT_EQ(c.scaled, INT64_MAX);
    EXPECT_FALSE(parseCurrency("-922337203685477.5809", c));
    EXPECT_FALSE(parseCurrency("922337203685477.5808", c));
    EXPECT_THROW(Currency::fromDouble(1e300), std::range_error);
}

// -1.25 is 06:00 on 1899-12-29: the fraction counts forward from midnight even when the day is
// negative.
TEST(OleDate, EncodesAndDecodesAroundTheEpoch) {
    struct Case {
        DateParts parts;
        double ole;
    } cases[] = {
        {{1899, 12, 30, 0, 0, 0, 0}, 0.0},
        {{1899, 12, 29, 6, 0, 0, 0}, -1.25},
        {{1900, 1, 1, 12, 0, 0, 0}, 2.5},
        {{2024, 1, 31, 13, 5, 9, 0}, 45322.0 + (13 * 3600 + 5 * 60 + 9) / 86400.0},
    };
    for (const auto& c : cases) {
        double d;
        ASSERT_TRUE(encodeDate(c.parts, d));
        EXPECT_NEAR(d, c.ole, 1e-9);
        auto back = decodeDate(c.ole);
        EXPECT_EQ(back.year, c.parts.year);
        EXPECT_EQ(back.month, c.parts.month);
        EXPECT_EQ(back.day, c.parts.day);
        EXPECT_EQ(back.hour, c.parts.hour);
        EXPECT_EQ(back.minute, c.parts.minute);
    }
    double d;
    EXPECT_FALSE(encodeDate({2023, 2, 29}, d));
    EXPECT_TRUE(encodeDate({2024, 2, 29}, d));
}

TEST(OleDate, FormatsTheServicePatterns) {
    // mm after hh means minutes (05) and elsewhere the month (01), so both can stand in one
    // pattern.
    DateParts p{2024, 1, 31, 13, 5, 9, 7};
    EXPECT_EQ(formatDate(p, "[yyyy.mm.dd hh:mm:ss]: "), "[2024.01.31 13:05:09]: ");
    EXPECT_EQ(formatDate(p, "yyyy-mm-dd_hh.nn.ss"), "2024-01-31_13.05.09");
    EXPECT_EQ(formatDate(p, "yyyymmdd"), "20240131");
    EXPECT_EQ(formatDate(p, "hh:nn:sszzz"), "13:05:09007");
}
