#pragma once
// The service's OLE DB connection values in the keywords of an ODBC driver
// for SQL Server: DRIVER, SERVER (and PORT), DATABASE, UID, PWD, APP, and
// for FreeTDS its protocol version and client character set.
#include <string>
#include <string_view>

#include "platform/ado/connection_string.h"

namespace dravolen::odbc {

struct DriverSettings {
    // A name registered with the driver manager ("FreeTDS") or the full
    // path of the driver's library.
    std::string driver = "FreeTDS";
    // FreeTDS only: the TDS protocol version and the character set of the
    // 8-bit texts exchanged with the driver.
    std::string tdsVersion = "7.4";
    std::string clientCharset = "CP1250";
    int loginTimeoutSeconds = 15;
};

// True for FreeTDS's driver, by registered name or by library path.
bool isFreeTds(std::string_view driver);

// One value as an ODBC connection string needs it: a value holding ";",
// "{", "}" or blanks is enclosed in braces, a "}" in it written twice.
std::string quoteOdbcValue(std::string_view value);

// The ODBC connection string for the values; it holds the password, so it
// goes to the driver and nowhere else. Raises ado::DatabaseError for a
// Data Source whose port is not a number.
std::string odbcConnectionText(const ado::ConnectionString& values, const DriverSettings& settings);

}  // namespace dravolen::odbc
