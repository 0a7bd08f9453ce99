/*
 * Checks how the service settings are read from VamFK.ini in the folder set as SciezkaCOM.
 * WczytajUstawienia fills the flags from section VAMFK, and WczytajUstawieniaLoginu then reads the
 * server, database and user from the section named after the login. Both write into the same
 * object, so the order of calls matters: what a login's section lacks may remain from an earlier
 * read, except the user. Flags are kept as texts, and flagaWlaczona decides whether one is on.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "service/ustawienia.h"
#include "tests/support/temp_folder.h"

using namespace dravolen::service;
using dravolen::testing::TempFolder;

namespace {

const char kBrakPliku[] = "Nie odnaleziono pliku konfiguracyjnego";
// The bytes are Windows-1250, as the exception gives them. The literal is split before "dne" since
// d would be read as part of the hex escape.
const char kBledneParametry[] = "B\xB3\xEA" "dne parametry w pliku ini";

struct FlagCase {
    const char* iniValue;  // as written after "="
    bool on;
};

// Quotes around the value make blanks and the empty case visible in a failure message.
void PrintTo(const FlagCase& c, std::ostream* os) { *os << '"' << c.iniValue << '"'; }

class FlagRule : public ::testing::TestWithParam<FlagCase> {};

// The flag goes through the INI reader, which drops the blanks.
TEST_P(FlagRule, UpperCasedValueMustBeExactlyT) {
    TempFolder tmp;
    tmp.write("VamFK.ini", std::string("[VAMFK]\nTESTOWANIE=") + GetParam().iniValue + "\n");
    Ustawienia u;
    // The folder must be set before the read, as it is where the file is looked for.
    u.SciezkaCOM = tmp.folder();
    u.WczytajUstawienia();
    EXPECT_EQ(flagaWlaczona(u.Testowanie), GetParam().on) << "'" << u.Testowanie << "'";
}

INSTANTIATE_TEST_SUITE_P(Cases, FlagRule,
                         ::testing::Values(FlagCase{"T", true}, FlagCase{"t", true}, FlagCase{" T ", true},
                                           FlagCase{"N", false}, FlagCase{"1", false},
                                           FlagCase{"TAK", false}, FlagCase{"", false}));

TEST(FlagRuleDirect, NoTrimmingBeyondTheIniReader) {
    // The same " T" that counts as on when it comes from the file is off here: trimming belongs to
    // the reader and the flag rule is an exact comparison.
    EXPECT_FALSE(flagaWlaczona(" T"));
    EXPECT_FALSE(flagaWlaczona(""));
    EXPECT_TRUE(flagaWlaczona("t"));
}

// The five flag fields in the order of section VAMFK.
std::vector<std::string> flagi(const Ustawienia& u) {
    return {u.ZapisacBladDoPliku, u.Testowanie, u.CzyDebugowanie, u.ZapisacLogDoBazy, u.NoweKsiegowanieSprzedazy};
}

class UstawieniaTest : public ::testing::Test {
protected:
    // The message of the login read's exception; empty when none was raised.
    std::string bladLoginu(const std::string& login) {
        try {
            u.WczytajUstawieniaLoginu(login);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return {};
    }
    // No file is written here, so a test that skips writeIni runs with the file missing.
    void SetUp() override { u.SciezkaCOM = tmp.folder(); }
    void writeIni(const std::string& content) { tmp.write("VamFK.ini", content); }
    TempFolder tmp;
    Ustawienia u;
};

TEST_F(UstawieniaTest, VamfkSectionWithDefaultsForMissingKeys) {
    writeIni("[VAMFK]\nTESTOWANIE=T\n");
    u.WczytajUstawienia();
    // The defaults are not all alike: writing errors to the file is on when its key is missing,
    // the last three flags are off.
    EXPECT_EQ(flagi(u), (std::vector<std::string>{"T", "T", "N", "N", "N"}));
}

TEST_F(UstawieniaTest, EmptyValueIsNotTheDefault) {
    // A key present without a value switches the flag off, though leaving the key out would switch
    // it on.
    writeIni("[VAMFK]\nZAPISAC_BLAD_DO_PLIKU=\n");
    u.WczytajUstawienia();
    EXPECT_EQ(u.ZapisacBladDoPliku, "");
    EXPECT_FALSE(flagaWlaczona(u.ZapisacBladDoPliku));
}

TEST_F(UstawieniaTest, FileSavedAsUtf8WithMarkKeepsItsFirstSection) {
    // If the mark were taken as part of the first line, [VAMFK] would not be found and the first
    // flag would show its default T and not N.
    writeIni("\xEF\xBB\xBF[VAMFK]\r\nZAPISAC_BLAD_DO_PLIKU=N\r\nTESTOWANIE=T\r\n");
    u.WczytajUstawienia();
    EXPECT_EQ(flagi(u), (std::vector<std::string>{"N", "T", "N", "N", "N"}));

    writeIni("\xEF\xBB\xBF[demo]\nSERWER=localhost\nBAZA=Ksi\xC4\x99gi\nUZYTKOWNIK=ksiegowy\n");
    EXPECT_EQ(bladLoginu("demo"), "");
    EXPECT_EQ(u.Serwer, "localhost");
    // The two UTF-8 bytes C4 99 arrive as the single Windows-1250 byte EA.
    EXPECT_EQ(u.Baza, "Ksi\xEAgi");
}

TEST_F(UstawieniaTest, MissingFileSetsItsOwnValues) {
    u.WczytajUstawienia();
    // Not the defaults of missing keys: the first flag is N here and T there, the fourth T and not
    // N, and the last is empty. The general read accepts a missing file; the login read raises an
    // error for it.
    EXPECT_EQ(flagi(u), (std::vector<std::string>{"N", "N", "N", "T", ""}));
    EXPECT_EQ(bladLoginu("A"), kBrakPliku);
}

TEST_F(UstawieniaTest, UserFallsBackToUzytkownikVamfk) {
    // An empty UZYTKOWNIK is passed over like a missing one. The login "a" finds section [A], as
    // section names ignore case.
    writeIni("[A]\nSERWER=srv\nBAZA=fk\nUZYTKOWNIK=\nUZYTKOWNIK_VAMFK=jan\n");
    u.WczytajUstawieniaLoginu("a");
    EXPECT_EQ(u.Serwer, "srv");
    EXPECT_EQ(u.Baza, "fk");
    EXPECT_EQ(u.Uzytkownik, "jan");
}

TEST_F(UstawieniaTest, LaterLoginKeepsEarlierServerAndFlags) {
    // Section B gives only a user, so server, database and the flag stay as A left them. A's own
    // TESTOWANIE=T has replaced the N from VAMFK.
    writeIni("[VAMFK]\nTESTOWANIE=N\n[A]\nSERWER=srvA\nBAZA=fk\nUZYTKOWNIK=u\nTESTOWANIE=T\n[B]\nUZYTKOWNIK=v\n");
    u.WczytajUstawienia();
    u.WczytajUstawieniaLoginu("A");
    u.WczytajUstawieniaLoginu("B");
    EXPECT_EQ(u.Serwer, "srvA");
    EXPECT_EQ(u.Baza, "fk");
    EXPECT_EQ(u.Uzytkownik, "v");
    EXPECT_TRUE(flagaWlaczona(u.Testowanie));
}

TEST_F(UstawieniaTest, UserIsNotCarriedOverBetweenLogins) {
    // B names no user, and keeping A's would connect one login as another, so the read ends in an
    // error. The server is stored before that check, so after a failure the object holds a mix of
    // old and new values.
    writeIni("[A]\nSERWER=s\nBAZA=b\nUZYTKOWNIK=u\n[B]\nSERWER=s2\n");
    u.WczytajUstawieniaLoginu("A");
    EXPECT_EQ(bladLoginu("B"), kBledneParametry);
    EXPECT_EQ(u.Serwer, "s2") << "values read stay in the fields";
}

TEST_F(UstawieniaTest, MissingSectionInANewObjectIsBadParameters) {
    writeIni("[VAMFK]\nTESTOWANIE=T\n");
    // With no earlier login there is nothing to carry over, so a missing section leaves the needed
    // values empty.
    EXPECT_EQ(bladLoginu("NOBODY"), kBledneParametry);
}

TEST(FolderZUkosnikiem, KeepsTheTrailingSlash) {
    EXPECT_EQ(FolderZUkosnikiem("/opt/dravolen/libdravolen.so"), "/opt/dravolen/");
    // Without a slash there is no folder part, and the empty result put before a file name leaves
    // a path relative to the current folder.
    EXPECT_EQ(FolderZUkosnikiem("libdravolen.so"), "");
    EXPECT_EQ(FolderZUkosnikiem(""), "");
}

}  // namespace
