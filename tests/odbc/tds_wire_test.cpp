// The provider through unixODBC and FreeTDS's driver against the scripted TDS
// peer: what the driver puts on the wire and how the provider reads what
// comes back. Runs on every machine; no SQL Server is needed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/ado/error.h"
#include "platform/ado/param_values.h"
#include "platform/odbc/connection_keywords.h"
#include "platform/odbc/diagnostics.h"
#include "platform/odbc/odbc_session.h"
#include "platform/text/codepage.h"
#include "tests/odbc/tds_peer.h"

namespace dravolen::odbc {
namespace {

using ado::BoundParam;
using testing::jsonMember;
using testing::TdsPeer;

// Written in UTF-8 as this source is, while the provider's messages are in code page 1250; tests
// pass those through utf8() before comparing.
const std::string kRaiserror = "[70013]Błąd podczas usuwania księgowań pozarejestrowych";

// Each test gets a peer of its own, so the log starts empty and events can be counted exactly.
// Sessions are locals of the test body and are gone before the fixture stops the peer.
class TdsWireTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings.driver = testing::freeTdsLibrary();
        // A fatal failure in SetUp keeps the test body from running, so no test meets a null peer.
        ASSERT_FALSE(settings.driver.empty()) << "FreeTDS's ODBC driver (tdsodbc) is missing: run scripts/install-deps";
        peer = std::make_unique<TdsPeer>();
        setDiagnosticLog([this](const std::string& line) { logged.push_back(line); });
    }
    // The log function captures this fixture, so it must be removed before the fixture is
    // destroyed.
    void TearDown() override { setDiagnosticLog(nullptr); }

    ado::ConnectionString values(const std::string& password = "Sekret-1") const {
        ado::ConnectionString v;
        v.set("Data Source", peer->dataSource());
        v.set("Initial Catalog", "FK");
        v.set("User ID", "dravolen_tech");
        v.set("PWD", password);
        v.set("Application Name", "0:jan:Dravolcom");
        return v;
    }
    // Settings are read at every open, so a test can change the driver, language or encryption
    // between two sessions. The password is also handed over apart from the connection text.
    std::unique_ptr<OdbcSession> open(const ado::ConnectionString& v) const {
        return std::make_unique<OdbcSession>(odbcConnectionText(v, settings), v.password(), ado::SessionOptions{}, 5);
    }
    std::unique_ptr<OdbcSession> open() const { return open(values()); }

    // A call of the procedure with a return value and the parameters of the
    // list, the inputs taking the values given in order.
    static ado::ProcedureRequest request(const std::string& procedure, const std::string& params,
                                         const std::vector<Value>& inputs = {}, bool wantRows = false) {
        // The return value is always the first parameter, so in a reply values[0] is the return
        // value and the first declared parameter is values[1].
        ado::ProcedureRequest r{procedure + ";1", {{ado::returnValueParam(), Value()}}, false, wantRows, 5};
        // Inputs are dealt out by position, whatever the direction, and parameters beyond them get
        // an empty Value. For "@W out, @S io" the list {Value(), Value("x")} therefore needs its
        // empty first entry to bring "x" to @S.
        size_t k = 0;
        for (auto& spec : ado::parseParamList(params))
            r.params.push_back({spec, k < inputs.size() ? inputs[k++] : Value()});
        return r;
    }
    static ado::TextRequest text(const std::string& sql, bool wantRows = false, int timeoutSeconds = 5) {
        return ado::TextRequest{sql, {}, wantRows, timeoutSeconds};
    }
    static std::string utf8(const std::string& cp1250) { return text::cp1250ToUtf8(cp1250); }

    // The message of the database error that call raises; empty when none.
    template <typename Call>
    static std::string errorOf(Call&& call) {
        // Other exception types pass through and fail the test. Since an empty result means that
        // nothing was thrown, tests expecting some error compare with "".
        try {
            call();
        } catch (const ado::DatabaseError& e) {
            return e.what();
        }
        return {};
    }

    DriverSettings settings;
    std::unique_ptr<TdsPeer> peer;
    std::vector<std::string> logged;
};

TEST_F(TdsWireTest, AServerErrorReachesTheCallerAsTheServerWroteIt) {
    struct Case {
        const char* name;
        std::function<void(OdbcSession&)> call;
    };
    // The cases place the error at different points of the reply: at once, behind rows, or behind
    // a statement that changed no row. The later ones surface only if the provider goes on through
    // the remaining results instead of stopping at the first.
    const Case cases[] = {
        {"an error before the rows",
         [](OdbcSession& s) { s.callProcedure(request("P_ERROR_FIRST", "@ID int", {Value(1)}, true)); }},
        {"an error after the rows",
         [](OdbcSession& s) { s.callProcedure(request("P_ROWS_THEN_ERROR", "@ID int", {Value(1)}, true)); }},
        {"an error after a first statement that changed no row",
         [](OdbcSession& s) { s.callProcedure(request("P_NODATA_THEN_ERROR", "@N int out")); }},
        {"a batch whose first statement changed no row", [](OdbcSession& s) { s.executeText(text("NODATA THEN ERROR")); }},
        {"a query with bound parameters",
         [](OdbcSession& s) {
             ado::TextRequest r = text("NODATA THEN ERROR WHERE 1 = :ID");
             r.params.push_back({ado::parseParamList("@ID int").at(0), Value(1)});
             s.executeText(r);
         }},
    };
    // All cases share one session, so each also shows that the failure before it left the
    // connection fit for another statement.
    auto session = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that the last line belongs to this case's error.
        logged.clear();
        EXPECT_EQ(utf8(errorOf([&] { c.call(*session); })), kRaiserror);
        // SQLSTATE and the server's error number go to the log, with the driver's tags.
        ASSERT_FALSE(logged.empty());
        // The position is found in the code page 1250 line but used in its UTF-8 copy, where a
        // Polish letter takes two bytes. The two agree as long as the text before ": SQLSTATE " is
        // plain ASCII.
        EXPECT_EQ(utf8(logged.back()).substr(logged.back().find(": SQLSTATE ")),
                  ": SQLSTATE 42000, native error 50000: [FreeTDS][SQL Server]" + kRaiserror);
        EXPECT_FALSE(session->broken()) << "a server's error leaves the session usable";
    }
}

TEST_F(TdsWireTest, LongOutputsComeBackWholeOrFailTheCall) {
    auto session = open();
    ado::ProcedureReply reply =
        session->callProcedure(request("P_LONG_OUTPUTS", "@W wstr(max) out, @S str(max) io", {Value(), Value("x")}));
    // The return value and the two declared outputs.
    ASSERT_EQ(reply.values.size(), 3u);
    const std::u16string wide = reply.values[1].asWString();
    const std::string narrow = reply.values[2].asString();
    // 99997 times ż and then END make 100000 characters, so the first other character is at index
    // 99997. Checking length, tail and filler together catches a value cut short as well as pieces
    // joined wrongly.
    EXPECT_EQ(wide.size(), 100000u);
    EXPECT_EQ(wide.substr(wide.size() - 4), u"żEND");
    EXPECT_EQ(wide.find_first_not_of(u'ż'), 100000u - 3);
    // In code page 1250 ą is a single byte, so bytes and characters agree here; the count has to
    // be taken before the conversion to UTF-8.
    EXPECT_EQ(narrow.size(), 100000u);
    EXPECT_EQ(utf8(narrow.substr(narrow.size() - 4)), "ąEND");
    // Both went as (max) types: nvarchar and varchar of the unlimited length mark.
    std::vector<std::string> rpc = peer->events("RPC");
    ASSERT_EQ(rpc.size(), 1u);
    EXPECT_NE(rpc[0].find("\"type\": \"NVARCHAR\", \"maxlen\": 65535"), std::string::npos) << rpc[0];
    EXPECT_NE(rpc[0].find("\"type\": \"BIGVARCHAR\", \"maxlen\": 65535"), std::string::npos) << rpc[0];

    // An output beyond the room kept for it is no cut value but an error.
    ado::ProcedureRequest huge = request("P_HUGE_OUTPUT", "@S str(max) out");
    huge.timeoutSeconds = 120;  // four megabytes through a busy machine
    // 4194304 is 4 * 1024 * 1024, and the peer answers with one character more, the smallest
    // output that has to fail.
    EXPECT_EQ(errorOf([&] { session->callProcedure(huge); }),
              "@S: the output is longer than the 4194304 characters kept for it (4194305 characters)");
}

TEST_F(TdsWireTest, PasswordsReachTheServerAsWritten) {
    // Braces, semicolons, equals signs, outer blanks and quotes all mean something in an ODBC
    // connection string, so each must arrive as part of the password. The empty password has to
    // get through too.
    const char* passwords[] = {"Tech-Pass-36", "ab}c",  "}",     "a;b",        "{ab", " ab ", "two words",
                               "a=b;c=d",      "x{y}z", "Hasło", "ends\\with\\", "\"q\"", ""};
    size_t logins = 0;
    for (const char* password : passwords) {
        SCOPED_TRACE(password);
        const std::string cp1250 = text::utf8ToCp1250(password);
        open(values(cp1250))->close();
        // The peer's log keeps growing through the loop, so the wait is for the nth login and the
        // newest line is the one to inspect. The exact count also shows that one open makes one
        // login.
        std::vector<std::string> seen = peer->waitForEvents("LOGIN7", ++logins);
        ASSERT_EQ(seen.size(), logins);
        EXPECT_NE(seen.back().find(jsonMember("Password", password)), std::string::npos) << seen.back();
        EXPECT_NE(seen.back().find(jsonMember("UserName", "dravolen_tech")), std::string::npos) << seen.back();
    }
    // What FreeTDS would read cut is refused before anything goes to the server.
    for (const char* password : {"a;b}", "{x}", " a}"}) {
        SCOPED_TRACE(password);
        const std::string message = errorOf([&] { open(values(password)); });
        EXPECT_NE(message.find("The PWD value cannot be passed to FreeTDS"), std::string::npos) << message;
    }
    // The count has not moved since the accepted passwords: none of the refused ones led to a
    // login.
    EXPECT_EQ(peer->events("LOGIN7").size(), logins);
}

TEST_F(TdsWireTest, TheApplicationNameCarriesTheUserAsOneValue) {
    ado::ConnectionString v = values();
    // The semicolon would end the keyword if the value went out unquoted, and Ł has to survive the
    // conversion. The database name is checked as well, to show that the keywords beside it were
    // not disturbed.
    v.set("Application Name", text::utf8ToCp1250("7:Kowalski; Łukasz:Dravolcom"));
    open(v)->close();
    std::vector<std::string> seen = peer->waitForEvents("LOGIN7", 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].find(jsonMember("AppName", "7:Kowalski; Łukasz:Dravolcom")), std::string::npos) << seen[0];
    EXPECT_NE(seen[0].find(jsonMember("Database", "FK")), std::string::npos) << seen[0];
}

TEST_F(TdsWireTest, PolishLettersReachTheServerInTextsAndParameters) {
    auto session = open();
    // Narrow texts go in and come back in code page 1250, column names included, while the peer
    // logs UTF-8. The expected row is therefore converted, and the expected log lines are not.
    ado::RowSet rows = session->executeText(text(text::utf8ToCp1250("SELECT 'Łódź – Gdańsk'"), true));
    ASSERT_EQ(rows.fields.size(), 1u);
    EXPECT_EQ(utf8(rows.fields[0].name), "miasto_łódź");
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.rows[0].at(0), Value(text::utf8ToCp1250("Łódź – Gdańsk")));
    // The same letters by both routes: @NAZWA as code page bytes, @OPIS as UTF-16.
    session->callProcedure(request("P_ANY", "@NAZWA str(30), @OPIS wstr(30)",
                                   {Value(text::utf8ToCp1250("Zażółć")), Value(u"gęślą jaźń")}));
    std::vector<std::string> batch = peer->events("BATCH");
    ASSERT_EQ(batch.size(), 1u);
    EXPECT_NE(batch[0].find(jsonMember("text", "SELECT 'Łódź – Gdańsk'")), std::string::npos) << batch[0];
    std::vector<std::string> rpc = peer->events("RPC");
    ASSERT_EQ(rpc.size(), 1u);
    EXPECT_NE(rpc[0].find(jsonMember("value", "Zażółć")), std::string::npos) << rpc[0];
    EXPECT_NE(rpc[0].find(jsonMember("value", "gęślą jaźń")), std::string::npos) << rpc[0];
}

TEST_F(TdsWireTest, EveryCatalogueTypeGoesOnTheWireAsDeclared) {
    auto session = open();
    text::OleDate date = 0;
    // A leap day with milliseconds, so that both the calendar and the fraction of the second are
    // tested; the fraction should arrive as .1230000.
    ASSERT_TRUE(text::encodeDate({2024, 2, 29, 13, 45, 7, 123}, date));
    // Currency counts ten-thousandths: -1234500 is -123.45, sent for dec(18,2) as -12345 with
    // scale 2, while dec(19) keeps all four decimals and 43215 stays 43215. wstr(20) is 40 bytes
    // long on the wire, two for each character. The GUID's first three groups travel with their
    // bytes reversed, 0AB1C2D3 as d3c2b10a, and the rest in written order. There are eleven inputs
    // for twelve parameters, so @O goes out as null.
    session->callProcedure(request(
        "P_ANY",
        "@I int, @D dec(10), @K dec(18,2), @M dec(19), @S str(20), @W wstr(20), @SM str(max), @WM wstr(max), "
        "@G guid, @T datetime, @B bit, @O int out",
        {Value(42), Value(std::int64_t{1234567890}), Value(Currency::fromScaled(-1234500)),
         Value(Currency::fromScaled(43215)), Value(text::utf8ToCp1250("Łąka")), Value(u"żółw"), Value("long"),
         Value(u"długi"), Value("{0AB1C2D3-4E5F-4071-8293-A4B5C6D7E8F9}"), Value(DateTime{date}), Value(true)}));
    // Each parameter as the peer decoded it, in the order of the list.
    const char* expected[] = {
        R"x("output": false, "type": "INTN", "maxlen": 4, "value": 42})x",
        R"x("type": "DECIMALN", "maxlen": 6, "precision": 10, "scale": 0, "value": "1234567890 (scale 0)"})x",
        R"x("type": "DECIMALN", "maxlen": 9, "precision": 18, "scale": 2, "value": "-12345 (scale 2)"})x",
        R"x("type": "DECIMALN", "maxlen": 9, "precision": 19, "scale": 4, "value": "43215 (scale 4)"})x",
        R"x("type": "BIGVARCHAR", "maxlen": 20, "collation": "1504d00000", "value": "Łąka"})x",
        R"x("type": "NVARCHAR", "maxlen": 40, "collation": "1504d00000", "value": "żółw"})x",
        R"x("type": "BIGVARCHAR", "maxlen": 65535, "collation": "1504d00000", "value": "long"})x",
        R"x("type": "NVARCHAR", "maxlen": 65535, "collation": "1504d00000", "value": "długi"})x",
        R"x("type": "GUID", "maxlen": 16, "value": "d3c2b10a5f4e71408293a4b5c6d7e8f9"})x",
        R"x("type": "DATETIME2N", "scale": 7, "value": "2024-02-29 13:45:07.1230000"})x",
        R"x("type": "BITN", "maxlen": 1, "value": true})x",
        R"x("output": true, "type": "INTN", "maxlen": 4, "value": null})x",
    };
    std::vector<std::string> rpc = peer->events("RPC");
    ASSERT_EQ(rpc.size(), 1u);
    // Each search starts where the last match began, which checks the order as well as the
    // content. Two equal neighbours would match the same place, but the expected fragments all
    // differ.
    size_t at = 0;
    for (const char* parameter : expected) {
        SCOPED_TRACE(parameter);
        const size_t found = rpc[0].find(parameter, at);
        ASSERT_NE(found, std::string::npos) << rpc[0].substr(at);
        at = found;
    }
}

TEST_F(TdsWireTest, TheSessionLanguageIsTheSettings) {
    // An empty setting still puts a language on the wire, us_english; a named one goes as it is.
    const std::pair<const char*, const char*> cases[] = {{"", "us_english"}, {"Polish", "Polish"}};
    size_t logins = 0;
    for (const auto& [language, onTheWire] : cases) {
        SCOPED_TRACE(language);
        settings.language = language;
        open()->close();
        std::vector<std::string> seen = peer->waitForEvents("LOGIN7", ++logins);
        ASSERT_EQ(seen.size(), logins);
        EXPECT_NE(seen.back().find(jsonMember("Language", onTheWire)), std::string::npos) << seen.back();
    }
}

TEST_F(TdsWireTest, RequiredEncryptionRefusesAServerThatOffersNone) {
    // Waiting for PRELOGIN shows that the peer was reached, so the missing LOGIN7 means that the
    // driver gave up after the negotiation and not that it never connected.
    settings.encrypt = "yes";
    EXPECT_NE(errorOf([&] { open(); }), "");
    EXPECT_EQ(peer->waitForEvents("PRELOGIN", 1).size(), 1u);
    EXPECT_TRUE(peer->events("LOGIN7").empty()) << "the password never went in clear";

    // The same peer accepts a login once encryption is off, so the refusal above came from the
    // setting alone.
    settings.encrypt = "no";
    open()->close();
    EXPECT_EQ(peer->waitForEvents("LOGIN7", 1).size(), 1u);
}

TEST_F(TdsWireTest, AnExecuteAnsweringNoDataStillReadsWhatFollows) {
    auto session = open();
    // ODBC reports a statement that changed no row as "no data", though more of the reply may
    // follow. Outputs and the return value come at the end, so stopping there would lose the 5 and
    // both 99s.
    ado::ProcedureReply reply = session->callProcedure(request("P_NODATA_FIRST", "@N int out, @M dec(10) out"));
    ASSERT_EQ(reply.values.size(), 3u);
    EXPECT_EQ(reply.values[0], Value(std::int64_t{5}));
    EXPECT_EQ(reply.values[1], Value(std::int64_t{99}));
    EXPECT_EQ(reply.values[2], Value(std::int64_t{99}));

    // The same for a batch: the row belongs to the second statement, behind the one that changed
    // nothing.
    ado::RowSet rows = session->executeText(text("NODATA THEN ROWS", true));
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.rows[0].at(0), Value(std::int64_t{1}));
}

TEST_F(TdsWireTest, AnInformationalMessageIsNoError) {
    auto session = open();
    // ODBC answers such a message with "success with info". The row, the return value 3 and the
    // output 11 must all still arrive.
    ado::ProcedureReply reply = session->callProcedure(request("P_INFO_ROWS", "@N int out", {}, true));
    ASSERT_EQ(reply.rows.rows.size(), 1u);
    EXPECT_EQ(reply.values[0], Value(std::int64_t{3}));
    EXPECT_EQ(reply.values[1], Value(std::int64_t{11}));
}

TEST_F(TdsWireTest, TheTransactionGoesFromBeginTranToTheNextCallAndCloseEndsTheSession) {
    auto session = open();
    // The leading and trailing blanks are part of the texts. These statements go as batches, so
    // the RPC events counted below are just the two procedure calls.
    session->executeText(text(" IF @@TRANCOUNT>0 ROLLBACK "));
    session->executeText(text(" BEGIN TRAN "));
    session->callProcedure(request("P_ANY", "@ID int", {Value(1)}));
    session->executeText(text(" IF @@TRANCOUNT>0 COMMIT "));
    session->callProcedure(request("P_ANY", "@ID int", {Value(2)}));
    // The transaction descriptor the server gave at BEGIN TRAN is in the
    // next request's header; after the commit the header is empty again.
    std::vector<std::string> rpc = peer->events("RPC");
    ASSERT_EQ(rpc.size(), 2u);
    // The first sixteen hex digits are the descriptor, and they are all zero in the second call,
    // after the commit. The last eight are the same in both.
    EXPECT_NE(rpc[0].find("\"body\": \"017766554433221101000000\""), std::string::npos) << rpc[0];
    EXPECT_NE(rpc[1].find("\"body\": \"000000000000000001000000\""), std::string::npos) << rpc[1];

    // Left open on purpose, so that close() meets a running transaction.
    session->executeText(text(" BEGIN TRAN "));
    session->close();
    // The server sees the session go, and rolls back what it left open.
    EXPECT_EQ(peer->waitForEvents("CLOSED by client", 1).size(), 1u);
    // A closed session answers with an error; it does not connect again by itself.
    EXPECT_NE(errorOf([&] { session->executeText(text("SELECT 1")); }), "");
}

TEST_F(TdsWireTest, ATimeOutEndsTheSession) {
    auto session = open();
    // The statement asks for five seconds and is allowed one, so the limit is sure to come first.
    const std::string message = errorOf([&] { session->executeText(text("WAITFOR DELAY '00:00:05'", false, 1)); });
    EXPECT_NE(message, "");
    // Unlike a server's error, which leaves the session usable, a time-out marks it broken for
    // good.
    EXPECT_TRUE(session->broken());
    ASSERT_FALSE(logged.empty());
    // HYT00 is ODBC's state for an expired time-out. The first logged line is checked, as others
    // may follow it.
    EXPECT_NE(logged.front().find("SQLSTATE HYT00"), std::string::npos) << logged.front();
    // The next statement is refused with the session's own message, not with another time-out.
    EXPECT_NE(errorOf([&] { session->executeText(text("SELECT 1")); }).find("closed after a lost connection"),
              std::string::npos);
}

}  // namespace
}  // namespace dravolen::odbc
