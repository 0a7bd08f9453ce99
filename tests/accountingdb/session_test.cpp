#include <gtest/gtest.h>

#include "platform/ado/error.h"
#include "platform/ado/param_values.h"
#include "platform/ado/query.h"
#include "platform/ado/stored_proc.h"
#include "platform/text/codepage.h"
#include "tests/accountingdb/embedded_fixture.h"

namespace dravolen::accountingdb {
namespace {

using ado::Connection;
using ado::DatabaseError;

constexpr const char* kRollback = " IF @@TRANCOUNT>0 ROLLBACK ";
constexpr const char* kBegin = " BEGIN TRAN ";
constexpr const char* kCommit = " IF @@TRANCOUNT>0 COMMIT ";

std::string messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no failure)";
}

class SessionTest : public testing::EmbeddedDatabaseTest {
protected:
    void SetUp() override {
        EmbeddedDatabaseTest::SetUp();
        connect(conn);
    }

    // One row of the import-error log per call.
    void writeRow(const char* text) {
        log.setParam("@ID_IMPORTU", "{11111111-2222-3333-4444-555555555555}");
        log.setParam("@BLAD", text);
        log.execProc();
    }
    std::int64_t rows() { return control().count("log_import_bledy"); }

    Connection conn;
    ado::TRADOStoredProc log{conn, "spRS_logZapiszBlad", "LOG_IMPORT_RS_ZAPISZ_BLAD;1",
                             ado::parseParamList("@ID_IMPORTU guid, @BLAD str(255)")};
};

TEST_F(SessionTest, CommittedRowStaysRolledBackRowIsGone) {
    conn.execute(kRollback);
    conn.execute(kBegin);
    writeRow("kept");
    conn.execute(kCommit);
    conn.execute(kRollback);
    conn.execute(kBegin);
    writeRow("dropped");
    conn.execute(kRollback);
    auto left = control().query("SELECT blad FROM log_import_bledy");
    ASSERT_EQ(left.rows.size(), 1u);
    EXPECT_EQ(left.rows[0][0], Value("kept"));
    // The journal keeps the rolled-back call as well.
    EXPECT_EQ(control().calls("LOG_IMPORT_RS_ZAPISZ_BLAD").size(), 2u);
}

TEST_F(SessionTest, CommitAndRollbackWithoutTransactionDoNothing) {
    EXPECT_NO_THROW(conn.execute(kRollback));
    EXPECT_NO_THROW(conn.execute(kCommit));
    writeRow("outside");
    EXPECT_NO_THROW(conn.execute(kRollback));
    EXPECT_EQ(rows(), 1);
    auto journal = control().journal();
    ASSERT_GE(journal.size(), 2u);
    EXPECT_EQ(journal[1].name, kRollback);
    EXPECT_EQ(journal[1].op, "NONE");
}

TEST_F(SessionTest, BeginAfterAFailureDiscardsTheOpenTransaction) {
    conn.execute(kBegin);
    writeRow("left open");
    conn.execute(kRollback);
    conn.execute(kBegin);
    writeRow("second");
    conn.execute(kCommit);
    EXPECT_EQ(rows(), 1);
}

TEST_F(SessionTest, ClosingRollsBackWhatIsOpen) {
    conn.execute(kBegin);
    writeRow("uncommitted");
    conn.close();
    EXPECT_EQ(rows(), 0);
}

TEST_F(SessionTest, ProcedureFailureLeavesTheTransactionOpen) {
    control().injectFailure("LOG_IMPORT_RS_ZAPISZ_BLAD", 2, "Naruszenie klucza");
    conn.execute(kBegin);
    writeRow("first");
    EXPECT_EQ(messageOf([&] { writeRow("second"); }), "Naruszenie klucza");
    conn.execute(kCommit);
    EXPECT_EQ(rows(), 1);
}

TEST_F(SessionTest, InjectedCommitFailureKeepsTheTransactionForTheRollback) {
    control().injectCommitFailure(1, "Commit refused");
    conn.execute(kBegin);
    writeRow("pending");
    EXPECT_EQ(messageOf([&] { conn.execute(kCommit); }), "Commit refused");
    conn.execute(kRollback);
    EXPECT_EQ(rows(), 0);
}

TEST_F(SessionTest, UnknownTextsAndProceduresAreRefused) {
    EXPECT_EQ(messageOf([&] { conn.execute("DELETE FROM ksiegowania"); }),
              "The embedded accounting database does not run this command text: DELETE FROM ksiegowania");
    EXPECT_EQ(messageOf([&] { conn.execute("COMMIT"); }).substr(0, 43),
              "The embedded accounting database does not r");
    ado::TRADOStoredProc missing(conn, "spBrak", "NIE_MA_TAKIEJ;1", {});
    EXPECT_EQ(messageOf([&] { missing.execProc(); }), "Could not find stored procedure 'NIE_MA_TAKIEJ'.");
    ado::TRADOStoredProc group(conn, "spGrupa", "CONTEXT_INFO_USTAW;2", {});
    EXPECT_EQ(messageOf([&] { group.execProc(); }), "Could not find stored procedure 'CONTEXT_INFO_USTAW;2'.");
}

TEST_F(SessionTest, UserNamesCompareWithoutRegardToCasePolishLettersIncluded) {
    control().exec("INSERT INTO uzytkownicy (id_uzytkownika, nazwa) VALUES (12, 'Żółć Łąka')");
    ado::TRADOStoredProc user(conn, "spZwrocUzytkownika", "ZWROC_UZYTKOWNIKA;1",
                              ado::parseParamList("@UZYTKOWNIK str(255), @ID_UZYTKOWNIKA dec(10) out"));
    for (const char* spelling : {"żółć łąka", "ŻÓŁĆ ŁĄKA", "żÓłĆ łĄkA  "}) {
        SCOPED_TRACE(spelling);
        user.setParam("@UZYTKOWNIK", text::utf8ToCp1250(spelling));
        user.execProc();
        EXPECT_EQ(user.param("@ID_UZYTKOWNIKA"), Value(std::int64_t{12}));
    }
    user.setParam("@UZYTKOWNIK", text::utf8ToCp1250("zolc laka"));
    user.execProc();
    EXPECT_TRUE(user.param("@ID_UZYTKOWNIKA").isNull());
}

TEST_F(SessionTest, BadGuidIsAConversionError) {
    log.setParam("@ID_IMPORTU", "not-a-guid");
    EXPECT_EQ(messageOf([&] { log.execProc(); }),
              "Conversion failed when converting from a character string to uniqueidentifier.");
}

TEST_F(SessionTest, LockWaitEndsAtTheCommandTimeout) {
    Connection other;
    connect(other);
    conn.execute(kBegin);
    ado::TextCommand begin(other, kBegin, 1);
    EXPECT_EQ(messageOf([&] { begin.execute(); }), "Lock request time out period exceeded.");
    conn.execute(kRollback);
    EXPECT_NO_THROW(begin.execute());
}

class LoginTest : public testing::EmbeddedDatabaseTest {
protected:
    std::string openWith(const std::string& text) {
        Connection c;
        return messageOf([&] {
            c.setConnectionString(text);
            c.open();
        });
    }
};

TEST_F(LoginTest, PlainDatabaseNamesOnly) {
    const char* names[] = {"../ksiegi", "sub/ksiegi", "/tmp/ksiegi", "", ".ukryta", "a..b", "ks iegi", "k;s"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(openWith(connectionString(name)).substr(0, 37), "Invalid database name in Initial Cata");
    }
}

TEST_F(LoginTest, MissingDatabaseIsALoginFailureAndIsNotCreated) {
    EXPECT_EQ(openWith(connectionString("brak")),
              "Cannot open database \"brak\" requested by the login. The login failed.");
    EXPECT_FALSE(std::filesystem::exists(folder + "brak.sqlite"));
}

TEST_F(LoginTest, WrongOrUnknownTechnicalLoginIsRefused) {
    EXPECT_EQ(openWith(connectionString(kDatabase, "wrong")), "Login failed for user 'dravolen_tech'.");
    std::string other = connectionString();
    other.replace(other.find(kLogin), std::string(kLogin).size(), "intruz");
    EXPECT_EQ(openWith(other), "Login failed for user 'intruz'.");
    EXPECT_EQ(openWith(connectionString()), "(no failure)");
}

TEST_F(LoginTest, JournalRecordsTheLoginWithoutThePassword) {
    Connection c;
    connect(c);
    c.close();
    auto journal = control().journal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].kind, "login");
    EXPECT_EQ(journal[0].application, "7:ksiegowy:Dravolcom");
    std::string all;
    for (const auto& [name, value] : journal[0].params) all += name + "=" + value.debugText() + ";";
    EXPECT_EQ(all.find("Tech;Pass"), std::string::npos);
    EXPECT_EQ(journal[0].param("User ID"), Value(kLogin));
}

}  // namespace
}  // namespace dravolen::accountingdb
