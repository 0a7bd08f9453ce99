/*
 * Checks how the settings are put together from an INI-like file beside the library, DRAVOLEN_*
 * environment variables and defaults. loadPortSettings takes the library folder, and the resulting
 * PortSettings carries the values, their origins, warnings and a description. The environment wins
 * over the file, the file over the defaults, and the login and password count from a file only if
 * its permissions keep others out. As the environment belongs to the whole process, the fixture
 * clears it around each test.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <vector>
#include <stdexcept>

#include "platform/config/port_settings.h"
#include "tests/support/temp_folder.h"

using namespace dravolen::config;
using dravolen::testing::TempFolder;

namespace {

// A variable a test sets must have its key here, or it stays set for the tests that run after it
// in the same process.
constexpr const char* kKeys[] = {"CONFIG",        "PROVIDER",     "DATA_FOLDER",   "TECH_LOGIN",
                                 "TECH_PASSWORD", "ODBC_DRIVER",  "ODBC_LANGUAGE", "ODBC_ENCRYPT",
                                 "ODBC_TRUST_SERVER_CERTIFICATE", "INTENT_FILE"};

// A library folder of its own, with no DRAVOLEN_* variable set.
class PortSettingsTest : public ::testing::Test {
protected:
    // Cleared before the test too, so that variables from the shell that started the tests don't
    // change the results.
    void SetUp() override { clearEnvironment(); }
    void TearDown() override { clearEnvironment(); }
    static void clearEnvironment() {
        for (const char* k : kKeys) ::unsetenv((std::string("DRAVOLEN_") + k).c_str());
    }
    // Puts the body under the [dravolen] heading, so a test on keys outside that section has to
    // write the file itself. The mode matters, as it decides whether the login and password are
    // read.
    std::string writeConf(const std::string& body, mode_t mode) {
        return tmp.write("dravolen.conf", "[dravolen]\n" + body, mode);
    }
    TempFolder tmp;
};

TEST_F(PortSettingsTest, WithoutFileEverythingHasItsDefaultAndNoSecrets) {
    const PortSettings s = loadPortSettings(tmp.folder());
    EXPECT_FALSE(s.configFileFound);
    // The path is given even when there is no such file, so a message can say where it was looked
    // for.
    EXPECT_EQ(s.configFile, tmp.file("dravolen.conf"));
    EXPECT_EQ(s.provider, Provider::Embedded);
    EXPECT_EQ(s.dataFolder, tmp.file("data"));
    EXPECT_EQ(s.intentFile, tmp.file("dravolen-intents.sqlite")) << "beside the library";
    EXPECT_EQ(s.odbcDriver, "FreeTDS");
    EXPECT_EQ(s.techLogin, "");
    EXPECT_EQ(s.techPassword, "");
    EXPECT_EQ(s.secretsIgnoredReason, "");
}

TEST_F(PortSettingsTest, PrivateFileGivesAllKeys) {
    // Absolute paths are taken as they stand; the relative ones are tested further down.
    writeConf("PROVIDER=odbc\nDATA_FOLDER=/srv/fk\nTECH_LOGIN=tech\nTECH_PASSWORD=s3cret\nODBC_DRIVER=ODBC 18\n"
              "INTENT_FILE=/var/lib/dravolen/w-toku.sqlite\n",
              0600);
    const PortSettings s = loadPortSettings(tmp.folder());
    EXPECT_TRUE(s.configFileFound);
    EXPECT_EQ(s.provider, Provider::Odbc);
    EXPECT_EQ(s.dataFolder, "/srv/fk");
    EXPECT_EQ(s.intentFile, "/var/lib/dravolen/w-toku.sqlite");
    EXPECT_EQ(s.techLogin, "tech");
    EXPECT_EQ(s.techPassword, "s3cret");
    EXPECT_EQ(s.odbcDriver, "ODBC 18");
    EXPECT_EQ(s.secretsIgnoredReason, "");
}

TEST_F(PortSettingsTest, SecretsOfAFileOthersCanReadAreIgnoredWithAReason) {
    // One mode readable by the group, one by others, one by both: either bit alone is enough for
    // the secrets to be ignored.
    for (mode_t mode : {0640, 0604, 0644}) {
        writeConf("PROVIDER=odbc\nTECH_LOGIN=tech\nTECH_PASSWORD=s3cret\n", mode);
        const PortSettings s = loadPortSettings(tmp.folder());
        EXPECT_EQ(s.provider, Provider::Odbc) << "other keys still count";
        EXPECT_EQ(s.techLogin, "");
        EXPECT_EQ(s.techPassword, "");
        // The reason names the key and the mode that would be accepted, but must not repeat the
        // password, as it is a text meant to be shown.
        EXPECT_NE(s.secretsIgnoredReason.find("TECH_PASSWORD"), std::string::npos);
        EXPECT_NE(s.secretsIgnoredReason.find("600"), std::string::npos);
        EXPECT_EQ(s.secretsIgnoredReason.find("s3cret"), std::string::npos);
    }
}

TEST_F(PortSettingsTest, EnvironmentOverridesTheFile) {
    // Mode 0644 makes the file's secrets unusable. Both come from the environment here, so nothing
    // was lost and no reason may be given.
    writeConf("PROVIDER=odbc\nDATA_FOLDER=fromfile\nTECH_LOGIN=filelogin\nTECH_PASSWORD=filepw\n", 0644);
    ::setenv("DRAVOLEN_PROVIDER", "embedded", 1);
    ::setenv("DRAVOLEN_DATA_FOLDER", "/var/db", 1);
    ::setenv("DRAVOLEN_TECH_LOGIN", "envlogin", 1);
    ::setenv("DRAVOLEN_TECH_PASSWORD", "envpw", 1);
    ::setenv("DRAVOLEN_ODBC_DRIVER", "Other", 1);
    const PortSettings s = loadPortSettings(tmp.folder());
    EXPECT_EQ(s.provider, Provider::Embedded);
    EXPECT_EQ(s.dataFolder, "/var/db");
    EXPECT_EQ(s.techLogin, "envlogin");
    EXPECT_EQ(s.techPassword, "envpw");
    EXPECT_EQ(s.odbcDriver, "Other");
    EXPECT_EQ(s.secretsIgnoredReason, "") << "nothing of the file was needed";
}

TEST_F(PortSettingsTest, ConfigPathFromEnvironmentAndRelativeDataFolder) {
    TempFolder other;
    // The section is in capitals and the keys in small letters, so names match regardless of case.
    // The file lies in another folder than the library, which shows which of the two the relative
    // paths start from.
    const std::string conf = other.write("my.conf", "[DRAVOLEN]\ndata_folder=db\nintent_file=run/w-toku.sqlite\n", 0600);
    ::setenv("DRAVOLEN_CONFIG", conf.c_str(), 1);
    const PortSettings s = loadPortSettings(tmp.folder());
    EXPECT_EQ(s.configFile, conf);
    EXPECT_TRUE(s.configFileFound);
    EXPECT_EQ(s.dataFolder, tmp.file("db")) << "relative to the library folder";
    EXPECT_EQ(s.intentFile, tmp.file("run/w-toku.sqlite")) << "relative to the library folder";
}

TEST_F(PortSettingsTest, UnknownProviderIsRefused) {
    // A wrong word is an error and doesn't fall back to the embedded default, which would quietly
    // open a different database.
    writeConf("PROVIDER=oracle\n", 0600);
    EXPECT_THROW(loadPortSettings(tmp.folder()), std::runtime_error);
}

TEST_F(PortSettingsTest, TheDriversLanguageAndEncryptionKeys) {
    struct Case {
        const char* body;
        const char* language;
        const char* encrypt;
        const char* trust;
    };
    // An absent key gives an empty text, which is distinct from "no". The yes/no/strict words come
    // out in small letters, so Strict gives "strict"; the language loses its outer blanks but is
    // not one of those words.
    const Case cases[] = {
        {"", "", "", ""},
        {"ODBC_LANGUAGE=Polish\nODBC_ENCRYPT=yes\nODBC_TRUST_SERVER_CERTIFICATE=no\n", "Polish", "yes", "no"},
        {"ODBC_LANGUAGE= us_english \nODBC_ENCRYPT=Strict\nODBC_TRUST_SERVER_CERTIFICATE=YES\n", "us_english",
         "strict", "yes"},
        {"ODBC_ENCRYPT=NO\n", "", "no", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // The same file is written over in each round, so a load must read it anew.
        writeConf(c.body, 0600);
        const PortSettings s = loadPortSettings(tmp.folder());
        EXPECT_EQ(s.odbcLanguage, c.language);
        EXPECT_EQ(s.odbcEncrypt, c.encrypt);
        EXPECT_EQ(s.odbcTrustServerCertificate, c.trust);
    }
}

TEST_F(PortSettingsTest, UnknownEncryptionWordsAreRefusedWithTheKey) {
    // "1" is not taken for yes, and strict is a word for encryption but not for trusting the
    // certificate.
    for (const char* body : {"ODBC_ENCRYPT=maybe\n", "ODBC_ENCRYPT=1\n", "ODBC_TRUST_SERVER_CERTIFICATE=strict\n"}) {
        SCOPED_TRACE(body);
        writeConf(body, 0600);
        try {
            loadPortSettings(tmp.folder());
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            // The key is the body up to the equals sign: "ODBC_ENCRYPT=1" gives ODBC_ENCRYPT, so
            // the message must contain "Unknown ODBC_ENCRYPT '".
            const std::string key(body, std::string(body).find('='));
            EXPECT_NE(std::string(e.what()).find("Unknown " + key + " '"), std::string::npos) << e.what();
        }
    }
}

TEST_F(PortSettingsTest, DescriptionNeverShowsThePassword) {
    writeConf("TECH_LOGIN=tech\nTECH_PASSWORD=s3cret\n", 0600);
    // The description says whether there is a password and shows the login in full.
    const std::string d = loadPortSettings(tmp.folder()).describe();
    EXPECT_EQ(d.find("s3cret"), std::string::npos);
    EXPECT_NE(d.find("password set"), std::string::npos);
    EXPECT_NE(d.find("tech"), std::string::npos);
}

// Each value is named with where it came from; a missing file and keys
// outside the file's own section are warned of.
TEST_F(PortSettingsTest, ValuesAreNamedWithWhereTheyComeFrom) {
    const std::string conf =
        tmp.write("dravolen.conf",
                  "\xEF\xBB\xBF; a comment\nPROVIDER=odbc\n[dravolen]\nTECH_LOGIN=tech\n[inna]\nODBC_DRIVER=X\n", 0600);
    ::setenv("DRAVOLEN_DATA_FOLDER", "/var/db", 1);
    const PortSettings s = loadPortSettings(tmp.folder());
    // A key that kept its default has no entry here. The others name either the variable or the
    // path of the file.
    EXPECT_EQ(s.origins, (std::map<std::string, std::string>{{"DATA_FOLDER", "DRAVOLEN_DATA_FOLDER in the environment"},
                                                             {"TECH_LOGIN", conf}}));
    EXPECT_EQ(s.warnings, (std::vector<std::string>{
                              conf + ": PROVIDER (line 2) lies outside the [dravolen] section and is not read",
                              conf + ": ODBC_DRIVER (line 6) lies outside the [dravolen] section and is not read"}));
    // The PROVIDER=odbc outside the section has no effect beyond its warning, so the default
    // remains.
    EXPECT_EQ(s.provider, Provider::Embedded);
    EXPECT_EQ(s.describe(), "config file " + conf + ", provider embedded (default), data folder /var/db (from "
                            "DRAVOLEN_DATA_FOLDER in the environment), ODBC driver FreeTDS (default), technical "
                            "login tech (from " + conf + "), password not set");

    ::unlink(conf.c_str());
    // The variable for the data folder is still set. With the file gone, its two warnings give way
    // to a single one about the missing file.
    const PortSettings none = loadPortSettings(tmp.folder());
    EXPECT_EQ(none.warnings, (std::vector<std::string>{
                                 conf + " not found: every setting comes from the environment or its default"}));
}

}  // namespace
