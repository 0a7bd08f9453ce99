/*
 * Gives each test a database of its own: a temporary folder is made, the embedded provider is
 * registered for it, and a test database with the demo company is created inside. Tests then reach
 * the file in two ways, through an ADO connection opened with the connection string, or through a
 * TestControl on the file itself. A derived fixture that overrides SetUp must call this one first,
 * because the file path is empty until then.
 */
#pragma once
// A temporary data folder with a demo accounting database served by the
// embedded provider, and the connection string the service would build.
#include <gtest/gtest.h>

#include <string>

#include "accountingdb/create_database.h"
#include "accountingdb/embedded_provider.h"
#include "accountingdb/test_control.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_string.h"
#include "tests/support/temp_folder.h"

namespace dravolen::testing {

class EmbeddedDatabaseTest : public ::testing::Test {
protected:
    static constexpr const char* kLogin = "dravolen_tech";
    // The semicolon, both kinds of quote and the trailing blank would break or shorten the
    // connection string if the value were not quoted.
    static constexpr const char* kPassword = "Tech;Pass\"word'123 with blanks ";
    static constexpr const char* kDatabase = "ksiegi";

    void SetUp() override {
        accountingdb::registerEmbeddedProvider(folder);
        file = accountingdb::TestControl::createTestDatabase(folder, kDatabase, true, kLogin, kPassword);
    }

    static std::string connectionString(const std::string& database = kDatabase,
                                        const std::string& password = kPassword,
                                        const std::string& application = "7:ksiegowy:Dravolcom") {
        using ado::ConnectionString;
        return "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=" + std::string(kLogin) +
               ";PWD=" + ConnectionString::quoteValue(password) +
               ";Initial Catalog=" + ConnectionString::quoteValue(database) +
               ";Data Source=localhost;Application Name=" + ConnectionString::quoteValue(application) +
               ";OLE DB Services=-2";
    }

    void connect(ado::Connection& c, const std::string& database = kDatabase) {
        c.setConnectionString(connectionString(database));
        c.open();
    }

    // Each call makes a new control on the file, apart from the connection under test, so it sees
    // only what has been committed.
    accountingdb::TestControl control() { return accountingdb::TestControl(file); }

    // Declared first because folder is initialised from it. Members of derived fixtures, such as
    // open connections, are destroyed before it.
    TempFolder dir;
    std::string folder = dir.folder();
    std::string file;
};

}  // namespace dravolen::testing
