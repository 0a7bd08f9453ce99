#pragma once
// OLE DB connection strings: "Key=Value;Key2=Value2". Keys are compared
// without regard to case; a value holding ";", a quote or blanks at either
// end is enclosed in quotes, a quote of the enclosing kind written twice.
//
// The password ("PWD" or "Password") is taken out while parsing and kept
// apart from the other values, so that nothing that lists or reports the
// values can show it.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dravolen::ado {

class ConnectionString {
public:
    // Raises DatabaseError on a malformed text; the message names at most
    // the key concerned, never a value.
    static ConnectionString parse(std::string_view text);

    // The value of a key, empty when absent; the password is not found here.
    std::string get(std::string_view key) const;
    bool has(std::string_view key) const;
    // Sets or replaces a value (a password key goes to the password).
    void set(std::string_view key, std::string value);

    const std::string& password() const { return password_; }
    bool hasPassword() const { return hasPassword_; }

    // Every key and value but the password, in their order.
    const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

    // The whole text again, the password included: only for a provider
    // that must hand it on.
    std::string build() const;

    // One value as the syntax needs it written.
    static std::string quoteValue(std::string_view value);
    static bool isPasswordKey(std::string_view key);

private:
    std::vector<std::pair<std::string, std::string>> entries_;
    std::string passwordKey_ = "PWD";
    std::string password_;
    bool hasPassword_ = false;
};

}  // namespace dravolen::ado
