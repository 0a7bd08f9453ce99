#pragma once
// The service's OLE DB connection values in the keywords of an ODBC driver
// for SQL Server: DRIVER, SERVER (and PORT), DATABASE, UID, PWD, APP, for
// FreeTDS its protocol version and client character set, and the session
// language and encryption that dravolen.conf asks for.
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
    // The session language, a language name of SQL Server ("Polish",
    // "us_english"): the language of the server's messages and of dates
    // written as text. Empty: the driver's default (FreeTDS: us_english).
    std::string language;
    // "yes" (the server must encrypt the connection), "no", "strict" (TDS
    // 8, Microsoft's driver 18 only); empty: the driver's default.
    std::string encrypt;
    // "yes" or "no": whether the server's certificate is taken without a
    // check (Microsoft's drivers); empty: the driver's default.
    std::string trustServerCertificate;
};

// True for FreeTDS's driver, by registered name or by library path.
bool isFreeTds(std::string_view driver);
// True for Microsoft's ODBC driver for SQL Server ("ODBC Driver 18 for SQL
// Server", libmsodbcsql-18.so).
bool isMicrosoftDriver(std::string_view driver);

// True when a value must be enclosed in braces to stay one value of a
// connection string: it holds ";", begins with "{" or has blanks at
// either end.
bool needsBraces(std::string_view value);

// The value of key as the driver's connection string needs it: as it
// stands unless it needs braces, else in braces with a "}" written twice.
// FreeTDS 1.3 reads a braced value up to its first "}" and keeps a doubled
// one as it stands, so for it a value that needs braces and holds a "}" is
// refused: ado::DatabaseError naming the key, never the value.
std::string quoteOdbcValue(std::string_view key, std::string_view value, bool freeTds);

// The ODBC connection string for the values; it holds the password, so it
// goes to the driver and nowhere else. Raises ado::DatabaseError for a
// Data Source whose port is not a number, a value the driver cannot carry
// and an encryption setting the driver does not know.
std::string odbcConnectionText(const ado::ConnectionString& values, const DriverSettings& settings);

}  // namespace dravolen::odbc
