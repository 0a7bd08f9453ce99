// The session's mechanics through the driver manager for real, with SQLite's
// ODBC driver standing in for the server where no stored procedure is involved.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ado/connection.h"
#include "platform/ado/error.h"
#include "platform/ado/param_values.h"
#include "platform/odbc/odbc_provider.h"
#include "platform/odbc/odbc_session.h"
#include "platform/text/codepage.h"
#include "tests/support/temp_folder.h"

namespace dravolen::odbc {
namespace {

using ado::BoundParam;
using ado::Direction;
using ado::ParamSpec;
using ado::ParamType;

constexpr const char* kSqliteDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

// encodeDate writes through its second argument; the wrapper lets a date be used directly as an
// initialiser.
DateTime dateOf(const text::DateParts& p) {
    DateTime d;
    text::encodeDate(p, d.days);
    return d;
}

// Each test works on a new database file in its own temporary folder, with one table whose columns
// cover the parameter types tested. run and rows send text to the fixture's session without going
// through the provider.
class SqliteSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Checked before opening, so that a machine without the driver skips the tests rather than
        // failing them.
        if (!std::filesystem::exists(kSqliteDriver)) GTEST_SKIP() << "SQLite's ODBC driver (libsqliteodbc) is missing";
        session = open();
        // The declared types matter: SQLite stores values loosely, and the tests expect datetime
        // and bit columns to come back as a date and a Boolean.
        run("create table dokument (nazwa varchar(40), opis nvarchar(40), data datetime, kwota numeric(18,2), "
            "id integer, znacznik bit)");
    }

    // Every call makes a separate session on the same file. A second one therefore sees only what
    // the first has committed.
    std::unique_ptr<OdbcSession> open() {
        return std::make_unique<OdbcSession>(std::string("DRIVER={") + kSqliteDriver + "};Database=" + database(), "",
                                             ado::SessionOptions{}, 5);
    }
    std::string database() const { return tmp.file("ksiegi.db"); }

    ado::RowSet run(const std::string& sql, std::vector<BoundParam> params = {}, bool wantRows = false) {
        ado::TextRequest request;
        request.text = sql;
        request.params = std::move(params);
        request.wantRows = wantRows;
        return session->executeText(request);
    }
    ado::RowSet rows(const std::string& sql, std::vector<BoundParam> params = {}) {
        return run(sql, std::move(params), true);
    }

    // Declared before session so that it is destroyed after it: the database is closed before its
    // folder is removed.
    testing::TempFolder tmp;
    std::unique_ptr<OdbcSession> session;
};

// The order must match both the placeholders of kInsert and the columns of the table, as the
// INSERT names no columns.
std::vector<BoundParam> documentParams(Value nazwa, Value opis, Value data, Value kwota, Value id, Value znacznik) {
    return {
        {ParamSpec{"@nazwa", ParamType::String, 40, 0, Direction::Input}, std::move(nazwa)},
        {ParamSpec{"@opis", ParamType::WString, 40, 0, Direction::Input}, std::move(opis)},
        {ParamSpec{"@data", ParamType::DateTime, 0, 0, Direction::Input}, std::move(data)},
        {ParamSpec{"@kwota", ParamType::Decimal, 18, 2, Direction::Input}, std::move(kwota)},
        {ParamSpec{"@id", ParamType::Integer, 0, 0, Direction::Input}, std::move(id)},
        {ParamSpec{"@znacznik", ParamType::Bit, 0, 0, Direction::Input}, std::move(znacznik)},
    };
}

const char* const kInsert = "insert into dokument values (:nazwa, :opis, :data, :kwota, :id, :znacznik)";

TEST_F(SqliteSessionTest, BoundValuesRoundTripNullsIncluded) {
    const std::string nazwa = text::utf8ToCp1250("Faktura Łódź – zażółć");
    // The time includes milliseconds, so a fraction lost on the way in or out would show.
    const DateTime data = dateOf({2024, 2, 29, 13, 45, 7, 123});
    // The amount is 123.4567 with Currency's four decimals, but the parameter is declared with a
    // scale of 2. It is therefore stored as 123.46, the value checked below.
    run(kInsert, documentParams(nazwa, u"Zażółć gęślą", data, Currency::fromScaled(1234567), 7, true));
    // Only the id is given, so that the row can be found again; the other five columns must come
    // back as null.
    run(kInsert, documentParams(Value(), Value(), Value(), Value(), 8, Value()));

    ParamSpec id{"@ID", ParamType::Integer, 0, 0, Direction::Input};
    // hex() shows the stored bytes of opis, so the check does not depend on how wide text is read
    // back.
    ado::RowSet first = rows("select nazwa, hex(opis) as opis_utf8, data, kwota, id, znacznik from dokument where id = :id",
                             {{id, 7}});
    ASSERT_EQ(first.rows.size(), 1u);
    const auto& row = first.rows[0];
    EXPECT_EQ(row[first.fieldIndex("nazwa")], Value(nazwa));
    // The wide text reached the driver as UTF-16, which SQLite keeps in UTF-8.
    EXPECT_EQ(row[first.fieldIndex("opis_utf8")], Value(text::upperAscii("5a61c5bcc3b3c582c4872067c499c59b6cc485")));
    EXPECT_EQ(row[first.fieldIndex("data")], Value(data));
    EXPECT_DOUBLE_EQ(row[first.fieldIndex("kwota")].asDouble(), 123.46);
    EXPECT_EQ(row[first.fieldIndex("id")], Value(std::int64_t{7}));
    EXPECT_EQ(row[first.fieldIndex("znacznik")], Value(true));
    EXPECT_EQ(first.fields[first.fieldIndex("data")].type, ado::FieldType::DateTime);

    ado::RowSet second = rows("select nazwa, opis, data, kwota, znacznik from dokument where id = :id", {{id, 8}});
    ASSERT_EQ(second.rows.size(), 1u);
    for (const Value& v : second.rows[0]) EXPECT_TRUE(v.isNull()) << v.debugText();
}

TEST_F(SqliteSessionTest, TextsLongerThanOnePieceAreReadWhole) {
    std::string longText;
    // Each round adds three letters, one byte each in CP1250, and a digit: 3000 rounds make 12000
    // bytes. The changing digit reveals pieces joined in the wrong place, which a constant filler
    // could hide.
    for (int i = 0; i < 3000; ++i) longText += text::utf8ToCp1250("ąbć") + std::to_string(i % 10);
    ParamSpec memo{"@m", ParamType::String, ado::kStrMax, 0, Direction::Input};
    run("create table notatka (m text)");
    run("insert into notatka values (:m)", {{memo, longText}});
    ado::RowSet back = rows("select m from notatka");
    ASSERT_EQ(back.rows.size(), 1u);
    EXPECT_EQ(back.rows[0][0], Value(longText));
}

TEST_F(SqliteSessionTest, TransactionsAreTheSessionsOwnCommands) {
    // Runs the query anew at each call, so it shows the state at that moment.
    auto count = [this] { return rows("select count(*) as n from dokument").rows.at(0).at(0); };
    run("BEGIN");
    run(kInsert, documentParams("a", Value(), Value(), Value(), 1, Value()));
    run("ROLLBACK");
    EXPECT_EQ(count(), Value(std::int64_t{0}));

    // Without a command of its own every statement is committed at once:
    // another session sees it.
    run(kInsert, documentParams("b", Value(), Value(), Value(), 2, Value()));
    // If the insert were still in an open transaction, this session would count 0. It finds 1, as
    // the row "a" was rolled back.
    auto other = open();
    ado::TextRequest request{"select count(*) from dokument", {}, true, 30};
    EXPECT_EQ(other->executeText(request).rows.at(0).at(0), Value(std::int64_t{1}));
}

TEST_F(SqliteSessionTest, FailuresCarryTheDriversDiagnosticsAndTheSessionGoesOn) {
    try {
        rows("select * from brak");
        ADD_FAILURE() << "no error";
    } catch (const ado::DatabaseError& e) {
        EXPECT_STREQ(e.what(), "no such table: brak (1)");
    }
    // A faulty statement is not a lost connection: the session must not be marked as broken, and
    // the next query has to work.
    EXPECT_FALSE(session->broken());
    EXPECT_EQ(rows("select 1 as jeden").rows.at(0).at(0), Value(std::int64_t{1}));
}

TEST_F(SqliteSessionTest, AClosedSessionRefusesWork) {
    // Both entry points, text and procedure calls, must refuse with a DatabaseError once the
    // session is closed.
    session->close();
    EXPECT_THROW(run("select 1"), ado::DatabaseError);
    ado::ProcedureRequest call{"ZWROC_UZYTKOWNIKA;1", {}, true, false, 30};
    EXPECT_THROW(session->callProcedure(call), ado::DatabaseError);
}

TEST_F(SqliteSessionTest, TheProviderServesTheServiceConnectionValues) {
    DriverSettings settings;
    settings.driver = kSqliteDriver;
    registerOdbcProvider(settings);
    ado::Connection conn("conn", "odbc");
    // Initial Catalog becomes the DATABASE keyword, which SQLite's driver takes as its file. The
    // server, user and application values are there to show that they do no harm; sql01 is not
    // contacted.
    conn.setConnectionString("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=tech;PWD=Sekret-36;"
                             "Initial Catalog=" + database() + ";Data Source=sql01,1433;"
                             "Application Name=0:ksiegowy:Dravolcom;OLE DB Services=-2");
    conn.open();
    conn.execute("insert into dokument (nazwa, id) values ('z dostawcy', 3)");
    conn.close();
    // Read through the fixture's own session, which proves that the provider opened the same file
    // and that the insert was committed.
    EXPECT_EQ(rows("select nazwa from dokument where id = 3").rows.at(0).at(0), Value("z dostawcy"));
}

// Does not use the fixture, as no working driver is needed: the driver manager itself fails to
// load the library.
TEST(OdbcConnectTest, AFailedConnectShowsNeitherThePasswordNorTheConnectionString) {
    DriverSettings settings;
    settings.driver = "/nonexistent/libbrak.so";
    registerOdbcProvider(settings);
    // The password is quoted because its semicolon would otherwise end the value during parsing.
    ado::ConnectionString values = ado::ConnectionString::parse(
        "Provider=SQLOLEDB.1;User ID=tech;PWD=\"Sekret;Hasło-36\";Initial Catalog=FK;Data Source=sql01");
    try {
        ado::openSession("odbc", values, ado::SessionOptions{});
        ADD_FAILURE() << "connected";
    } catch (const ado::DatabaseError& e) {
        std::string message = e.what();
        // The exact comparison also shows that the driver manager's bracketed tags were removed
        // from the front.
        EXPECT_EQ(message, "Can't open lib '/nonexistent/libbrak.so' : file not found");
        for (const char* hidden : {"Sekret", "PWD", "UID=", "DATABASE="})
            EXPECT_EQ(message.find(hidden), std::string::npos) << message;
    }
}

}  // namespace
}  // namespace dravolen::odbc
