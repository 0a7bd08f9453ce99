#include <gtest/gtest.h>

#include "platform/ado/error.h"
#include "platform/ado/param_values.h"
#include "platform/text/codepage.h"

namespace dravolen::ado {
namespace {

TEST(ParamListTest, ReadsTheCatalogueNotation) {
    auto list = parseParamList(
        "@NAZWA str(100), @ID_FIRMY dec(10), @WARTOSC str(200) io, @KWOTA dec(18,2), @KURS dec(19), "
        "@ID guid out, @D datetime, @B bit, @X wstr(max), @Y str(max), @N int");
    ASSERT_EQ(list.size(), 11u);
    struct Expect {
        const char* name;
        ParamType type;
        int size, scale;
        Direction dir;
    };
    const Expect expected[] = {
        {"@NAZWA", ParamType::String, 100, 0, Direction::Input},
        {"@ID_FIRMY", ParamType::Decimal, 10, 0, Direction::Input},
        {"@WARTOSC", ParamType::String, 200, 0, Direction::InputOutput},
        {"@KWOTA", ParamType::Decimal, 18, 2, Direction::Input},
        {"@KURS", ParamType::Money, 19, 4, Direction::Input},
        {"@ID", ParamType::Guid, 38, 0, Direction::Output},
        {"@D", ParamType::DateTime, 0, 0, Direction::Input},
        {"@B", ParamType::Bit, 0, 0, Direction::Input},
        {"@X", ParamType::WString, kWStrMax, 0, Direction::Input},
        {"@Y", ParamType::String, kStrMax, 0, Direction::Input},
        {"@N", ParamType::Integer, 0, 0, Direction::Input},
    };
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(list[i].name, expected[i].name);
        EXPECT_EQ(list[i].type, expected[i].type);
        EXPECT_EQ(list[i].size, expected[i].size);
        EXPECT_EQ(list[i].scale, expected[i].scale);
        EXPECT_EQ(list[i].direction, expected[i].dir);
    }
    EXPECT_THROW(parseParamList("@A strr(3)"), std::invalid_argument);
    EXPECT_THROW(parseParamList("@A str(3) inout"), std::invalid_argument);
}

ParamSpec spec(const char* declaration) { return parseParamList(declaration).at(0); }

TEST(ConformToParamTest, ShapesValuesToTheirDeclaration) {
    struct Case {
        const char* declaration;
        Value in;
        Value expected;
    };
    const std::string polish = text::utf8ToCp1250("ĄĆĘŁŃÓŚŹŻ");
    const Case cases[] = {
        {"@S str(4)", Value(polish), Value(polish.substr(0, 4))},
        {"@S str(4)", Value(u"ąćęłń"), Value(text::utf8ToCp1250("ąćęł"))},
        {"@W wstr(3)", Value(u"żółw"), Value(u"żół")},
        {"@K dec(18,2)", Value(Currency::fromScaled(10050)), Value(Currency::fromScaled(10100))},
        {"@K dec(18,2)", Value(Currency::fromScaled(-10050)), Value(Currency::fromScaled(-10100))},
        {"@K dec(18,2)", Value(Currency::fromScaled(10049)), Value(Currency::fromScaled(10000))},
        {"@K dec(18,2)", Value("12,345"), Value(Currency::fromScaled(123500))},
        {"@ID dec(10)", Value(Currency::fromScaled(75000)), Value(std::int64_t{8})},
        {"@ID dec(10)", Value(std::int64_t{42}), Value(std::int64_t{42})},
        {"@R dec(19)", Value(Currency::fromScaled(12345)), Value(Currency::fromScaled(12345))},
        {"@N int", Value("17"), Value(std::int64_t{17})},
        {"@B bit", Value(std::int64_t{1}), Value(true)},
        {"@S str(4)", Value(), Value()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.declaration) + " " + c.in.debugText());
        EXPECT_EQ(conformToParam(spec(c.declaration), c.in), c.expected);
    }
}

// A Unicode text goes to its parameter as the one text the caller's value
// holds where it fits, a copy cut to the declared length where it does
// not; the copies of a value share its text, and one moved from keeps it.
TEST(ConformToParamTest, AUnicodeTextThatFitsIsNotCopied) {
    const Value packet(u"<DATAPACKET>\u017C\u00F3\u0142w</DATAPACKET>");
    const Value copy = packet;
    ASSERT_NE(packet.wideText(), nullptr);
    EXPECT_EQ(copy.wideText(), packet.wideText());
    EXPECT_EQ(conformToParam(spec("@X wstr(max)"), packet).wideText(), packet.wideText());
    EXPECT_EQ(conformToParam(spec("@X wstr(40)"), packet).wideText(), packet.wideText());
    const Value cut = conformToParam(spec("@X wstr(3)"), packet);
    EXPECT_EQ(cut, Value(u"<DA"));
    EXPECT_EQ(packet.asWString(), u"<DATAPACKET>\u017C\u00F3\u0142w</DATAPACKET>");
    EXPECT_EQ(Value(u"abc"), Value(std::u16string(u"abc")));  // compared by content
    EXPECT_NE(Value(u"abc"), Value(u"abd"));
    EXPECT_EQ(Value("abc").wideText(), nullptr);

    Value from(u"tekst");
    const Value to = std::move(from);
    EXPECT_EQ(to.asWString(), u"tekst");
    EXPECT_EQ(from.kind(), ValueKind::WString);  // a moved-from value stays readable
    EXPECT_EQ(from.asWString(), u"tekst");
}

// A Unicode packet for an 8-bit parameter of the largest size is not
// converted whole: it goes on as its one text and reads as its
// Windows-1250 form ("?" for what the code page lacks) wherever it is read,
// equal to that form made at once; conformed again it stays so, and to a
// Unicode parameter it becomes the Unicode text of that form. A parameter
// of a declared size still gets its own 8-bit text, cut to the size.
TEST(ConformToParamTest, AUnicodePacketForAnEightBitMaxParameterReadsAsItsFormWithoutACopy) {
    const Value packet(u"<ROW A=\"\u0105\u0416\"/>");
    const std::string form = "<ROW A=\"\xB9?\"/>";
    const Value narrow = conformToParam(spec("@X str(max)"), packet);
    EXPECT_EQ(narrow.kind(), ValueKind::String);
    ASSERT_NE(narrow.narrowedText(), nullptr);
    EXPECT_EQ(narrow.narrowedText()->data(), packet.wideText()->data());
    EXPECT_EQ(narrow.wideText(), nullptr);
    EXPECT_EQ(narrow.narrowText(), nullptr);
    EXPECT_EQ(narrow.asString(), form);
    EXPECT_EQ(narrow.debugText(), form);
    EXPECT_EQ(narrow.asWString(), text::cp1250ToUtf16(form));
    EXPECT_EQ(narrow, Value(form));
    EXPECT_EQ(Value(form), narrow);
    EXPECT_NE(narrow, packet);
    EXPECT_NE(narrow, Value("<ROW/>"));
    EXPECT_EQ(conformToParam(spec("@X str(max)"), narrow).narrowedText(), narrow.narrowedText());
    const Value wide = conformToParam(spec("@X wstr(max)"), narrow);
    EXPECT_EQ(wide.kind(), ValueKind::WString);
    EXPECT_EQ(wide.asWString(), text::cp1250ToUtf16(form));
    const Value cut = conformToParam(spec("@X str(8)"), packet);
    ASSERT_NE(cut.narrowText(), nullptr);
    EXPECT_EQ(*cut.narrowText(), form.substr(0, 8));
    EXPECT_EQ(Value(u"12").narrowed().asInt(), 12);
    EXPECT_EQ(Value(7).narrowed(), Value("7"));
}

TEST(ConformToParamTest, NumbersTooLargeOrUnreadableFail) {
    EXPECT_THROW(conformToParam(spec("@M dec(2)"), Value(std::int64_t{100})), DatabaseError);
    EXPECT_NO_THROW(conformToParam(spec("@M dec(2)"), Value(std::int64_t{99})));
    EXPECT_THROW(conformToParam(spec("@N int"), Value(std::int64_t{1} << 40)), DatabaseError);
    EXPECT_THROW(conformToParam(spec("@N int"), Value("abc")), ConversionError);
}

}  // namespace
}  // namespace dravolen::ado
