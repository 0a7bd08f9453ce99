#include "platform/odbc/diagnostics.h"

namespace dravolen::odbc {
namespace {

std::string withoutTags(std::string message) {
    size_t start = 0;
    while (start < message.size() && message[start] == '[') {
        size_t close = message.find(']', start);
        if (close == std::string::npos) break;
        start = close + 1;
    }
    return message.substr(start);
}

void mask(std::string& text, std::string_view secret) {
    if (secret.empty()) return;
    for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 4))
        text.replace(at, secret.size(), "****");
}

}  // namespace

std::vector<DiagRecord> diagnosticsOf(SQLSMALLINT handleType, SQLHANDLE handle) {
    std::vector<DiagRecord> out;
    if (!handle) return out;
    for (SQLSMALLINT n = 1;; ++n) {
        SQLCHAR state[6] = {};
        SQLINTEGER nativeError = 0;
        SQLSMALLINT length = 0;
        std::vector<SQLCHAR> message(1024);
        SQLRETURN rc = SQLGetDiagRec(handleType, handle, n, state, &nativeError, message.data(),
                                     static_cast<SQLSMALLINT>(message.size()), &length);
        if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(message.size())) {
            message.resize(static_cast<size_t>(length) + 1);
            rc = SQLGetDiagRec(handleType, handle, n, state, &nativeError, message.data(),
                               static_cast<SQLSMALLINT>(message.size()), &length);
        }
        if (!SQL_SUCCEEDED(rc)) break;
        size_t used = std::min(static_cast<size_t>(std::max<SQLSMALLINT>(length, 0)), message.size() - 1);
        out.push_back({reinterpret_cast<const char*>(state), std::string(message.begin(), message.begin() + used)});
    }
    return out;
}

std::string describe(const std::vector<DiagRecord>& records, std::string_view secret) {
    std::string out;
    for (const auto& r : records) {
        if (!out.empty()) out += "; ";
        out += withoutTags(r.message) + " (SQLSTATE " + r.state + ")";
    }
    if (out.empty()) out = "The ODBC driver reported a failure without a diagnostic record";
    mask(out, secret);
    return out;
}

bool endsSession(std::string_view state) {
    return state.substr(0, 2) == "08" || state == "HYT00" || state == "HYT01";
}

bool endsSession(const std::vector<DiagRecord>& records) {
    for (const auto& r : records)
        if (endsSession(r.state)) return true;
    return false;
}

}  // namespace dravolen::odbc
