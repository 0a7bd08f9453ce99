#pragma once
// A thin layer over the sqlite3 C API for the embedded accounting database:
// one open database file and prepared statements binding and reading our
// values. Texts are Windows-1250 in our values and UTF-8 in the file.
//
// Amounts are exact: a currency value goes in as an integer scaled by
// 10 000, and a column declared MONEY reads back as currency. A computed
// amount (sum(), an expression) has no declared type: read it with amount().
//
// A connection keeps its prepared statements by SQL text: a Stmt made again
// with the same text reuses the one prepared before, so a procedure writes
// its statements where it needs them and pays the preparation once.
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/value/value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace dravolen::accountingdb {

class Db {
public:
    // Raises ado::DatabaseError when the file cannot be opened; create:
    // whether a missing file may be made. Another connection's lock is
    // waited for (up to 60 s until setTimeout says otherwise).
    Db(const std::string& path, bool create);
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    sqlite3* handle() { return db_; }
    const std::string& path() const { return path_; }
    // Runs statements without parameters or rows.
    void exec(std::string_view sql);
    bool inTransaction() const;
    std::int64_t lastInsertId() const;
    int changes() const;

    // Statements stop with "Query timeout expired" once the deadline has
    // passed; lock waits end then too. 0 seconds: no limit.
    void setTimeout(int seconds);

    [[noreturn]] void raise(int code) const;

    // Whether the path still names the file this handle opened (same
    // device and inode): false once it was removed or made again.
    bool stillOpensItsFile() const;
    // Makes the handle ready for another user: the open transaction rolled
    // back, statements reset, temporary tables and views dropped, the
    // connection's settings as a new handle has them. False when that
    // cannot be done (the handle is then only fit to be closed).
    bool cleanForReuse();

    // Called before the first step of a statement that writes, while a
    // watcher is set (the session's read-only procedure calls).
    using WriteWatcher = void (*)(void* context);
    void watchWrites(WriteWatcher watcher, void* context) {
        writeWatcher_ = watcher;
        writeContext_ = context;
    }

private:
    friend class Stmt;
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using Idle = std::vector<sqlite3_stmt*>;
    // The prepared statements of one text not in use; the slot stays put.
    Idle& slot(std::string_view sql);
    sqlite3_stmt* acquire(Idle& idle, std::string_view sql);
    void release(Idle& idle, sqlite3_stmt* stmt);

    // The settings every handle starts with.
    void applySettings();

    sqlite3* db_ = nullptr;
    std::string path_;
    // The opened file's device and inode.
    std::uint64_t device_ = 0, inode_ = 0;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    // Prepared statements not in use, by SQL text.
    std::unordered_map<std::string, Idle, TextHash, std::equal_to<>> idle_;
    size_t idleCount_ = 0;
    WriteWatcher writeWatcher_ = nullptr;
    void* writeContext_ = nullptr;
    friend int progressCheck(void*);
};

class Stmt {
public:
    Stmt(Db& db, std::string_view sql);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    // Positions count from 1. Strings go in as UTF-8, currency as an
    // integer scaled by 10 000, doubles and dates as real numbers, Booleans
    // as 0 or 1.
    Stmt& bind(int position, const Value& value);
    // Binds the values to the placeholders 1, 2, ... in their order.
    Stmt& bindAll(std::initializer_list<Value> values) {
        int position = 0;
        for (const Value& v : values) bind(++position, v);
        return *this;
    }
    // True while a row is there.
    bool step();
    // Runs a statement that returns no rows.
    void run();
    void reset();

    int columnCount() const;
    std::string columnName(int i) const;
    bool isNull(int i) const;
    // Integers as Int (as Currency in a MONEY column), reals as Double,
    // texts as Windows-1250 String.
    Value value(int i) const;
    // An amount kept as an integer scaled by 10 000 (a MONEY column or a
    // sum of one) as Currency; Null stays Null.
    Value amount(int i) const;
    std::int64_t integer(int i) const;
    double real(int i) const;
    // Windows-1250 text; Null gives the empty text.
    std::string text(int i) const;
    std::string textUtf8(int i) const;

private:
    Db& db_;
    sqlite3_stmt* stmt_ = nullptr;
    Db::Idle* idle_ = nullptr;
    bool started_ = false;
};

// The comparisons SQL Server makes under a case-insensitive collation:
// the collation "PL_CI" and the function pl_upper() compare and upper-case
// texts as Windows-1250 letters, Polish ones included.
void registerTextRules(Db& db);

}  // namespace dravolen::accountingdb
