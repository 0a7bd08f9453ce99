#include <gtest/gtest.h>

#include "platform/text/codepage.h"

using namespace dravolen::text;

TEST(Codepage, PolishLettersRoundTrip) {
    std::u16string polish = u"Zażółć gęślą jaźń ZAŻÓŁĆ GĘŚLĄ JAŹŃ";
    std::string bytes = utf16ToCp1250(polish);
    EXPECT_EQ(bytes.size(), polish.size());
    EXPECT_EQ(static_cast<unsigned char>(bytes[2]), 0xBF);  // ż
    EXPECT_EQ(cp1250ToUtf16(bytes), polish);
    EXPECT_EQ(utf8ToCp1250(cp1250ToUtf8(bytes)), bytes);
}

TEST(Codepage, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    EXPECT_EQ(utf16ToCp1250(u"a€b"), "a\x80" "b");
    EXPECT_EQ(utf16ToCp1250(u"日本"), "??");
    EXPECT_EQ(utf16ToCp1250(u"x\U0001F600y"), "x?y");  // a surrogate pair is one character
    EXPECT_EQ(utf8ToCp1250("\xE6\x97\xA5"), "?");
}

TEST(Codepage, InvalidUtf8DoesNotOverrun) {
    EXPECT_EQ(utf8ToUtf16("\xC5"), u"\uFFFD");
    EXPECT_EQ(utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
}

TEST(Codepage, CaseFoldingCoversPolishLetters) {
    EXPECT_EQ(upperAscii("ab\xB9z"), "AB\xB9Z");  // ą stays: only a to z
    EXPECT_EQ(upperCp1250(utf16ToCp1250(u"łódź")), utf16ToCp1250(u"ŁÓDŹ"));
    EXPECT_TRUE(equalsNoCase(utf16ToCp1250(u"Żółw"), utf16ToCp1250(u"ŻÓŁW")));
    EXPECT_FALSE(equalsNoCase("abc", "abd"));
}

TEST(Codepage, TrimDropsBlanksAtBothEnds) {
    EXPECT_EQ(trim("  T \t"), "T");
    EXPECT_EQ(trim(""), "");
    EXPECT_EQ(trim("   "), "");
}
