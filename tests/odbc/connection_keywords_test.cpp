/*
 * Checks how ADO-style connection values become the text of an ODBC connection string, without
 * opening a connection. serviceValues supplies one fixed set of values, DriverSettings says which
 * driver the text is for, and odbcConnectionText joins the two. The result depends on the driver
 * family: FreeTDS takes its own keywords and refuses some values, while other drivers get the data
 * source unchanged. quoteOdbcValue, which decides on braces, and the two functions that recognise
 * a driver are also tested alone. Refused input is expected as a DatabaseError, and its text must
 * not repeat the password.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "platform/ado/error.h"
#include "platform/odbc/connection_keywords.h"
#include "platform/text/codepage.h"

namespace dravolen::odbc {
namespace {

// The default password holds no character that calls for braces, so a test that is not about
// passwords can compare the connection string literally. Provider, Persist Security Info and OLE
// DB Services are set although no expected string below has a keyword for them: they must be
// dropped without an error.
ado::ConnectionString serviceValues(const std::string& dataSource, const std::string& applicationName,
                                    const std::string& password = "Tech-Pass-36") {
    ado::ConnectionString values;
    values.set("Provider", "SQLOLEDB.1");
    values.set("Persist Security Info", "False");
    values.set("User ID", "dravolen_tech");
    values.set("PWD", password);
    values.set("Initial Catalog", "FK2024");
    values.set("Data Source", dataSource);
    values.set("Application Name", applicationName);
    values.set("OLE DB Services", "-2");
    return values;
}

// Braces are needed for a semicolon, for an opening brace at the start and for a space or tab at
// either end. A closing brace alone needs none, so "a}b" passes unchanged. Once a value is braced,
// a closing brace inside it has to be doubled: "p;w}d" becomes "{p;w}}d}". FreeTDS would end the
// value at the first closing brace, so for it the combination is refused.
TEST(ConnectionKeywordsTest, BracesOnlyValuesThatWouldBreakTheSyntax) {
    // value, as FreeTDS gets it (nullptr: refused), as other drivers get it
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"plain", "plain", "plain"},
        {"", "", ""},
        {"a;b", "{a;b}", "{a;b}"},
        {"a}b", "a}b", "a}b"},
        {"}", "}", "}"},
        {"a{b}", "a{b}", "a{b}"},
        {"{x", "{{x}", "{{x}"},
        {"two words", "two words", "two words"},
        {" lead", "{ lead}", "{ lead}"},
        {"trail\t", "{trail\t}", "{trail\t}"},
        {"host\\INST", "host\\INST", "host\\INST"},
        {"=x", "=x", "=x"},
        {"p;w}d", nullptr, "{p;w}}d}"},
        {"{x}", nullptr, "{{x}}}"},
        {" a}", nullptr, "{ a}}}"},
    };
    for (const auto& [value, freeTds, others] : cases) {
        SCOPED_TRACE(value);
        // The other drivers' column is checked for each row, including those FreeTDS refuses,
        // because doubling the brace gives them a readable value.
        EXPECT_EQ(quoteOdbcValue("PWD", value, false), others);
        if (freeTds) {
            EXPECT_EQ(quoteOdbcValue("PWD", value, true), freeTds);
            continue;
        }
        // Only a DatabaseError counts as the refusal. If the call returns, ADD_FAILURE records it;
        // an exception of another type leaves the handler and fails the test.
        try {
            quoteOdbcValue("PWD", value, true);
            ADD_FAILURE() << "FreeTDS got a value it reads cut";
        } catch (const ado::DatabaseError& e) {
            const std::string message = e.what();
            // The search works only for a value that is not empty, since an empty one would be
            // found at position 0. The rows with nullptr all hold text.
            EXPECT_EQ(message.find(value), std::string::npos) << "the value is not shown: " << message;
            EXPECT_NE(message.find("The PWD value cannot be passed to FreeTDS"), std::string::npos) << message;
        }
    }
}

TEST(ConnectionKeywordsTest, MapsTheServiceValuesToFreeTdsKeywords) {
    // Default settings stand for FreeTDS, with TDS_Version and ClientCharset appended by the code
    // under test. The whole string is compared, so the order of keywords is pinned too, and the
    // colons in APP must not cause braces.
    DriverSettings settings;
    EXPECT_EQ(odbcConnectionText(serviceValues("sql01", "0:ksiegowy:Dravolcom"), settings),
              "DRIVER={FreeTDS};SERVER=sql01;DATABASE=FK2024;UID=dravolen_tech;PWD=Tech-Pass-36;"
              "APP=0:ksiegowy:Dravolcom;TDS_Version=7.4;ClientCharset=CP1250");
}

TEST(ConnectionKeywordsTest, DataSourceFormsAsFreeTdsTakesThem) {
    const std::pair<const char*, const char*> cases[] = {
        {"sql01", "SERVER=sql01;"},
        {"sql01,1433", "SERVER=sql01;PORT=1433;"},
        {"sql01 , 2433", "SERVER=sql01;PORT=2433;"},
        {"tcp:10.0.0.5,1500", "SERVER=10.0.0.5;PORT=1500;"},
        {"sql01\\KSIEGI", "SERVER=sql01\\KSIEGI;"},
        {"sql01\\KSIEGI,1600", "SERVER=sql01\\KSIEGI;PORT=1600;"},
    };
    for (const auto& [dataSource, expected] : cases) {
        SCOPED_TRACE(dataSource);
        std::string text = odbcConnectionText(serviceValues(dataSource, "app"), DriverSettings{});
        // The fragment is anchored between a semicolon and DATABASE=, so a surplus keyword fails
        // the test as well. For "sql01" a PORT added after SERVER would break the match.
        EXPECT_NE(text.find(std::string(";") + expected + "DATABASE="), std::string::npos) << text;
    }
}

TEST(ConnectionKeywordsTest, RefusesAPortThatIsNoNumberWithoutShowingThePassword) {
    // The four ports are empty, not numeric, zero and above 65535, the highest TCP port.
    for (const char* dataSource : {"sql01,", "sql01,x1", "sql01,0", "sql01,70000"}) {
        SCOPED_TRACE(dataSource);
        try {
            // The password contains a semicolon, so it could be cut there. The check below looks
            // for the part before the semicolon and would notice the cut form as well as the
            // whole.
            odbcConnectionText(serviceValues(dataSource, "app", "Sekret;Hasło"), DriverSettings{});
            ADD_FAILURE() << "accepted";
        } catch (const ado::DatabaseError& e) {
            EXPECT_EQ(std::string(e.what()).find("Sekret"), std::string::npos);
        }
    }
}

// An opening brace inside a braced value is not doubled, only a closing one is. That is why
// FreeTDS can take "p;w{d", while the password with a closing brace is tried with Microsoft's
// driver.
TEST(ConnectionKeywordsTest, ValuesWithSeparatorsStayOneValue) {
    std::string text = odbcConnectionText(serviceValues("sql01", "7:Kowalski; Jan:Dravolcom", "p;w{d"), DriverSettings{});
    // The semicolons on both sides show that the keyword starts and ends where it should. PWD is
    // followed by APP, and for FreeTDS APP is followed by TDS_Version, so neither is the last.
    EXPECT_NE(text.find(";PWD={p;w{d};"), std::string::npos) << text;
    EXPECT_NE(text.find(";APP={7:Kowalski; Jan:Dravolcom};"), std::string::npos) << text;

    DriverSettings microsoft;
    microsoft.driver = "ODBC Driver 18 for SQL Server";
    text = odbcConnectionText(serviceValues("sql01", "7:Kowalski; Jan:Dravolcom", "p;w}d"), microsoft);
    EXPECT_NE(text.find(";PWD={p;w}}d};"), std::string::npos) << text;
}

// The user's name travels inside APP, so the rule for braces applies to it as to a password. The
// semicolon forces braces and the closing brace then makes the value unreadable for FreeTDS;
// without the semicolon the name would pass as it is.
TEST(ConnectionKeywordsTest, AUserNameFreeTdsWouldReadCutIsRefusedBeforeConnecting) {
    EXPECT_THROW(odbcConnectionText(serviceValues("sql01", "7:Kowal}ski; Jan:Dravolcom"), DriverSettings{}),
                 ado::DatabaseError);
}

TEST(ConnectionKeywordsTest, LanguageAndEncryptionInEachDriversKeywords) {
    struct Case {
        const char* driver;
        const char* language;
        const char* encrypt;
        const char* trust;
        const char* tail;  // what follows APP=app
    };
    // An empty setting adds no keyword. FreeTDS gets "yes" as Encryption=require and "no" as
    // Encryption=request, and the trust setting leaves no trace in its text. Microsoft's driver
    // gets the values of encrypt and trust unchanged.
    const Case cases[] = {
        {"FreeTDS", "", "", "", ";TDS_Version=7.4;ClientCharset=CP1250"},
        {"FreeTDS", "Polish", "yes", "yes", ";TDS_Version=7.4;ClientCharset=CP1250;Language=Polish;Encryption=require"},
        {"FreeTDS", "", "no", "", ";TDS_Version=7.4;ClientCharset=CP1250;Encryption=request"},
        {"ODBC Driver 18 for SQL Server", "us_english", "yes", "no",
         ";Language=us_english;Encrypt=yes;TrustServerCertificate=no"},
        {"ODBC Driver 18 for SQL Server", "", "strict", "", ";Encrypt=strict"},
        {"ODBC Driver 18 for SQL Server", "", "", "yes", ";TrustServerCertificate=yes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.driver) + " " + c.encrypt);
        DriverSettings settings;
        settings.driver = c.driver;
        settings.language = c.language;
        settings.encrypt = c.encrypt;
        settings.trustServerCertificate = c.trust;
        const std::string text = odbcConnectionText(serviceValues("sql01", "app"), settings);
        const size_t app = text.find(";APP=app");
        // This has to stop the test: npos + 8 would wrap round to 7, and the comparison below
        // would then report a misleading tail. The 8 is the length of ";APP=app".
        ASSERT_NE(app, std::string::npos) << text;
        EXPECT_EQ(text.substr(app + 8), c.tail);
    }
    // The driver is left at its default, FreeTDS. The same "strict" is accepted for Microsoft's
    // driver in the table above.
    DriverSettings strict;
    strict.encrypt = "strict";
    EXPECT_THROW(odbcConnectionText(serviceValues("sql01", "app"), strict), ado::DatabaseError)
        << "FreeTDS 1.3 has no strict encryption";
}

TEST(ConnectionKeywordsTest, PolishLettersReachTheDriverAsWindows1250Bytes) {
    // With ClientCharset=CP1250 FreeTDS reads the 8-bit connection string in that code page.
    const std::string user = text::utf8ToCp1250("Łukasz Żółć");
    std::string text = odbcConnectionText(serviceValues("sql01", "7:" + user + ":Dravolcom"), DriverSettings{});
    // Each Polish letter must be one byte here, where UTF-8 would use two. The hex escapes end
    // properly because the character after each is not a hex digit; a name with a letter from a to
    // f right after an escape would need the literal split in two.
    EXPECT_NE(text.find(";APP=7:\xA3ukasz \xAF\xF3\xB3\xE6:Dravolcom;"), std::string::npos) << text;
    EXPECT_NE(text.find(";ClientCharset=CP1250"), std::string::npos);
}

TEST(ConnectionKeywordsTest, OtherDriversGetTheDataSourceAsItStandsAndNoFreeTdsKeywords) {
    DriverSettings settings;
    settings.driver = "ODBC Driver 18 for SQL Server";
    // The comma and port stay inside SERVER, in contrast to the PORT keyword made for FreeTDS.
    // Comparing the whole string also rules out a TDS_Version or ClientCharset after APP.
    EXPECT_EQ(odbcConnectionText(serviceValues("sql01,1433", "app"), settings),
              "DRIVER={ODBC Driver 18 for SQL Server};SERVER=sql01,1433;DATABASE=FK2024;UID=dravolen_tech;"
              "PWD=Tech-Pass-36;APP=app");
}

TEST(ConnectionKeywordsTest, RecognisesFreeTdsByNameOrLibrary) {
    // A driver may be configured by name, in upper or lower case, or by the path of its library.
    // The SQLite library lies in the same folder as the FreeTDS one, so the folder must not
    // decide.
    const std::pair<const char*, bool> cases[] = {
        {"FreeTDS", true},
        {"freetds", true},
        {"/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so", true},
        {"ODBC Driver 18 for SQL Server", false},
        {"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so", false},
    };
    for (const auto& [driver, expected] : cases) EXPECT_EQ(isFreeTds(driver), expected) << driver;
}

TEST(ConnectionKeywordsTest, RecognisesMicrosoftsDriverByNameOrLibrary) {
    // The version differs between the rows, in the name and in the library's file name, so
    // recognition must not depend on one release.
    const std::pair<const char*, bool> cases[] = {
        {"ODBC Driver 18 for SQL Server", true},
        {"odbc driver 17 for sql server", true},
        {"/opt/microsoft/msodbcsql18/lib64/libmsodbcsql-18.3.so.2.1", true},
        {"FreeTDS", false},
        {"/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so", false},
    };
    for (const auto& [driver, expected] : cases) EXPECT_EQ(isMicrosoftDriver(driver), expected) << driver;
}

}  // namespace
}  // namespace dravolen::odbc
