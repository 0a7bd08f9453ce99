#pragma once
// A database session through the ODBC driver manager: one connection with
// autocommit on (the service sends its own transaction commands), the
// asked isolation level, a time-out per command, stored procedures through
// the call escape and queries with bound parameters.
//
// After a lost connection or a time-out the session closes itself; every
// later call raises an error instead of working on a half-used connection.
#include <sql.h>
#include <sqlext.h>

#include <string>

#include "platform/ado/provider.h"
#include "platform/odbc/value_buffers.h"

namespace dravolen::odbc {

class OdbcSession final : public ado::Session {
public:
    // Connects with a complete ODBC connection string. secret (the
    // password) is masked wherever a driver message might repeat it.
    // longTexts: how the driver wants (max) texts bound. Raises
    // ado::DatabaseError with the driver's diagnostics.
    OdbcSession(const std::string& connectionText, std::string secret, const ado::SessionOptions& options,
                int loginTimeoutSeconds, LongTexts longTexts = LongTexts::LongTypes);
    ~OdbcSession() override;
    OdbcSession(const OdbcSession&) = delete;
    OdbcSession& operator=(const OdbcSession&) = delete;

    ado::RowSet executeText(const ado::TextRequest& request) override;
    ado::ProcedureReply callProcedure(const ado::ProcedureRequest& request) override;
    void close() override;

    // True once a lost connection or a time-out has ended the session.
    bool broken() const { return broken_; }

private:
    class Statement;

    void ensureUsable() const;
    // Logs the diagnostics of the handle and raises them; ends the session
    // when they say it cannot go on.
    [[noreturn]] void fail(SQLSMALLINT handleType, SQLHANDLE handle);
    void check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle);
    void disconnect();

    // Reads the rows of the first result with columns when wanted, then
    // passes every remaining result, so that outputs become readable. An
    // execute answering SQL_NO_DATA (a first statement that changed no row)
    // may still have results after it: they are passed all the same.
    ado::RowSet drainResults(Statement& statement, SQLRETURN executed, bool wantRows);

    std::string secret_;
    LongTexts longTexts_;
    // What the session is doing, for the log lines of a failure.
    std::string activity_;
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    bool connected_ = false;
    bool broken_ = false;
};

}  // namespace dravolen::odbc
