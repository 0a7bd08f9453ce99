/*
 * Runs SQL texts and procedure calls over one ODBC connection, each on a statement handle that
 * lives for a single call. A call checks that the session is usable, notes its activity for the
 * log, binds its parameters, executes, and drains the results before outputs are read. Apart from
 * starting the environment and disconnecting, a failed driver call ends in fail, which reads and
 * logs the diagnostics, closes the session when their state demands it, and throws. The flag
 * connected_ ties these together: it tells whether a disconnect is due and whether statement
 * handles still exist.
 */
#include "platform/odbc/odbc_session.h"

#include "platform/ado/error.h"
#include "platform/odbc/diagnostics.h"
#include "platform/odbc/result_reader.h"
#include "platform/odbc/statement_text.h"
#include "platform/odbc/value_buffers.h"
#include "platform/text/codepage.h"

namespace dravolen::odbc {
namespace {

SQLPOINTER integerAttribute(SQLULEN value) { return reinterpret_cast<SQLPOINTER>(value); }

// A Windows-1250 text for the driver's wide functions, ending in a zero.
// Texts go through them: FreeTDS reads the 8-bit connection string and
// statement texts as Latin-1 whatever its client charset, which would
// change every Polish letter.
std::vector<SQLWCHAR> wideText(const std::string& text) {
    std::vector<SQLWCHAR> out = toSqlWChars(text::cp1250ToUtf16(text));
    out.push_back(0);
    return out;
}

// More results than any statement of the service produces: a driver that
// never ends the list fails the call instead of looping.
constexpr size_t kMostResults = 100000;

// Levels other than Serializable become read committed.
SQLULEN isolationOf(ado::IsolationLevel level) {
    return level == ado::IsolationLevel::Serializable ? SQL_TXN_SERIALIZABLE : SQL_TXN_READ_COMMITTED;
}

}  // namespace

// One statement handle, freed on every path.
class OdbcSession::Statement {
public:
    Statement(OdbcSession& session, int timeoutSeconds) : session_(session) {
        session.check(SQLAllocHandle(SQL_HANDLE_STMT, session.dbc_, &handle_), SQL_HANDLE_DBC, session.dbc_);
        // Zero means no time limit in ODBC; a negative value is treated the same way.
        SQLULEN timeout = timeoutSeconds > 0 ? static_cast<SQLULEN>(timeoutSeconds) : 0;
        try {
            check(SQLSetStmtAttr(handle_, SQL_ATTR_QUERY_TIMEOUT, integerAttribute(timeout), 0));
        } catch (...) {
            // The destructor does not run for an object whose constructor threw, so the handle is
            // freed here.
            release();
            throw;
        }
    }
    ~Statement() { release(); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    SQLHSTMT handle() const { return handle_; }
    void check(SQLRETURN rc) { session_.check(rc, SQL_HANDLE_STMT, handle_); }
    [[noreturn]] void fail() { session_.fail(SQL_HANDLE_STMT, handle_); }

    void bind(std::vector<ParamBinding>& bindings) {
        // Markers count from 1. The driver keeps the addresses of each buffer and indicator and
        // uses them during execution, so the vector must neither grow nor go before the results
        // are drained.
        for (size_t i = 0; i < bindings.size(); ++i) {
            ParamBinding& b = bindings[i];
            check(SQLBindParameter(handle_, static_cast<SQLUSMALLINT>(i + 1), b.ioType, b.cType, b.sqlType,
                                   b.columnSize, b.decimalDigits, b.buffer.data(),
                                   static_cast<SQLLEN>(b.buffer.size()), &b.indicator));
        }
    }

private:
    // A disconnect has already freed the statements of its connection.
    void release() {
        // fail can disconnect while this object is alive; connected_ is then already false when
        // the exception unwinds to here.
        if (handle_ != SQL_NULL_HSTMT && session_.connected_) SQLFreeHandle(SQL_HANDLE_STMT, handle_);
        handle_ = SQL_NULL_HSTMT;
    }

    OdbcSession& session_;
    SQLHSTMT handle_ = SQL_NULL_HSTMT;
};

// The order of the calls matters: the ODBC version must be set before a connection handle is
// allocated, and the login time-out before connecting. secret_ is ready before the body because
// fail masks with it from the first failing check on.
OdbcSession::OdbcSession(const std::string& connectionText, std::string secret,
                         const ado::SessionOptions& options, int loginTimeoutSeconds, LongTexts longTexts)
    : secret_(std::move(secret)), longTexts_(longTexts), activity_("connect") {
    try {
        // Without an environment handle there is nothing to read diagnostics from, so this error
        // has a fixed text.
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_)))
            throw ado::DatabaseError("The ODBC driver manager could not be started");
        check(SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, integerAttribute(SQL_OV_ODBC3), 0), SQL_HANDLE_ENV, env_);
        check(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_), SQL_HANDLE_ENV, env_);
        if (loginTimeoutSeconds > 0)
            check(SQLSetConnectAttr(dbc_, SQL_ATTR_LOGIN_TIMEOUT,
                                    integerAttribute(static_cast<SQLULEN>(loginTimeoutSeconds)), 0),
                  SQL_HANDLE_DBC, dbc_);
        std::vector<SQLWCHAR> wide = wideText(connectionText);
        check(SQLDriverConnectW(dbc_, nullptr, wide.data(), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT),
              SQL_HANDLE_DBC, dbc_);
        // Set as soon as the connection stands, so that a failure in the attributes below leads to
        // a real disconnect before the handles are freed.
        connected_ = true;
        check(SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, integerAttribute(SQL_AUTOCOMMIT_ON), 0), SQL_HANDLE_DBC,
              dbc_);
        check(SQLSetConnectAttr(dbc_, SQL_ATTR_TXN_ISOLATION, integerAttribute(isolationOf(options.isolation)), 0),
              SQL_HANDLE_DBC, dbc_);
    } catch (...) {
        disconnect();
        throw;
    }
}

OdbcSession::~OdbcSession() { disconnect(); }

void OdbcSession::disconnect() {
    // The server rolls back what the session left open when it goes; a
    // disconnect the driver refuses still frees the handles, and is logged.
    if (connected_ && !SQL_SUCCEEDED(SQLDisconnect(dbc_)))
        writeDiagnosticLog(logLines("disconnect", diagnosticsOf(SQL_HANDLE_DBC, dbc_), secret_));
    // Clearing the flag and the handles lets a second call do nothing, as when the destructor
    // follows close or a failure.
    connected_ = false;
    if (dbc_ != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    if (env_ != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env_);
    dbc_ = SQL_NULL_HDBC;
    env_ = SQL_NULL_HENV;
}

void OdbcSession::close() { disconnect(); }

void OdbcSession::ensureUsable() const {
    // A broken session is also disconnected, so this test must come first for the caller to learn
    // the cause.
    if (broken_)
        throw ado::DatabaseError(
            "The database session was closed after a lost connection or a time-out; it must be opened again.");
    if (!connected_) throw ado::DatabaseError("Operation is not allowed when the object is closed.");
}

void OdbcSession::fail(SQLSMALLINT handleType, SQLHANDLE handle) {
    // Read before any disconnect, which frees the handle that holds the diagnostics.
    std::vector<DiagRecord> records = diagnosticsOf(handleType, handle);
    writeDiagnosticLog(logLines(activity_, records, secret_));
    std::string message = describe(records, secret_);
    // A failure while still connecting leaves connected_ false and is just thrown; the
    // constructor's handler frees the handles.
    if (connected_ && endsSession(records)) {
        broken_ = true;
        disconnect();
    }
    throw ado::DatabaseError(message);
}

void OdbcSession::check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle) {
    if (!SQL_SUCCEEDED(rc)) fail(handleType, handle);
}

ado::RowSet OdbcSession::drainResults(Statement& statement, SQLRETURN rc, bool wantRows) {
    SQLHSTMT st = statement.handle();
    FailureHandler failure = [this](SQLSMALLINT type, SQLHANDLE handle) { fail(type, handle); };
    ado::RowSet rows;
    bool rowsRead = !wantRows;
    for (size_t results = 0;; ++results) {
        if (results >= kMostResults)
            throw ado::DatabaseError("The statement returned more than " + std::to_string(kMostResults) + " results");
        // results is 0 for the execute's own answer. SQL_NO_DATA there moves on to SQLMoreResults;
        // if that also gives SQL_NO_DATA, results is 1 and the loop ends.
        if (rc == SQL_NO_DATA) {
            if (results > 0) break;
        } else {
            if (!SQL_SUCCEEDED(rc)) statement.fail();
            // A result without columns, such as an update's row count, is passed over. Once one
            // with columns is read, later row sets are skipped unread.
            if (!rowsRead) {
                SQLSMALLINT columns = 0;
                statement.check(SQLNumResultCols(st, &columns));
                if (columns > 0) {
                    rows = readResult(st, failure);
                    rowsRead = true;
                }
            }
        }
        // An error of a later statement in the batch comes back here and is thrown in the next
        // round, so rows already read are given up.
        rc = SQLMoreResults(st);
    }
    return rows;
}

ado::RowSet OdbcSession::executeText(const ado::TextRequest& request) {
    ensureUsable();
    activity_ = "SQL text";
    Statement statement(*this, request.timeoutSeconds);
    SQLRETURN rc;
    std::vector<ParamBinding> bindings;
    if (request.params.empty()) {
        // Sent as a batch of its own, so that a transaction it begins or
        // ends is the session's.
        rc = SQLExecDirectW(statement.handle(), wideText(request.text).data(), SQL_NTS);
    } else {
        // Reached only with parameters; a text without them is sent unscanned, with any ":name"
        // left in place.
        MarkedQuery query = markNamedParameters(request.text, request.params);
        bindings.reserve(query.markers.size());
        // One binding per marker, not per parameter: a name used twice in the text is bound twice
        // from the same value.
        for (size_t index : query.markers) {
            ado::ParamSpec spec = request.params[index].spec;
            // Only rows are returned from a text, so every parameter is sent as input whatever
            // direction it declares.
            spec.direction = ado::Direction::Input;
            bindings.push_back(bindingFor(spec, request.params[index].value, longTexts_));
        }
        statement.check(SQLPrepareW(statement.handle(), wideText(query.text).data(), SQL_NTS));
        statement.bind(bindings);
        rc = SQLExecute(statement.handle());
    }
    return drainResults(statement, rc, request.wantRows);
}

ado::ProcedureReply OdbcSession::callProcedure(const ado::ProcedureRequest& request) {
    ensureUsable();
    const std::string name = callableProcedureName(request.procedure);
    activity_ = "call " + name;

    // The return value's marker comes first in the call text, the other
    // parameters follow in the list's order.
    std::vector<size_t> order;
    // For parameters {input, return value, output} order becomes {0}, then {1, 0}, then {1, 0, 2}.
    // A return value already found is at the front, which is how a second one is noticed.
    for (size_t i = 0; i < request.params.size(); ++i) {
        if (request.params[i].spec.direction != ado::Direction::ReturnValue)
            order.push_back(i);
        else if (!order.empty() && request.params[order.front()].spec.direction == ado::Direction::ReturnValue)
            throw ado::DatabaseError(name + ": a procedure has only one return value");
        else
            order.insert(order.begin(), i);
    }

    std::vector<ParamBinding> bindings;
    bindings.reserve(order.size());
    for (size_t i : order)
        bindings.push_back(bindingFor(request.params[i].spec, request.params[i].value, longTexts_));

    // Declared after bindings, the statement is destroyed before them, also when an exception
    // passes.
    Statement statement(*this, request.timeoutSeconds);
    statement.bind(bindings);
    SQLRETURN rc = SQLExecDirectW(statement.handle(), wideText(callText(name, request.params)).data(), SQL_NTS);

    ado::ProcedureReply reply;
    // The driver may fill outputs and the return value only when the last result has been passed,
    // so boundValue must wait for this.
    reply.rows = drainResults(statement, rc, request.wantRows);
    reply.values.resize(request.params.size());
    for (size_t k = 0; k < order.size(); ++k) {
        // Puts values back into the request's order: with order {1, 0, 2}, bindings[0] fills
        // values[1]. An input is returned as the caller gave it, not as converted for binding.
        const ado::BoundParam& p = request.params[order[k]];
        reply.values[order[k]] =
            p.spec.direction == ado::Direction::Input ? p.value : boundValue(p.spec, bindings[k]);
    }
    return reply;
}

}  // namespace dravolen::odbc
