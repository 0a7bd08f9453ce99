#pragma once
// The call journal and the stored test values: every command and call
// with its parameters, values kept with their kind so that they read back
// as they were sent.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "accountingdb/sqlite.h"

namespace dravolen::accountingdb {

struct JournalRecord {
    std::string kind;  // "login", "command", "call", "query"
    std::string name;  // procedure name, command text or database name
    std::string op;    // what fault counting goes by: procedure name, "BEGIN", "COMMIT", ...
    std::string application;
    std::vector<std::pair<std::string, Value>> params;
};

// Appends one record; a password-like parameter is written masked.
void writeJournal(Db& db, const JournalRecord& record);

// The journal records of one test database that this process has not
// written yet, of all its sessions in call order. Records wait here until
// a transaction commits (they go into it, so that a read never turns into
// a commit of its own), a session closes, or the test control reads the
// journal; a rolled-back transaction loses none of them.
class PendingJournal {
public:
    // The pending records of the database file (one list per file).
    static std::shared_ptr<PendingJournal> of(const std::string& databaseFile);

    void add(JournalRecord record);
    // How many pending records have this op (without regard to case).
    int count(std::string_view op) const;

    // Takes the pending records and writes them inside the transaction
    // open on db; returns them, to be given back if the commit fails.
    std::vector<JournalRecord> writeInto(Db& db);
    // Puts records taken by writeInto back in front, after a failed commit.
    void giveBack(std::vector<JournalRecord> records);
    // Writes what is pending in a transaction of its own.
    void flush(Db& db);
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<JournalRecord> records_;
};

// The kind name and the text form under which a value is stored.
std::pair<std::string, Value> encodeValue(const Value& v);
// Reads back a value stored by encodeValue from column col of the row.
Value decodeValue(const std::string& kind, const Stmt& row, int col);

}  // namespace dravolen::accountingdb
