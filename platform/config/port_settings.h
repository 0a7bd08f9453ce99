#pragma once
// Settings of this port that VamFK.ini does not hold: which database provider
// serves the connection, where the embedded databases live, the technical
// database login, the ODBC driver and what the driver is asked for (the
// session language and the encryption of the connection), and the file of
// the postings in progress.
//
// They come from dravolen.conf, section [dravolen] (path: DRAVOLEN_CONFIG,
// else beside the library), and each key can be overridden by an
// environment variable DRAVOLEN_<KEY>. The technical login and password are
// taken from the file only when it belongs to the current user and nobody
// else may read it (mode 600 or stricter).
#include <map>
#include <string>
#include <vector>

namespace dravolen::config {

enum class Provider { Embedded, Odbc };

struct PortSettings {
    std::string configFile;        // the file consulted
    bool configFileFound = false;
    Provider provider = Provider::Embedded;
    std::string dataFolder;        // folder of the embedded databases
    std::string techLogin;         // empty when not configured
    std::string techPassword;      // empty when not configured; never shown
    std::string odbcDriver = "FreeTDS";
    // ODBC_LANGUAGE: the session language; empty: the driver's default.
    std::string odbcLanguage;
    // ODBC_ENCRYPT: "yes", "no" or "strict"; empty: the driver's default.
    std::string odbcEncrypt;
    // ODBC_TRUST_SERVER_CERTIFICATE: "yes" or "no"; empty: the driver's default.
    std::string odbcTrustServerCertificate;
    // The SQLite file recording the postings in progress on this machine
    // (INTENT_FILE; default dravolen-intents.sqlite beside the library).
    std::string intentFile;
    // Why the file's TECH_LOGIN/TECH_PASSWORD were not used; empty otherwise.
    std::string secretsIgnoredReason;
    // Where each key's value came from: "DRAVOLEN_KEY in the environment" or
    // the file's path; a key that has its default is absent.
    std::map<std::string, std::string> origins;
    // What the user should know of the settings file: that it is missing,
    // or holds keys outside its [dravolen] section, which are not read.
    std::vector<std::string> warnings;

    // One line for diagnostics, each value with where it came from; tells
    // whether a password is set, never its value.
    std::string describe() const;
};

// DRAVOLEN_CONFIG, else <libraryFolder>/dravolen.conf.
std::string configFilePath(const std::string& libraryFolder);

// Reads the settings; throws std::runtime_error for an unknown PROVIDER,
// ODBC_ENCRYPT or ODBC_TRUST_SERVER_CERTIFICATE value.
PortSettings loadPortSettings(const std::string& libraryFolder);

const char* providerName(Provider p);

}  // namespace dravolen::config
