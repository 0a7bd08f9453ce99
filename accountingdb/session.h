#pragma once
// One session of the embedded accounting database: the login checked
// against its technical logins, the transaction commands with an
// @@TRANCOUNT of its own, the registered procedures and texts; on a test
// database also the call journal and the test's injected failures and
// forced answers. A production database is never asked for either.
#include <memory>
#include <string>
#include <vector>

#include "accountingdb/journal.h"
#include "accountingdb/procedures.h"
#include "accountingdb/schema.h"
#include "accountingdb/sqlite.h"
#include "platform/ado/provider.h"

namespace dravolen::accountingdb {

class EmbeddedSession : public ado::Session {
public:
    EmbeddedSession(const std::string& dataFolder, const ado::ConnectionString& values,
                    const ado::SessionOptions& options);
    ~EmbeddedSession() override;

    ado::RowSet executeText(const ado::TextRequest& request) override;
    ado::ProcedureReply callProcedure(const ado::ProcedureRequest& request) override;
    void close() override;

    int tranCount() const { return tranCount_; }
    const SessionContext& context() const { return context_; }
    // The database handle while the session is open.
    Db* handle() { return db_.get(); }

private:
    struct Outcome {
        std::unique_ptr<ProcCall> call;
        bool forced = false;
        int returnValue = 0;
        std::vector<std::pair<std::string, Value>> forcedOutputs;
        ado::RowSet rows;
    };

    bool isTest() const { return kind_ == DatabaseKind::Test; }
    void login(const ado::ConnectionString& values);
    void journal(JournalRecord record);
    void rollback();
    void commit();
    // COMMIT of the open transaction, with the pending journal records in it.
    void commitWithJournal();
    // Injected failure, forced answer or the body itself; the journal
    // record goes to the pending journal first.
    // supplied: which parameters the call named (empty: each one it gave a value).
    Outcome run(const ProcedureDef& def, std::vector<Value> args, JournalRecord record,
                std::vector<bool> supplied = {});
    // The body (or forced answer) as one call of the procedure; write:
    // whether it runs inside a transaction or savepoint of its own.
    void runBody(const ProcedureDef& def, const std::string& op, Outcome& o, std::vector<Value> args, bool watched,
                 std::vector<bool> supplied);
    void checkInjectedFailure(const std::string& op);
    bool loadForcedAnswer(const std::string& op, Outcome& outcome);
    int callCount(const std::string& op);

    std::unique_ptr<Db> db_;
    DatabaseKind kind_ = DatabaseKind::Production;
    std::shared_ptr<PendingJournal> pending_;
    SessionContext context_;
    int tranCount_ = 0;
    int commandTimeout_ = 30;
};

}  // namespace dravolen::accountingdb
