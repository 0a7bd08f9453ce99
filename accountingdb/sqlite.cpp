/*
 * Wraps a SQLite connection and its statements. A Stmt borrows a compiled statement from the list
 * Db keeps for its text and returns it, reset, in its destructor, so a Db must outlive its Stmts.
 * Failures go through Db::raise, which turns SQLite codes into DatabaseErrors. Bound and read
 * values are converted on the way: text is UTF-8 in the file and code page 1250 in the program,
 * and money is an integer count of ten-thousandths.
 */
#include "accountingdb/sqlite.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <climits>
#include <cstring>

#include "platform/ado/error.h"
#include "platform/text/codepage.h"

namespace dravolen::accountingdb {
namespace {

// More idle statements than this are finalized rather than kept: the
// procedures' texts are fixed, so only texts made up at run time overflow.
constexpr size_t kMaxIdleStatements = 2048;

// How long a new connection waits for another's lock before the session
// sets its command time-out.
constexpr int kOpenWaitMs = 60000;

// SQLite reports a declared type only for a result column taken directly from a table; for an
// expression such as a sum it gives null, and the answer is false.
bool isMoneyColumn(sqlite3_stmt* stmt, int i) {
    const char* declared = sqlite3_column_decltype(stmt, i);
    return declared && sqlite3_stricmp(declared, "MONEY") == 0;
}

}  // namespace

// SQLite calls this during long-running statements; returning 1 makes the step fail with
// SQLITE_INTERRUPT, which raise reports as a time-out. It does not limit waiting for a lock, which
// the busy time-out covers.
int progressCheck(void* self) {
    auto* db = static_cast<Db*>(self);
    return db->deadline_ && std::chrono::steady_clock::now() > *db->deadline_ ? 1 : 0;
}

Db::Db(const std::string& path, bool create) : path_(path) {
    // NOMUTEX leaves out SQLite's own locking of the connection, so one Db must not be used by two
    // threads at once.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, which carries the message and has to be
        // closed; it is null only when memory ran out. The message is copied before the close.
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw ado::DatabaseError(message);
    }
    // The wait for other connections' locks is set before anything reads
    // the file, so that opening beside a busy writer waits instead of failing.
    sqlite3_busy_timeout(db_, kOpenWaitMs);
    // Keeps result codes in their basic form, which raise compares with: a busy snapshot arrives
    // as 5 (SQLITE_BUSY) and not as 517.
    sqlite3_extended_result_codes(db_, 0);
    sqlite3_progress_handler(db_, 1000, &progressCheck, this);
    registerTextRules(*this);
    applySettings();
    struct stat opened {};
    if (::stat(path.c_str(), &opened) == 0) {
        device_ = static_cast<std::uint64_t>(opened.st_dev);
        inode_ = static_cast<std::uint64_t>(opened.st_ino);
    }
}

void Db::applySettings() {
    deadline_.reset();
    sqlite3_busy_timeout(db_, kOpenWaitMs);
    watchWrites(nullptr, nullptr);
    exec("PRAGMA foreign_keys=ON");
    // With the write-ahead log a commit needs no flush to disk; a crash of
    // the process loses nothing committed, a power failure at most the last
    // commits, and the file is never left corrupt.
    exec("PRAGMA synchronous=NORMAL");
}

// False once the path is gone or leads to another file, for example after the database was
// replaced while this handle stayed open.
bool Db::stillOpensItsFile() const {
    // While this handle is open its inode cannot be given to another file,
    // so the same device and inode mean the same file.
    struct stat now {};
    return ::stat(path_.c_str(), &now) == 0 && static_cast<std::uint64_t>(now.st_dev) == device_ &&
           static_cast<std::uint64_t>(now.st_ino) == inode_;
}

// Removes what a session can leave on the connection: running statements, a transaction, temporary
// objects, settings and the last insert id. False means the handle is not fit for another session.
bool Db::cleanForReuse() {
    try {
        for (sqlite3_stmt* s = sqlite3_next_stmt(db_, nullptr); s; s = sqlite3_next_stmt(db_, s))
            if (sqlite3_stmt_busy(s)) sqlite3_reset(s);
        // The last session's deadline may have passed already and would interrupt the ROLLBACK.
        deadline_.reset();
        if (inTransaction()) exec("ROLLBACK");
        if (inTransaction()) return false;
        // The names are collected first, because a table cannot be dropped while a statement is
        // still reading the schema.
        std::vector<std::pair<std::string, std::string>> temporary;
        {
            Stmt objects(*this,
                         "SELECT type, name FROM temp.sqlite_master WHERE type IN ('table', 'view', 'trigger') "
                         "AND name NOT LIKE 'sqlite_%'");
            while (objects.step()) temporary.emplace_back(objects.textUtf8(0), objects.textUtf8(1));
        }
        for (const auto& [type, name] : temporary) {
            std::string quoted;
            // Doubles quotes inside the name: a"b becomes "a""b". IF EXISTS is needed below
            // because dropping a table also removes its triggers, which may still be in the list.
            for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
            std::string drop = "DROP " + text::upperAscii(type) + " IF EXISTS temp.\"" + quoted + "\"";
            if (sqlite3_exec(db_, drop.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return false;
        }
        applySettings();
        sqlite3_set_last_insert_rowid(db_, 0);
        return !inTransaction();
    } catch (const ado::DatabaseError&) {
        return false;
    }
}

Db::~Db() {
    // Idle statements are finalized first; with any left over, sqlite3_close_v2 would keep the
    // connection alive until they are gone.
    for (auto& [sql, idle] : idle_)
        for (sqlite3_stmt* s : idle) sqlite3_finalize(s);
    sqlite3_close_v2(db_);
}

// Does not return. The general message is read from the connection, so call it before another
// SQLite call replaces that message.
void Db::raise(int code) const {
    if (code == SQLITE_INTERRUPT) throw ado::DatabaseError("Query timeout expired");
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        throw ado::DatabaseError("Lock request time out period exceeded.");
    throw ado::DatabaseError(sqlite3_errmsg(db_));
}

void Db::exec(std::string_view sql) {
    // One statement goes through the kept statements; a script is run as it is.
    std::string_view body = sql;
    // Strips trailing semicolons, blanks and control characters, so "COMMIT;" shares the kept
    // statement of "COMMIT". A semicolon left inside sends the text down the script path.
    while (!body.empty() && (body.back() == ';' || static_cast<unsigned char>(body.back()) <= ' '))
        body.remove_suffix(1);
    if (body.find(';') == std::string_view::npos) {
        Stmt(*this, body).run();
        return;
    }
    int rc = sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) raise(rc);
}

// SQLite leaves autocommit mode while a transaction is open, and returns to it when it rolls back
// by itself after an error.
bool Db::inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }
std::int64_t Db::lastInsertId() const { return sqlite3_last_insert_rowid(db_); }
int Db::changes() const { return sqlite3_changes(db_); }

// The deadline is a fixed point in time shared by all statements until the next call: 30 allows 30
// seconds in total, and up to 30000 ms for a lock wait. Zero or less removes the deadline and
// waits for locks up to INT_MAX ms, about 24 days.
void Db::setTimeout(int seconds) {
    if (seconds <= 0) {
        deadline_.reset();
        sqlite3_busy_timeout(db_, INT_MAX);
    } else {
        deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        sqlite3_busy_timeout(db_, seconds * 1000);
    }
}

// Stmt keeps the address of the returned list, so an entry must not be removed or moved while a
// Stmt for its text exists.
Db::Idle& Db::slot(std::string_view sql) {
    auto it = idle_.find(sql);
    if (it == idle_.end()) it = idle_.emplace(std::string(sql), Idle{}).first;
    return it->second;
}

// A statement in use is not in the list, so a second Stmt with the same text, as in a nested call,
// gets a compiled copy of its own. idleCount_ covers the lists of all texts together.
sqlite3_stmt* Db::acquire(Idle& idle, std::string_view sql) {
    if (!idle.empty()) {
        sqlite3_stmt* s = idle.back();
        idle.pop_back();
        --idleCount_;
        return s;
    }
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &s,
                                nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(s);
        raise(rc);
    }
    return s;
}

void Db::release(Idle& idle, sqlite3_stmt* stmt) {
    if (!stmt) return;
    // Reset ends the statement's read and its locks; clearing the bindings frees large values and
    // keeps them from showing up in the next use.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (idleCount_ >= kMaxIdleStatements) {
        sqlite3_finalize(stmt);
        return;
    }
    idle.push_back(stmt);
    ++idleCount_;
}

Stmt::Stmt(Db& db, std::string_view sql) : db_(db), idle_(&db.slot(sql)) { stmt_ = db.acquire(*idle_, sql); }

Stmt::~Stmt() { db_.release(*idle_, stmt_); }

// Positions start at 1, while the column readers count from 0. SQLITE_TRANSIENT makes SQLite copy
// the data, which the converted strings need because they end with their case.
Stmt& Stmt::bind(int position, const Value& v) {
    int rc = SQLITE_OK;
    switch (v.kind()) {
        case ValueKind::Null: rc = sqlite3_bind_null(stmt_, position); break;
        case ValueKind::Bool: rc = sqlite3_bind_int(stmt_, position, v.asBool() ? 1 : 0); break;
        case ValueKind::Int: rc = sqlite3_bind_int64(stmt_, position, v.asInt()); break;
        case ValueKind::Double: rc = sqlite3_bind_double(stmt_, position, v.asDouble()); break;
        // Bound as the scaled integer: 12.50 goes in as 125000, so no rounding takes place in the
        // file.
        case ValueKind::Currency: rc = sqlite3_bind_int64(stmt_, position, v.asCurrency().scaled); break;
        case ValueKind::Date: rc = sqlite3_bind_double(stmt_, position, v.asDate().days); break;
        case ValueKind::String: {
            const std::string& s = v.asString();
            // ASCII bytes are the same in code page 1250 and UTF-8, so such a string is bound
            // without conversion.
            bool ascii = true;
            for (char c : s)
                if (static_cast<unsigned char>(c) >= 0x80) {
                    ascii = false;
                    break;
                }
            if (ascii) {
                rc = sqlite3_bind_text(stmt_, position, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
                break;
            }
            std::string utf8 = text::cp1250ToUtf8(s);
            rc = sqlite3_bind_text(stmt_, position, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
            break;
        }
        case ValueKind::WString: {
            std::string utf8 = text::utf16ToUtf8(v.asWString());
            rc = sqlite3_bind_text(stmt_, position, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
            break;
        }
        case ValueKind::Bytes: {
            const Bytes& b = v.asBytes();
            rc = sqlite3_bind_blob(stmt_, position, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
            break;
        }
    }
    if (rc != SQLITE_OK) db_.raise(rc);
    return *this;
}

// True while there is a row to read, false at the end. The watcher is asked once per execution and
// before sqlite3_step, so one that throws prevents the write altogether.
bool Stmt::step() {
    if (!started_) {
        started_ = true;
        if (db_.writeWatcher_ && !sqlite3_stmt_readonly(stmt_)) db_.writeWatcher_(db_.writeContext_);
    }
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    sqlite3_reset(stmt_);
    db_.raise(rc);
}

void Stmt::run() {
    while (step()) {
    }
}

void Stmt::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    // Lets the watcher be asked again when the statement is executed anew.
    started_ = false;
}

int Stmt::columnCount() const { return sqlite3_column_count(stmt_); }
std::string Stmt::columnName(int i) const { return sqlite3_column_name(stmt_, i); }
bool Stmt::isNull(int i) const { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }
// SQLite turns NULL into 0 here and in real, so ask isNull first where the difference matters.
std::int64_t Stmt::integer(int i) const { return sqlite3_column_int64(stmt_, i); }
double Stmt::real(int i) const { return sqlite3_column_double(stmt_, i); }

std::string Stmt::text(int i) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    if (!p) return {};
    // The length is taken after sqlite3_column_text, so it is that of the UTF-8 form. NULL gives
    // an empty string.
    std::string_view utf8(p, sqlite3_column_bytes(stmt_, i));
    for (char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x80) return text::utf8ToCp1250(utf8);
    return std::string(utf8);
}

// Skips the code page, so names that go back into SQL, as in cleanForReuse, keep characters code
// page 1250 lacks.
std::string Stmt::textUtf8(int i) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    return p ? std::string(p, sqlite3_column_bytes(stmt_, i)) : std::string();
}

// For results known to be money even where SQLite has no declared type, such as sums. A real is in
// ten-thousandths too: an average of 125000.0 gives 12.5.
Value Stmt::amount(int i) const {
    switch (sqlite3_column_type(stmt_, i)) {
        case SQLITE_NULL: return Value();
        case SQLITE_INTEGER: return Value(Currency::fromScaled(integer(i)));
        default: return Value(Currency::fromDouble(real(i) / 10000.0));
    }
}

Value Stmt::value(int i) const {
    switch (sqlite3_column_type(stmt_, i)) {
        case SQLITE_NULL: return Value();
        case SQLITE_INTEGER:
            // Without the declared type a scaled amount would come out as a plain integer, 125000
            // instead of 12.50.
            if (isMoneyColumn(stmt_, i)) return Value(Currency::fromScaled(integer(i)));
            return Value(integer(i));
        case SQLITE_FLOAT: return Value(real(i));
        case SQLITE_BLOB: {
            const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, i));
            return Value(Bytes(p, p + sqlite3_column_bytes(stmt_, i)));
        }
        default: return Value(text(i));
    }
}

namespace {

// The texts are not null-terminated, so the lengths count. An index built with this collation
// depends on its order; changing the comparison means rebuilding it.
int compareNoCase(void*, int n1, const void* a, int n2, const void* b) {
    return text::compareUtf8NoCase(std::string_view(static_cast<const char*>(a), n1),
                                   std::string_view(static_cast<const char*>(b), n2));
}

// Upper-cases by the program's code page 1250 rules, as SQLite's own upper handles ASCII letters
// only. NULL stays NULL.
void plUpper(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    std::string_view utf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])), sqlite3_value_bytes(argv[0]));
    std::string upper = text::cp1250ToUtf8(text::upperCp1250(text::utf8ToCp1250(utf8)));
    sqlite3_result_text(ctx, upper.data(), static_cast<int>(upper.size()), SQLITE_TRANSIENT);
}

}  // namespace

// Collations and functions belong to a connection, not to the file, so each new Db registers them
// before running statements that name them.
void registerTextRules(Db& db) {
    sqlite3_create_collation(db.handle(), "PL_CI", SQLITE_UTF8, nullptr, &compareNoCase);
    sqlite3_create_function(db.handle(), "pl_upper", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                            &plUpper, nullptr, nullptr);
}

}  // namespace dravolen::accountingdb
