#pragma once
// A thin layer over the sqlite3 C API for the embedded accounting database:
// one open database file and prepared statements binding and reading our
// values. Texts are Windows-1250 in our values and UTF-8 in the file.
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/value/value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace dravolen::accountingdb {

class Db {
public:
    // Raises ado::DatabaseError when the file cannot be opened; create:
    // whether a missing file may be made.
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

private:
    sqlite3* db_ = nullptr;
    std::string path_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    friend int progressCheck(void*);
};

class Stmt {
public:
    Stmt(Db& db, std::string_view sql);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    // Positions count from 1. Strings go in as UTF-8, currency and dates as
    // real numbers, Booleans as 0 or 1.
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
    // Integers as Int, reals as Double, texts as Windows-1250 String.
    Value value(int i) const;
    std::int64_t integer(int i) const;
    double real(int i) const;
    // Windows-1250 text; Null gives the empty text.
    std::string text(int i) const;
    std::string textUtf8(int i) const;

private:
    Db& db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// The comparisons SQL Server makes under a case-insensitive collation:
// the collation "PL_CI" and the function pl_upper() compare and upper-case
// texts as Windows-1250 letters, Polish ones included.
void registerTextRules(Db& db);

}  // namespace dravolen::accountingdb
