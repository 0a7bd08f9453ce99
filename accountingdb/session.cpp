/*
 * Answers a client's procedure calls and command texts from a SQLite file, keeping a nested
 * transaction count on top of SQLite's single transaction. A session takes a pooled handle, checks
 * schema and login, and gives the handle back on close. callProcedure and executeText match a
 * request to its catalogue entry and shape the arguments; run journals the call and chooses
 * read-only or transactional execution; runBody executes the body and fills the Outcome the reply
 * is built from. The journal record must be added before injected failures and forced answers are
 * looked up, because callCount includes the current call.
 */
#include "accountingdb/session.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <unordered_set>

#include "accountingdb/embedded_provider.h"
#include "accountingdb/handle_pool.h"
#include "accountingdb/password.h"
#include "accountingdb/schema.h"
#include "accountingdb/test_control.h"
#include "platform/ado/error.h"
#include "platform/ado/param_values.h"
#include "platform/text/codepage.h"

namespace dravolen::accountingdb {
namespace {

using ado::DatabaseError;
using ado::Direction;

// The command time-out of one statement; afterwards the session's own.
class TimeoutScope {
public:
    // Db::setTimeout starts a deadline from now, so the destructor does not resume the old one: it
    // gives the session a fresh allowance of restore seconds after the call.
    TimeoutScope(Db& db, int seconds, int restore) : db_(db), restore_(restore) { db_.setTimeout(seconds); }
    ~TimeoutScope() { db_.setTimeout(restore_); }

private:
    Db& db_;
    int restore_;
};

// Accepts a name with the group number 1 and strips it: "Foo;1" becomes "Foo", while "Foo;2" is
// refused as unknown.
std::string procedureName(const std::string& requested) {
    size_t semicolon = requested.find(';');
    if (semicolon == std::string::npos) return requested;
    if (requested.substr(semicolon) != ";1")
        throw DatabaseError("Could not find stored procedure '" + requested + "'.");
    return requested.substr(0, semicolon);
}

// Serves the conversion message only; types without a case of their own are reported as varchar.
const char* sqlTypeName(ado::ParamType t) {
    switch (t) {
        case ado::ParamType::Integer: return "int";
        case ado::ParamType::Decimal: return "numeric";
        case ado::ParamType::Money: return "money";
        case ado::ParamType::DateTime: return "datetime";
        case ado::ParamType::Bit: return "bit";
        default: return "varchar";
    }
}

// An argument as the procedure's own declaration takes it.
Value shapeArgument(const ado::ParamSpec& spec, const Value& v) {
    // NULL fits any declared type and skips the conversion, so a procedure has to expect it in
    // each parameter.
    if (v.isNull()) return v;
    if (spec.type == ado::ParamType::Guid) {
        std::string guid;
        if (!normaliseGuid(v.asString(), guid))
            throw DatabaseError("Conversion failed when converting from a character string to uniqueidentifier.");
        return Value(guid);
    }
    try {
        // A failed conversion is rethrown as a DatabaseError, so the client sees one kind of error
        // whatever the argument's type.
        return ado::conformToParam(spec, v);
    } catch (const ConversionError&) {
        const char* from = v.kind() == ValueKind::WString ? "nvarchar" : "varchar";
        throw DatabaseError(std::string("Error converting data type ") + from + " to " + sqlTypeName(spec.type) + ".");
    }
}

bool isOutput(Direction d) { return d == Direction::Output || d == Direction::InputOutput; }

// Gives the index shared by def.params, the argument list and the supplied flags, or -1 when no
// declared name matches; case is ignored.
int findParam(const ProcedureDef& def, std::string_view name) {
    for (size_t i = 0; i < def.params.size(); ++i)
        if (text::equalsNoCase(def.params[i].name, name)) return static_cast<int>(i);
    return -1;
}

// Procedures that wrote nothing when they last ran: they run outside any
// transaction of their own until one of them writes after all.
class ReadOnlyProcedures {
public:
    // Definitions are known by address, so a ProcedureDef must stay where it is for as long as
    // this set is consulted. The mutex is needed because the sets are shared by the sessions of
    // the process.
    bool contains(const ProcedureDef* def) {
        std::lock_guard lock(mutex_);
        return readOnly_.count(def) > 0;
    }
    // Having written once is final: a procedure that writes in one run and nothing in the next
    // stays in writers_ and is not tried as read-only again. This avoids running it twice whenever
    // its input makes it write.
    void learn(const ProcedureDef* def, bool wrote) {
        std::lock_guard lock(mutex_);
        if (wrote) {
            readOnly_.erase(def);
            writers_.insert(def);
        } else if (!writers_.count(def)) {
            readOnly_.insert(def);
        }
    }
    bool knownWriter(const ProcedureDef* def) {
        std::lock_guard lock(mutex_);
        return writers_.count(def) > 0;
    }

private:
    std::mutex mutex_;
    std::unordered_set<const ProcedureDef*> readOnly_, writers_;
};

ReadOnlyProcedures& readOnlyProcedures() {
    static ReadOnlyProcedures known;
    return known;
}

// Raised before the first write of a procedure that ran as read-only: it
// has written nothing yet and is run again inside a transaction.
struct WriteNeeded {};

// Stmt::step calls this before handing the statement to SQLite, so the exception unwinds through
// C++ frames only and the write has not begun. WriteNeeded does not derive from std::exception, so
// handlers for that type let it through to run.
void throwWriteNeeded(void*) { throw WriteNeeded{}; }
// The context is the address of a local flag in runBody, which is why the watcher must be removed
// before that function is left.
void noteWrite(void* flag) { *static_cast<bool*>(flag) = true; }

}  // namespace

// When this constructor throws, the destructor does not run: the handle is then closed with db_
// instead of going back to the pool.
EmbeddedSession::EmbeddedSession(const std::string& dataFolder, const ado::ConnectionString& values,
                                 const ado::SessionOptions& options) {
    context_.database = values.get("Initial Catalog");
    std::string file = databaseFile(dataFolder, context_.database);
    const std::string cannotOpen =
        "Cannot open database \"" + context_.database + "\" requested by the login. The login failed.";
    if (!std::filesystem::is_regular_file(file)) {
        // A data folder that is not there is the likelier mistake: name it.
        const std::string folder = file.substr(0, file.find_last_of('/'));
        if (!std::filesystem::is_directory(folder))
            throw DatabaseError(cannotOpen + " The data folder " + folder + " does not exist.");
        throw DatabaseError(cannotOpen);
    }
    try {
        db_ = HandlePool::process().take(file);
        // Set before the first read, so that waiting for a lock during the schema check is bounded
        // by the client's command time-out.
        commandTimeout_ = options.commandTimeout;
        db_->setTimeout(commandTimeout_);
        int version = schemaVersion(*db_);
        // Version 0 (no schema) and 1 are refused here; 2 to 6 are brought up to 7 by applySchema
        // below, and 7 is used as it is.
        if (version < kOldestSchemaVersion) throw DatabaseError(cannotOpen);
        kind_ = databaseKind(*db_);
        if (version < kSchemaVersion) applySchema(*db_, kind_);
    } catch (const DatabaseError& e) {
        // These two texts are the ones Db::raise throws for an expired deadline and a lock wait.
        // They keep their wording so the client can tell a busy file from a failed login; a change
        // there must be made here too.
        if (std::string_view(e.what()) == "Query timeout expired" ||
            std::string_view(e.what()) == "Lock request time out period exceeded.")
            throw;
        throw DatabaseError(cannotOpen);
    }
    // Has to come before login, which already writes a journal record. A null pending_ is what
    // marks the session as keeping no journal.
    if (isTest()) pending_ = PendingJournal::of(file);
    login(values);
}

void EmbeddedSession::login(const ado::ConnectionString& values) {
    context_.technicalLogin = values.get("User ID");
    context_.applicationName = values.get("Application Name");
    StoredPassword stored;
    bool known = false;
    {
        // The inner block ends the statement before the password is checked; left standing on its
        // row, it would hold a read transaction open during the derivation.
        Stmt login(*db_, "SELECT salt, hash, iterations FROM tech_logins WHERE login = ?");
        login.bind(1, Value(context_.technicalLogin));
        // An unknown login and a wrong password lead to the same message below.
        known = login.step();
        if (known) {
            stored.saltHex = login.text(0);
            stored.hashHex = login.text(1);
            stored.iterations = static_cast<int>(login.integer(2));
        }
    }
    // verifyPassword remembers, as a keyed digest, what it verified in this
    // process: a repeated login costs no new derivation.
    if (!known || !verifyPassword(values.password(), stored)) throw DatabaseError("Login failed for user '" + context_.technicalLogin + "'.");

    // Reached only after a successful check, so refused logins leave no record. The password is
    // not among the recorded values.
    journal({"login", context_.database, "LOGIN", context_.applicationName,
             {{"User ID", Value(context_.technicalLogin)}}});
}

EmbeddedSession::~EmbeddedSession() {
    try {
        close();
    } catch (...) {
        // Closing cannot report from here; SQLite rolls back what is open.
    }
}

void EmbeddedSession::close() {
    // A null db_ means the session is already closed, so a second close, or the destructor after
    // an explicit one, does nothing.
    if (!db_) return;
    // The command time-out counts from now, not from the last call.
    db_->setTimeout(commandTimeout_);
    try {
        // A failing rollback must not keep the journal from being flushed or the handle from being
        // returned; the pool's giveBack comes after both.
        rollback();
    } catch (...) {
    }
    // Flushed after the rollback, or the records would be written into the transaction that is
    // being undone. If this throws, db_ is still set and the destructor tries to close once more.
    if (pending_) pending_->flush(*db_);
    // The handle goes back to the pool clean, for the next session of this
    // file in the process; the file's write-ahead log is folded in later.
    HandlePool::process().giveBack(std::move(db_));
}

void EmbeddedSession::journal(JournalRecord record) {
    if (pending_) pending_->add(std::move(record));
}

// Undoes all levels at once: a count of 3 goes straight to 0. The count is cleared first, so it is
// 0 even if ROLLBACK fails. SQLite can end a transaction by itself after some errors, hence the
// question before ROLLBACK, which would fail without one.
void EmbeddedSession::rollback() {
    if (tranCount_ == 0) return;
    tranCount_ = 0;
    if (db_->inTransaction()) db_->exec("ROLLBACK");
}

// Needs an open transaction. The savepoint separates the journal rows from the procedure's writes,
// so the former can be taken out again when the commit fails; a successful COMMIT closes the
// savepoint as well.
void EmbeddedSession::commitWithJournal() {
    if (!pending_) {
        db_->exec("COMMIT");
        return;
    }
    db_->exec("SAVEPOINT procedure_journal");
    std::vector<JournalRecord> taken;
    try {
        taken = pending_->writeInto(*db_);
        db_->exec("COMMIT");
    } catch (...) {
        // The records did not reach the file: they leave the transaction,
        // which stays open, and wait for the next commit.
        if (db_->inTransaction()) {
            // ROLLBACK TO undoes the rows but leaves the savepoint on the stack; RELEASE removes
            // it, so that the next attempt starts from the same state.
            db_->exec("ROLLBACK TO procedure_journal");
            db_->exec("RELEASE procedure_journal");
        }
        pending_->giveBack(std::move(taken));
        throw;
    }
}

// Only the outermost level reaches the file: at a count of 2 this lowers it to 1 and writes
// nothing, and the next call commits. The injected failure is checked first and leaves count and
// transaction untouched.
void EmbeddedSession::commit() {
    if (tranCount_ == 0) return;
    checkInjectedFailure("COMMIT");
    if (tranCount_ > 1) {
        --tranCount_;
        return;
    }
    // If this throws, the count stays at 1 and matches the transaction that is still open, so the
    // client can commit again or roll back.
    commitWithJournal();
    tranCount_ = 0;
}

// Adds the journal rows in the file to the records still in memory: 2 rows and 1 pending record
// give 3. As the current call is journaled beforehand, the first call of an operation counts as 1.
// Valid on a test database only, since pending_ is used unchecked.
int EmbeddedSession::callCount(const std::string& op) {
    Stmt count(*db_, "SELECT count(*) FROM test_journal WHERE op = ? COLLATE NOCASE");
    count.bind(1, Value(op));
    count.step();
    return static_cast<int>(count.integer(0)) + pending_->count(op);
}

void EmbeddedSession::checkInjectedFailure(const std::string& op) {
    if (!isTest()) return;
    // Counting the calls is left out while nothing is injected for them.
    Stmt crash(*db_, "SELECT 1 FROM test_crashes WHERE op = ? LIMIT 1");
    crash.bind(1, Value(op));
    if (crash.step()) {
        // The count picks the call: a row with nth = 3 acts on the third call of this operation
        // and leaves the others alone.
        Stmt here(*db_, "SELECT action FROM test_crashes WHERE op = ? AND nth = ? LIMIT 1");
        here.bind(1, Value(op)).bind(2, Value(callCount(op)));
        if (here.step()) {
            // _exit skips destructors and exit handlers, so an open transaction is left as a
            // killed process would leave it. Any other action stops the process with SIGSTOP; once
            // continued, it goes on with the fault check below.
            if (here.text(0) == "exit") ::_exit(TestControl::kCrashExitCode);
            ::raise(SIGSTOP);
        }
    }
    Stmt any(*db_, "SELECT 1 FROM test_faults WHERE op = ? LIMIT 1");
    any.bind(1, Value(op));
    if (!any.step()) return;
    Stmt fault(*db_, "SELECT message FROM test_faults WHERE op = ? AND nth = ? LIMIT 1");
    fault.bind(1, Value(op)).bind(2, Value(callCount(op)));
    // Within run this is thrown inside the try block, so a transaction or savepoint opened for the
    // call is undone as for a real failure.
    if (fault.step()) throw DatabaseError(fault.text(0));
}

bool EmbeddedSession::loadForcedAnswer(const std::string& op, Outcome& o) {
    if (!isTest()) return false;
    Stmt any(*db_, "SELECT 1 FROM test_forced_answers WHERE op = ? LIMIT 1");
    any.bind(1, Value(op));
    if (!any.step()) return false;
    // When several answers exist for the same operation and call number, the one with the highest
    // id wins.
    Stmt answer(*db_,
                "SELECT id, return_value, has_rows FROM test_forced_answers WHERE op = ? AND nth = ? "
                "ORDER BY id DESC LIMIT 1");
    answer.bind(1, Value(op)).bind(2, Value(callCount(op)));
    if (!answer.step()) return false;
    Value id = answer.value(0);
    o.forced = true;
    // A stored NULL stands for a return value of 0.
    o.returnValue = answer.isNull(1) ? 0 : static_cast<int>(answer.integer(1));
    Stmt outputs(*db_, "SELECT name, kind, value FROM test_forced_outputs WHERE answer_id = ?");
    outputs.bind(1, id);
    while (outputs.step()) o.forcedOutputs.emplace_back(outputs.text(0), decodeValue(outputs.text(1), outputs, 2));
    Stmt fields(*db_, "SELECT name, type, size FROM test_forced_fields WHERE answer_id = ? ORDER BY position");
    fields.bind(1, id);
    while (fields.step())
        o.rows.fields.push_back(
            {fields.text(0), static_cast<ado::FieldType>(fields.integer(1)), static_cast<std::int32_t>(fields.integer(2))});
    Stmt cells(*db_,
               "SELECT row_no, position, kind, value FROM test_forced_cells WHERE answer_id = ? "
               "ORDER BY row_no, position");
    cells.bind(1, id);
    while (cells.step()) {
        // Cells are stored sparsely. A cell beyond the declared fields is dropped, and missing
        // rows are filled up: if the first cell has row_no 2, rows 0 to 2 are created and the
        // first two keep default values.
        size_t row = static_cast<size_t>(cells.integer(0)), col = static_cast<size_t>(cells.integer(1));
        if (col >= o.rows.fields.size()) continue;
        while (o.rows.rows.size() <= row) o.rows.rows.emplace_back(o.rows.fields.size());
        o.rows.rows[row][col] = decodeValue(cells.text(2), cells, 3);
    }
    return true;
}

// Makes one attempt at a call. The Outcome is reset first, as an abandoned read-only attempt may
// have left its data in it; ProcCall stays in o.call because callProcedure reads the output values
// from it afterwards. A forced answer returns before the body runs and before anything is learned
// about it.
void EmbeddedSession::runBody(const ProcedureDef& def, const std::string& op, Outcome& o, std::vector<Value> args,
                              bool watched, std::vector<bool> supplied) {
    checkInjectedFailure(op);
    o = Outcome{};
    o.call = std::make_unique<ProcCall>(*db_, context_, def, std::move(args), std::move(supplied));
    if (loadForcedAnswer(op, o)) return;
    bool wrote = false;
    // Removes the watcher when the body throws too; otherwise Db would keep a pointer to the local
    // flag wrote after this frame is gone.
    struct Unwatch {
        Db& db;
        ~Unwatch() { db.watchWrites(nullptr, nullptr); }
    } unwatch{*db_};
    // A watched run stops at its first writing statement; an unwatched one only records that there
    // was one. The BEGIN IMMEDIATE in run comes before the watcher is set and so does not count as
    // a write.
    if (watched) db_->watchWrites(&throwWriteNeeded, nullptr);
    else db_->watchWrites(&noteWrite, &wrote);
    def.body(*o.call);
    db_->watchWrites(nullptr, nullptr);
    if (!watched) readOnlyProcedures().learn(&def, wrote);
    o.returnValue = o.call->returnValue();
    o.rows = std::move(o.call->rows());
}

EmbeddedSession::Outcome EmbeddedSession::run(const ProcedureDef& def, std::vector<Value> args,
                                              JournalRecord record, std::vector<bool> supplied) {
    // Copied before the record is moved away, as the operation name is still needed for the
    // lookups in runBody.
    const std::string op = record.op;
    journal(std::move(record));
    Outcome o;
    // Keeps a DatabaseError as it is; any other exception is reduced to its message.
    auto asDatabaseError = [](const std::exception& e) -> DatabaseError {
        if (auto* d = dynamic_cast<const DatabaseError*>(&e)) return *d;
        return DatabaseError(e.what());
    };
    // A procedure known to only read runs as it is: outside a transaction,
    // or inside the caller's without a savepoint. Should it write after
    // all, it stops before the write and runs again as a writer.
    if (readOnlyProcedures().contains(&def)) {
        try {
            // The arguments are copied here, not moved, because the writer path below needs them
            // again if this attempt ends in WriteNeeded. A run that succeeds here commits nothing,
            // so its journal record stays pending.
            runBody(def, op, o, args, true, supplied);
            return o;
        } catch (const WriteNeeded&) {
            // No return here: control falls through to the writer path, and from now on the
            // procedure starts there.
            readOnlyProcedures().learn(&def, true);
        } catch (const std::exception& e) {
            throw asDatabaseError(e);
        }
    }
    // A writer's work is atomic: a transaction of its own (which also
    // takes the pending journal) or a savepoint inside the caller's; a
    // failure undoes the procedure's writes.
    bool own = tranCount_ == 0;
    // IMMEDIATE takes the write lock at the start, so waiting for another writer happens before
    // the body has read anything and not at its first write.
    db_->exec(own ? "BEGIN IMMEDIATE" : "SAVEPOINT procedure_call");
    // Counts transactions, not calls: procedures run under savepoints of one caller's transaction
    // share the same number.
    if (own) ++context_.transaction;
    try {
        runBody(def, op, o, std::move(args), false, std::move(supplied));
        if (own) {
            commitWithJournal();
        } else {
            db_->exec("RELEASE procedure_call");
        }
    } catch (const std::exception& e) {
        // An error during the undo is swallowed so that the caller gets the one that caused it.
        try {
            if (own) {
                if (db_->inTransaction()) db_->exec("ROLLBACK");
            } else {
                db_->exec("ROLLBACK TO procedure_call");
                db_->exec("RELEASE procedure_call");
            }
        } catch (...) {
        }
        throw asDatabaseError(e);
    }
    return o;
}

// Matches the request's parameters to the declared ones, runs the procedure and returns one value
// per request parameter, in the request's order. Errors found while matching or shaping are thrown
// before run, so such a call is neither journaled nor counted.
ado::ProcedureReply EmbeddedSession::callProcedure(const ado::ProcedureRequest& req) {
    if (!db_) throw DatabaseError("Operation is not allowed when the object is closed.");
    TimeoutScope scope(*db_, req.timeoutSeconds, commandTimeout_);
    std::string name = procedureName(req.procedure);
    const ProcedureDef* def = catalogue().procedure(name);
    if (!def) throw DatabaseError("Could not find stored procedure '" + name + "'.");

    // Maps request index to declared index, with -1 for the return value. For a procedure declared
    // as (@a, @b) and a request of (return value, @b, @a), target becomes {-1, 1, 0}.
    std::vector<int> target(req.params.size(), -1);
    std::vector<bool> supplied(def->params.size(), false);
    int next = 0;
    for (size_t i = 0; i < req.params.size(); ++i) {
        const auto& p = req.params[i];
        // Skipped before next is advanced, so the return value takes up no position: the argument
        // after it is still the first.
        if (p.spec.direction == Direction::ReturnValue) continue;
        int k;
        if (req.byPosition) {
            k = next++;
            if (k >= static_cast<int>(def->params.size()))
                throw DatabaseError("Procedure or function " + def->name + " has too many arguments specified.");
        } else {
            k = findParam(*def, p.spec.name);
            if (k < 0) throw DatabaseError(p.spec.name + " is not a parameter for procedure " + def->name + ".");
            if (supplied[k]) throw DatabaseError("Parameter '" + p.spec.name + "' was supplied multiple times.");
        }
        // The reverse is allowed: a declared output may be passed as plain input, and its result
        // is then not reported.
        if (isOutput(p.spec.direction) && !isOutput(def->params[k].direction))
            throw DatabaseError("The formal parameter \"" + def->params[k].name +
                                "\" was not declared as an OUTPUT parameter, but the actual parameter passed in "
                                "requested output.");
        supplied[k] = true;
        target[i] = k;
    }

    // Each argument is shaped straight from the caller's value: a large
    // text is copied once for the procedure, and into the journal only on
    // a test database, which keeps one.
    JournalRecord record{"call", def->name, def->name, context_.applicationName, {}};
    std::vector<Value> args(def->params.size());
    static const Value none;
    for (size_t i = 0; i < req.params.size(); ++i) {
        if (target[i] < 0) continue;
        // What a caller leaves in a pure output parameter is replaced by none before it reaches
        // journal or body. none is a named object so that the reference binds to either side
        // without copying.
        const Value& sent = req.params[i].spec.direction == Direction::Output ? none : req.params[i].value;
        // Records the value as sent, before shaping; a positional argument is listed under its
        // declared name.
        if (pending_)
            record.params.emplace_back(req.byPosition ? def->params[target[i]].name : req.params[i].spec.name, sent);
        args[target[i]] = shapeArgument(def->params[target[i]], sent);
    }

    Outcome o = run(*def, std::move(args), std::move(record), std::move(supplied));

    ado::ProcedureReply reply;
    reply.values.resize(req.params.size());
    for (size_t i = 0; i < req.params.size(); ++i) {
        Direction d = req.params[i].spec.direction;
        if (d == Direction::ReturnValue) {
            reply.values[i] = Value(o.returnValue);
        } else if (d == Direction::Input) {
            // An input comes back as the caller sent it, not in its shaped form.
            reply.values[i] = req.params[i].value;
        } else {
            const std::string& declared = def->params[target[i]].name;
            reply.values[i] = o.call->valueAt(target[i]);
            // The body did not run, so a pure output is NULL and an input-output keeps its value
            // unless the forced answer names the parameter.
            if (o.forced) {
                reply.values[i] = d == Direction::Output ? Value() : reply.values[i];
                for (const auto& [n, v] : o.forcedOutputs)
                    if (text::equalsNoCase(n, declared)) reply.values[i] = v;
            } else if (d == Direction::Output && !o.call->outputSet(target[i])) {
                reply.values[i] = Value();
            }
        }
    }
    if (req.wantRows) reply.rows = std::move(o.rows);
    return reply;
}

// Runs the transaction commands itself and looks up any other text in the catalogue; SQL from the
// client is not passed on to SQLite.
ado::RowSet EmbeddedSession::executeText(const ado::TextRequest& req) {
    if (!db_) throw DatabaseError("Operation is not allowed when the object is closed.");
    TimeoutScope scope(*db_, req.timeoutSeconds, commandTimeout_);
    std::string normalised = normaliseSpace(req.text);
    std::string upper = text::upperAscii(normalised);
    if (upper == "IF @@TRANCOUNT>0 ROLLBACK") {
        // Journaled before rollback clears the count, which decides between ROLLBACK and NONE.
        journal({"command", req.text, tranCount_ > 0 ? "ROLLBACK" : "NONE", context_.applicationName, {}});
        rollback();
        return {};
    }
    if (upper == "IF @@TRANCOUNT>0 COMMIT") {
        journal({"command", req.text, tranCount_ > 0 ? "COMMIT" : "NONE", context_.applicationName, {}});
        commit();
        return {};
    }
    if (upper == "BEGIN TRAN" || upper == "BEGIN TRANSACTION") {
        journal({"command", req.text, "BEGIN", context_.applicationName, {}});
        // Only the first BEGIN opens a SQLite transaction; a second one just raises the count to
        // 2. The count goes up after exec, so a BEGIN that fails on a lock leaves it at 0.
        if (tranCount_ == 0) {
            db_->exec("BEGIN IMMEDIATE");
            ++context_.transaction;
        }
        ++tranCount_;
        return {};
    }

    const TextDef* known = catalogue().text(normalised);
    if (!known) {
        // An unknown text is journaled even though it is refused, under an operation name of its
        // own.
        journal({"command", req.text, "REFUSED", context_.applicationName, {}});
        throw DatabaseError("The embedded accounting database does not run this command text: " +
                            normalised.substr(0, 80));
    }
    const ProcedureDef& def = known->def;
    JournalRecord record{req.wantRows ? "query" : "command", normalised, normalised, context_.applicationName, {}};
    std::vector<Value> args(def.params.size());
    for (const auto& p : req.params) {
        std::string name = p.spec.name;
        // ":id", "@id" and "id" all lead to the declared "@id"; the journal gets the bare name.
        if (!name.empty() && (name[0] == ':' || name[0] == '@')) name.erase(0, 1);
        int k = findParam(def, "@" + name);
        if (k < 0) throw DatabaseError("Must declare the scalar variable \"@" + name + "\".");
        if (pending_) record.params.emplace_back(name, p.value);
        args[k] = shapeArgument(def.params[k], p.value);
    }
    Outcome o = run(def, std::move(args), std::move(record));
    return req.wantRows ? std::move(o.rows) : ado::RowSet{};
}

}  // namespace dravolen::accountingdb
