#pragma once
// Reading of profile (INI) files the way the Windows profile functions read
// them: sections in brackets, KEY=value lines, names matched without regard
// to case. Texts are 8-bit bytes as they stand in the file (Windows-1250),
// or UTF-8 converted to Windows-1250 when the file starts with UTF-8's
// byte-order mark.
// The service only reads profile files; every call reads the file afresh.
#include <optional>
#include <string>
#include <string_view>

namespace dravolen::profile {

// Longest value a read returns; longer values are cut to it.
inline constexpr std::size_t kMaxValueLength = 2047;

// The parsed content of one profile file.
class ProfileText {
public:
    explicit ProfileText(std::string content);

    // The value of key in section, or nothing when the key (or the section)
    // is missing. A present key with nothing after "=" gives the empty text.
    std::optional<std::string> find(std::string_view section, std::string_view key) const;

private:
    std::string content_;
};

// Like GetPrivateProfileString: the value, or defaultValue when the file,
// the section or the key is missing.
std::string readProfileString(const std::string& file, std::string_view section,
                              std::string_view key, std::string_view defaultValue);

// True when path names an existing regular file (or a link to one).
bool fileExists(const std::string& path);

// The whole content of a file; nothing when it cannot be read.
std::optional<std::string> readWholeFile(const std::string& path);

}  // namespace dravolen::profile
