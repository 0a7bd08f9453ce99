#pragma once
// The driver's diagnostic records as the text of a database error, and the
// text log they are written to.
#include <sql.h>
#include <sqlext.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dravolen::odbc {

struct DiagRecord {
    std::string state;    // SQLSTATE, five characters
    std::string message;  // as the driver gives it, Windows-1250 with FreeTDS's client charset
    long nativeError = 0;  // the server's error number for a server's message
};

// Every record of the handle's last call.
std::vector<DiagRecord> diagnosticsOf(SQLSMALLINT handleType, SQLHANDLE handle);

// The message without the tags that the driver manager and the driver put
// before it ("[unixODBC][Driver Manager]", "[FreeTDS][SQL Server]",
// "[Microsoft][ODBC Driver 18 for SQL Server][SQL Server]"). What follows
// the server's tag "[SQL Server]" is the server's own message and stays
// whole, even when it begins with a "[...]" of its own.
std::string messageText(std::string_view message);

// The text of the error: the messages of the error records joined by "; "
// (warnings and informational messages, SQLSTATE class 01, only when no
// record is an error), without tags, SQLSTATE or native error. Any
// occurrence of secret (the password) is masked.
std::string describe(const std::vector<DiagRecord>& records, std::string_view secret);

// The records for the text log, one line each:
// "SQLSTATE 42000, native error 50000: <the message as the driver gave it>",
// the secret masked. what says what failed ("SQLDisconnect").
std::vector<std::string> logLines(std::string_view what, const std::vector<DiagRecord>& records,
                                  std::string_view secret);

// Where the provider writes its log lines (the service's text log); none
// by default. Set once at start, before sessions open.
using DiagnosticLog = std::function<void(const std::string& line)>;
void setDiagnosticLog(DiagnosticLog log);
void writeDiagnosticLog(const std::vector<std::string>& lines);

// True for the states after which the session cannot go on: a lost or
// failed connection (class 08) and a time-out (HYT00, HYT01).
bool endsSession(std::string_view state);
bool endsSession(const std::vector<DiagRecord>& records);

}  // namespace dravolen::odbc
