/*
 * Converts text between Windows-1250 bytes, UTF-16 and UTF-8, and upper-cases, trims and compares
 * it. One table, kHigh, gives the characters of the upper 128 bytes; the map from character to
 * byte and the upper-case table of bytes are both built from it on first use and only read
 * afterwards. UTF-8 input is decoded by nextCodePoint, so the whole-text decoders, the piecewise
 * one and the comparison treat broken sequences alike. Characters on their way to Windows-1250
 * pass through toByte, which puts "?" for what the code page lacks.
 */
#include "platform/text/codepage.h"

#include <array>
#include <unordered_map>

namespace dravolen::text {
namespace {

// Characters of the bytes 0x80..0xFF. Bytes the code page leaves undefined
// map to the C1 control of the same number, as the platform's conversion does.
constexpr std::array<char16_t, 128> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x0160,
    0x2039, 0x015A, 0x0164, 0x017D, 0x0179, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0,
    0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6,
    0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1,
    0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A,
    0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2,
    0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED,
    0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159,
    0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9};

const std::unordered_map<char16_t, unsigned char>& reverseTable() {
    static const std::unordered_map<char16_t, unsigned char> table = [] {
        std::unordered_map<char16_t, unsigned char> t;
        // The index in kHigh is the byte less 0x80: U+0104 stands at index 0x25, so it maps back
        // to byte 0xA5.
        for (size_t i = 0; i < kHigh.size(); ++i) t.emplace(kHigh[i], static_cast<unsigned char>(0x80 + i));
        return t;
    }();
    return table;
}

// ASCII is answered without the map, which holds only the upper half of the code page. A lone
// surrogate is not in the map either, so it too gives "?".
char toByte(char16_t c) {
    if (c < 0x80) return static_cast<char>(c);
    const auto& t = reverseTable();
    auto it = t.find(c);
    return it == t.end() ? '?' : static_cast<char>(it->second);
}

// The lead byte tells the length and each later byte carries six bits: U+0104 gives 0xC4 0x84. The
// value is not checked here, so a caller must replace surrogates first, as utf16ToUtf8 does.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The code point at s[i], advancing i past it. Invalid sequences give
// U+FFFD; a sequence cut off at the end consumes the rest of the text.
char32_t nextCodePoint(std::string_view s, size_t& i) {
    // The caller must ensure i < s.size(). Every path moves i forward by at least one byte, which
    // is what ends the decoding loops.
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    size_t len;
    if (c < 0x80) {
        ++i;
        return c;
    } else if ((c & 0xE0) == 0xC0) {
        cp = c & 0x1F;
        len = 2;
    } else if ((c & 0xF0) == 0xE0) {
        cp = c & 0x0F;
        len = 3;
    } else if ((c & 0xF8) == 0xF0) {
        cp = c & 0x07;
        len = 4;
    } else {
        ++i;
        return U'\uFFFD';
    }
    // This test must come before the loop below, which reads the continuation bytes without
    // looking at the size.
    if (i + len > s.size()) {
        i = s.size();
        return U'\uFFFD';
    }
    for (size_t k = 1; k < len; ++k) {
        unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so the byte that broke the sequence is read again as
            // a start: 0xC4 0x41 gives U+FFFD and then "A".
            ++i;
            return U'\uFFFD';
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Surrogates are not characters in UTF-8. The bytes 0xED 0xA0 0x80 make 0xD800 and are
    // refused; as i moves one byte, the two that follow are refused in turn, giving three U+FFFD.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return U'\uFFFD';
    }
    i += len;
    return cp;
}

// Decodes UTF-8 into code points; calls emit for each.
template <typename Emit>
void decodeUtf8(std::string_view s, Emit emit) {
    size_t i = 0;
    while (i < s.size()) emit(nextCodePoint(s, i));
}

// One unit always gives one unit, so the callers can upper-case in place without changing a text's
// length.
char16_t upperChar(char16_t c) {
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
    if (c < 0x80) return c;
    // Latin-1 supplement and Latin Extended-A letters of Windows-1250.
    if ((c >= 0xE0 && c <= 0xFE) && c != 0xF7) return static_cast<char16_t>(c - 32);
    if (c >= 0x100 && c <= 0x17F) {
        // Pairs upper/lower alternate; the ranges 0x139..0x148 and 0x179..0x17E
        // have the upper case on the odd code.
        bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        // In these ranges an even code is the lower case: 0x142 becomes 0x141, while 0x141 stays.
        // Elsewhere in the block the odd code is the lower one, as 0x105 becoming 0x104.
        if (oddUpper) return (c % 2 == 0) ? static_cast<char16_t>(c - 1) : c;
        return (c % 2 == 1) ? static_cast<char16_t>(c - 1) : c;
    }
    return c;
}

}  // namespace

std::u16string cp1250ToUtf16(std::string_view bytes) {
    // A byte makes exactly one unit, so the buffer has its final size before the other overload
    // fills it.
    std::u16string out(bytes.size(), u'\0');
    cp1250ToUtf16(bytes, out.data());
    return out;
}

void cp1250ToUtf16(std::string_view bytes, char16_t* out) {
    for (char ch : bytes) {
        unsigned char b = static_cast<unsigned char>(ch);
        *out++ = b < 0x80 ? static_cast<char16_t>(b) : kHigh[b - 0x80];
    }
}

std::string utf16ToCp1250(std::u16string_view text) {
    std::string out;
    utf16ToCp1250(text, out);
    return out;
}

void utf16ToCp1250(std::u16string_view text, std::string& out) {
    // A unit gives at most one byte, so this room is enough for the whole append; what `out`
    // already holds is kept.
    out.reserve(out.size() + text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            ++i;  // a pair outside the basic plane is one character the code page lacks
            out += '?';
            continue;
        }
        out += toByte(c);
    }
}

std::string utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Each half carries ten bits: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // A surrogate without its partner has no UTF-8 form and becomes the replacement
            // character.
            cp = 0xFFFD;
        }
        appendUtf8(out, cp);
    }
    return out;
}

std::u16string utf8ToUtf16(std::string_view text) {
    std::u16string out;
    // The number of bytes bounds the number of units: even a four-byte sequence makes only two,
    // and a refused byte makes one.
    out.reserve(text.size());
    decodeUtf8(text, [&](char32_t cp) {
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    });
    return out;
}

Utf8Piece utf8ToUtf16Piece(std::string_view piece, bool last, char16_t* out) {
    // A sequence is at most four bytes: one that starts more than three
    // bytes before the piece's end lies whole in it.
    const std::size_t end = last ? piece.size() : (piece.size() > 3 ? piece.size() - 3 : 0);
    // When `last` is false and the piece has three bytes or fewer, the loop does not run and all
    // counts stay zero; the caller must then bring more bytes.
    Utf8Piece r;
    std::size_t i = 0;
    while (i < end) {
        char32_t cp = nextCodePoint(piece, i);
        ++r.characters;
        if (cp >= 0x10000) {
            if (out) {
                cp -= 0x10000;
                out[r.units] = static_cast<char16_t>(0xD800 + (cp >> 10));
                out[r.units + 1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
            }
            // The count advances by two with or without a buffer, so a first call with null tells
            // how many units a second call will write.
            r.units += 2;
        } else {
            if (out) out[r.units] = static_cast<char16_t>(cp);
            ++r.units;
        }
    }
    // This may lie beyond `end`, since a sequence that starts before `end` is decoded whole. The
    // next piece must start at this byte.
    r.bytes = i;
    return r;
}

std::string cp1250ToUtf8(std::string_view bytes) { return utf16ToUtf8(cp1250ToUtf16(bytes)); }

std::string utf8ToCp1250(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // The test precedes the cast because the cast would drop the high bits and turn U+10041 into
    // "A".
    decodeUtf8(text, [&](char32_t cp) { out += cp >= 0x10000 ? '?' : toByte(static_cast<char16_t>(cp)); });
    return out;
}

// Bytes from 0x80 up are left as they are, so the result does not depend on the code page.
std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

std::u16string upperUtf16(std::u16string_view s) {
    std::u16string out(s);
    for (char16_t& c : out) c = upperChar(c);
    return out;
}

namespace {

// The upper case of every Windows-1250 byte, made once from the
// characters' own upper case.
const std::array<unsigned char, 256>& upperTable() {
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t{};
        for (int b = 0; b < 256; ++b) {
            char16_t c = b < 0x80 ? static_cast<char16_t>(b) : kHigh[b - 0x80];
            // Byte 0x9C is U+015B, its upper case is U+015A, and toByte gives 0x8C. Bytes without
            // an upper case map to themselves.
            t[b] = static_cast<unsigned char>(toByte(upperChar(c)));
        }
        return t;
    }();
    return table;
}

// The Windows-1250 byte of the code point at s[i] ('?' where the code page
// lacks it), advancing i.
unsigned char nextCp1250(std::string_view s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // ASCII needs no decoding, which spares the common case the longer path.
    if (c < 0x80) {
        ++i;
        return c;
    }
    char32_t cp = nextCodePoint(s, i);
    return static_cast<unsigned char>(cp >= 0x10000 ? '?' : toByte(static_cast<char16_t>(cp)));
}

}  // namespace

std::string upperCp1250(std::string_view s) {
    const auto& upper = upperTable();
    std::string out(s);
    for (char& c : out) c = static_cast<char>(upper[static_cast<unsigned char>(c)]);
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    // Both texts are compared byte by byte as Windows-1250, where upper-casing keeps the length,
    // so different sizes settle the answer.
    if (a.size() != b.size()) return false;
    const auto& upper = upperTable();
    for (size_t i = 0; i < a.size(); ++i)
        if (upper[static_cast<unsigned char>(a[i])] != upper[static_cast<unsigned char>(b[i])]) return false;
    return true;
}

int compareUtf8NoCase(std::string_view a, std::string_view b) {
    while (!a.empty() && a.back() == ' ') a.remove_suffix(1);
    while (!b.empty() && b.back() == ' ') b.remove_suffix(1);
    const auto& upper = upperTable();
    // The two positions move separately, because characters that compare equal can take different
    // numbers of bytes, as a letter's two cases or two characters that both become "?" may.
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        unsigned char x = upper[nextCp1250(a, i)], y = upper[nextCp1250(b, j)];
        if (x != y) return x < y ? -1 : 1;
    }
    // All characters so far were equal, so the text with some left is the greater: "ab" comes
    // before "ABC".
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

std::string trim(std::string_view s) {
    // The bytes are compared as unsigned; with a signed char, Polish letters would be negative and
    // count as blanks. A text of blanks alone ends with b equal to e and gives an empty string.
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return std::string(s.substr(b, e - b));
}

}  // namespace dravolen::text
