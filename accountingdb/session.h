#pragma once
// One session of the embedded accounting database: the login checked
// against its technical logins, the transaction commands with an
// @@TRANCOUNT of its own, the registered procedures and texts, the call
// journal, and the test's injected failures and forced answers.
#include <memory>
#include <string>
#include <vector>

#include "accountingdb/journal.h"
#include "accountingdb/procedures.h"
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

private:
    struct Outcome {
        std::unique_ptr<ProcCall> call;
        bool forced = false;
        int returnValue = 0;
        std::vector<std::pair<std::string, Value>> forcedOutputs;
        ado::RowSet rows;
    };

    void journal(JournalRecord record);
    void rollback();
    void commit();
    // Journal, injected failure, forced answer or the body itself.
    Outcome run(const ProcedureDef& def, std::vector<Value> args, JournalRecord record);
    void checkInjectedFailure(const std::string& op);
    bool loadForcedAnswer(const std::string& op, Outcome& outcome);
    int callCount(const std::string& op);

    std::unique_ptr<Db> db_;
    SessionContext context_;
    int tranCount_ = 0;
    int commandTimeout_ = 30;
    // Journal records written inside the open transaction: written again
    // after a rollback, so the journal keeps every call.
    std::vector<JournalRecord> pendingJournal_;
};

}  // namespace dravolen::accountingdb
