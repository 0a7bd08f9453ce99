#pragma once
// The registry of classes (the HKEY_CLASSES_ROOT part that COM registration
// writes and object creation reads), kept in one text file.
//
// Key paths are "\"-separated, matched without regard to case; a leading
// "\" is allowed. An empty value name means the key's default value.
// Every write locks the file against other processes, re-reads it, applies
// the change and replaces the file atomically, so concurrent registrations
// keep each other's entries.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dravolen::registry {

// The file cannot be read, parsed or written.
class RegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Status { Ok, NotFound };

class Registry {
public:
    explicit Registry(std::string filePath);

    // DRAVOLEN_REGISTRY, else $XDG_CONFIG_HOME/dravolen/registry,
    // else ~/.config/dravolen/registry.
    static std::string defaultPath();

    const std::string& file() const { return file_; }

    // Opening read-only: true when the key exists.
    bool keyExists(std::string_view keyPath) const;
    // Opening for writing: creates the key and its missing parents.
    void createKey(std::string_view keyPath);

    // The string value, or nothing when the key or the value is missing.
    std::optional<std::string> readString(std::string_view keyPath, std::string_view valueName) const;
    // Creates the key when missing.
    void writeString(std::string_view keyPath, std::string_view valueName, std::string_view value);

    Status deleteValue(std::string_view keyPath, std::string_view valueName);
    // Removes the key with all its subkeys.
    Status deleteKey(std::string_view keyPath);

private:
    std::string file_;
};

}  // namespace dravolen::registry
