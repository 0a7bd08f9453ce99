/*
 * Checks readProfileString, which looks up one key of one section in an INI file and returns the
 * given default if either is not found. Most rules are in a table of small files, each written to
 * a fresh folder and read once. Separate tests cover the length limit, missing files and repeated
 * reads. Texts come back as Windows-1250 bytes, whether the file holds those or UTF-8 with a
 * byte-order mark.
 */
#include <gtest/gtest.h>

#include "platform/profile/profile.h"
#include "tests/support/temp_folder.h"

using dravolen::profile::readProfileString;
using dravolen::testing::TempFolder;

namespace {

// The content is written to the file byte for byte. The name becomes part of the test's name, so
// it must be unique in the table and made of letters, digits and underscores.
struct ProfileCase {
    const char* name;
    const char* content;
    const char* section;
    const char* key;
    const char* expected;  // with the default "<default>"
};

// GoogleTest finds this function by its name and signature and uses it to show a case in its
// messages; without it a struct is printed as raw bytes.
void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.name; }

class ProfileRead : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(ProfileRead, ReadsAsTheWindowsProfileFunctions) {
    TempFolder tmp;
    const auto& c = GetParam();
    const std::string file = tmp.write("VamFK.ini", c.content);
    // The default is a text that no case has as a value, so a key that is found but empty can be
    // told from one that is missing.
    EXPECT_EQ(readProfileString(file, c.section, c.key, "<default>"), c.expected);
}

// Names match regardless of case for Polish letters as well: F3 and D3, 9F and 8F, B9 and A5 are
// pairs in Windows-1250. Blanks around a value go first and then one matching pair of quotes, so
// blanks inside the quotes stay. Without a mark bytes pass unchanged; with one the text is
// converted, the euro sign to 80 and a character the code page lacks to "?".
const ProfileCase kCases[] = {
    {"plain", "[VAMFK]\nTESTOWANIE=T\n", "VAMFK", "TESTOWANIE", "T"},
    {"section_and_key_case", "[VamFk]\ntestowanie=x\n", "VAMFK", "TESTOWANIE", "x"},
    {"polish_letters_case", "[\xA3\xF3" "d\x9F]\nklucz\xB9=1\n", "\xA3\xD3" "D\x8F", "KLUCZ\xA5", "1"},
    {"blanks_around_names_and_value", "  [ VAMFK ]  \n  TESTOWANIE  =   T  \n", "VAMFK", "TESTOWANIE", "T"},
    {"blanks_inside_value_kept", "[S]\nK= a  b \n", "S", "K", "a  b"},
    {"double_quotes_removed", "[S]\nK=\" quoted \"\n", "S", "K", " quoted "},
    {"single_quotes_removed", "[S]\nK='x'\n", "S", "K", "x"},
    {"unmatched_quotes_kept", "[S]\nK=\"x'\n", "S", "K", "\"x'"},
    {"empty_value_is_not_default", "[S]\nK=\n", "S", "K", ""},
    {"missing_key_gives_default", "[S]\nOTHER=1\n", "S", "K", "<default>"},
    {"missing_section_gives_default", "[S]\nK=1\n", "T", "K", "<default>"},
    {"key_of_another_section", "[A]\nK=1\n[B]\nX=2\n", "B", "K", "<default>"},
    {"comment_line_ignored", "[S]\n;K=1\nK=2\n", "S", "K", "2"},
    {"first_duplicate_wins", "[S]\nK=first\nK=second\n", "S", "K", "first"},
    {"line_without_equals_ignored", "[S]\nK\nK=v\n", "S", "K", "v"},
    {"crlf_lines", "[S]\r\nK=v\r\nL=w\r\n", "S", "L", "w"},
    {"last_line_without_newline", "[S]\nK=v", "S", "K", "v"},
    {"value_with_equals", "[S]\nK=a=b\n", "S", "K", "a=b"},
    {"cp1250_bytes_unchanged", "[S]\nK=Za\xBF\xF3\xB3\xE6\n", "S", "K", "Za\xBF\xF3\xB3\xE6"},
    // UTF-8 with a byte-order mark: the first section counts, texts come as Windows-1250.
    {"utf8_mark_first_section", "\xEF\xBB\xBF[VAMFK]\r\nZAPISAC_BLAD_DO_PLIKU=N\r\n", "VAMFK",
     "ZAPISAC_BLAD_DO_PLIKU", "N"},
    {"utf8_mark_text_converted", "\xEF\xBB\xBF[S]\nK=Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87\n", "S", "K",
     "Za\xBF\xF3\xB3\xE6"},
    {"utf8_mark_polish_section_name", "\xEF\xBB\xBF[\xC5\x81\xC3\xB3" "d\xC5\xBA]\nK=1\n", "\xA3\xD3" "D\x8F", "K", "1"},
    {"utf8_mark_without_its_letter_is_question_mark", "\xEF\xBB\xBF[S]\nK=\xE2\x82\xAC\xE2\x98\x83\n", "S",
     "K", "\x80?"},
    {"mark_bytes_later_in_file_are_text", "[S]\nK=\xEF\xBB\xBF\n", "S", "K", "\xEF\xBB\xBF"},
};

// Without this function the cases would be numbered, and adding a row in the middle would rename
// those after it.
INSTANTIATE_TEST_SUITE_P(Cases, ProfileRead, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Profile, LongValuesAreCutTo2047Characters) {
    TempFolder tmp;
    // A value of 3000 is cut, one of exactly 2047 is whole. The second key stands after the long
    // line, so it also shows that the rest of that line is skipped and not read as a new one.
    const std::string longValue(3000, 'x');
    const std::string file = tmp.write("a.ini", "[S]\nK=" + longValue + "\nE=" + std::string(2047, 'y') + "\n");
    EXPECT_EQ(readProfileString(file, "S", "K", ""), std::string(2047, 'x'));
    EXPECT_EQ(readProfileString(file, "S", "E", ""), std::string(2047, 'y'));
}

TEST(Profile, MissingFileGivesDefaultAndIsReportedMissing) {
    TempFolder tmp;
    EXPECT_EQ(readProfileString(tmp.file("none.ini"), "S", "K", "d"), "d");
    EXPECT_FALSE(dravolen::profile::fileExists(tmp.file("none.ini")));
    // A folder exists but is no file, while an empty file below counts as one.
    EXPECT_FALSE(dravolen::profile::fileExists(tmp.folder()));
    EXPECT_TRUE(dravolen::profile::fileExists(tmp.write("a.ini", "")));
}

TEST(Profile, EveryReadSeesTheCurrentFile) {
    TempFolder tmp;
    const std::string file = tmp.write("a.ini", "[S]\nK=1\n");
    EXPECT_EQ(readProfileString(file, "S", "K", ""), "1");
    // The new content has the same length as the old and follows at once, so a copy kept between
    // reads and checked by size or by a coarse time would give the old 1.
    tmp.write("a.ini", "[S]\nK=2\n");
    EXPECT_EQ(readProfileString(file, "S", "K", ""), "2");
}

}  // namespace
