/*
 * Exercises the process-wide pool of SQLite handles, directly with take and giveBack and
 * indirectly through sessions and connections, which hand their handle back when they close. The
 * tests check that a reused handle carries no state over, that the write-ahead log outlives a
 * pooled close, that a replaced file is not served from an old handle, and that two threads never
 * share one. Since the pool outlives a single test, it is emptied before and after each, which
 * keeps the idle counts exact.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "accountingdb/handle_pool.h"
#include "accountingdb/session.h"
#include "platform/ado/connection.h"
#include "platform/ado/error.h"
#include "platform/ado/param_values.h"
#include "platform/ado/stored_proc.h"
#include "tests/accountingdb/embedded_fixture.h"

namespace dravolen::accountingdb {
namespace {

class HandlePoolTest : public testing::EmbeddedDatabaseTest {
protected:
    void SetUp() override {
        // Handles other tests of this binary left behind are no concern here.
        HandlePool::process().clear();
        EmbeddedDatabaseTest::SetUp();
        // Opened directly and not taken from the pool, so the pool still has no idle handle when a
        // test begins.
        Db setup(file, false);
        setup.exec("CREATE TABLE pula (x INTEGER)");
    }
    // Idle handles are let go while the temporary folder still exists; the folder is a member of
    // the fixture and goes later.
    void TearDown() override { HandlePool::process().clear(); }

    // The first column of the first row, or -1 when there is no row, a value none of the counts
    // here can have.
    static std::int64_t number(Db& db, const std::string& sql) {
        Stmt s(db, sql);
        return s.step() ? s.integer(0) : -1;
    }

    // Makes a session without the ADO layer, so that a test can reach its handle and transaction
    // count. Destroying the session gives the handle back to the pool.
    std::unique_ptr<EmbeddedSession> session(const std::string& password = kPassword, int timeout = 30) {
        ado::SessionOptions options;
        options.commandTimeout = timeout;
        return std::make_unique<EmbeddedSession>(folder, ado::ConnectionString::parse(connectionString(kDatabase, password)),
                                                 options);
    }

    bool walExists() { return std::filesystem::exists(file + "-wal"); }

    HandlePool& pool = HandlePool::process();
};

// What one user leaves on a handle, and what the next user of that handle
// must find instead.
struct Leftover {
    const char* name;
    // An SQL script run on the handle just before it is given back.
    const char* dirt;
    const char* probe;
    std::int64_t clean;
};

// The name with a quote in it is a"b once unescaped; a cleanup that builds its DROP statement
// without doubling the quote would fail on it. The last row deletes what it inserted, so only the
// remembered row id is left to find.
const Leftover kLeftovers[] = {
    {"open transaction", "BEGIN IMMEDIATE; INSERT INTO pula VALUES (1)", "SELECT count(*) FROM pula", 0},
    {"open savepoint", "SAVEPOINT s; INSERT INTO pula VALUES (2)", "SELECT count(*) FROM pula", 0},
    {"temporary table", "CREATE TEMP TABLE robocza (y); INSERT INTO robocza VALUES (1)",
     "SELECT count(*) FROM temp.sqlite_master", 0},
    {"temporary view and trigger",
     "CREATE TEMP VIEW widok AS SELECT 1; CREATE TEMP TRIGGER wyzwalacz AFTER INSERT ON pula BEGIN SELECT 1; END",
     "SELECT count(*) FROM temp.sqlite_master", 0},
    {"temporary table with a quote in its name", "CREATE TEMP TABLE \"a\"\"b\" (y)",
     "SELECT count(*) FROM temp.sqlite_master", 0},
    {"foreign keys switched off", "PRAGMA foreign_keys=OFF", "PRAGMA foreign_keys", 1},
    {"synchronous switched to full", "PRAGMA synchronous=FULL", "PRAGMA synchronous", 1},
    {"last inserted row", "INSERT INTO pula VALUES (3); DELETE FROM pula", "SELECT last_insert_rowid()", 0},
};

TEST_F(HandlePoolTest, AGivenBackHandleCarriesNothingOfItsUserIntoTheNext) {
    for (const Leftover& one : kLeftovers) {
        SCOPED_TRACE(one.name);
        auto db = pool.take(file);
        // Kept only to compare addresses later, since db is moved from when it is given back.
        sqlite3* handle = db->handle();
        db->exec(one.dirt);
        db->setTimeout(1);
        pool.giveBack(std::move(db));
        // Shows that the handle was kept and cleaned; a pool that simply closed dirty handles
        // would pass the probes with a new one.
        ASSERT_EQ(pool.idleCount(file), 1u);
        auto again = pool.take(file);
        EXPECT_EQ(again->handle(), handle);  // the same handle, taken back
        EXPECT_FALSE(again->inTransaction());
        EXPECT_EQ(number(*again, one.probe), one.clean);
        pool.giveBack(std::move(again));
    }
    // Nor holds a lock: another connection writes at once.
    Db other(file, false);
    // With a short wait, a lock left behind shows as a failure instead of a long pause.
    other.setTimeout(1);
    EXPECT_NO_THROW(other.exec("BEGIN IMMEDIATE; INSERT INTO pula VALUES (9); COMMIT"));
}

TEST_F(HandlePoolTest, ASessionClosedInsideATransactionLeavesNoneToTheNext) {
    ado::Connection first;
    connect(first);
    first.execute(" BEGIN TRAN ");
    ado::TRADOStoredProc log{first, "spRS_logZapiszBlad", "LOG_IMPORT_RS_ZAPISZ_BLAD;1",
                             ado::parseParamList("@ID_IMPORTU guid, @BLAD str(255)")};
    log.setParam("@ID_IMPORTU", "{11111111-2222-3333-4444-555555555555}");
    log.setParam("@BLAD", "niezatwierdzony");
    log.execProc();
    // Closed with the row written but neither committed nor rolled back.
    first.close();
    ASSERT_EQ(pool.idleCount(file), 1u);

    auto next = session();
    EXPECT_EQ(pool.idleCount(file), 0u);  // the same handle serves it
    EXPECT_EQ(next->tranCount(), 0);
    ASSERT_NE(next->handle(), nullptr);
    EXPECT_FALSE(next->handle()->inTransaction());
    // There is nothing to commit here. Had the first user's transaction come along with the
    // handle, this would make its row permanent, and the count below would be 1.
    next->executeText({" IF @@TRANCOUNT>0 COMMIT ", {}, false, 30});
    next.reset();
    EXPECT_EQ(control().count("log_import_bledy"), 0);
}

TEST_F(HandlePoolTest, APooledCloseLeavesTheWriteAheadLogUntilThePoolLetsGo) {
    {
        auto one = session();
        one->executeText({" BEGIN TRAN ", {}, false, 30});
        // Written straight on the session's handle, inside the transaction begun above, so the
        // commit that follows puts it into the log.
        Stmt(*one->handle(), "INSERT INTO pula VALUES (1)").run();
        one->executeText({" IF @@TRANCOUNT>0 COMMIT ", {}, false, 30});
    }
    // The file's only connection closed without folding the log in.
    ASSERT_TRUE(walExists());
    EXPECT_GT(std::filesystem::file_size(file + "-wal"), 0u);
    // Closing the last connection to a file makes SQLite fold the log in and delete it.
    pool.clear();
    EXPECT_FALSE(walExists());
    Db check(file, false);
    // The row is found with the log gone, so it was folded into the file and not lost.
    EXPECT_EQ(number(check, "SELECT count(*) FROM pula"), 1);
}

TEST_F(HandlePoolTest, ADatabaseMadeAgainIsNotServedFromAStaleHandle) {
    // Opens a session and ends it at once, which leaves one idle handle on the file about to be
    // replaced.
    session().reset();
    ASSERT_EQ(pool.idleCount(file), 1u);
    // The idle handle still has the removed files open, while the same path soon names another
    // database.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file + suffix);
    TestControl::createTestDatabase(folder, kDatabase, true, kLogin, "another password");
    // The new database's write-ahead log holds a commit not yet folded in
    // while the stale handle is let go: it must stay.
    auto fresh = std::make_unique<Db>(file, false);
    fresh->exec("CREATE TABLE pula (x INTEGER); INSERT INTO pula VALUES (7)");

    std::string refused;
    try {
        // Sends the old password. The stale handle would still find it valid in the removed file,
        // so a refusal proves that the new file was asked.
        session();
    } catch (const ado::DatabaseError& e) {
        refused = e.what();
    }
    EXPECT_EQ(refused, "Login failed for user 'dravolen_tech'.");
    EXPECT_NO_THROW(session("another password"));

    // Lets the pool's handles go while fresh is still open. SQLite's log is found by name, so an
    // old handle must not remove the one that now belongs to the new database.
    pool.clear();
    // Read by a connection of its own while the commit is still only in
    // the log.
    Db check(file, false);
    // The table itself was made in the same log, so without the log this query would fail, not
    // just count 0.
    EXPECT_EQ(number(check, "SELECT count(*) FROM pula"), 1);
    EXPECT_TRUE(walExists());
}

TEST_F(HandlePoolTest, TwoThreadsNeverHoldTheSameHandleAtOnce) {
    std::mutex mutex;
    // inUse holds the handles in use at the moment, seen each one ever met; both are guarded by
    // the mutex.
    std::set<const Db*> inUse, seen;
    std::atomic<int> shared{0}, failures{0};
    auto work = [&] {
        for (int i = 0; i < 100; ++i) {
            try {
                auto s = session();
                {
                    std::lock_guard lock(mutex);
                    // insert reports false when the address is already there, which means the
                    // other thread is holding that handle.
                    if (!inUse.insert(s->handle()).second) ++shared;
                    seen.insert(s->handle());
                }
                s->executeText({" BEGIN TRAN ", {}, false, 30});
                Stmt(*s->handle(), "INSERT INTO pula VALUES (1)").run();
                s->executeText({" IF @@TRANCOUNT>0 COMMIT ", {}, false, 30});
                {
                    std::lock_guard lock(mutex);
                    // Taken out before the session ends. Once the handle is back in the pool the
                    // other thread may get it, and a late erase would count that as sharing.
                    inUse.erase(s->handle());
                }
            } catch (const std::exception&) {
                // An exception leaving a thread's function would end the whole program, so it is
                // counted here and checked after the join.
                ++failures;
            }
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(shared.load(), 0);
    EXPECT_EQ(failures.load(), 0);
    // Each thread holds one session at a time, so 200 sessions need at most two handles.
    EXPECT_LE(seen.size(), 2u);  // handles were taken back, not opened anew
    Db check(file, false);
    // Two threads times 100 rounds of one row each: no insert was lost or rolled back.
    EXPECT_EQ(number(check, "SELECT count(*) FROM pula"), 200);
}

}  // namespace
}  // namespace dravolen::accountingdb
