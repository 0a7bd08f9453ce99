#pragma once
// The schema of the embedded accounting database, in one place. Every
// table is made with CREATE TABLE IF NOT EXISTS, so applying the schema to
// an older file adds what it lacks; the version says which schema a file has.
#include "accountingdb/sqlite.h"

namespace dravolen::accountingdb {

constexpr int kSchemaVersion = 1;

void applySchema(Db& db);
// 0 for a file without the schema.
int schemaVersion(Db& db);

}  // namespace dravolen::accountingdb
