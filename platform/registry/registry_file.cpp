/*
 * Turns the registry's text form into a map of keys and back. parse hands each header to create
 * and each value line to set, the same methods that later edits use, so repeated keys and values
 * merge by the same rules. The map is ordered by upper-cased path, while each key keeps its own
 * spelling for serialize. Comment lines are not kept, so a file that is parsed and saved again
 * loses them.
 */
#include "platform/registry/registry_file.h"

#include "platform/registry/registry.h"
#include "platform/text/codepage.h"

namespace dravolen::registry {
namespace {

constexpr std::string_view kRootName = "HKEY_CLASSES_ROOT";

// Line breaks are escaped because parse splits the file into lines before it looks at quotes. A
// value C:\a is written as "C:\\a".
std::string quote(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += c;
        }
    }
    return out + "\"";
}

// Reads a quoted text starting at s[pos] == '"'; pos ends after the closing quote.
std::string unquote(std::string_view s, std::size_t& pos, int lineNo) {
    auto fail = [&] {
        throw RegistryError("malformed registry file at line " + std::to_string(lineNo));
    };
    if (pos >= s.size() || s[pos] != '"') fail();
    std::string out;
    for (++pos; pos < s.size(); ++pos) {
        char c = s[pos];
        // pos moves past the quote so that parse can check what follows: "=" after a name, the end
        // of the line after a value.
        if (c == '"') { ++pos; return out; }
        if (c == '\\') {
            if (++pos >= s.size()) fail();
            switch (s[pos]) {
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case '\\': case '"': out += s[pos]; break;
                default: fail();
            }
        } else {
            out += c;
        }
    }
    fail();
    return out;
}

// find, create and erase must all go through this, or one key in two spellings would be stored
// twice.
std::string lookupName(const std::string& path) { return text::upperCp1250(path); }

}  // namespace

// The pointer leads into values and may dangle after a later set or remove.
const std::string* RegistryKey::value(std::string_view name) const {
    for (const auto& [n, v] : values)
        if (text::equalsNoCase(n, name)) return &v;
    return nullptr;
}

void RegistryKey::set(std::string_view name, std::string_view value) {
    for (auto& [n, v] : values) {
        if (text::equalsNoCase(n, name)) {
            // The name keeps its first spelling and its place; only the value changes.
            v = value;
            return;
        }
    }
    values.emplace_back(std::string(name), std::string(value));
}

bool RegistryKey::remove(std::string_view name) {
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (text::equalsNoCase(it->first, name)) {
            values.erase(it);
            return true;
        }
    }
    return false;
}

std::string normaliseKeyPath(std::string_view keyPath) {
    std::string out;
    std::size_t pos = 0;
    while (pos <= keyPath.size()) {
        auto end = keyPath.find('\\', pos);
        if (end == std::string_view::npos) end = keyPath.size();
        // In "\a\\B" the segments at 0 and 3 are empty and skipped, which leaves a at 1 and B at
        // 4.
        if (end > pos) {
            if (!out.empty()) out += '\\';
            out.append(keyPath.substr(pos, end - pos));
        }
        pos = end + 1;
    }
    return out;
}

RegistryContent RegistryContent::parse(std::string_view fileText) {
    RegistryContent content;
    RegistryKey* current = nullptr;
    std::size_t pos = 0;
    int lineNo = 0;
    while (pos < fileText.size()) {
        auto end = fileText.find('\n', pos);
        if (end == std::string_view::npos) end = fileText.size();
        std::string_view line = fileText.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == ';') continue;

        if (line.front() == '[') {
            // The last "]" closes the header, so a path may contain that character itself.
            const auto close = line.rfind(']');
            if (close == std::string_view::npos || close == 0)
                throw RegistryError("malformed registry file at line " + std::to_string(lineNo));
            std::string path = normaliseKeyPath(line.substr(1, close - 1));
            // The root name counts only as a whole segment: "HKEY_CLASSES_ROOTX" stays an ordinary
            // key. A header without the root name is accepted too, and the root alone gives the
            // empty path.
            if (text::equalsNoCase(path.substr(0, kRootName.size()), kRootName) &&
                (path.size() == kRootName.size() || path[kRootName.size()] == '\\'))
                path = normaliseKeyPath(std::string_view(path).substr(kRootName.size()));
            current = &content.create(path);
            continue;
        }
        if (!current) throw RegistryError("registry value outside a key at line " + std::to_string(lineNo));
        std::string name;
        std::size_t p = 0;
        // "@" leaves the name empty, which is how the default value is stored.
        if (line.front() == '@') {
            p = 1;
        } else {
            name = unquote(line, p, lineNo);
        }
        if (p >= line.size() || line[p] != '=')
            throw RegistryError("malformed registry file at line " + std::to_string(lineNo));
        ++p;
        std::string value = unquote(line, p, lineNo);
        // Nothing may follow the closing quote, not even a blank.
        if (p != line.size()) throw RegistryError("malformed registry file at line " + std::to_string(lineNo));
        current->set(name, value);
    }
    return content;
}

std::string RegistryContent::serialize() const {
    std::string out = "; Dravolen registry of classes\n";
    // A parent sorts before its subkeys because its path is a prefix of theirs. Keys without
    // values are written as bare headers, so they survive a reload.
    for (const auto& [_, key] : keys_) {
        out += "\n[";
        out += kRootName;
        if (!key.path.empty()) out += "\\" + key.path;
        out += "]\n";
        for (const auto& [name, value] : key.values)
            out += (name.empty() ? std::string("@") : quote(name)) + "=" + quote(value) + "\n";
    }
    return out;
}

// The pointer stays valid while other keys are added, since std::map does not move its elements,
// and ends when the key is erased.
RegistryKey* RegistryContent::find(const std::string& keyPath) {
    auto it = keys_.find(lookupName(keyPath));
    return it == keys_.end() ? nullptr : &it->second;
}

RegistryKey& RegistryContent::create(const std::string& keyPath) {
    if (RegistryKey* existing = find(keyPath)) return *existing;
    // Parents come first: "A\B\C" asks for "A\B", which asks for "A". The recursion stops at the
    // first key that exists. The root's own entry is not added on the way; it appears only when
    // the empty path is created.
    if (const auto slash = keyPath.rfind('\\'); slash != std::string::npos) create(keyPath.substr(0, slash));
    RegistryKey& key = keys_[lookupName(keyPath)];
    key.path = keyPath;
    return key;
}

bool RegistryContent::erase(const std::string& keyPath) {
    const std::string name = lookupName(keyPath);
    auto it = keys_.find(name);
    if (it == keys_.end()) return false;
    keys_.erase(it);
    // Every key below shares the prefix "name\", so they lie together.
    const std::string prefix = name + "\\";
    // The search starts afresh because other keys can lie between a key and its subkeys: "A B"
    // sorts after "A" but before "A\B", as a blank is lower than "\". The "\" in the prefix also
    // spares "AB" when "A" is erased.
    it = keys_.lower_bound(prefix);
    while (it != keys_.end() && it->first.compare(0, prefix.size(), prefix) == 0) it = keys_.erase(it);
    return true;
}

}  // namespace dravolen::registry
