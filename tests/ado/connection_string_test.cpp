/*
 * Checks how connection strings are parsed, rebuilt and used to open a connection. The first group
 * works on text alone: ConnectionString::parse turns a string into entries plus a password held
 * apart, and build turns them back into text. The second group runs against the embedded database
 * through Connection and looks at what a failed open reports and when the string may be replaced.
 * Refusals are expected as DatabaseError, and several tests read its message too, so a change of
 * wording can fail them.
 */
#include <gtest/gtest.h>

#include "platform/ado/connection.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/error.h"
#include "platform/text/codepage.h"
#include "tests/accountingdb/embedded_fixture.h"

namespace dravolen::ado {
namespace {

struct ParseCase {
    const char* text;
    const char* key;
    std::string expected;
};

TEST(ConnectionStringTest, ParsesValuesAsTheSyntaxDefines) {
    // Doubling the enclosing quote gives one literal quote, while the other kind of quote needs no
    // doubling. Blanks around bare text are dropped but kept inside quotes, empty segments between
    // semicolons are skipped, and of a repeated key the last value wins: A=1;A=2 gives 2.
    const ParseCase cases[] = {
        {"Data Source=srv;Initial Catalog=db", "Initial Catalog", "db"},
        {"data source = srv ;", "DATA SOURCE", "srv"},
        {"Data Source=\"a;b\";X=1", "Data Source", "a;b"},
        {"Data Source='say \"hi\"'", "Data Source", "say \"hi\""},
        {"Data Source=\"it\"\"s\"", "Data Source", "it\"s"},
        {"Data Source='it''s'", "Data Source", "it's"},
        {"Data Source=\"  padded  \" ;", "Data Source", "  padded  "},
        {";;Initial Catalog=x;;", "Initial Catalog", "x"},
        {"A=1;A=2", "A", "2"},
        {"Application Name=7:ksiegowy:Dravolcom", "Application Name", "7:ksiegowy:Dravolcom"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ConnectionString::parse(c.text).get(c.key), c.expected);
    }
}

TEST(ConnectionStringTest, ValuesSurviveBuildAndParse) {
    const std::string values[] = {"plain", "semi;colon", "double\"quote", "single'quote", "both\"and'",
                                  " leading", "trailing ", "", text::utf8ToCp1250("Łódź; Żółć")};
    for (const auto& v : values) {
        SCOPED_TRACE(v);
        ConnectionString cs;
        cs.set("User ID", "tech");
        cs.set("PWD", v);
        cs.set("Data Source", v);
        cs.set("Application Name", "0:" + v + ":Dravolcom");
        ConnectionString back = ConnectionString::parse(cs.build());
        EXPECT_EQ(back.get("Data Source"), v);
        EXPECT_EQ(back.password(), v);
        EXPECT_EQ(back.get("Application Name"), "0:" + v + ":Dravolcom");
        // Four values were set but PWD is not among the entries, which leaves three.
        EXPECT_EQ(back.entries().size(), 3u);
    }
}

TEST(ConnectionStringTest, PasswordIsKeptApartFromTheOtherValues) {
    auto cs = ConnectionString::parse("User ID=tech;Password='s3cr;et';Initial Catalog=db");
    EXPECT_EQ(cs.password(), "s3cr;et");
    // Asking for the password by its key gives an empty text instead of an error; the loop then
    // makes sure no other key carries it.
    EXPECT_EQ(cs.get("Password"), "");
    for (const auto& [key, value] : cs.entries()) EXPECT_EQ(value.find("s3cr"), std::string::npos) << key;
}

TEST(ConnectionStringTest, MalformedTextsAreRefusedWithoutEchoingValues) {
    // In order: a quote that is never closed, text after a closing quote, a segment without an
    // equals sign, and an empty key.
    const char* texts[] = {"User ID=tech;PWD='topsecret;Initial Catalog=db",
                           "User ID=tech;PWD=\"topsecret\"x;Initial Catalog=db", "topsecret", "=topsecret"};
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        try {
            ConnectionString::parse(t);
            ADD_FAILURE() << "accepted";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(std::string(e.what()).find("topsecret"), std::string::npos) << e.what();
        }
    }
}

class ConnectionLoginTest : public testing::EmbeddedDatabaseTest {};

TEST_F(ConnectionLoginTest, FailedLoginNamesNeitherPasswordNorConnectionString) {
    Connection c;
    const std::string wrong = "Wrong-Password-4711";
    c.setConnectionString(connectionString(kDatabase, wrong));
    try {
        c.open();
        FAIL() << "opened with a wrong password";
    } catch (const DatabaseError& e) {
        std::string message = e.what();
        EXPECT_EQ(message, "Login failed for user 'dravolen_tech'.");
        EXPECT_EQ(message.find("4711"), std::string::npos);
    }
    EXPECT_FALSE(c.connected());
}

TEST_F(ConnectionLoginTest, UnknownProviderIsAClearError) {
    Connection c("conn", "no-such-provider");
    c.setConnectionString(connectionString());
    // The inner handler checks the message and throws again, because EXPECT_THROW has to see the
    // exception itself to check its type.
    EXPECT_THROW(
        {
            try {
                c.open();
            } catch (const DatabaseError& e) {
                EXPECT_STREQ(e.what(), "Provider 'no-such-provider' is not known");
                throw;
            }
        },
        DatabaseError);
}

TEST_F(ConnectionLoginTest, ConnectionStringCannotChangeWhileOpen) {
    Connection c;
    connect(c);
    EXPECT_THROW(c.setConnectionString(connectionString()), DatabaseError);
    c.close();
    EXPECT_NO_THROW(c.setConnectionString(connectionString()));
}

}  // namespace
}  // namespace dravolen::ado
