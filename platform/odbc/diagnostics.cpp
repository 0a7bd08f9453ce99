/*
 * Reads the diagnostic records of an ODBC handle and turns them into text for callers and for a
 * log. diagnosticsOf collects the records; describe condenses them into one message, logLines
 * keeps them in full, and both mask the given secret. endsSession judges from the SQLSTATEs
 * whether the connection is lost. The log sink is the one piece of shared state, guarded by a
 * mutex.
 */
#include "platform/odbc/diagnostics.h"

#include <array>
#include <mutex>

#include "platform/odbc/value_buffers.h"
#include "platform/text/codepage.h"

namespace dravolen::odbc {
namespace {

// The server's tag: the message that follows it is the server's.
constexpr std::string_view kServerTag = "SQL Server";

// The tags of the driver managers and SQL Server drivers, compared without
// regard to case; Microsoft's drivers add their name and version
// ("ODBC Driver 18 for SQL Server", "SQL Server Native Client 11.0").
bool isComponentTag(std::string_view tag) {
    constexpr std::array<std::string_view, 8> exact{"unixODBC",  "iODBC",     "Driver Manager",
                                                    "FreeTDS",   "Microsoft", "ODBC SQL Server Driver",
                                                    "SQLite",    kServerTag};
    for (auto known : exact)
        if (text::equalsNoCase(tag, known)) return true;
    // Names that carry a version cannot be listed, so they are matched by how they begin: "ODBC
    // Driver 18 for SQL Server" passes on its prefix and its ending.
    const std::string upper = text::upperAscii(tag);
    return (upper.rfind("ODBC DRIVER ", 0) == 0 && upper.find("FOR SQL SERVER") != std::string::npos) ||
           upper.rfind("SQL SERVER NATIVE CLIENT", 0) == 0;
}

void mask(std::string& text, std::string_view secret) {
    // An empty secret would be found at every position and fill the text with asterisks.
    if (secret.empty()) return;
    // The search resumes after the four asterisks just written; otherwise a secret of "*" would
    // match its own mask forever.
    for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 4))
        text.replace(at, secret.size(), "****");
}

// SQLSTATE class 01 holds the warnings; every other class counts as an error here.
bool isWarning(const DiagRecord& r) { return r.state.substr(0, 2) == "01"; }

std::mutex logMutex;
// Built on first use, so it exists even when a sink is set during static initialization. Callers
// hold logMutex while they use the reference.
DiagnosticLog& logSink() {
    static DiagnosticLog sink;
    return sink;
}

}  // namespace

std::vector<DiagRecord> diagnosticsOf(SQLSMALLINT handleType, SQLHANDLE handle) {
    std::vector<DiagRecord> out;
    if (!handle) return out;
    // Drivers keep a handful of records; the bound guards against one that
    // never answers SQL_NO_DATA.
    constexpr SQLSMALLINT kMostRecords = 256;
    // Read through the wide function: once connected through the wide
    // connect, the driver manager would cut every letter beyond ASCII of a
    // record it hands to the 8-bit function.
    for (SQLSMALLINT n = 1; n <= kMostRecords; ++n) {
        // Five characters of SQLSTATE and the terminating null.
        SQLWCHAR state[6] = {};
        SQLINTEGER nativeError = 0;
        SQLSMALLINT length = 0;
        std::vector<SQLWCHAR> message(1024);
        SQLRETURN rc = SQLGetDiagRecW(handleType, handle, n, state, &nativeError, message.data(),
                                      static_cast<SQLSMALLINT>(message.size()), &length);
        // The length reported is that of the whole message without its null, so 1023 units fit the
        // buffer and 1024 were cut. The same record is then read again with room for all of it.
        if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(message.size())) {
            message.resize(static_cast<size_t>(length) + 1);
            rc = SQLGetDiagRecW(handleType, handle, n, state, &nativeError, message.data(),
                                static_cast<SQLSMALLINT>(message.size()), &length);
        }
        if (!SQL_SUCCEEDED(rc)) break;
        // Keeps the count within the buffer whatever length the driver reported, negative ones
        // included.
        size_t used = std::min(static_cast<size_t>(std::max<SQLSMALLINT>(length, 0)), message.size() - 1);
        out.push_back({text::utf16ToCp1250(fromSqlWChars(state, 5)),
                       text::utf16ToCp1250(fromSqlWChars(message.data(), used)), static_cast<long>(nativeError)});
    }
    return out;
}

// "[FreeTDS][SQL Server]Login failed" gives "Login failed". Stripping ends at the first unknown or
// unclosed tag, which stays in the text.
std::string messageText(std::string_view message) {
    size_t start = 0;
    while (start < message.size() && message[start] == '[') {
        size_t close = message.find(']', start);
        if (close == std::string_view::npos) break;
        std::string_view tag = message.substr(start + 1, close - start - 1);
        if (!isComponentTag(tag)) break;
        start = close + 1;
        // What follows this tag is the server's own text, so brackets there are kept even if they
        // look like a component's tag.
        if (text::equalsNoCase(tag, kServerTag)) break;
    }
    return std::string(message.substr(start));
}

std::string describe(const std::vector<DiagRecord>& records, std::string_view secret) {
    bool anyError = false;
    for (const auto& r : records) anyError = anyError || !isWarning(r);
    std::string out;
    for (const auto& r : records) {
        // Warnings are dropped only beside an error; when there are only warnings, they are the
        // whole explanation.
        if (anyError && isWarning(r)) continue;
        if (!out.empty()) out += "; ";
        out += messageText(r.message);
    }
    if (out.empty()) out = "The ODBC driver reported a failure without a diagnostic record";
    // Masking comes last, over the joined text, so no record escapes it.
    mask(out, secret);
    return out;
}

std::vector<std::string> logLines(std::string_view what, const std::vector<DiagRecord>& records,
                                  std::string_view secret) {
    std::vector<std::string> out;
    // Unlike describe, this keeps warnings and the bracketed tags, one line per record, so the log
    // shows which component spoke.
    for (const auto& r : records) {
        std::string line = std::string(what) + ": SQLSTATE " + r.state + ", native error " +
                           std::to_string(r.nativeError) + ": " + r.message;
        mask(line, secret);
        out.push_back(std::move(line));
    }
    if (out.empty()) out.push_back(std::string(what) + ": failed without a diagnostic record");
    return out;
}

void setDiagnosticLog(DiagnosticLog log) {
    // An empty function turns logging off.
    std::lock_guard<std::mutex> lock(logMutex);
    logSink() = std::move(log);
}

void writeDiagnosticLog(const std::vector<std::string>& lines) {
    DiagnosticLog sink;
    {
        std::lock_guard<std::mutex> lock(logMutex);
        // The sink is copied under the lock and called outside it, so a sink may itself call
        // setDiagnosticLog without deadlock. It follows that a replaced sink can still receive
        // lines from a call already under way, and that threads can run the sink at the same time.
        sink = logSink();
    }
    if (!sink) return;
    for (const auto& line : lines) sink(line);
}

bool endsSession(std::string_view state) {
    // Class 08 is the connection errors; HYT00 and HYT01 are timeouts, so a statement that merely
    // ran out of time also counts as the end of its session.
    return state.substr(0, 2) == "08" || state == "HYT00" || state == "HYT01";
}

bool endsSession(const std::vector<DiagRecord>& records) {
    // One such record is enough, wherever it stands in the list; an empty list gives false.
    for (const auto& r : records)
        if (endsSession(r.state)) return true;
    return false;
}

}  // namespace dravolen::odbc
