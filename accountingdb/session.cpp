#include "accountingdb/session.h"

#include <filesystem>

#include "accountingdb/embedded_provider.h"
#include "accountingdb/password.h"
#include "accountingdb/schema.h"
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
    TimeoutScope(Db& db, int seconds, int restore) : db_(db), restore_(restore) { db_.setTimeout(seconds); }
    ~TimeoutScope() { db_.setTimeout(restore_); }

private:
    Db& db_;
    int restore_;
};

std::string procedureName(const std::string& requested) {
    size_t semicolon = requested.find(';');
    if (semicolon == std::string::npos) return requested;
    if (requested.substr(semicolon) != ";1")
        throw DatabaseError("Could not find stored procedure '" + requested + "'.");
    return requested.substr(0, semicolon);
}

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
    if (v.isNull()) return v;
    if (spec.type == ado::ParamType::Guid) {
        std::string guid;
        if (!normaliseGuid(v.asString(), guid))
            throw DatabaseError("Conversion failed when converting from a character string to uniqueidentifier.");
        return Value(guid);
    }
    try {
        return ado::conformToParam(spec, v);
    } catch (const ConversionError&) {
        const char* from = v.kind() == ValueKind::WString ? "nvarchar" : "varchar";
        throw DatabaseError(std::string("Error converting data type ") + from + " to " + sqlTypeName(spec.type) + ".");
    }
}

bool isOutput(Direction d) { return d == Direction::Output || d == Direction::InputOutput; }

int findParam(const ProcedureDef& def, std::string_view name) {
    for (size_t i = 0; i < def.params.size(); ++i)
        if (text::equalsNoCase(def.params[i].name, name)) return static_cast<int>(i);
    return -1;
}

}  // namespace

EmbeddedSession::EmbeddedSession(const std::string& dataFolder, const ado::ConnectionString& values,
                                 const ado::SessionOptions& options) {
    context_.database = values.get("Initial Catalog");
    std::string file = databaseFile(dataFolder, context_.database);
    const std::string cannotOpen =
        "Cannot open database \"" + context_.database + "\" requested by the login. The login failed.";
    if (!std::filesystem::is_regular_file(file)) throw DatabaseError(cannotOpen);
    try {
        db_ = std::make_unique<Db>(file, false);
        commandTimeout_ = options.commandTimeout;
        db_->setTimeout(commandTimeout_);
        int version = schemaVersion(*db_);
        if (version == 0) throw DatabaseError(cannotOpen);
        if (version < kSchemaVersion) applySchema(*db_);
    } catch (const DatabaseError&) {
        throw DatabaseError(cannotOpen);
    }

    context_.technicalLogin = values.get("User ID");
    context_.applicationName = values.get("Application Name");
    Stmt login(*db_, "SELECT salt, hash, iterations FROM tech_logins WHERE login = ?");
    login.bind(1, Value(context_.technicalLogin));
    bool known = login.step();
    StoredPassword stored;
    if (known) {
        stored.saltHex = login.text(0);
        stored.hashHex = login.text(1);
        stored.iterations = static_cast<int>(login.integer(2));
    }
    if (!known || !verifyPassword(values.password(), stored))
        throw DatabaseError("Login failed for user '" + context_.technicalLogin + "'.");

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
    if (!db_) return;
    rollback();
    db_.reset();
}

void EmbeddedSession::journal(JournalRecord record) {
    writeJournal(*db_, record);
    if (tranCount_ > 0) pendingJournal_.push_back(std::move(record));
}

void EmbeddedSession::rollback() {
    if (tranCount_ == 0) return;
    tranCount_ = 0;
    if (db_->inTransaction()) db_->exec("ROLLBACK");
    std::vector<JournalRecord> pending = std::move(pendingJournal_);
    pendingJournal_.clear();
    for (const auto& r : pending) writeJournal(*db_, r);
}

void EmbeddedSession::commit() {
    if (tranCount_ == 0) return;
    checkInjectedFailure("COMMIT");
    if (tranCount_ > 1) {
        --tranCount_;
        return;
    }
    db_->exec("COMMIT");
    tranCount_ = 0;
    pendingJournal_.clear();
}

int EmbeddedSession::callCount(const std::string& op) {
    Stmt count(*db_, "SELECT count(*) FROM test_journal WHERE op = ? COLLATE NOCASE");
    count.bind(1, Value(op));
    count.step();
    return static_cast<int>(count.integer(0));
}

void EmbeddedSession::checkInjectedFailure(const std::string& op) {
    // Counting the calls is left out while nothing is injected for them.
    Stmt any(*db_, "SELECT 1 FROM test_faults WHERE op = ? LIMIT 1");
    any.bind(1, Value(op));
    if (!any.step()) return;
    Stmt fault(*db_, "SELECT message FROM test_faults WHERE op = ? AND nth = ? LIMIT 1");
    fault.bind(1, Value(op)).bind(2, Value(callCount(op)));
    if (fault.step()) throw DatabaseError(fault.text(0));
}

bool EmbeddedSession::loadForcedAnswer(const std::string& op, Outcome& o) {
    Stmt any(*db_, "SELECT 1 FROM test_forced_answers WHERE op = ? LIMIT 1");
    any.bind(1, Value(op));
    if (!any.step()) return false;
    Stmt answer(*db_,
                "SELECT id, return_value, has_rows FROM test_forced_answers WHERE op = ? AND nth = ? "
                "ORDER BY id DESC LIMIT 1");
    answer.bind(1, Value(op)).bind(2, Value(callCount(op)));
    if (!answer.step()) return false;
    Value id = answer.value(0);
    o.forced = true;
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
        size_t row = static_cast<size_t>(cells.integer(0)), col = static_cast<size_t>(cells.integer(1));
        if (col >= o.rows.fields.size()) continue;
        while (o.rows.rows.size() <= row) o.rows.rows.emplace_back(o.rows.fields.size());
        o.rows.rows[row][col] = decodeValue(cells.text(2), cells, 3);
    }
    return true;
}

EmbeddedSession::Outcome EmbeddedSession::run(const ProcedureDef& def, std::vector<Value> args,
                                              JournalRecord record) {
    // The journal row, the checks and the body share one transaction (or a
    // savepoint inside the caller's); a failure undoes the procedure's
    // writes, after which the journal row is written again.
    bool own = tranCount_ == 0;
    db_->exec(own ? "BEGIN IMMEDIATE" : "SAVEPOINT procedure_call");
    Outcome o;
    try {
        writeJournal(*db_, record);
        checkInjectedFailure(record.op);
        o.call = std::make_unique<ProcCall>(*db_, context_, def, std::move(args));
        if (!loadForcedAnswer(record.op, o)) {
            def.body(*o.call);
            o.returnValue = o.call->returnValue();
            o.rows = std::move(o.call->rows());
        }
        db_->exec(own ? "COMMIT" : "RELEASE procedure_call");
    } catch (const std::exception& e) {
        try {
            if (own) {
                if (db_->inTransaction()) db_->exec("ROLLBACK");
            } else {
                db_->exec("ROLLBACK TO procedure_call");
                db_->exec("RELEASE procedure_call");
            }
            journal(std::move(record));
        } catch (...) {
        }
        if (dynamic_cast<const DatabaseError*>(&e)) throw;
        throw DatabaseError(e.what());
    }
    if (!own) pendingJournal_.push_back(std::move(record));
    return o;
}

ado::ProcedureReply EmbeddedSession::callProcedure(const ado::ProcedureRequest& req) {
    if (!db_) throw DatabaseError("Operation is not allowed when the object is closed.");
    TimeoutScope scope(*db_, req.timeoutSeconds, commandTimeout_);
    std::string name = procedureName(req.procedure);
    const ProcedureDef* def = catalogue().procedure(name);
    if (!def) throw DatabaseError("Could not find stored procedure '" + name + "'.");

    std::vector<int> target(req.params.size(), -1);
    std::vector<bool> supplied(def->params.size(), false);
    int next = 0;
    for (size_t i = 0; i < req.params.size(); ++i) {
        const auto& p = req.params[i];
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
        if (isOutput(p.spec.direction) && !isOutput(def->params[k].direction))
            throw DatabaseError("The formal parameter \"" + def->params[k].name +
                                "\" was not declared as an OUTPUT parameter, but the actual parameter passed in "
                                "requested output.");
        supplied[k] = true;
        target[i] = k;
    }

    JournalRecord record{"call", def->name, def->name, context_.applicationName, {}};
    std::vector<Value> args(def->params.size());
    for (size_t i = 0; i < req.params.size(); ++i) {
        if (target[i] < 0) continue;
        const Value& sent = req.params[i].spec.direction == Direction::Output ? Value() : req.params[i].value;
        record.params.emplace_back(req.byPosition ? def->params[target[i]].name : req.params[i].spec.name, sent);
        args[target[i]] = sent;
    }
    for (size_t k = 0; k < args.size(); ++k) args[k] = shapeArgument(def->params[k], args[k]);

    Outcome o = run(*def, std::move(args), std::move(record));

    ado::ProcedureReply reply;
    reply.values.resize(req.params.size());
    for (size_t i = 0; i < req.params.size(); ++i) {
        Direction d = req.params[i].spec.direction;
        if (d == Direction::ReturnValue) {
            reply.values[i] = Value(o.returnValue);
        } else if (d == Direction::Input) {
            reply.values[i] = req.params[i].value;
        } else {
            const std::string& declared = def->params[target[i]].name;
            reply.values[i] = o.call->valueAt(target[i]);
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

ado::RowSet EmbeddedSession::executeText(const ado::TextRequest& req) {
    if (!db_) throw DatabaseError("Operation is not allowed when the object is closed.");
    TimeoutScope scope(*db_, req.timeoutSeconds, commandTimeout_);
    std::string normalised = normaliseSpace(req.text);
    std::string upper = text::upperAscii(normalised);
    if (upper == "IF @@TRANCOUNT>0 ROLLBACK") {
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
        if (tranCount_ == 0) db_->exec("BEGIN IMMEDIATE");
        ++tranCount_;
        return {};
    }

    const TextDef* known = catalogue().text(normalised);
    if (!known) {
        journal({"command", req.text, "REFUSED", context_.applicationName, {}});
        throw DatabaseError("The embedded accounting database does not run this command text: " +
                            normalised.substr(0, 80));
    }
    const ProcedureDef& def = known->def;
    JournalRecord record{req.wantRows ? "query" : "command", normalised, normalised, context_.applicationName, {}};
    std::vector<Value> args(def.params.size());
    for (const auto& p : req.params) {
        std::string name = p.spec.name;
        if (!name.empty() && (name[0] == ':' || name[0] == '@')) name.erase(0, 1);
        int k = findParam(def, "@" + name);
        if (k < 0) throw DatabaseError("Must declare the scalar variable \"@" + name + "\".");
        record.params.emplace_back(name, p.value);
        args[k] = shapeArgument(def.params[k], p.value);
    }
    Outcome o = run(def, std::move(args), std::move(record));
    return req.wantRows ? std::move(o.rows) : ado::RowSet{};
}

}  // namespace dravolen::accountingdb
