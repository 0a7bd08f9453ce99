/*
 * Checks how one declared parameter becomes a buffer for the ODBC driver and how its answer is
 * read back. A declaration text is parsed to a ParamSpec, bindingFor joins that with a Value into
 * a ParamBinding (types, size, buffer, indicator), and boundValue turns a filled binding into a
 * Value under the same spec. No driver or connection takes part: the tests play the driver by
 * writing the buffer and the indicator themselves. GUIDs and timestamps are also checked through
 * their own conversion functions, in both directions.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

#include "platform/ado/error.h"
#include "platform/ado/param_values.h"
#include "platform/odbc/value_buffers.h"
#include "platform/text/codepage.h"

namespace dravolen::odbc {
namespace {

using ado::Direction;
using ado::ParamSpec;
using ado::ParamType;

// Using at(0) makes a declaration that parses to an empty list throw, so the test fails there
// instead of reading past the end.
ParamSpec declared(const char* declaration) { return ado::parseParamList(declaration).at(0); }

TEST(ValueBuffersTest, BindsEachDeclaredTypeAsTheCatalogueGivesIt) {
    struct Case {
        const char* declaration;
        SQLSMALLINT ioType, cType, sqlType;
        SQLULEN columnSize;
        SQLSMALLINT digits;
    };
    // A scale left out of dec depends on the precision: dec(10) binds with 0 digits, dec(19) with
    // 4. Decimals travel as characters. The two (max) sizes count characters, so the wide one is
    // about half the narrow one for the same number of bytes.
    const Case cases[] = {
        {"@ID_ROK int", SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 10, 0},
        {"@ID_FIRMY dec(10)", SQL_PARAM_INPUT, SQL_C_CHAR, SQL_DECIMAL, 10, 0},
        {"@KWOTA dec(18,2) io", SQL_PARAM_INPUT_OUTPUT, SQL_C_CHAR, SQL_DECIMAL, 18, 2},
        {"@KURS dec(19)", SQL_PARAM_INPUT, SQL_C_CHAR, SQL_DECIMAL, 19, 4},
        {"@MPZ str(10)", SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 10, 0},
        {"@XML str(max)", SQL_PARAM_INPUT, SQL_C_CHAR, SQL_LONGVARCHAR, 2147483647, 0},
        {"@OPIS wstr(200) out", SQL_PARAM_OUTPUT, SQL_C_WCHAR, SQL_WVARCHAR, 200, 0},
        {"@XML wstr(max) io", SQL_PARAM_INPUT_OUTPUT, SQL_C_WCHAR, SQL_WLONGVARCHAR, 1073741823, 0},
        {"@ID guid io", SQL_PARAM_INPUT_OUTPUT, SQL_C_GUID, SQL_GUID, 36, 0},
        {"@DATA datetime", SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3},
        {"@ZNACZNIK bit", SQL_PARAM_INPUT, SQL_C_BIT, SQL_BIT, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declaration);
        // An empty Value is NULL: types and sizes must come from the declaration alone, and the
        // indicator says SQL_NULL_DATA even for a pure output.
        ParamBinding b = bindingFor(declared(c.declaration), Value());
        EXPECT_EQ(b.ioType, c.ioType);
        EXPECT_EQ(b.cType, c.cType);
        EXPECT_EQ(b.sqlType, c.sqlType);
        EXPECT_EQ(b.columnSize, c.columnSize);
        EXPECT_EQ(b.decimalDigits, c.digits);
        EXPECT_EQ(b.indicator, SQL_NULL_DATA);
    }
    // Microsoft's driver: the (max) texts as varchar/nvarchar of unlimited length, the others as before.
    const std::tuple<const char*, SQLSMALLINT, SQLULEN> unlimited[] = {
        {"@XML str(max)", SQL_VARCHAR, kSsLengthUnlimited},
        {"@XML wstr(max) io", SQL_WVARCHAR, kSsLengthUnlimited},
        {"@MPZ str(8000)", SQL_VARCHAR, 8000},
        {"@OPIS wstr(4000) out", SQL_WVARCHAR, 4000},
        {"@ID_ROK int", SQL_INTEGER, 10},
    };
    for (const auto& [declaration, sqlType, columnSize] : unlimited) {
        SCOPED_TRACE(declaration);
        // The loop above leaves out the third argument and gets SQL_LONGVARCHAR and
        // SQL_WLONGVARCHAR for the same (max) texts, so the choice has to be passed when binding.
        ParamBinding b = bindingFor(declared(declaration), Value(), LongTexts::UnlimitedLength);
        EXPECT_EQ(b.sqlType, sqlType);
        EXPECT_EQ(b.columnSize, columnSize);
    }
    ParamBinding returned = bindingFor(ado::returnValueParam(), Value());
    EXPECT_EQ(returned.ioType, SQL_PARAM_OUTPUT);
    EXPECT_EQ(returned.sqlType, SQL_INTEGER);
}

TEST(ValueBuffersTest, InputsCarryTheirValuesInTheDriversForm) {
    // Currency counts ten-thousandths: -1234567 is -123.4567, and the declared scale of 2 rounds
    // it to -123.46, where plain cutting would give -123.45.
    ParamBinding amount = bindingFor(declared("@KWOTA dec(18,2)"), Value(Currency::fromScaled(-1234567)));
    // The text is taken by the length in the indicator, not up to a terminating zero.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(amount.buffer.data()), amount.indicator), "-123.46");

    // 4200000000 is above the 32-bit limit of 2147483647; as decimal text it passes unharmed.
    ParamBinding id = bindingFor(declared("@ID dec(10)"), Value(std::int64_t{4200000000}));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(id.buffer.data()), id.indicator), "4200000000");

    // Four letters into str(3): the input is cut to its first three, one byte each in
    // Windows-1250. The expected literal is split before "d" because d is a hex digit and would be
    // taken into the \xF3 escape.
    const std::string polish = text::utf8ToCp1250("Łódź");
    ParamBinding narrow = bindingFor(declared("@NAZWA str(3)"), Value(polish));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(narrow.buffer.data()), narrow.indicator), "\xA3\xF3" "d");

    ParamBinding wide = bindingFor(declared("@OPIS wstr(10)"), Value(u"Zażółć"));
    // The indicator counts bytes, not characters: six letters of sizeof(SQLWCHAR) each.
    ASSERT_EQ(wide.indicator, static_cast<SQLLEN>(6 * sizeof(SQLWCHAR)));
    const SQLWCHAR expected[] = {u'Z', u'a', 0x017C, 0x00F3, 0x0142, 0x0107};
    EXPECT_EQ(std::memcmp(wide.buffer.data(), expected, sizeof expected), 0);

    ParamBinding flag = bindingFor(declared("@ZNACZNIK bit"), Value(true));
    EXPECT_EQ(flag.buffer.at(0), 1);
    EXPECT_EQ(flag.indicator, 1);
}

TEST(ValueBuffersTest, GuidTextBecomesTheDriversStructureAndBack) {
    // The first three groups are integers and compare as numbers, whatever the byte order of the
    // machine; the last two are plain bytes in the order of the text. The way back gives capitals
    // and braces whatever the input had.
    SQLGUID g = toSqlGuid("{0ab1c2d3-4e5f-4071-8293-a4b5c6d7e8f9}");
    EXPECT_EQ(g.Data1, 0x0AB1C2D3u);
    EXPECT_EQ(g.Data2, 0x4E5F);
    EXPECT_EQ(g.Data3, 0x4071);
    const unsigned char tail[] = {0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9};
    EXPECT_EQ(std::memcmp(g.Data4, tail, 8), 0);
    EXPECT_EQ(fromSqlGuid(g), "{0AB1C2D3-4E5F-4071-8293-A4B5C6D7E8F9}");
    EXPECT_EQ(fromSqlGuid(toSqlGuid("0AB1C2D3-4E5F-4071-8293-A4B5C6D7E8F9")), "{0AB1C2D3-4E5F-4071-8293-A4B5C6D7E8F9}");
    // The last text has the right length and dashes but ends in Z, so every digit has to be
    // checked, not the shape alone. The error comes while binding, before a driver would see the
    // value.
    for (const char* bad : {"", "{0AB1C2D3}", "not a guid", "{0AB1C2D3-4E5F-4071-8293-A4B5C6D7E8FZ}"})
        EXPECT_THROW(bindingFor(declared("@ID guid"), Value(bad)), ado::DatabaseError) << bad;
}

TEST(ValueBuffersTest, DatesTravelWithMilliseconds) {
    // An OleDate is a number of days with the time as its fraction, so the 123 ms have to be
    // recovered from a floating-point value.
    text::OleDate days = 0;
    ASSERT_TRUE(text::encodeDate({2024, 2, 29, 13, 45, 7, 123}, days));
    SQL_TIMESTAMP_STRUCT ts = toTimestamp(DateTime{days});
    EXPECT_EQ(ts.year, 2024);
    EXPECT_EQ(ts.month, 2);
    EXPECT_EQ(ts.day, 29);
    EXPECT_EQ(ts.hour, 13);
    EXPECT_EQ(ts.minute, 45);
    EXPECT_EQ(ts.second, 7);
    // The fraction field of the ODBC structure counts nanoseconds: 123 ms are 123000000.
    EXPECT_EQ(ts.fraction, 123000000u);
    EXPECT_EQ(fromTimestamp(ts), DateTime{days});
    // 2024 is a leap year, so 29 February above is valid and the 30th is not.
    SQL_TIMESTAMP_STRUCT impossible{2024, 2, 30, 0, 0, 0, 0};
    EXPECT_THROW(fromTimestamp(impossible), ado::DatabaseError);
}

TEST(ValueBuffersTest, OutputsAreReadBackInTheirDeclaredKinds) {
    // Plays the driver: binds NULL, copies in no more than the buffer holds, but reports the full
    // length in the indicator, as a driver does for a value it had to cut.
    auto filled = [](const char* declaration, const std::string& driverText) {
        ParamSpec spec = declared(declaration);
        ParamBinding b = bindingFor(spec, Value());
        std::memcpy(b.buffer.data(), driverText.data(), std::min(driverText.size(), b.buffer.size()));
        b.indicator = static_cast<SQLLEN>(driverText.size());
        return boundValue(spec, b);
    };
    // The declared scale picks the kind of the result: scale 0 gives a 64-bit integer, any other
    // here a Currency. "-12.50" is -125000 ten-thousandths.
    EXPECT_EQ(filled("@ID dec(10) out", "17"), Value(std::int64_t{17}));
    EXPECT_EQ(filled("@KWOTA dec(18,2) out", "-12.50"), Value(Currency::fromScaled(-125000)));
    EXPECT_EQ(filled("@KURS dec(19) out", "4.3215"), Value(Currency::fromScaled(43215)));
    EXPECT_EQ(filled("@HASLO str(5) out", "abc"), Value("abc"));
    // Exactly full is not cut: five characters in str(5) must pass, or the check below would be
    // off by one.
    EXPECT_EQ(filled("@HASLO str(5) out", "abcde"), Value("abcde"));
    // A driver reporting more than the room holds has cut the value: an error, not a shorter text.
    try {
        filled("@HASLO str(2) out", "abcdef");
        ADD_FAILURE() << "a cut output was taken";
    } catch (const ado::DatabaseError& e) {
        EXPECT_STREQ(e.what(), "@HASLO: the output is longer than the 2 characters kept for it (6 characters)");
    }
    ParamSpec wide = declared("@OPIS wstr(3) out");
    ParamBinding noTotal = bindingFor(wide, Value());
    // SQL_NO_TOTAL is a negative marker, not a length: the driver cannot say how much there was,
    // so the value may be cut. It must be recognised before the indicator is used as a size.
    noTotal.indicator = SQL_NO_TOTAL;
    EXPECT_THROW(boundValue(wide, noTotal), ado::DatabaseError);

    ParamSpec number = declared("@ID_ROK int io");
    ParamBinding b = bindingFor(number, Value(5));
    EXPECT_EQ(boundValue(number, b), Value(std::int64_t{5}));
    // The buffer still holds 5 here, so whether the value is NULL is decided by the indicator and
    // not by the bytes.
    b.indicator = SQL_NULL_DATA;
    EXPECT_TRUE(boundValue(number, b).isNull());
}

TEST(ValueBuffersTest, InOutTextsKeepRoomForTheAnswer) {
    ParamBinding b = bindingFor(declared("@WARTOSC str(200) io"), Value("x"));
    // The buffer is sized by the declaration, not by the value: 200 characters and a terminating
    // zero, though the input is one character long, because the driver writes its answer over it.
    EXPECT_GE(b.buffer.size(), 201u);
    EXPECT_EQ(b.indicator, 1);
    ParamBinding unlimited = bindingFor(declared("@XML wstr(max) io"), Value(u"<a/>"));
    EXPECT_GE(unlimited.buffer.size(), (kLongTextOutputRoom + 1) * sizeof(SQLWCHAR));
}

TEST(ValueBuffersTest, AValueTheTypeCannotTakeIsADatabaseError) {
    // Three ways not to fit: no number at all, 2^40 for a 32-bit int, and six digits for dec(4).
    // Unlike a long text input, a number is refused and not cut.
    EXPECT_THROW(bindingFor(declared("@ID_ROK int"), Value("abc")), ado::DatabaseError);
    EXPECT_THROW(bindingFor(declared("@ID_ROK int"), Value(std::int64_t{1} << 40)), ado::DatabaseError);
    EXPECT_THROW(bindingFor(declared("@ID dec(4)"), Value(std::int64_t{123456})), ado::DatabaseError);
}

}  // namespace
}  // namespace dravolen::odbc
