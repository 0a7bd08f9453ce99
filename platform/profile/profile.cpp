#include "platform/profile/profile.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "platform/text/codepage.h"

namespace dravolen::profile {
namespace {

// Removes one pair of matching single or double quotes around a value.
std::string_view unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// Name of a section header line "[name]" (blanks around the name dropped);
// nothing when the line is no header.
std::optional<std::string> sectionName(std::string_view line) {
    if (line.empty() || line.front() != '[') return std::nullopt;
    std::string_view rest = line.substr(1);
    const auto close = rest.find(']');
    if (close != std::string_view::npos) rest = rest.substr(0, close);
    return text::trim(rest);
}

}  // namespace

// A file that starts with UTF-8's byte-order mark (as many editors save it)
// is UTF-8 text: the mark is dropped and the text turned into the
// service's Windows-1250, so that its first section is found like any other.
ProfileText::ProfileText(std::string content) : content_(std::move(content)) {
    constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
    if (std::string_view(content_).substr(0, kUtf8Mark.size()) == kUtf8Mark)
        content_ = text::utf8ToCp1250(std::string_view(content_).substr(kUtf8Mark.size()));
}

std::optional<std::string> ProfileText::find(std::string_view section, std::string_view key) const {
    const std::string wantedSection = text::trim(section);
    const std::string wantedKey = text::trim(key);
    if (wantedKey.empty()) return std::nullopt;

    // Only the first section of a name is searched, and in it the first
    // line of the key wins.
    bool inSection = false, sectionSeen = false;
    std::string_view all(content_);
    std::size_t pos = 0;
    while (pos <= all.size()) {
        auto end = all.find('\n', pos);
        if (end == std::string_view::npos) end = all.size();
        const std::string line = text::trim(all.substr(pos, end - pos));
        pos = end + 1;

        if (line.empty() || line.front() == ';') continue;
        if (auto name = sectionName(line)) {
            if (inSection) return std::nullopt;
            inSection = !sectionSeen && text::equalsNoCase(*name, wantedSection);
            sectionSeen = sectionSeen || inSection;
            continue;
        }
        if (!inSection) continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        if (!text::equalsNoCase(text::trim(std::string_view(line).substr(0, eq)), wantedKey)) continue;
        const std::string value = text::trim(std::string_view(line).substr(eq + 1));
        std::string result(unquote(value));
        if (result.size() > kMaxValueLength) result.resize(kMaxValueLength);
        return result;
    }
    return std::nullopt;
}

std::optional<std::string> readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return content;
}

std::string readProfileString(const std::string& file, std::string_view section,
                              std::string_view key, std::string_view defaultValue) {
    if (!fileExists(file)) return std::string(defaultValue);
    auto content = readWholeFile(file);
    if (!content) return std::string(defaultValue);
    auto value = ProfileText(std::move(*content)).find(section, key);
    if (!value) {
        std::string d(defaultValue);
        if (d.size() > kMaxValueLength) d.resize(kMaxValueLength);
        return d;
    }
    return *value;
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace dravolen::profile
