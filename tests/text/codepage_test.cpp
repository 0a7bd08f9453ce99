#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <optional>
#include <string>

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

// A text read a block at a time decodes as the whole text does, whatever
// the blocks cut: Polish letters, a pair of surrogates, invalid bytes and a
// sequence cut off by the text's end.
TEST(Codepage, Utf8InPiecesDecodesAsTheWholeText) {
    const std::string texts[] = {"Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85 ja\xC5\xBA\xC5\x84",
                                 "x\xF0\x9F\x98\x80y\xE2\x82\xAC", "a\xFF" "b\xC5z\xE2\x82", "\xF0\x9F\x98"};
    for (const std::string& text : texts) {
        const std::u16string whole = utf8ToUtf16(text);
        for (std::size_t block = 1; block <= 6; ++block) {
            std::u16string got(text.size(), u'\0');
            std::size_t units = 0, characters = 0, start = 0, end = 0;
            while (true) {
                end = std::min(end + block, text.size());
                const bool last = end == text.size();
                Utf8Piece p = utf8ToUtf16Piece(std::string_view(text).substr(start, end - start), last, got.data() + units);
                EXPECT_EQ(utf8ToUtf16Piece(std::string_view(text).substr(start, end - start), last, nullptr).units, p.units);
                units += p.units;
                characters += p.characters;
                start += p.bytes;
                EXPECT_LE(end - start, last ? 0u : 3u);
                if (last) break;
            }
            got.resize(units);
            EXPECT_EQ(got, whole) << text << " in blocks of " << block;
            std::size_t pairs = 0;
            for (char16_t c : whole) pairs += c >= 0xD800 && c <= 0xDBFF;
            EXPECT_EQ(characters, whole.size() - pairs) << text;
        }
    }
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

namespace {

// The system's own conversion, an independent reference; nothing when it
// has no character for the input.
std::optional<std::string> iconvText(const char* from, const char* to, const std::string& input) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string in = input, out(16 * input.size() + 16, '\0');
    char* inPtr = in.data();
    char* outPtr = out.data();
    std::size_t inLeft = in.size(), outLeft = out.size();
    const bool ok = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0;
    iconv_close(cd);
    if (!ok) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace

// Every byte from 0x80 on against iconv's CP1250, both ways. The five bytes
// the code page leaves undefined, for which iconv has no character, are the
// C1 controls of the same number.
TEST(Codepage, EveryUpperByteIsTheCharacterOfTheSystemsCodePage) {
    ASSERT_TRUE(iconvText("CP1250", "UTF-8", "\xB9").has_value()) << "iconv lacks CP1250";
    int defined = 0;
    for (int b = 0x80; b <= 0xFF; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::u16string ours = cp1250ToUtf16(byte);
        ASSERT_EQ(ours.size(), 1u) << std::hex << b;
        const std::optional<std::string> reference = iconvText("CP1250", "UTF-8", byte);
        if (reference) {
            ++defined;
            EXPECT_EQ(cp1250ToUtf8(byte), *reference) << "byte 0x" << std::hex << b;
            EXPECT_EQ(utf8ToCp1250(*reference), byte) << "byte 0x" << std::hex << b;
            EXPECT_EQ(iconvText("UTF-8", "CP1250", utf16ToUtf8(ours)), byte) << "byte 0x" << std::hex << b;
        } else {
            EXPECT_EQ(ours, std::u16string(1, static_cast<char16_t>(b))) << "byte 0x" << std::hex << b;
        }
        EXPECT_EQ(utf16ToCp1250(ours), byte) << "byte 0x" << std::hex << b;
    }
    EXPECT_EQ(defined, 123);
}
