#pragma once
// GUIDs as COM lays them out, with their 38-character text form.
#include <cstdint>
#include <string>
#include <string_view>

namespace dravolen::com {

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];

    friend constexpr bool operator==(const GUID& a, const GUID& b) {
        if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i]) return false;
        return true;
    }
};

using IID = GUID;
using CLSID = GUID;

inline constexpr GUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr IID IID_NULL = GUID_NULL;

// Accepts "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with or without the braces,
// hexadecimal digits in any case; false (out unchanged) on any other text.
bool parseGuid(std::string_view text, GUID& out);
bool parseGuid(std::u16string_view text, GUID& out);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case, 38 characters.
std::string formatGuid(const GUID& g);
std::u16string formatGuidUtf16(const GUID& g);

// A random (version 4, RFC 4122 variant) GUID from the system's random source.
GUID generateGuid();

}  // namespace dravolen::com
