/*
 * Builds the two kinds of text that need markers: the call escape of a procedure and a query with
 * named parameters. A procedure's name is checked and stripped of its group before callText
 * inserts it, since callText itself checks nothing. A query is scanned once from left to right:
 * quoted parts and comments are copied whole, and each name becomes a marker whose parameter index
 * is recorded. The caller must bind in the order of those indexes.
 */
#include "platform/odbc/statement_text.h"

#include "platform/ado/error.h"
#include "platform/text/codepage.h"

namespace dravolen::odbc {
namespace {

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isNameChar(char c) { return isAsciiLetter(c) || isDigit(c) || c == '_'; }

constexpr size_t kMaxIdentifier = 128;

// The name goes into the call text unquoted, so spaces, brackets, quotes and semicolons must all
// be refused here.
bool isIdentifier(std::string_view s) {
    if (s.empty() || s.size() > kMaxIdentifier || isDigit(s.front())) return false;
    for (char c : s)
        if (!isNameChar(c)) return false;
    return true;
}

std::string_view withoutGroup(std::string_view name) {
    // Only group 1 is removed. ";2" stays and fails on its semicolon, and so does a bare ";1",
    // which has no name before it.
    if (name.size() > 2 && name.substr(name.size() - 2) == ";1") name.remove_suffix(2);
    return name;
}

std::string_view declaredName(const std::string& name) {
    std::string_view n = name;
    if (!n.empty() && (n.front() == '@' || n.front() == ':')) n.remove_prefix(1);
    return n;
}

// The end of what starts at text[i] and must be copied unread: a quoted
// text, a bracketed or quoted name, or a comment; i itself when none starts there.
size_t skipUnread(std::string_view text, size_t i) {
    char c = text[i];
    auto closing = [&](char close) {
        size_t j = i + 1;
        while (j < text.size()) {
            if (text[j] == close) {
                // A doubled closing character stands for itself, so 'it''s' is one quoted text and
                // a name inside it is left alone.
                if (j + 1 < text.size() && text[j + 1] == close) {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        // Without a closing character the rest of the text is copied unread.
        return text.size();
    };
    if (c == '\'') return closing('\'');
    if (c == '"') return closing('"');
    if (c == '[') return closing(']');
    if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
        // The line break is not part of the skipped stretch; the caller copies it as an ordinary
        // character.
        size_t end = text.find('\n', i);
        return end == std::string_view::npos ? text.size() : end;
    }
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
        size_t end = text.find("*/", i + 2);
        return end == std::string_view::npos ? text.size() : end + 2;
    }
    return i;
}

}  // namespace

bool isValidProcedureName(std::string_view name) {
    name = withoutGroup(name);
    size_t dot = name.find('.');
    if (dot == std::string_view::npos) return isIdentifier(name);
    // The split is at the first dot; in "a.b.c" the second part still holds a dot and is refused.
    return isIdentifier(name.substr(0, dot)) && isIdentifier(name.substr(dot + 1));
}

std::string callableProcedureName(std::string_view name) {
    if (!isValidProcedureName(name))
        throw ado::DatabaseError(
            "Invalid stored procedure name: letters, digits and \"_\" are expected, with an optional schema "
            "and \";1\"");
    return std::string(withoutGroup(name));
}

std::string callText(std::string_view procedure, const std::vector<ado::BoundParam>& params) {
    bool hasReturn = false;
    size_t markers = 0;
    for (const auto& p : params) {
        if (p.spec.direction == ado::Direction::ReturnValue)
            hasReturn = true;
        else
            ++markers;
    }
    // With no markers the parentheses are left out as well, giving "{call NAME}" or "{? = call
    // NAME}".
    std::string out = hasReturn ? "{? = call " : "{call ";
    out += procedure;
    if (markers > 0) {
        out += '(';
        for (size_t i = 0; i < markers; ++i) out += i == 0 ? "?" : ", ?";
        out += ')';
    }
    out += '}';
    return out;
}

MarkedQuery markNamedParameters(std::string_view text, const std::vector<ado::BoundParam>& params) {
    MarkedQuery out;
    size_t i = 0;
    while (i < text.size()) {
        size_t skipped = skipUnread(text, i);
        if (skipped != i) {
            out.text.append(text.substr(i, skipped - i));
            i = skipped;
            continue;
        }
        char c = text[i];
        // Neither colon of "::" starts a name: the first is followed by a colon, the second
        // preceded by one. A digit may begin a name, so ":1" is looked up as "1".
        bool startsName = c == ':' && i + 1 < text.size() && isNameChar(text[i + 1]) &&
                          (i == 0 || text[i - 1] != ':');
        if (!startsName) {
            out.text += c;
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < text.size() && isNameChar(text[end])) ++end;
        std::string_view name = text.substr(i + 1, end - i - 1);
        size_t found = params.size();
        // The first parameter that matches wins. In "a = :id or b = :ID" both names find the same
        // one, so its index is recorded twice.
        for (size_t k = 0; k < params.size() && found == params.size(); ++k)
            if (text::equalsNoCase(declaredName(params[k].spec.name), name)) found = k;
        if (found == params.size()) throw ado::DatabaseError("Parameter '" + std::string(name) + "' not found");
        out.text += '?';
        out.markers.push_back(found);
        i = end;
    }
    return out;
}

}  // namespace dravolen::odbc
