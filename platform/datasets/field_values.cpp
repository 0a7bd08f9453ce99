/*
 * Moves column values between their in-memory form and the text of a packet's ROW attributes, in
 * both directions. An assigned value passes through toFieldValue, which coerces it to the field's
 * type or throws. Attribute text goes through a FieldTextParser, which picks its reading form once
 * from the field and then yields a bare Scalar or a full Value; appendFieldText writes the text
 * back. Byte strings are held in Windows-1250 while the parser takes UTF-8, so both directions
 * lean on two conversion tables, built on first use and shared from then on.
 */
#include "platform/datasets/field_values.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/text/codepage.h"
#include "platform/text/oledate.h"

namespace dravolen::datasets {
namespace {

// The parser's constructor leaves Form::Date on kinds it does not recognise, so parseScalar relies
// on this test to refuse them.
bool isDateKind(FieldKind k) {
    return k == FieldKind::Date || k == FieldKind::Time || k == FieldKind::DateTime ||
           k == FieldKind::SqlDateTime;
}

bool isMoney(const FieldDef& f) { return equalsAscii(f.subtype, "Money"); }

// BCD columns of up to four decimals are held exactly as currency.
bool bcdAsCurrency(const FieldDef& f) { return !f.hasDecimals || f.decimals <= 4; }

// What a Blob column holds. FieldTextParser stores it as an int, since this enum is local to the
// file.
enum class BlobText { None, Text, WideText };
BlobText blobText(const FieldDef& f) {
    if (equalsAscii(f.subtype, "Text")) return BlobText::Text;
    if (equalsAscii(f.subtype, "WideText")) return BlobText::WideText;
    return BlobText::None;
}

// Both bounds are inclusive. The default branch gives the full 64-bit range to Int64 and equally
// to kinds that are no integers, so callers test isInteger first.
void integerRange(FieldKind k, std::int64_t& lo, std::int64_t& hi) {
    switch (k) {
        case FieldKind::Int8: lo = -128, hi = 127; return;
        case FieldKind::Int16: lo = -32768, hi = 32767; return;
        case FieldKind::Int32: lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max(); return;
        case FieldKind::UInt8: lo = 0, hi = 255; return;
        case FieldKind::UInt16: lo = 0, hi = 65535; return;
        case FieldKind::UInt32: lo = 0, hi = 4294967295LL; return;
        default: lo = std::numeric_limits<std::int64_t>::min(), hi = std::numeric_limits<std::int64_t>::max();
    }
}

bool isInteger(FieldKind k) {
    return k == FieldKind::Int8 || k == FieldKind::Int16 || k == FieldKind::Int32 ||
           k == FieldKind::Int64 || k == FieldKind::UInt8 || k == FieldKind::UInt16 ||
           k == FieldKind::UInt32;
}

// OLE dates of the years 1 to 9999, the range the platform can encode.
bool validDate(double days) { return std::isfinite(days) && days >= -693593.0 && days < 2958466.0; }

// An OLE date keeps its day in the whole part and its time in the size of the fraction, even
// before day zero: -1.25 is day -1 at 06:00. Truncation toward zero therefore gives the day (-1)
// and the absolute fraction the time (0.25); rounding down would give the wrong day for negative
// dates.
DateTime dateOnlyOrTimeOnly(FieldKind k, double days) {
    if (k == FieldKind::Date) return DateTime{std::trunc(days)};
    if (k == FieldKind::Time) return DateTime{std::fabs(days - std::trunc(days))};
    return DateTime{days};
}

// --- base64, as the packet carries bin.hex columns

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void appendBase64(std::string_view bytes, std::string& out) {
    std::size_t i = 0;
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    // Written as i + 2 < size so that nothing is subtracted from an unsigned size, which would
    // wrap for inputs shorter than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned v = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
        // v has at most 24 bits, so the top digit needs no mask.
        out += kBase64[v >> 18];
        out += kBase64[(v >> 12) & 63];
        out += kBase64[(v >> 6) & 63];
        out += kBase64[v & 63];
    }
    // One byte left gives two digits and "==", two bytes give three digits and "=". The byte "M"
    // (0x4D) makes v 0x4D0000, whose top two groups are 19 and 16, hence "TQ==".
    if (i < bytes.size()) {
        unsigned v = at(i) << 16;
        if (i + 1 < bytes.size()) v |= at(i + 1) << 8;
        out += kBase64[v >> 18];
        out += kBase64[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kBase64[(v >> 6) & 63] : '=';
        out += '=';
    }
}

// Gives -1 for anything outside the alphabet, "=" and blanks included, which decodeBase64 handles
// before it asks here.
int base64Digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Blanks and line breaks between the digits are allowed, as the platform
// breaks long values into lines.
bool decodeBase64(std::string_view s, std::string& out) {
    // Digits already used stay in the high part of acc and are shifted out in time; the mask at
    // the output picks the eight bits wanted, so acc is never cleared.
    unsigned acc = 0;
    int bits = 0, padding = 0;
    for (char c : s) {
        if (c == ' ' || c == '\r' || c == '\n' || c == '\t') continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        int d = base64Digit(c);
        // Once a "=" has been seen, blanks and more "=" may follow but no further digit.
        if (d < 0 || padding) return false;
        acc = (acc << 6) | static_cast<unsigned>(d);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    // Leftover bits are 0, 6, 4 or 2 after a group of 0, 1, 2 or 3 digits. Six means a lone digit
    // that cannot make a byte, so it fails. Padding may be absent: "TQ" reads like "TQ==". On
    // failure out may already hold some bytes.
    return padding <= 2 && bits < 6;
}

// --- numbers and dates in the packet's fixed forms

template <typename T>
bool parseWhole(std::string_view s, T& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    // std::from_chars takes no leading plus sign, so it is stepped over here.
    if (b != e && *b == '+') ++b;
    auto [p, ec] = std::from_chars(b, e, out);
    // The text must be used up to its end, so "12a" fails, and a number too large for T fails
    // through ec.
    return ec == std::errc() && p == e && b != e;
}

// The common form of an integer, "-" and at most 18 digits, which cannot
// overflow; false for any other (parseWhole reads those).
bool parsePlainInteger(std::string_view s, std::int64_t& out) {
    // i is 1 after a minus sign and 0 otherwise, so n counts what should be digits; a lone "-"
    // leaves n at 0 and is refused.
    std::size_t i = !s.empty() && s[0] == '-';
    const std::size_t n = s.size() - i;
    if (n == 0 || n > 18) return false;
    std::int64_t v = 0;
    for (; i < s.size(); ++i) {
        // Unsigned subtraction turns characters below "0" into huge numbers, so the single
        // comparison with 9 catches both sides of the digit range.
        unsigned d = static_cast<unsigned char>(s[i]) - unsigned{'0'};
        if (d > 9) return false;
        v = v * 10 + d;
    }
    out = s[0] == '-' ? -v : v;
    return true;
}

// The common form of an amount, "-", at most 14 digits and at most four
// decimals after ".", which cannot overflow; false for any other
// (text::parseCurrency reads those alike).
bool parsePlainCurrency(std::string_view s, std::int64_t& scaled) {
    // The result is in ten-thousandths. For "-12.5" whole is 12, frac becomes 5 and is widened to
    // 5000, giving 125000 and then -125000. The largest accepted amount scales to eighteen nines,
    // which fits in 64 bits. scaled is written on success alone.
    std::size_t i = !s.empty() && s[0] == '-';
    std::int64_t whole = 0;
    const std::size_t wholeFrom = i;
    for (; i < s.size(); ++i) {
        unsigned d = static_cast<unsigned char>(s[i]) - unsigned{'0'};
        if (d > 9) break;
        if (i - wholeFrom == 14) return false;  // a fifteenth digit: not the plain form
        whole = whole * 10 + d;
    }
    const std::size_t wholeDigits = i - wholeFrom;
    // Text such as ".5" has no whole digits and is left to the general reader, as is "12." further
    // down.
    if (wholeDigits == 0) return false;
    std::int64_t frac = 0;
    std::size_t fracDigits = 0;
    if (i < s.size()) {
        if (s[i] != '.') return false;
        for (++i; i < s.size(); ++i, ++fracDigits) {
            unsigned d = static_cast<unsigned char>(s[i]) - unsigned{'0'};
            if (d > 9 || fracDigits == 4) return false;
            frac = frac * 10 + d;
        }
        if (fracDigits == 0) return false;
    }
    // Pads to four decimals, so that "5" after the point counts as 5000 and not as 5.
    for (; fracDigits < 4; ++fracDigits) frac *= 10;
    const std::int64_t v = whole * 10000 + frac;
    scaled = s[0] == '-' ? -v : v;
    return true;
}

// std::from_chars also reads "inf" and "nan", which the final std::isfinite refuses because a
// column value has to be a finite number.
bool parseReal(std::string_view s, double& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    if (b != e && *b == '+') ++b;
    auto [p, ec] = std::from_chars(b, e, out, std::chars_format::general);
    return ec == std::errc() && p == e && b != e && std::isfinite(out);
}

// Reads exactly n digits from position at, false if the text ends sooner. After a failure out may
// hold part of the number.
bool digits(std::string_view s, std::size_t at, std::size_t n, int& out) {
    if (at + n > s.size()) return false;
    out = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

// "hh:nn:ss" with the milliseconds as three further digits, as in "10:20:30500".
bool parseTimeText(std::string_view s, text::DateParts& p) {
    // The order of the tests matters: the length is checked before s[2] and s[5] are touched, and
    // digits checks its own bounds.
    if (!digits(s, 0, 2, p.hour) || s.size() < 8 || s[2] != ':' || !digits(s, 3, 2, p.minute) ||
        s[5] != ':' || !digits(s, 6, 2, p.second))
        return false;
    // Without the three extra digits p.millisecond stays as the caller set it.
    if (s.size() == 8) return true;
    return s.size() == 11 && digits(s, 8, 3, p.millisecond);
}

// The forms of a date that datasets write, "yyyymmdd" and that with
// "Thh:nn:ss" and perhaps three digits of milliseconds, read at their fixed
// places without a check per digit; false for any other text.
bool parseFixedDateText(std::string_view s, text::DateParts& p) {
    // The lengths are 8 for the date, 17 with "T" and "hh:nn:ss", and 20 with milliseconds. Fixing
    // them first is what allows the reads below to skip bounds checks.
    if (s.size() != 8 && s.size() != 17 && s.size() != 20) return false;
    // Collects a failure from any position and is looked at once, at the end. Until then the
    // numbers stored in p may be meaningless, so a caller must discard p when the result is false.
    unsigned notDigit = 0;
    auto number = [&](std::size_t at, std::size_t n) {
        unsigned v = 0;
        for (std::size_t k = at; k < at + n; ++k) {
            unsigned d = static_cast<unsigned char>(s[k]) - unsigned{'0'};
            notDigit |= d > 9;
            v = v * 10 + d;
        }
        return static_cast<int>(v);
    };
    p.year = number(0, 4);
    p.month = number(4, 2);
    p.day = number(6, 2);
    if (s.size() > 8) {
        if ((s[8] != 'T' && s[8] != 't' && s[8] != ' ') || s[11] != ':' || s[14] != ':') return false;
        p.hour = number(9, 2);
        p.minute = number(12, 2);
        p.second = number(15, 2);
        if (s.size() == 20) p.millisecond = number(17, 3);
    }
    return !notDigit;
}

// "yyyymmdd", optionally followed by "T" (or a blank) and the time.
bool parseDateText(FieldKind kind, std::string_view s, double& out) {
    text::DateParts p;
    bool ok;
    // A colon at the third place marks a bare time. A Time column may also carry a full date and
    // time, which the other branches read.
    if (kind == FieldKind::Time && s.size() >= 3 && s[2] == ':') {
        ok = parseTimeText(s, p);
    } else if (parseFixedDateText(s, p)) {
        ok = true;
    } else {
        // The failed attempt above may have filled parts of p, so the slower reading starts from
        // fresh defaults.
        p = text::DateParts();
        ok = digits(s, 0, 4, p.year) && digits(s, 4, 2, p.month) && digits(s, 6, 2, p.day);
        if (ok && s.size() > 8)
            ok = (s[8] == 'T' || s[8] == 't' || s[8] == ' ') && parseTimeText(s.substr(9), p);
    }
    // Text of the right shape still fails when encodeDate refuses its parts.
    if (!ok || !text::encodeDate(p, out)) return false;
    // Drops what the column does not hold: "20240115T06:00:00" leaves 0.25 in a Time column and
    // midnight of that day in a Date column.
    out = dateOnlyOrTimeOnly(kind, out).days;
    return true;
}

// The longest 64-bit integer, with its sign, takes 20 characters, so the buffer cannot run short
// and the result of to_chars goes unchecked.
void appendInt(std::int64_t v, std::string& out) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// Writes the last two decimal digits of a non-negative number with a leading zero; appendDate
// sends a year through it in two halves, 2024 as 20 and 24.
void append2(int v, std::string& out) {
    out += static_cast<char>('0' + v / 10 % 10);
    out += static_cast<char>('0' + v % 10);
}

// Writes the forms parseDateText reads. Milliseconds follow the seconds without a separator and
// are always three digits, so six o'clock in a DateTime column ends in "T06:00:00000".
void appendDate(FieldKind kind, double days, std::string& out) {
    text::DateParts p = text::decodeDate(days);
    if (kind != FieldKind::Time) {
        append2(p.year / 100, out);
        append2(p.year % 100, out);
        append2(p.month, out);
        append2(p.day, out);
        if (kind == FieldKind::Date) return;
        out += 'T';
    }
    append2(p.hour, out);
    out += ':';
    append2(p.minute, out);
    out += ':';
    append2(p.second, out);
    out += static_cast<char>('0' + p.millisecond / 100);
    append2(p.millisecond % 100, out);
}

// A character the code page lacks goes out as a character reference, so
// that Unicode columns keep it.
void appendEscapedUtf16(std::u16string_view s, std::string& out) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        char16_t c = s[i];
        // ASCII takes the common escaping path, since markup characters and control characters all
        // lie in this range.
        if (c < 0x80) {
            char b = static_cast<char>(c);
            appendEscaped(std::string_view(&b, 1), out);
            continue;
        }
        char32_t cp = c;
        // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // 0x1F600, written "&#128512;". Pairs skip the code page, which has no characters that
        // high.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else {
            std::string b = text::utf16ToCp1250(std::u16string_view(&s[i], 1));
            // "?" can be taken as the mark of a missing character here, because a real question
            // mark is ASCII and was handled above.
            if (b != "?") {
                out += b;
                continue;
            }
        }
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;  // a lone surrogate has no character
        out += "&#";
        appendInt(static_cast<std::int64_t>(cp), out);
        out += ';';
    }
}

// Raw contents for base64. Wide text is laid out as UTF-16 with the low byte first, the order in
// which FieldTextParser::parse puts the units together again; the two must change together.
std::string blobBytes(const FieldDef& f, const Value& v) {
    if (v.kind() == ValueKind::Bytes) {
        const Bytes& b = v.asBytes();
        return std::string(b.begin(), b.end());
    }
    if (blobText(f) == BlobText::WideText) {
        std::u16string u = v.asWString();
        std::string bytes;
        bytes.reserve(u.size() * 2);
        for (char16_t c : u) {
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>(c >> 8);
        }
        return bytes;
    }
    return v.asString();
}

}  // namespace

// The packets' texts are converted byte by byte through tables, as the
// loader converts every value of every row.
namespace {

// Characters of Windows-1250 lie below U+2200; 0 marks one it lacks.
constexpr char32_t kTableLimit = 0x2200;

// Maps a code point to its Windows-1250 byte, for instance U+20AC to 0x80. ASCII is deliberately
// not entered and reads as 0, so callers deal with it before looking here. The static local is
// filled once, on the first call, even with several threads.
const std::array<unsigned char, kTableLimit>& codePointTable() {
    static const std::array<unsigned char, kTableLimit> table = [] {
        std::array<unsigned char, kTableLimit> t{};
        for (int b = 0x80; b < 0x100; ++b) {
            char16_t c = text::cp1250ToUtf16(std::string(1, static_cast<char>(b)))[0];
            if (c < kTableLimit) t[c] = static_cast<unsigned char>(b);
        }
        return t;
    }();
    return table;
}

// Three bytes suffice, since UTF-8 needs a fourth only from U+10000 on.
struct Utf8Char {
    char bytes[3];
    unsigned char size;
};

// The reverse table, indexed by the byte less 0x80.
const std::array<Utf8Char, 128>& utf8OfUpperByte() {
    static const std::array<Utf8Char, 128> table = [] {
        std::array<Utf8Char, 128> t{};
        for (int b = 0x80; b < 0x100; ++b) {
            std::string u = text::cp1250ToUtf8(std::string(1, static_cast<char>(b)));
            Utf8Char& e = t[b - 0x80];
            e.size = static_cast<unsigned char>(u.size());
            for (std::size_t k = 0; k < u.size() && k < 3; ++k) e.bytes[k] = u[k];
        }
        return t;
    }();
    return table;
}

}  // namespace

// The bound check keeps large code points out of the table. An ASCII code point also gives 0, so
// the caller must have treated it already.
unsigned char cp1250OfCodePoint(char32_t cp) { return cp < kTableLimit ? codePointTable()[cp] : 0; }

// Eight bytes at a time.
std::size_t nextUpperByte(std::string_view s, std::size_t i) {
    // Tests the high bits of eight bytes together; memcpy permits the read at any alignment. When
    // one is set, i stays at the start of that block and the byte loop below finds the exact
    // place, as it also does for the last few bytes.
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        if (word & 0x8080808080808080ULL) break;
    }
    while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
    return i;
}

std::size_t cp1250FromUtf8InPlace(char* s, std::size_t n) {
    // The leading ASCII run is already right where it lies, and a text that is all ASCII returns
    // without touching the table.
    std::size_t i = nextUpperByte(std::string_view(s, n), 0);
    if (i == n) return n;
    const auto& table = codePointTable();
    char* o = s + i;  // the output never overtakes the input
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            *o++ = static_cast<char>(c);
            ++i;
            continue;
        }
        // A continuation byte in the lead position gets length 1, which counts as invalid below.
        std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        char32_t cp = len == 4 ? c & 0x07 : len == 3 ? c & 0x0F : c & 0x1F;
        // A sequence cut off by the end of the text is invalid, and its missing bytes are not
        // read.
        bool valid = len > 1 && i + len <= n;
        // Each continuation byte adds six bits: C4 8D gives 4 * 64 + 13 = 0x10D, which becomes the
        // single byte 0xE8. An overlong form of an ASCII character finds 0 in the table and comes
        // out as "?".
        for (std::size_t k = 1; valid && k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            valid = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // After a broken sequence reading resumes at the very next byte, so a valid character
        // right behind it is not lost.
        if (!valid) len = 1;
        *o++ = valid && cp < kTableLimit && table[cp] ? static_cast<char>(table[cp]) : '?';
        i += len;
    }
    return static_cast<std::size_t>(o - s);
}

std::string cp1250FromUtf8(std::string_view s) {
    std::string out(s);
    out.resize(cp1250FromUtf8InPlace(out.data(), out.size()));
    return out;
}

// Two passes: the first adds up the exact length, the second fills the buffer. s must not point
// into out, whose storage may move on resizing.
void utf8FromCp1250(std::string_view s, std::string& out) {
    const auto& table = utf8OfUpperByte();
    std::size_t size = s.size();
    for (std::size_t i = nextUpperByte(s, 0); i < s.size(); i = nextUpperByte(s, i + 1))
        size += table[static_cast<unsigned char>(s[i]) - 0x80].size - 1u;
    // Each upper byte adds one or two to the size, so equal sizes mean there was none and a plain
    // copy will do.
    if (size == s.size()) {
        out.assign(s);
        return;
    }
    out.resize(size);
    char* o = out.data();
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t upper = nextUpperByte(s, i);
        std::memcpy(o, s.data() + i, upper - i);
        o += upper - i;
        // The last run of ASCII has been copied and no upper byte follows it.
        if (upper == s.size()) break;
        const Utf8Char& e = table[static_cast<unsigned char>(s[upper]) - 0x80];
        o[0] = e.bytes[0];  // every byte from 0x80 on takes two or three
        o[1] = e.bytes[1];
        if (e.size == 3) o[2] = e.bytes[2];
        o += e.size;
        i = upper + 1;
    }
}

std::string utf8FromCp1250(std::string_view s) {
    std::string out;
    utf8FromCp1250(s, out);
    return out;
}

// Folds A to Z by hand, independent of the locale; bytes from 0x80 on must match exactly.
bool equalsAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// plain marks the start of the stretch not yet copied, so ordinary text is appended in runs and
// not byte by byte. Apostrophes pass unchanged, which means the attribute has to be enclosed in
// double quotes.
void appendEscaped(std::string_view s, std::string& out) {
    std::size_t plain = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        const char* rep = nullptr;
        char ref[8];
        switch (c) {
            case '&': rep = "&amp;"; break;
            case '<': rep = "&lt;"; break;
            case '>': rep = "&gt;"; break;
            case '"': rep = "&quot;"; break;
            default:
                // Control characters go out as numeric references, because an XML parser would
                // turn a raw tab or line break in an attribute into a blank.
                if (c < 0x20) {
                    std::snprintf(ref, sizeof ref, "&#%u;", c);
                    rep = ref;
                }
        }
        if (!rep) continue;
        out.append(s.data() + plain, i - plain);
        out += rep;
        plain = i + 1;
    }
    out.append(s.data() + plain, s.size() - plain);
}

// Null passes for every kind. Strings too long are cut, while integers and dates out of range
// throw.
Value toFieldValue(const FieldDef& f, const Value& v) {
    if (v.isNull()) return v;
    switch (f.kind) {
        // Text fields end at a NUL character, as the platform's field buffers do.
        case FieldKind::String: {
            std::string s = v.asString();
            // find gives npos when there is no NUL, and the minimum then keeps the whole length.
            s.resize(std::min(s.find('\0'), s.size()));
            // The width counts Windows-1250 bytes, one per character; zero means no limit.
            // WideString values are not cut to it.
            if (f.width > 0 && s.size() > static_cast<std::size_t>(f.width)) s.resize(f.width);
            return Value(std::move(s));
        }
        case FieldKind::WideString: {
            std::u16string s = v.asWString();
            s.resize(std::min(s.find(u'\0'), s.size()));
            return Value(std::move(s));
        }
        case FieldKind::Fixed:
        case FieldKind::FixedFmt:
            return bcdAsCurrency(f) ? Value(v.asCurrency()) : Value(v.asDouble());
        case FieldKind::Float4:
        case FieldKind::Float8: return isMoney(f) ? Value(v.asCurrency()) : Value(v.asDouble());
        case FieldKind::Boolean: return Value(v.asBool());
        case FieldKind::Blob: {
            switch (blobText(f)) {
                case BlobText::Text: return Value(v.asString());
                case BlobText::WideText: return Value(v.asWString());
                case BlobText::None: break;
            }
            // A blob without a text subtype ends up as Bytes whatever kind of value was assigned.
            std::string b = blobBytes(f, v);
            return Value(Bytes(b.begin(), b.end()));
        }
        default: break;
    }
    if (isInteger(f.kind)) {
        std::int64_t i = v.asInt(), lo, hi;
        integerRange(f.kind, lo, hi);
        // Refused rather than wrapped: 300 for a UInt8 field throws with the range 0 to 255 in the
        // message.
        if (i < lo || i > hi)
            throw DataSetError(std::to_string(i) + " is not a valid value for field '" + f.name +
                               "'. The allowed range is " + std::to_string(lo) + " to " + std::to_string(hi));
        return Value(i);
    }
    // Kinds not handled above are taken as dates. The range is checked before the day or time part
    // is dropped.
    double days = v.asDate().days;
    if (!validDate(days)) throw DataSetError("Invalid date value for field '" + f.name + "'");
    return Value(dateOnlyOrTimeOnly(f.kind, days));
}

bool parseFieldText(const FieldDef& f, std::string_view s, Value& out) { return FieldTextParser(f).parse(s, out); }

// Keeps a pointer to the field, so the FieldDef must outlive the parser and stay at its address; a
// vector of fields must not grow while parsers refer to it.
FieldTextParser::FieldTextParser(const FieldDef& f)
    : field_(&f),
      currency_((f.kind == FieldKind::Fixed || f.kind == FieldKind::FixedFmt) ? bcdAsCurrency(f) : isMoney(f)),
      blobText_(static_cast<int>(blobText(f))),
      form_(Form::Date) {
    switch (f.kind) {
        case FieldKind::String:
        case FieldKind::WideString:
        case FieldKind::Blob: form_ = Form::Other; break;
        case FieldKind::Fixed:
        case FieldKind::FixedFmt:
        case FieldKind::Float4:
        case FieldKind::Float8: form_ = Form::Number; break;
        case FieldKind::Boolean: form_ = Form::Boolean; break;
        default:
            if (isInteger(f.kind)) {
                form_ = Form::Integer;
                integerRange(f.kind, low_, high_);
            }
    }
}

bool FieldTextParser::parseScalar(std::string_view s, Scalar& out) const {
    // Null and FALSE set no bits of their own and rely on this zero.
    out.bits = 0;
    // Returns true without having looked at the text; the caller has to go on to parse() for such
    // a column.
    if (form_ == Form::Other) {
        out.kind = ScalarKind::Other;
        return true;
    }
    if (s.empty()) {  // an empty number, date or flag holds no value
        out.kind = ScalarKind::Null;
        return true;
    }
    switch (form_) {
        case Form::Integer: {
            std::int64_t i;
            // The quick form comes first; a plus sign or a nineteenth digit falls through to
            // parseWhole.
            if (!parsePlainInteger(s, i) && !parseWhole(s, i)) return false;
            if (i < low_ || i > high_) return false;
            out.kind = ScalarKind::Int;
            out.bits = static_cast<std::uint64_t>(i);
            return true;
        }
        case Form::Number: {
            Currency c;
            // Text that does not read as currency, such as one with an exponent that parseCurrency
            // declines, gets a second chance as a double. A currency column can therefore yield
            // ScalarKind::Double.
            if (currency_ && (parsePlainCurrency(s, c.scaled) || text::parseCurrency(s, c))) {
                out.kind = ScalarKind::Currency;
                out.bits = static_cast<std::uint64_t>(c.scaled);
                return true;
            }
            double d;
            if (!parseReal(s, d)) return false;
            out.kind = ScalarKind::Double;
            out.bits = std::bit_cast<std::uint64_t>(d);
            return true;
        }
        case Form::Boolean:
            if (equalsAscii(s, "TRUE")) out.bits = 1;
            else if (!equalsAscii(s, "FALSE")) return false;
            out.kind = ScalarKind::Bool;
            return true;
        default: {
            double days;
            if (!isDateKind(field_->kind) || !parseDateText(field_->kind, s, days)) return false;
            out.kind = ScalarKind::Date;
            out.bits = std::bit_cast<std::uint64_t>(days);
            return true;
        }
    }
}

bool FieldTextParser::parse(std::string_view s, Value& out) const {
    const FieldDef& f = *field_;
    // Texts are handled before parseScalar, so an empty attribute gives an empty string here where
    // a number or date would give Null.
    if (f.kind == FieldKind::String) {
        out = Value(cp1250FromUtf8(s));
        return true;
    }
    if (f.kind == FieldKind::WideString) {
        out = Value(text::utf8ToUtf16(s));
        return true;
    }
    if (f.kind == FieldKind::Blob) {
        std::string bytes;
        if (!decodeBase64(s, bytes)) return false;
        switch (static_cast<BlobText>(blobText_)) {
            case BlobText::Text: out = Value(std::move(bytes)); return true;
            case BlobText::WideText: {
                // UTF-16 units take two bytes each, so an odd count cannot be wide text.
                if (bytes.size() % 2) return false;
                std::u16string u(bytes.size() / 2, u'\0');
                // Low byte first, as blobBytes writes it: 0D 01 becomes 0x010D. The casts to
                // unsigned char stop a byte from 0x80 on from spreading its sign over the high
                // half.
                for (std::size_t i = 0; i < u.size(); ++i)
                    u[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                                 (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
                out = Value(std::move(u));
                return true;
            }
            case BlobText::None: out = Value(Bytes(bytes.begin(), bytes.end())); return true;
        }
        return false;
    }
    Scalar v;
    if (!parseScalar(s, v)) return false;
    switch (v.kind) {
        case ScalarKind::Bool: out = Value(v.bits != 0); break;
        case ScalarKind::Int: out = Value(static_cast<std::int64_t>(v.bits)); break;
        case ScalarKind::Double: out = Value(std::bit_cast<double>(v.bits)); break;
        case ScalarKind::Currency: out = Value(Currency::fromScaled(static_cast<std::int64_t>(v.bits))); break;
        case ScalarKind::Date: out = Value(DateTime{std::bit_cast<double>(v.bits)}); break;
        case ScalarKind::Null:
        // Other does not reach this point, since the three kinds that have it returned above.
        case ScalarKind::Other: out = Value(); break;
    }
    return true;
}

// A Blob column is always written as base64; elsewhere the kind of the value, not of the field,
// decides the form, so values are expected to have gone through toFieldValue or the parser.
void appendFieldText(const FieldDef& f, const Value& v, std::string& out) {
    if (f.kind == FieldKind::Blob) {
        appendBase64(blobBytes(f, v), out);
        return;
    }
    switch (v.kind()) {
        case ValueKind::Null: return;
        case ValueKind::String: appendEscaped(v.asString(), out); return;
        case ValueKind::WString: appendEscapedUtf16(v.asWString(), out); return;
        case ValueKind::Bool: out += v.asBool() ? "TRUE" : "FALSE"; return;
        case ValueKind::Int: appendInt(v.asInt(), out); return;
        case ValueKind::Currency: out += text::formatPlain(v.asCurrency()); return;
        case ValueKind::Double: {
            char buf[32];
            // Writes the shortest digits that read back to the same double, with "." whatever the
            // locale; 32 characters are ample for that.
            auto r = std::to_chars(buf, buf + sizeof buf, v.asDouble());
            out.append(buf, r.ptr);
            return;
        }
        case ValueKind::Date: {
            double days = v.asDate().days;
            // A date value in a column of another kind is written in the DateTime form, with both
            // day and time.
            if (validDate(days)) appendDate(isDateKind(f.kind) ? f.kind : FieldKind::DateTime, days, out);
            return;
        }
        case ValueKind::Bytes: appendBase64(blobBytes(f, v), out); return;
    }
}

}  // namespace dravolen::datasets
