/*
 * Turns a connection text into an ordered list of keys and values, and back. parse() walks the
 * text once and passes each pair to set(), which diverts a password to fields of its own. build()
 * is the reverse path: it puts the password in again and quotes values through quoteValue().
 */
#include "platform/ado/connection_string.h"

#include "platform/ado/error.h"
#include "platform/text/codepage.h"

namespace dravolen::ado {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

[[noreturn]] void malformed(std::string_view key) {
    std::string message = "Invalid connection string";
    // An empty key means that no key could be read, and only the general text is raised.
    if (!key.empty() && !ConnectionString::isPasswordKey(key))
        message += ": the value of '" + std::string(key) + "' is not well formed";
    else if (!key.empty())
        message += ": the password value is not well formed";
    throw DatabaseError(message);
}

}  // namespace

bool ConnectionString::isPasswordKey(std::string_view key) {
    return text::equalsNoCase(key, "PWD") || text::equalsNoCase(key, "Password");
}

ConnectionString ConnectionString::parse(std::string_view s) {
    ConnectionString result;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (isBlank(s[i]) || s[i] == ';')) ++i;
        if (i >= s.size()) break;
        size_t eq = s.find('=', i);
        // The stray text is not named, as it can be the tail of a password: "PWD=ab;cd" fails here
        // on "cd".
        if (eq == std::string_view::npos) malformed({});
        std::string key = text::trim(s.substr(i, eq - i));
        if (key.empty()) malformed({});
        i = eq + 1;
        while (i < s.size() && isBlank(s[i])) ++i;
        std::string value;
        if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
            char quote = s[i++];
            bool closed = false;
            while (i < s.size()) {
                if (s[i] == quote) {
                    // Two enclosing quotes in a row stand for one in the value, so "a""b" gives
                    // a"b. A quote of the other kind is copied as it stands.
                    if (i + 1 < s.size() && s[i + 1] == quote) {
                        value += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value += s[i++];
            }
            if (!closed) malformed(key);
            while (i < s.size() && isBlank(s[i])) ++i;
            // After the closing quote only blanks may come before ';' or the end; "ab"c is
            // refused. The ';' itself is left for the outer loop to skip.
            if (i < s.size() && s[i] != ';') malformed(key);
        } else {
            // An unquoted value runs to the next ';' and may hold '=' itself: "A=b=c" gives the
            // value b=c.
            size_t end = s.find(';', i);
            if (end == std::string_view::npos) end = s.size();
            value = text::trim(s.substr(i, end - i));
            i = end;
        }
        result.set(key, std::move(value));
    }
    return result;
}

std::string ConnectionString::get(std::string_view key) const {
    for (const auto& [k, v] : entries_)
        if (text::equalsNoCase(k, key)) return v;
    return {};
}

bool ConnectionString::has(std::string_view key) const {
    // Answers from the flag, so a password that was set to an empty text still counts as present.
    if (isPasswordKey(key)) return hasPassword_;
    for (const auto& e : entries_)
        if (text::equalsNoCase(e.first, key)) return true;
    return false;
}

// A repeated key keeps its first place and takes the last value: "A=1;B=2;A=3" builds as
// "A=3;B=2". "PWD" and "Password" share one slot, and the spelling used last is the one build()
// writes.
void ConnectionString::set(std::string_view key, std::string value) {
    if (isPasswordKey(key)) {
        passwordKey_ = std::string(key);
        password_ = std::move(value);
        hasPassword_ = true;
        return;
    }
    for (auto& e : entries_)
        if (text::equalsNoCase(e.first, key)) {
            e.second = std::move(value);
            return;
        }
    entries_.emplace_back(std::string(key), std::move(value));
}

std::string ConnectionString::quoteValue(std::string_view v) {
    // parse() trims unquoted values, so blanks at either end would be lost without quotes.
    bool needs = !v.empty() && (isBlank(v.front()) || isBlank(v.back()));
    bool hasDouble = false, hasSingle = false;
    for (char c : v) {
        if (c == ';') needs = true;
        if (c == '"') hasDouble = needs = true;
        if (c == '\'') hasSingle = needs = true;
    }
    if (!needs) return std::string(v);
    // Single quotes are chosen only when they save doubling: a"b becomes 'a"b', while a"b'c
    // becomes "a""b'c".
    char quote = (hasDouble && !hasSingle) ? '\'' : '"';
    std::string out(1, quote);
    for (char c : v) {
        out += c;
        if (c == quote) out += c;
    }
    out += quote;
    return out;
}

std::string ConnectionString::build() const {
    std::string out;
    auto add = [&out](std::string_view k, std::string_view v) {
        if (!out.empty()) out += ';';
        out += k;
        out += '=';
        out += quoteValue(v);
    };
    bool passwordWritten = false;
    for (const auto& [k, v] : entries_) {
        add(k, v);
        // The password goes back right after the login name, where the
        // service's template has it.
        if (hasPassword_ && !passwordWritten && text::equalsNoCase(k, "User ID")) {
            add(passwordKey_, password_);
            passwordWritten = true;
        }
    }
    // Without a "User ID" entry the password goes last.
    if (hasPassword_ && !passwordWritten) add(passwordKey_, password_);
    return out;
}

}  // namespace dravolen::ado
