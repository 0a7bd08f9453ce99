/*
 * Maps a database name to the path of its SQLite file and registers the factory that opens
 * sessions on such files under the provider name "embedded".
 */
#include "accountingdb/embedded_provider.h"

#include <cctype>

#include "accountingdb/session.h"
#include "platform/ado/error.h"

namespace dravolen::accountingdb {

std::string databaseFile(const std::string& dataFolder, std::string_view name) {
    // The dot is allowed inside a name, so a leading dot and ".." need tests of their own:
    // "firma.2026" passes, "a..b" does not.
    bool plain = !name.empty() && name.front() != '.' && name.find("..") == std::string_view::npos;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') plain = false;
    if (!plain)
        throw ado::DatabaseError(
            "Invalid database name in Initial Catalog: a plain name of letters, digits, \"_\", \"-\" and \".\" "
            "is expected");
    std::string folder = dataFolder.empty() ? "." : dataFolder;
    if (folder.back() != '/') folder += '/';
    return folder + std::string(name) + ".sqlite";
}

void registerEmbeddedProvider(const std::string& dataFolder) {
    // The folder is captured by value because the factory outlives this call.
    ado::registerProvider("embedded", [dataFolder](const ado::ConnectionString& values,
                                                   const ado::SessionOptions& options) {
        return std::unique_ptr<ado::Session>(new EmbeddedSession(dataFolder, values, options));
    });
}

}  // namespace dravolen::accountingdb
