// The provider against a real SQL Server, when DRAVOLEN_TEST_MSSQL names one:
// "Data Source=host,port;Initial Catalog=scratch database;User ID=login;PWD=password"
// with, optionally, "Driver=<ODBC driver name or library>" (FreeTDS's library
// by default) and "Accounting User=<name>" (a user known to the database's own
// ZWROC_UZYTKOWNIKA). The login must be allowed to create procedures there;
// the suite removes what it creates.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ado/connection.h"
#include "platform/ado/error.h"
#include "platform/ado/param_values.h"
#include "platform/ado/query.h"
#include "platform/odbc/diagnostics.h"
#include "platform/odbc/odbc_provider.h"
#include "platform/odbc/odbc_session.h"
#include "platform/text/codepage.h"

namespace dravolen::odbc {
namespace {

using ado::BoundParam;
using ado::parseParamList;

// The driver manager accepts a library path in place of a registered driver name, so this default
// does not depend on an entry in its configuration.
constexpr const char* kFreeTdsLibrary = "/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so";

// Each test gets its own connection, opened in SetUp from the environment variable. Tests either
// use conn directly or go to its session for rows and procedure calls; procedures they create are
// noted in cleanUp and dropped over that connection.
class MssqlSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* server = std::getenv("DRAVOLEN_TEST_MSSQL");
        // A variable that is set but empty counts as missing. Skipping here keeps the test body
        // from running.
        if (!server || !*server)
            GTEST_SKIP() << "DRAVOLEN_TEST_MSSQL names no reachable SQL Server "
                            "(\"Data Source=host,port;Initial Catalog=db;User ID=login;PWD=password\")";
        values = ado::ConnectionString::parse(server);
        DriverSettings settings;
        settings.driver = values.has("Driver") ? values.get("Driver") : kFreeTdsLibrary;
        // The provider has to be registered before connect, because conn refers to it only by the
        // name "odbc".
        registerOdbcProvider(settings);
        // This is the first phase of the login: the accounting user's id is not known yet, so the
        // application name starts with 0.
        connect("0:dravolen_test:Dravolcom");
    }
    void TearDown() override {
        // GoogleTest calls TearDown even after a skip or a failure in SetUp, when there may be no
        // connection to clean up with. The drops must run before close, as they use the same
        // connection.
        if (!conn.connected()) return;
        for (const auto& drop : cleanUp) conn.execute(drop);
        conn.close();
    }

    // The application name is part of the login, so a new one takes effect only by closing and
    // opening again. The first call, from SetUp, closes a connection that was never opened.
    void connect(const std::string& applicationName) {
        conn.close();
        values.set("Application Name", applicationName);
        conn.setConnectionValues(values);
        conn.open();
    }
    // Goes to the session directly because a time limit and a result set are wanted. The third
    // member of the request asks for rows.
    ado::RowSet rows(const std::string& sql, int timeoutSeconds = 30) {
        ado::TextRequest request{sql, {}, true, timeoutSeconds};
        return conn.session().executeText(request);
    }
    // Creates a procedure of the test, to be dropped at the end.
    void createProcedure(const std::string& name, const std::string& body) {
        // A procedure left by an interrupted run would make CREATE fail, so it is dropped first.
        // The two statements are sent separately because CREATE PROCEDURE must be the first in its
        // batch.
        conn.execute("IF OBJECT_ID(N'dbo." + name + "', N'P') IS NOT NULL DROP PROCEDURE dbo." + name);
        conn.execute("CREATE PROCEDURE dbo." + name + " " + body);
        cleanUp.push_back("IF OBJECT_ID(N'dbo." + name + "', N'P') IS NOT NULL DROP PROCEDURE dbo." + name);
    }

    ado::ConnectionString values;
    ado::Connection conn{"conn", "odbc"};
    std::vector<std::string> cleanUp;
};

TEST_F(MssqlSessionTest, LogsInInTwoPhasesWithTheUserIdInTheApplicationName) {
    // OBJECT_ID gives NULL if the database has no such procedure. Only then does the test create
    // its own, so an existing one is neither replaced nor dropped.
    bool ownProcedure = rows("SELECT OBJECT_ID(N'dbo.ZWROC_UZYTKOWNIKA', N'P') AS id").rows.at(0).at(0).isNull();
    std::string user = values.get("Accounting User");
    if (ownProcedure) {
        user = "dravolen_test";
        // The CASE has no ELSE, so a name other than dravolen_test yields a NULL id, which is how
        // an unknown user appears. @HASLO is never set and stays an output without a value.
        createProcedure("ZWROC_UZYTKOWNIKA",
                        "@UZYTKOWNIK varchar(255), @ID_UZYTKOWNIKA numeric(10) OUTPUT, @HASLO varchar(255) OUTPUT "
                        "AS SET @ID_UZYTKOWNIKA = CASE WHEN @UZYTKOWNIK = 'dravolen_test' THEN 7 END");
    } else if (user.empty()) {
        GTEST_SKIP() << "the database has its own ZWROC_UZYTKOWNIKA: name one of its users in \"Accounting User\"";
    }

    // Parameters are addressed by position from 0 in the order of this list: 0 is the user's name
    // sent, 1 the id received.
    ado::PositionalProcCommand login(conn, "ZWROC_UZYTKOWNIKA",
                                     parseParamList("@UZYTKOWNIK str(255), @ID_UZYTKOWNIKA dec(10) out, "
                                                    "@HASLO str(255) out"));
    login.setValue(0, user);
    login.execute();
    // A NULL id means the user is unknown, and there would be no number to read below.
    ASSERT_FALSE(login.value(1).isNull());
    const int id = login.value(1).asInt32();
    if (ownProcedure) {
        EXPECT_EQ(id, 7);
    }

    std::vector<std::string> keep = std::move(cleanUp);
    cleanUp.clear();
    const std::string applicationName = std::to_string(id) + ":" + user + ":Dravolcom";
    connect(applicationName);
    cleanUp = std::move(keep);
    // APP_NAME() returns what the server itself recorded at login, so this proves that the new
    // name, with the id in front, reached it.
    EXPECT_EQ(rows("SELECT APP_NAME() AS app").rows.at(0).at(0), Value(applicationName));
}

TEST_F(MssqlSessionTest, ACatalogueCallReturnsRowsOutputsAndItsReturnValue) {
    // The SELECT runs before the SET statements, so the row shows the parameters as they arrived
    // and the outputs show them changed. SET NOCOUNT ON keeps row counts from coming back as
    // results of their own.
    createProcedure("dravolen_odbc_probe",
                    "@ID_FIRMY numeric(10), @KWOTA numeric(18,2) OUTPUT, @NAZWA varchar(20), "
                    "@OPIS nvarchar(20) OUTPUT, @ID uniqueidentifier OUTPUT, @DATA datetime OUTPUT, @ZNACZNIK bit, "
                    "@KURS money, @ECHO varchar(20) OUTPUT AS BEGIN SET NOCOUNT ON; "
                    "SELECT @ID_FIRMY AS id_firmy, @OPIS AS opis, @ID AS id, @KURS AS kurs, @ZNACZNIK AS znacznik; "
                    "SET @KWOTA = @KWOTA * 2; SET @OPIS = @OPIS + N'!'; "
                    "SET @DATA = '2024-02-29T13:45:07.123'; SET @ECHO = @NAZWA; RETURN 42; END");
    // The return value takes position 0, which moves the listed parameters up by one: @KWOTA is 2,
    // @OPIS 4, @ID 5, @DATA 6 and @ECHO 9. The same positions hold in sent and in reply.values.
    std::vector<ado::ParamSpec> specs{ado::returnValueParam()};
    for (auto& s : parseParamList("@ID_FIRMY dec(10), @KWOTA dec(18,2) io, @NAZWA str(20), @OPIS wstr(20) io, "
                                  "@ID guid io, @DATA datetime out, @ZNACZNIK bit, @KURS dec(19), @ECHO str(20) out"))
        specs.push_back(s);
    const std::string nazwa = text::utf8ToCp1250("Wóz Ó");
    // One value for each spec, in the same order; the return value and the pure outputs are sent
    // as null. Currency is scaled by 10000, so 123400 is 12.34 and 43215 is 4.3215, which needs
    // all four decimals of money.
    const std::vector<Value> sent{Value(),
                                  Value(std::int64_t{12}),
                                  Value(Currency::fromScaled(123400)),
                                  Value(nazwa),
                                  Value(u"Zażółć gęślą"),
                                  Value("{0AB1C2D3-4E5F-4071-8293-A4B5C6D7E8F9}"),
                                  Value(),
                                  Value(true),
                                  Value(Currency::fromScaled(43215)),
                                  Value()};
    ado::ProcedureRequest request{"dravolen_odbc_probe;1", {}, false, true, 30};
    for (size_t i = 0; i < specs.size(); ++i) request.params.push_back(BoundParam{specs[i], sent[i]});

    ado::ProcedureReply reply = conn.session().callProcedure(request);
    ASSERT_EQ(reply.rows.rows.size(), 1u);
    const auto& row = reply.rows.rows[0];
    // A numeric without decimals comes back as a 64-bit integer, whereas the money column below
    // comes back as Currency.
    EXPECT_EQ(row[reply.rows.fieldIndex("id_firmy")], Value(std::int64_t{12}));
    EXPECT_EQ(row[reply.rows.fieldIndex("opis")], Value(u"Zażółć gęślą"));
    EXPECT_EQ(row[reply.rows.fieldIndex("id")], Value("{0AB1C2D3-4E5F-4071-8293-A4B5C6D7E8F9}"));
    EXPECT_EQ(row[reply.rows.fieldIndex("kurs")], Value(Currency::fromScaled(43215)));
    EXPECT_EQ(row[reply.rows.fieldIndex("znacznik")], Value(true));

    text::OleDate date = 0;
    // SQL Server's datetime is kept in steps of 1/300 second. The fraction .123 falls on such a
    // step, so an exact comparison is possible; .124 would come back rounded.
    ASSERT_TRUE(text::encodeDate({2024, 2, 29, 13, 45, 7, 123}, date));
    EXPECT_EQ(reply.values[0], Value(std::int64_t{42}));
    // 12.34 doubled is 24.68, or 246800 scaled: the value was both sent and read back through the
    // same parameter.
    EXPECT_EQ(reply.values[2], Value(Currency::fromScaled(246800)));
    EXPECT_EQ(reply.values[4], Value(u"Zażółć gęślą!"));
    EXPECT_EQ(reply.values[5], Value("{0AB1C2D3-4E5F-4071-8293-A4B5C6D7E8F9}"));
    EXPECT_EQ(reply.values[6], Value(DateTime{date}));
    EXPECT_EQ(reply.values[9], Value(nazwa));
}

TEST_F(MssqlSessionTest, TransactionCommandsAreTheSessionsOwn) {
    conn.execute(" BEGIN TRAN ");
    // Exactly 1 is expected. If the driver had opened a transaction of its own, BEGIN TRAN would
    // have nested inside it and the count would be 2.
    EXPECT_EQ(rows("SELECT @@TRANCOUNT AS n").rows.at(0).at(0), Value(std::int64_t{1}));
    conn.execute(" IF @@TRANCOUNT>0 ROLLBACK ");
    // The count must be 0 and stay there, so no new transaction may be begun after the rollback.
    EXPECT_EQ(rows("SELECT @@TRANCOUNT AS n").rows.at(0).at(0), Value(std::int64_t{0}));
}

TEST_F(MssqlSessionTest, AServerErrorCarriesItsMessageButNoPassword) {
    // The procedure does not exist, so the error comes from the server. The only parameter is the
    // return value.
    ado::ProcedureRequest request{"dravolen_brak;1", {{ado::returnValueParam(), Value()}}, false, false, 30};
    try {
        conn.session().callProcedure(request);
        ADD_FAILURE() << "no error";
    } catch (const ado::DatabaseError& e) {
        std::string message = e.what();
        EXPECT_NE(message.find("dravolen_brak"), std::string::npos) << message;
        EXPECT_EQ(message.find("[SQL Server]"), std::string::npos) << "the driver's tags are left out: " << message;
        EXPECT_EQ(message.find("SQLSTATE"), std::string::npos) << "the state goes to the log: " << message;
        // An empty password would be found at position 0 of the message and fail the check without
        // reason.
        if (!values.password().empty()) {
            EXPECT_EQ(message.find(values.password()), std::string::npos);
        }
    }
}

TEST_F(MssqlSessionTest, ATimeOutEndsTheSession) {
    std::vector<std::string> logged;
    // The callback holds a reference to the local vector, so it must be removed before the vector
    // goes out of scope. That happens right after the failing call.
    setDiagnosticLog([&logged](const std::string& line) { logged.push_back(line); });
    try {
        // The server waits five seconds against a limit of one, which leaves a wide margin for the
        // time-out.
        rows("WAITFOR DELAY '00:00:05'; SELECT 1 AS n", 1);
        ADD_FAILURE() << "no time-out";
    } catch (const ado::DatabaseError&) {
    }
    setDiagnosticLog(nullptr);
    // Stops the test if nothing was logged, since front() on an empty vector is undefined.
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(logged.front().find("SQLSTATE HYT00"), std::string::npos) << logged.front();
    // Even a trivial query must now be refused by the session with its own message.
    try {
        rows("SELECT 1 AS n");
        ADD_FAILURE() << "a broken session was used again";
    } catch (const ado::DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("closed after a lost connection or a time-out"), std::string::npos);
    }
    // Closed here so that TearDown does not try to work over the ended session.
    conn.close();
}

}  // namespace
}  // namespace dravolen::odbc
