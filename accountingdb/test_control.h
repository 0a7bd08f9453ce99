#pragma once
// Test support over the embedded database's own tables: the journal of
// every command and call, injected failures and forced answers. Opened on
// the database file beside the sessions that use it.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "accountingdb/journal.h"
#include "accountingdb/sqlite.h"
#include "platform/ado/provider.h"

namespace dravolen::accountingdb {

struct JournalEntry {
    std::int64_t seq = 0;
    std::string kind;  // "login", "command", "call", "query"
    std::string name;  // procedure, command text as sent, or database name at a login
    std::string op;    // "BEGIN", "COMMIT", "ROLLBACK", "NONE" (a command without effect), "REFUSED", ...
    std::string application;  // the session's application name
    std::vector<std::pair<std::string, Value>> params;

    bool hasParam(std::string_view name) const;
    // The value sent for a parameter; raises std::out_of_range when absent.
    const Value& param(std::string_view name) const;
};

struct ForcedAnswer {
    int returnValue = 0;
    std::vector<std::pair<std::string, Value>> outputs;  // by the procedure's parameter names
    std::optional<ado::RowSet> rows;
};

class TestControl {
public:
    // Makes a test database: the schema with the journal, the injected
    // failures and the forced answers (see createDatabase).
    static std::string createTestDatabase(const std::string& dataFolder, std::string_view name, bool demo,
                                          std::string_view techLogin, std::string_view techPassword);

    // Any database may be read and prepared; the journal, the failures and
    // the forced answers are refused on a production database.
    explicit TestControl(const std::string& databaseFile);

    std::vector<JournalEntry> journal();
    // The calls of one procedure (name without regard to case), in order.
    std::vector<JournalEntry> calls(std::string_view procedure);

    // The nth call (counting from 1, since the last clear) of the procedure fails with message.
    void injectFailure(std::string_view procedure, int nth, std::string_view message);
    // The nth effective commit fails with message; its transaction stays open.
    void injectCommitFailure(int nth, std::string_view message);
    // The process making the nth call of the procedure (or the nth
    // effective commit, procedure "COMMIT") ends there with
    // _exit(kCrashExitCode), as a crash would end it: nothing after it runs,
    // its open transaction is left to the database.
    static constexpr int kCrashExitCode = 86;
    void injectCrash(std::string_view procedure, int nth);
    // The process making that call stops itself there (SIGSTOP) and goes
    // on when it is continued: a posting held in the middle.
    void injectStop(std::string_view procedure, int nth);
    // The nth call answers this instead of running the procedure.
    void forceAnswer(std::string_view procedure, int nth, const ForcedAnswer& answer);

    // Empties the journal, the failures and the forced answers.
    void clear();

    // Direct reading of the database for a test's checks.
    ado::RowSet query(std::string_view sql, const std::vector<Value>& params = {});
    std::int64_t count(std::string_view table);
    // Direct writing, for a test's preparation.
    void exec(std::string_view sql, const std::vector<Value>& params = {});

private:
    // The journal records this process's sessions have not written yet,
    // written now; refuses a production database.
    void flushJournal();

    Db db_;
    bool test_ = false;
    std::shared_ptr<PendingJournal> pending_;
};

}  // namespace dravolen::accountingdb
