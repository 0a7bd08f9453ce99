#pragma once
// The call journal and the stored test values: every command and call
// with its parameters, values kept with their kind so that they read back
// as they were sent.
#include <string>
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

// The kind name and the text form under which a value is stored.
std::pair<std::string, Value> encodeValue(const Value& v);
// Reads back a value stored by encodeValue from column col of the row.
Value decodeValue(const std::string& kind, const Stmt& row, int col);

}  // namespace dravolen::accountingdb
