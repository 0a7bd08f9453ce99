#include "platform/odbc/connection_keywords.h"

#include <vector>

#include "platform/ado/error.h"
#include "platform/text/codepage.h"

namespace dravolen::odbc {
namespace {

struct Keyword {
    std::string key;
    std::string value;
};

bool isPortNumber(std::string_view s) {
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
    if (size_t comma = server.rfind(','); comma != std::string::npos) {
        port = text::trim(std::string_view(server).substr(comma + 1));
        server = text::trim(std::string_view(server).substr(0, comma));
        if (!isPortNumber(port))
            throw ado::DatabaseError("Invalid Data Source: the port after \",\" must be a number from 1 to 65535");
    }
    out.push_back({"SERVER", server});
    if (!port.empty()) out.push_back({"PORT", port});
}

std::string braced(std::string_view value) {
    std::string out = "{";
    for (char c : value) {
        out += c;
        if (c == '}') out += '}';
    }
    out += '}';
    return out;
}

}  // namespace

bool isFreeTds(std::string_view driver) {
    std::string upper = text::upperAscii(driver);
    return upper.find("FREETDS") != std::string::npos || upper.find("TDSODBC") != std::string::npos;
}

std::string quoteOdbcValue(std::string_view value) {
    if (value.find_first_of(";{} \t\r\n") == std::string_view::npos) return std::string(value);
    return braced(value);
}

std::string odbcConnectionText(const ado::ConnectionString& values, const DriverSettings& settings) {
    const bool freeTds = isFreeTds(settings.driver);
    std::vector<Keyword> keywords;
    addServer(keywords, values.get("Data Source"), freeTds);
    keywords.push_back({"DATABASE", values.get("Initial Catalog")});
    keywords.push_back({"UID", values.get("User ID")});
    keywords.push_back({"PWD", values.password()});
    keywords.push_back({"APP", values.get("Application Name")});
    if (freeTds) {
        keywords.push_back({"TDS_Version", settings.tdsVersion});
        keywords.push_back({"ClientCharset", settings.clientCharset});
    }

    // The driver is always written in braces, as driver managers expect it.
    std::string out = "DRIVER=" + braced(settings.driver);
    for (const auto& [key, value] : keywords) out += ";" + key + "=" + quoteOdbcValue(value);
    return out;
}

}  // namespace dravolen::odbc
