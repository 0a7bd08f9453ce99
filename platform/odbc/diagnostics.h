#pragma once
// The driver's diagnostic records as the text of a database error.
#include <sql.h>
#include <sqlext.h>

#include <string>
#include <string_view>
#include <vector>

namespace dravolen::odbc {

struct DiagRecord {
    std::string state;    // SQLSTATE, five characters
    std::string message;  // as the driver gives it, Windows-1250 with FreeTDS's client charset
};

// Every record of the handle's last call.
std::vector<DiagRecord> diagnosticsOf(SQLSMALLINT handleType, SQLHANDLE handle);

// "<message> (SQLSTATE <state>)" for each record, joined by "; "; the
// component tags before a message ("[FreeTDS][SQL Server]") left out. Any
// occurrence of secret (the password) is masked.
std::string describe(const std::vector<DiagRecord>& records, std::string_view secret);

// True for the states after which the session cannot go on: a lost or
// failed connection (class 08) and a time-out (HYT00, HYT01).
bool endsSession(std::string_view state);
bool endsSession(const std::vector<DiagRecord>& records);

}  // namespace dravolen::odbc
