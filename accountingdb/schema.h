#pragma once
// The schema of the embedded accounting database, in one place. Every
// table is made with CREATE TABLE IF NOT EXISTS, so applying the schema to
// a file of the same version adds what it lacks; the version says which
// schema a file has. Files of version 1 kept amounts as reals and are not
// opened any more; an older file of a later version is brought up to date
// when it is opened.
#include "accountingdb/sqlite.h"

namespace dravolen::accountingdb {

constexpr int kSchemaVersion = 7;
constexpr int kOldestSchemaVersion = 2;

// A production database holds the bookings only; a test database also has
// the call journal, the injected failures and the forced answers. The kind
// is recorded in the file when it is made.
enum class DatabaseKind { Production, Test };

void applySchema(Db& db, DatabaseKind kind);
// 0 for a file without the schema.
int schemaVersion(Db& db);
DatabaseKind databaseKind(Db& db);

}  // namespace dravolen::accountingdb
