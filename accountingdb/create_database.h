#pragma once
// Making a new embedded accounting database.
#include <string>
#include <string_view>

#include "accountingdb/schema.h"

namespace dravolen::accountingdb {

// Creates <dataFolder>/<name>.sqlite with the schema and the technical
// login (its password stored salted and hashed); with demo, also the demo
// company. Returns the file's path. Raises ado::DatabaseError for a name
// that is not plain, a file that exists already, an empty login or password.
// What init-db makes is a production database; the test fixtures make test
// databases through TestControl::createTestDatabase.
std::string createDatabase(const std::string& dataFolder, std::string_view name, bool demo,
                           std::string_view techLogin, std::string_view techPassword,
                           DatabaseKind kind = DatabaseKind::Production);

// Adds or replaces a technical login of an existing database.
void setTechnicalLogin(const std::string& databaseFile, std::string_view login, std::string_view password);

}  // namespace dravolen::accountingdb
