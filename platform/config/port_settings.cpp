/*
 * Builds the settings from environment variables, one section of a configuration file and
 * defaults, in that order of precedence. loadPortSettings reads the file once, then looks the keys
 * up one by one through a lambda that also records where each value came from. Secret keys are
 * accepted from the file only if its owner and mode allow it. An unknown provider or ODBC word
 * throws, while a missing file or misplaced keys only add warnings. describe later turns the
 * recorded origins into one line of text that tells whether a password is set, but not the
 * password.
 */
#include "platform/config/port_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/profile/profile.h"
#include "platform/text/codepage.h"

namespace dravolen::config {
namespace {

constexpr const char* kSection = "dravolen";

// Puts exactly one slash between the parts when the folder has at most one at its end: "/srv" and
// "/srv/" with "data" both give "/srv/data". An empty folder leaves the name relative.
std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The file's content and whether only its owner, the current user, may read it.
struct ConfigFile {
    // Unset when the file could not be opened or read, which is how callers tell a missing file
    // from an empty one.
    std::optional<profile::ProfileText> text;
    std::string content;
    std::string secretsRefusal;  // empty when the secrets may be taken
};

// Reads through one descriptor, so the rights checked are those of the
// content read.
ConfigFile readConfigFile(const std::string& path) {
    ConfigFile result;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return result;
    struct stat st {};
    // A directory, pipe or device is treated like a missing file, so nothing is read from it.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return result;
    }
    std::string content;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            content.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else {
            ::close(fd);
            // What was read so far is dropped with the local buffer, so half a file is not taken
            // for the whole configuration.
            return result;
        }
    }
    ::close(fd);

    // A refusal concerns the secrets alone; the text is still returned and its other keys stay
    // usable.
    if (st.st_uid != ::getuid()) {
        result.secretsRefusal = "the file is not owned by the current user";
    } else if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(st.st_mode & 0777));
        result.secretsRefusal = std::string("the file is accessible to group or others (mode ") + mode +
                                "; it must be 600)";
    }
    // Copied before the move on the next line gives the string away. The raw content is still
    // needed to find misplaced keys by line number.
    result.content = content;
    result.text.emplace(std::move(content));
    return result;
}

// The keys of the file that lie before any section or in another section
// than [dravolen], each as "KEY (line N)".
std::vector<std::string> keysOutsideSection(const std::string& content) {
    std::vector<std::string> keys;
    bool inOwn = false;
    std::size_t number = 0, at = 0;
    while (at < content.size()) {
        std::size_t end = content.find('\n', at);
        if (end == std::string::npos) end = content.size();
        std::string line = text::trim(content.substr(at, end - at));
        // Steps over the newline. For a last line without one this lands past the end and stops
        // the loop.
        at = end + 1;
        // The count goes up before blank lines and comments are skipped, so N is the line's real
        // place in the file. A UTF-8 byte order mark can stand only on the first line and would
        // otherwise hide a section header or comment there.
        if (++number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            const auto close = line.find(']');
            // A header without its closing bracket counts as a foreign section, so the keys below
            // it are reported.
            inOwn = close != std::string::npos && text::equalsNoCase(text::trim(line.substr(1, close - 1)), kSection);
            continue;
        }
        const auto eq = line.find('=');
        if (eq != std::string::npos && !inOwn)
            keys.push_back(text::trim(line.substr(0, eq)) + " (line " + std::to_string(number) + ")");
    }
    return keys;
}

// A variable that is set but empty yields an empty string, not nullopt, and so still overrides the
// file. With DRAVOLEN_DATA_FOLDER empty, the file's DATA_FOLDER is ignored and the default folder
// applies.
std::optional<std::string> fromEnvironment(const std::string& key) {
    const std::string name = "DRAVOLEN_" + key;
    if (const char* v = std::getenv(name.c_str())) return std::string(v);
    return std::nullopt;
}

// A value of one of the allowed words, in lower case; empty when not set.
std::string oneOf(const std::optional<std::string>& value, const char* key,
                  std::initializer_list<const char*> allowed, const std::string& file) {
    const std::string v = text::trim(value.value_or(""));
    if (v.empty()) return v;
    std::string expected;
    for (const char* word : allowed) {
        // Returns the spelling of the list, not of the input: " YES " comes out as "yes".
        if (text::equalsNoCase(v, word)) return word;
        expected += (expected.empty() ? "" : ", ") + std::string(word);
    }
    throw std::runtime_error("Unknown " + std::string(key) + " '" + v + "' in " + file + " (expected " + expected +
                             ")");
}

}  // namespace

const char* providerName(Provider p) { return p == Provider::Odbc ? "odbc" : "embedded"; }

std::string configFilePath(const std::string& libraryFolder) {
    // An empty variable counts as not set. A given path is used as it stands, not joined to the
    // library's folder.
    if (const char* p = std::getenv("DRAVOLEN_CONFIG"); p && *p) return p;
    return joinPath(libraryFolder, "dravolen.conf");
}

PortSettings loadPortSettings(const std::string& libraryFolder) {
    PortSettings s;
    s.configFile = configFilePath(libraryFolder);
    const ConfigFile file = readConfigFile(s.configFile);
    s.configFileFound = file.text.has_value();

    if (!file.text) s.warnings.push_back(s.configFile + " not found: every setting comes from the environment or its default");
    else
        for (const auto& line : keysOutsideSection(file.content))
            s.warnings.push_back(s.configFile + ": " + line + " lies outside the [dravolen] section and is not read");

    // Environment first, then the file; secret keys from the file only when allowed.
    std::vector<std::string> ignoredSecrets;
    // Each call also has side effects: it records the origin that describe prints, or notes a
    // refused secret. A secret from the environment returns before the check of the file's rights,
    // which does not apply to it.
    auto value = [&](const std::string& key, bool secret) -> std::optional<std::string> {
        if (auto env = fromEnvironment(key)) {
            s.origins[key] = "DRAVOLEN_" + key + " in the environment";
            return env;
        }
        if (!file.text) return std::nullopt;
        auto v = file.text->find(kSection, key);
        // Noted only if the file really holds the key and the environment did not supply it. No
        // origin is recorded for it.
        if (v && secret && !file.secretsRefusal.empty()) {
            ignoredSecrets.push_back(key);
            return std::nullopt;
        }
        if (v) s.origins[key] = s.configFile;
        return v;
    };

    const std::string provider = text::trim(value("PROVIDER", false).value_or(""));
    if (provider.empty() || text::equalsNoCase(provider, "embedded")) {
        s.provider = Provider::Embedded;
    } else if (text::equalsNoCase(provider, "odbc")) {
        s.provider = Provider::Odbc;
    } else {
        throw std::runtime_error("Unknown PROVIDER '" + provider + "' in " + s.configFile +
                                 " (expected embedded or odbc)");
    }

    // A relative data folder is taken relative to the library's folder.
    std::string dataFolder = value("DATA_FOLDER", false).value_or("");
    // The default must be filled in before front() is called, which needs a non-empty string. For
    // the library folder "/opt/app" the result is then "/opt/app/data".
    if (dataFolder.empty()) dataFolder = "data";
    s.dataFolder = dataFolder.front() == '/' ? dataFolder : joinPath(libraryFolder, dataFolder);

    // The postings in progress: a relative file is taken relative to the
    // library's folder, as the data folder.
    std::string intentFile = value("INTENT_FILE", false).value_or("");
    if (intentFile.empty()) intentFile = "dravolen-intents.sqlite";
    s.intentFile = intentFile.front() == '/' ? intentFile : joinPath(libraryFolder, intentFile);

    s.techLogin = value("TECH_LOGIN", true).value_or("");
    s.techPassword = value("TECH_PASSWORD", true).value_or("");
    // An empty value leaves the driver that PortSettings starts with.
    if (auto driver = value("ODBC_DRIVER", false); driver && !driver->empty()) s.odbcDriver = *driver;
    s.odbcLanguage = text::trim(value("ODBC_LANGUAGE", false).value_or(""));
    s.odbcEncrypt = oneOf(value("ODBC_ENCRYPT", false), "ODBC_ENCRYPT", {"yes", "no", "strict"}, s.configFile);
    s.odbcTrustServerCertificate = oneOf(value("ODBC_TRUST_SERVER_CERTIFICATE", false),
                                         "ODBC_TRUST_SERVER_CERTIFICATE", {"yes", "no"}, s.configFile);

    // Has to follow the lookups of both secrets, which fill the list. With both refused, the text
    // begins "TECH_LOGIN and TECH_PASSWORD of".
    if (!ignoredSecrets.empty()) {
        std::string keys;
        for (const auto& k : ignoredSecrets) keys += (keys.empty() ? "" : " and ") + k;
        s.secretsIgnoredReason = keys + " of " + s.configFile + " ignored: " + file.secretsRefusal;
    }
    return s;
}

std::string PortSettings::describe() const {
    auto from = [&](const char* key) {
        // A key without a recorded origin was found neither in the environment nor in the file, or
        // was refused as a secret.
        const auto it = origins.find(key);
        return it == origins.end() ? std::string(" (default)") : " (from " + it->second + ")";
    };
    // Language, encryption and certificate trust are left out when empty, while the other settings
    // are always listed.
    std::string d = "config file " + configFile + (configFileFound ? "" : " (not found)") +
                    ", provider " + providerName(provider) + from("PROVIDER") + ", data folder " + dataFolder +
                    from("DATA_FOLDER") + ", ODBC driver " + odbcDriver + from("ODBC_DRIVER") +
                    (odbcLanguage.empty() ? std::string() : ", language " + odbcLanguage + from("ODBC_LANGUAGE")) +
                    (odbcEncrypt.empty() ? std::string() : ", encrypt " + odbcEncrypt + from("ODBC_ENCRYPT")) +
                    (odbcTrustServerCertificate.empty()
                         ? std::string()
                         : ", trust server certificate " + odbcTrustServerCertificate +
                               from("ODBC_TRUST_SERVER_CERTIFICATE")) +
                    ", technical login " + (techLogin.empty() ? std::string("not set") : techLogin + from("TECH_LOGIN")) +
                    ", password " + (techPassword.empty() ? "not set" : "set" + from("TECH_PASSWORD"));
    if (!secretsIgnoredReason.empty()) d += "; " + secretsIgnoredReason;
    return d;
}

}  // namespace dravolen::config
