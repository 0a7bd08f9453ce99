/*
 * Converts GUIDs between their binary fields and text, and makes random ones. Parsing and
 * generation both collect sixteen bytes in text order and let guidFromBytes assemble the fields,
 * so the result does not depend on the host's byte order. Formatting goes the other way, shifting
 * digits out of each field.
 */
#include "platform/com/guid.h"

#include <cerrno>
#include <stdexcept>

#include <sys/random.h>

namespace dravolen::com {
namespace {

int hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// The text form lists the bytes big-endian field by field.
GUID guidFromBytes(const std::uint8_t (&bytes)[16]) {
    GUID g{};
    // Bytes 12 34 56 78 (hex) give 0x12345678 on any host, which copying them into the struct
    // would not.
    g.Data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
              (std::uint32_t{bytes[2]} << 8) | bytes[3];
    g.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    g.Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i) g.Data4[i] = bytes[8 + i];
    return g;
}

template <class Char>
bool parseGuidText(std::basic_string_view<Char> text, GUID& out) {
    // Braces are accepted only as a pair: a text with just one has 37 characters and fails the
    // length check below.
    if (text.size() == 38) {
        if (text.front() != Char('{') || text.back() != Char('}')) return false;
        text = text.substr(1, 36);
    }
    if (text.size() != 36) return false;
    std::uint8_t bytes[16];
    std::size_t pos = 0;
    for (int b = 0; b < 16; ++b) {
        // `pos` counts dashes too: four bytes end at 8, then two bytes each end at 13, 18 and 23,
        // and the last six at 36. A dash elsewhere fails as a digit.
        if (pos == 8 || pos == 13 || pos == 18 || pos == 23) {
            if (text[pos] != Char('-')) return false;
            ++pos;
        }
        // A negative char widens to 0xFF80 or above, so it matches no digit range.
        int hi = hexDigit(static_cast<char16_t>(text[pos]));
        int lo = hexDigit(static_cast<char16_t>(text[pos + 1]));
        if (hi < 0 || lo < 0) return false;
        bytes[b] = static_cast<std::uint8_t>(hi * 16 + lo);
        pos += 2;
    }
    out = guidFromBytes(bytes);
    return true;
}

}  // namespace

bool parseGuid(std::string_view text, GUID& out) { return parseGuidText(text, out); }
bool parseGuid(std::u16string_view text, GUID& out) { return parseGuidText(text, out); }

std::string formatGuid(const GUID& g) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(38);
    // Writes the highest nibble first and keeps leading zeros: put(0x1F, 4) appends 001F.
    auto put = [&](std::uint64_t v, int nibbles) {
        for (int i = nibbles - 1; i >= 0; --i) s.push_back(digits[(v >> (4 * i)) & 0xF]);
    };
    s.push_back('{');
    put(g.Data1, 8);
    s.push_back('-');
    put(g.Data2, 4);
    s.push_back('-');
    put(g.Data3, 4);
    s.push_back('-');
    put(g.Data4[0], 2);
    put(g.Data4[1], 2);
    s.push_back('-');
    for (int i = 2; i < 8; ++i) put(g.Data4[i], 2);
    s.push_back('}');
    return s;
}

std::u16string formatGuidUtf16(const GUID& g) {
    std::string s = formatGuid(g);
    // Widening char by char is enough because formatGuid produces ASCII only.
    return std::u16string(s.begin(), s.end());
}

GUID generateGuid() {
    // One read of the kernel's random source; 16 bytes never come short
    // once the source is initialised, but a signal may interrupt the wait.
    std::uint8_t bytes[16];
    size_t have = 0;
    while (have < sizeof bytes) {
        ssize_t got = getrandom(bytes + have, sizeof bytes - have, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("The kernel's random source cannot be read");
        }
        have += static_cast<size_t>(got);
    }
    // Byte 6 is the high byte of Data3, so the third text group starts with 4; byte 8 makes the
    // fourth start with 8, 9, A or B.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return guidFromBytes(bytes);
}

}  // namespace dravolen::com
