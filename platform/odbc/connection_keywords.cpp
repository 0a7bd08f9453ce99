/*
 * Builds an ODBC connection string from OLE DB style connection values and driver settings. The
 * driver's name decides the dialect first: FreeTDS gets its own port, protocol, charset and
 * encryption keywords, other drivers get the Data Source and encryption setting unchanged. Pairs
 * are collected in order with raw values and quoted in a single pass at the end. What cannot be
 * expressed for the driver raises ado::DatabaseError instead of yielding an altered string.
 */
#include "platform/odbc/connection_keywords.h"

#include <vector>

#include "platform/ado/error.h"
#include "platform/text/codepage.h"

namespace dravolen::odbc {
namespace {

// The value stays raw until odbcConnectionText joins the pairs; one already in braces would be
// quoted a second time.
struct Keyword {
    std::string key;
    std::string value;
};

bool isPortNumber(std::string_view s) {
    // The five-digit limit comes before std::stoi, so the conversion cannot overflow. "0" and
    // "65536" get past this line and fail the range test below.
    if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string_view::npos) return false;
    int port = std::stoi(std::string(s));
    return port > 0 && port <= 65535;
}

// "host", "host,port", "host\instance" and "tcp:" before any of them. FreeTDS
// takes the port as a keyword of its own and finds a named instance itself
// from "host\instance"; other drivers read the Data Source as it stands.
void addServer(std::vector<Keyword>& out, const std::string& dataSource, bool freeTds) {
    if (!freeTds) {
        out.push_back({"SERVER", dataSource});
        return;
    }
    std::string server = dataSource;
    if (server.size() > 4 && text::equalsNoCase(server.substr(0, 4), "tcp:")) server.erase(0, 4);
    std::string port;
    // "tcp:db1, 1433" becomes SERVER=db1 and PORT=1433. A comma with nothing after it gives an
    // empty port, which isPortNumber refuses, so an empty port further down means there was no
    // comma.
    if (size_t comma = server.rfind(','); comma != std::string::npos) {
        port = text::trim(std::string_view(server).substr(comma + 1));
        server = text::trim(std::string_view(server).substr(0, comma));
        if (!isPortNumber(port))
            throw ado::DatabaseError("Invalid Data Source: the port after \",\" must be a number from 1 to 65535");
    }
    out.push_back({"SERVER", server});
    if (!port.empty()) out.push_back({"PORT", port});
}

// "a;b}c" becomes "{a;b}}c}": doubling keeps an inner "}" from ending the value early.
std::string braced(std::string_view value) {
    std::string out = "{";
    for (char c : value) {
        out += c;
        if (c == '}') out += '}';
    }
    out += '}';
    return out;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// FreeTDS's encryption levels for the setting's values; Microsoft's drivers
// take the values as they stand.
std::string freeTdsEncryption(const std::string& encrypt) {
    // Any other value, "strict" included, ends in the error below.
    if (text::equalsNoCase(encrypt, "yes")) return "require";
    if (text::equalsNoCase(encrypt, "no")) return "request";
    throw ado::DatabaseError("Encryption \"" + encrypt + "\" is not supported by FreeTDS (expected yes or no)");
}

}  // namespace

bool isFreeTds(std::string_view driver) {
    // "TDSODBC" catches a driver given by library path, such as libtdsodbc.so.
    std::string upper = text::upperAscii(driver);
    return upper.find("FREETDS") != std::string::npos || upper.find("TDSODBC") != std::string::npos;
}

bool isMicrosoftDriver(std::string_view driver) {
    std::string upper = text::upperAscii(driver);
    return upper.find("MSODBCSQL") != std::string::npos ||
           (upper.find("ODBC DRIVER") != std::string::npos && upper.find("SQL SERVER") != std::string::npos);
}

bool needsBraces(std::string_view value) {
    // This must come first, as front() and back() need at least one character.
    if (value.empty()) return false;
    return value.find(';') != std::string_view::npos || value.front() == '{' || isBlank(value.front()) ||
           isBlank(value.back());
}

std::string quoteOdbcValue(std::string_view key, std::string_view value, bool freeTds) {
    if (!needsBraces(value)) return std::string(value);
    // Only values that need braces get here; "a}b" has already been returned as it stands, for
    // FreeTDS too.
    if (freeTds && value.find('}') != std::string_view::npos)
        throw ado::DatabaseError("The " + std::string(key) +
                                 " value cannot be passed to FreeTDS: a value holding \";\", beginning with \"{\" "
                                 "or with blanks at either end cannot also hold \"}\"");
    return braced(value);
}

std::string odbcConnectionText(const ado::ConnectionString& values, const DriverSettings& settings) {
    const bool freeTds = isFreeTds(settings.driver);
    std::vector<Keyword> keywords;
    // Raises for a bad port before any other keyword is collected.
    addServer(keywords, values.get("Data Source"), freeTds);
    keywords.push_back({"DATABASE", values.get("Initial Catalog")});
    keywords.push_back({"UID", values.get("User ID")});
    keywords.push_back({"PWD", values.password()});
    keywords.push_back({"APP", values.get("Application Name")});
    if (freeTds) {
        keywords.push_back({"TDS_Version", settings.tdsVersion});
        keywords.push_back({"ClientCharset", settings.clientCharset});
    }
    if (!settings.language.empty()) keywords.push_back({"Language", settings.language});
    if (!settings.encrypt.empty()) {
        if (freeTds)
            keywords.push_back({"Encryption", freeTdsEncryption(settings.encrypt)});
        else
            keywords.push_back({"Encrypt", settings.encrypt});
    }
    // FreeTDS 1.3 has no such keyword: it checks a certificate only when
    // freetds.conf names a "ca file".
    if (!settings.trustServerCertificate.empty() && !freeTds)
        keywords.push_back({"TrustServerCertificate", settings.trustServerCertificate});

    // The driver is always written in braces, as driver managers expect it.
    std::string out = "DRIVER=" + braced(settings.driver);
    // An application name "x;y" adds ";APP={x;y}"; an empty value still writes its keyword, as in
    // ";UID=".
    for (const auto& [key, value] : keywords) out += ";" + key + "=" + quoteOdbcValue(key, value, freeTds);
    return out;
}

}  // namespace dravolen::odbc
