#pragma once
// The registry's content in memory and its text file form:
//
//   [HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32]
//   @="/opt/dravolen/libdravolen.so"
//   "ThreadingModel"="Apartment"
//
// "@" is the default value; in quoted texts \\, \", \n, \r and \t stand for
// themselves. Lines starting with ";" are comments.
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dravolen::registry {

struct RegistryKey {
    std::string path;  // as first written, "\"-separated, no leading "\"
    std::vector<std::pair<std::string, std::string>> values;  // name, value

    // Value names are matched without regard to case; "" is the default value.
    const std::string* value(std::string_view name) const;
    void set(std::string_view name, std::string_view value);
    bool remove(std::string_view name);
};

class RegistryContent {
public:
    // Parses the file form; throws RegistryError on a malformed line.
    static RegistryContent parse(std::string_view fileText);
    std::string serialize() const;

    // The key, or nullptr when missing. keyPath must be normalised.
    RegistryKey* find(const std::string& keyPath);
    // Creates the key and its missing parents.
    RegistryKey& create(const std::string& keyPath);
    // Removes the key and every key below it; false when it was missing.
    bool erase(const std::string& keyPath);

private:
    std::map<std::string, RegistryKey> keys_;  // by upper-cased path
};

// "\a\\B\" -> "a\B"; empty segments dropped.
std::string normaliseKeyPath(std::string_view keyPath);

}  // namespace dravolen::registry
