#pragma once
// The provider "embedded": the accounting database as a SQLite file per
// database in a data folder, opened from the values of the service's
// connection string.
#include <string>
#include <string_view>

namespace dravolen::accountingdb {

// Registers (or re-registers) the provider "embedded" in the data access
// layer; its databases live in dataFolder.
void registerEmbeddedProvider(const std::string& dataFolder);

// <dataFolder>/<name>.sqlite for a plain name (letters, digits, "_", "-",
// "."; not empty, no "..", not beginning with "."). Raises
// ado::DatabaseError for any other name.
std::string databaseFile(const std::string& dataFolder, std::string_view name);

}  // namespace dravolen::accountingdb
