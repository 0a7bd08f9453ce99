#include <gtest/gtest.h>

#include <filesystem>

#include "accountingdb/create_database.h"
#include "accountingdb/sqlite.h"
#include "platform/ado/error.h"
#include "platform/ado/param_values.h"
#include "platform/ado/query.h"
#include "platform/ado/stored_proc.h"
#include "tests/accountingdb/embedded_fixture.h"

namespace dravolen::accountingdb {
namespace {

using ado::Connection;

// A production database made as init-db makes it, beside the fixture's
// test database, in the same folder.
class DatabaseKindTest : public testing::EmbeddedDatabaseTest {
protected:
    static constexpr const char* kProduction = "produkcja";

    void SetUp() override {
        EmbeddedDatabaseTest::SetUp();
        production = createDatabase(folder, kProduction, true, kLogin, kPassword);
    }

    std::string fileOf(const std::string& name) { return name == kProduction ? production : file; }

    // The fiscal year of the demo company: a procedure that only reads.
    Value fiscalYear(Connection& c) {
        ado::TRADOStoredProc year(c, "spRok", "ZWROC_ID_ROK;1",
                                  ado::parseParamList("@ID_FIRMY dec(10), @ROK dec(4), @MIESIAC dec(2), @ID_ROK int io"));
        year.setParam("@ID_FIRMY", Value(1));
        year.setParam("@ROK", Value(2026));
        year.setParam("@MIESIAC", Value(3));
        year.execProc();
        return year.param("@ID_ROK");
    }

    std::string production;
};

TEST_F(DatabaseKindTest, TheKindIsRecordedInTheFileAndOnlyATestDatabaseHasTheTestTables) {
    struct Case {
        std::string name, kind;
        std::int64_t testTables;
    };
    for (const Case& c : {Case{kProduction, "produkcyjna", 0}, Case{kDatabase, "testowa", 8}}) {
        SCOPED_TRACE(c.name);
        TestControl control(fileOf(c.name));
        EXPECT_EQ(control.query("SELECT rodzaj FROM schemat").rows.at(0).at(0), Value(c.kind));
        EXPECT_EQ(control.query("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name LIKE 'test%'")
                      .rows.at(0)
                      .at(0),
                  Value(c.testTables));
    }
    TestControl onProduction(production);
    EXPECT_THROW(onProduction.journal(), std::logic_error);
    EXPECT_THROW(onProduction.injectFailure("ZWROC_ID_ROK", 1, "x"), std::logic_error);
}

TEST_F(DatabaseKindTest, LoginAndReadsWriteNothingIntoAProductionDatabase) {
    // A connection kept open keeps the write-ahead log from being folded
    // into the file, so that any write would show in its size.
    Db keep(production, false);
    Stmt(keep, "SELECT count(*) FROM firmy").run();
    const std::string wal = production + "-wal";
    auto walSize = [&] { return std::filesystem::exists(wal) ? std::filesystem::file_size(wal) : 0; };
    const auto before = walSize();
    {
        Connection c;
        connect(c, kProduction);
        EXPECT_EQ(fiscalYear(c), Value(1));
        EXPECT_EQ(fiscalYear(c), Value(1));
        c.close();
    }
    EXPECT_EQ(walSize(), before);
}

TEST_F(DatabaseKindTest, AProductionDatabaseBooksWithoutAJournalAndATestDatabaseJournalsEveryCall) {
    for (const std::string name : {kProduction, kDatabase}) {
        SCOPED_TRACE(name);
        Connection c;
        connect(c, name);
        fiscalYear(c);
        c.execute(" BEGIN TRAN ");
        ado::TRADOStoredProc log(c, "spBlad", "LOG_IMPORT_RS_ZAPISZ_BLAD;1",
                                 ado::parseParamList("@ID_IMPORTU guid, @BLAD str(255)"));
        log.setParam("@ID_IMPORTU", Value("{11111111-2222-3333-4444-555555555555}"));
        log.setParam("@BLAD", Value("zapisany"));
        log.execProc();
        c.execute(" IF @@TRANCOUNT>0 COMMIT ");
        TestControl control(fileOf(name));
        EXPECT_EQ(control.count("log_import_bledy"), 1);
        if (name == kDatabase) {
            std::vector<std::string> ops;
            for (const auto& e : control.journal()) ops.push_back(e.op);
            EXPECT_EQ(ops, (std::vector<std::string>{"LOGIN", "ZWROC_ID_ROK", "BEGIN", "LOG_IMPORT_RS_ZAPISZ_BLAD",
                                                     "COMMIT"}));
        }
    }
}

// A procedure that only reads needs no lock: it answers while another
// session holds the write lock (with a wait of its own it would run into
// the command time-out of one second and fail).
TEST_F(DatabaseKindTest, AReadingProcedureAnswersWhileAnotherSessionWrites) {
    for (const std::string name : {kProduction, kDatabase}) {
        SCOPED_TRACE(name);
        Connection reader;
        connect(reader, name);
        EXPECT_EQ(fiscalYear(reader), Value(1));
        Connection writer;
        connect(writer, name);
        writer.execute(" BEGIN TRAN ");
        ado::TRADOStoredProc year(reader, "spRok", "ZWROC_ID_ROK;1",
                                  ado::parseParamList("@ID_FIRMY dec(10), @ROK dec(4), @MIESIAC dec(2), @ID_ROK int io"),
                                  1);
        year.setParam("@ID_FIRMY", Value(1));
        year.setParam("@ROK", Value(2026));
        year.setParam("@MIESIAC", Value(4));
        EXPECT_NO_THROW(year.execProc());
        EXPECT_EQ(year.param("@ID_ROK"), Value(1));
        writer.execute(" IF @@TRANCOUNT>0 ROLLBACK ");
    }
}

// The largest currency value and the smallest step survive storing and
// reading, in a column and through the journal.
TEST_F(DatabaseKindTest, AmountsAreStoredExactly) {
    Connection c;
    connect(c);
    const Currency largest = Currency::fromScaled(INT64_MAX), step = Currency::fromScaled(-1);
    const char* documents[] = {"{DD000000-0000-4000-8000-000000000001}", "{DD000000-0000-4000-8000-000000000002}"};
    const Currency rates[] = {largest, step};
    for (int i = 0; i < 2; ++i) {
        ado::TRADOStoredProc add(c, "spDok", "API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY;1",
                                 ado::parseParamList("@ID_DOKUMENTU_ALT guid, @ID_FIRMY dec(10), @SYMBOL_DOKUMENTU str(4),"
                                                     " @ROK dec(4), @MIESIAC dec(2), @KURS dec(19)"));
        add.setParam("@ID_DOKUMENTU_ALT", Value(documents[i]));
        add.setParam("@ID_FIRMY", Value(1));
        add.setParam("@SYMBOL_DOKUMENTU", Value("FV"));
        add.setParam("@ROK", Value(2026));
        add.setParam("@MIESIAC", Value(3));
        add.setParam("@KURS", Value(rates[i]));
        add.execProc();
    }
    auto kursy = control().query("SELECT kurs FROM dok_ksieg ORDER BY id_dokumentu");
    ASSERT_EQ(kursy.rows.size(), 2u);
    EXPECT_EQ(kursy.rows[0][0], Value(largest));
    EXPECT_EQ(kursy.rows[1][0], Value(step));
    auto calls = control().calls("API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].param("@KURS"), Value(largest));
    // A real number where an amount belongs is refused, not mixed in.
    EXPECT_THROW(control().exec("UPDATE dok_ksieg SET kurs = 1.5"), ado::DatabaseError);
}

}  // namespace
}  // namespace dravolen::accountingdb

namespace dravolen::accountingdb {
namespace {

// On a test database a read's journal row waits for the next commit (here:
// the test control's reading of the journal) instead of a commit of its own.
TEST_F(DatabaseKindTest, ATestDatabaseJournalsAReadWithoutACommitOfItsOwn) {
    Db keep(file, false);
    Stmt(keep, "SELECT count(*) FROM firmy").run();
    const std::string wal = file + "-wal";
    auto walSize = [&] { return std::filesystem::exists(wal) ? std::filesystem::file_size(wal) : 0; };
    Connection c;
    connect(c);
    fiscalYear(c);
    const auto afterLogin = walSize();
    EXPECT_EQ(fiscalYear(c), Value(1));
    EXPECT_EQ(walSize(), afterLogin);
    auto calls = control().calls("ZWROC_ID_ROK");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].param("@MIESIAC"), Value(3));
}

// A procedure that wrote nothing the first time runs as a reader; when it
// has to write after all (an account that does not exist yet) it runs
// again as a writer, and its write is undone with the caller's rollback.
TEST_F(DatabaseKindTest, AProcedureThatReadsFirstAndWritesLaterStaysAtomic) {
    Connection c;
    connect(c, kProduction);
    auto account = [&](const char* number) {
        ado::TRADOStoredProc check(c, "spKonto", "SPRAWDZ_UTWORZ_KONTO;1",
                                   ado::parseParamList("@PID_FIRMY dec(10), @PKONTO str(25), @PROK dec(4), "
                                                       "@PMIESIAC dec(2), @PID_ROK int, @PID_KONTA int io"));
        check.setParam("@PID_FIRMY", Value(1));
        check.setParam("@PKONTO", Value(number));
        check.setParam("@PROK", Value(2026));
        check.execProc();
        return check.param("@PID_KONTA");
    };
    TestControl control(production);
    const std::int64_t before = control.count("konta");
    EXPECT_FALSE(account("700").isNull());
    EXPECT_FALSE(account("700").isNull());
    c.execute(" BEGIN TRAN ");
    EXPECT_FALSE(account("799-1").isNull());
    EXPECT_EQ(control.count("konta"), before);  // not committed: another connection does not see it
    c.execute(" IF @@TRANCOUNT>0 ROLLBACK ");
    EXPECT_EQ(control.count("konta"), before);
    EXPECT_FALSE(account("799-2").isNull());
    EXPECT_EQ(control.count("konta"), before + 1);
}

// A connection keeps its statements prepared by their text: one made again
// starts without the bindings and rows of the one before, and two alive at
// once do not share one statement.
TEST(Statements, AStatementMadeAgainStartsAfreshAndTwoAtOnceAreApart) {
    testing::TempFolder dir;
    Db db(dir.file("s.sqlite"), true);
    db.exec("CREATE TABLE t (a INTEGER, b MONEY)");
    db.exec("INSERT INTO t VALUES (1, 10000), (2, 20000), (3, NULL)");
    const char* sql = "SELECT a FROM t WHERE a >= ? ORDER BY a";
    {
        Stmt first(db, sql);
        first.bind(1, Value(2));
        ASSERT_TRUE(first.step());
        Stmt second(db, sql);  // the same text while the first is on its row
        second.bind(1, Value(1));
        ASSERT_TRUE(second.step());
        EXPECT_EQ(second.integer(0), 1);
        EXPECT_EQ(first.integer(0), 2);
    }
    Stmt again(db, sql);  // unbound: a >= Null finds nothing
    EXPECT_FALSE(again.step());
    Stmt money(db, "SELECT b, sum(b) OVER () FROM t ORDER BY a");
    ASSERT_TRUE(money.step());
    EXPECT_EQ(money.value(0), Value(Currency::fromScaled(10000)));
    EXPECT_EQ(money.amount(1), Value(Currency::fromScaled(30000)));
    money.step();
    money.step();
    EXPECT_TRUE(money.value(0).isNull());
    EXPECT_TRUE(money.amount(0).isNull());
}

}  // namespace
}  // namespace dravolen::accountingdb
