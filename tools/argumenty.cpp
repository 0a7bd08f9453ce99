#include "tools/argumenty.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/safearray.h"
#include "platform/datasets/packet_size.h"
#include "platform/text/codepage.h"
#include "platform/text/currency.h"
#include "platform/text/oledate.h"

namespace dravolen::tools {
namespace {

std::string upper(std::string s) { return text::upperAscii(s); }

// A file read whole: a pipe's content, which can be read only once.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot read " + path);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

constexpr std::size_t kBlock = 1u << 20;

// Where a value's UTF-8 comes from, for messages.
std::string source(const Argument& arg) { return arg.file.empty() ? std::string("The value") : arg.file; }

// Hands the value's UTF-8 to `decode` in pieces, each beginning with the
// bytes the previous call left undecoded, the last one flagged; `decode`
// answers how many bytes it decoded. A file is read anew on each pass, a
// block at a time, so that no copy of it is held.
template <class Decode>
void eachPiece(const Argument& arg, Decode decode) {
    if (arg.file.empty()) {
        decode(std::string_view(arg.text), true);
        return;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(arg.file.c_str(), "rb"), &std::fclose);
    if (!in) throw std::runtime_error("Cannot read " + arg.file);
    // A small file is read in one block of its size: a block of the full
    // length would cost a small call more in fresh memory than all its
    // reading. A file that grows meanwhile is read on in blocks of that size.
    std::size_t size = kBlock;
    struct stat st {};
    if (::fstat(::fileno(in.get()), &st) == 0 && st.st_size >= 0 &&
        static_cast<std::uintmax_t>(st.st_size) < kBlock)
        size = std::max<std::size_t>(static_cast<std::size_t>(st.st_size) + 1, 4096);
    std::vector<char> block(size + 3);
    std::size_t kept = 0;
    while (true) {
        const std::size_t n = std::fread(block.data() + kept, 1, size, in.get());
        if (std::ferror(in.get())) throw std::runtime_error("Cannot read " + arg.file);
        const bool last = n < size;
        const std::size_t have = kept + n;
        const std::size_t used = decode(std::string_view(block.data(), have), last);
        if (last) return;
        kept = have - used;
        std::memmove(block.data(), block.data() + used, kept);
    }
}

// The value's length in UTF-16 units. A value of more characters than a
// data packet may hold is refused: the library would refuse it as a packet
// after the whole text had been made, and no other text comes near it. A
// file of more than four bytes for each of those characters is refused
// before it is read, a smaller one as soon as the count passes the bound.
std::size_t measure(const Argument& arg) {
    const std::string tooLarge = source(arg) + " holds more than " + std::to_string(datasets::kMaxPacketBytes) +
                                 " characters, the most a data packet may hold";
    struct stat st {};
    if (!arg.file.empty() && ::stat(arg.file.c_str(), &st) == 0 &&
        static_cast<std::uintmax_t>(st.st_size) > 4 * std::uintmax_t{datasets::kMaxPacketBytes})
        throw std::runtime_error(tooLarge);
    std::size_t units = 0, characters = 0;
    eachPiece(arg, [&](std::string_view piece, bool last) {
        const text::Utf8Piece p = text::utf8ToUtf16Piece(piece, last, nullptr);
        units += p.units;
        characters += p.characters;
        if (characters > datasets::kMaxPacketBytes) throw std::runtime_error(tooLarge);
        return p.bytes;
    });
    return units;
}

// The value as a VT_BSTR, converted straight into the COM string, which a
// first pass has sized: the file's bytes are never held whole.
com::VARIANT bstrVariant(const Argument& arg, std::size_t units) {
    if (units > std::numeric_limits<com::UINT>::max() / 2) throw std::runtime_error(source(arg) + " is too large");
    com::BSTR b = com::SysAllocStringLen(nullptr, static_cast<com::UINT>(units));
    if (!b) throw std::runtime_error("Not enough memory for " + source(arg));
    std::size_t written = 0;
    std::vector<char16_t> spare;  // where a file that has grown since it was counted is decoded first
    try {
        eachPiece(arg, [&](std::string_view piece, bool last) {
            // A text in memory decodes as it was counted; a file's piece
            // goes straight in while the string has room for its most.
            if (arg.file.empty() || units - written >= piece.size()) {
                const text::Utf8Piece p = text::utf8ToUtf16Piece(piece, last, b + written);
                written += p.units;
                return p.bytes;
            }
            spare.resize(piece.size());
            const text::Utf8Piece p = text::utf8ToUtf16Piece(piece, last, spare.data());
            if (p.units > units - written) throw std::runtime_error(arg.file + " changed while it was read");
            std::copy_n(spare.data(), p.units, b + written);
            written += p.units;
            return p.bytes;
        });
        if (written != units) throw std::runtime_error(arg.file + " changed while it was read");
    } catch (...) {
        com::SysFreeString(b);
        throw;
    }
    com::VARIANT v;
    com::VariantInit(&v);
    v.vt = com::VT_BSTR;
    v.bstrVal = b;
    return v;
}

// The value's text, a file's read whole (a value that is no text is short)
// less one final line break, which a file written line by line ends in.
std::string textOf(const Argument& arg) {
    if (arg.file.empty()) return arg.text;
    measure(arg);
    std::string t = readFile(arg.file);
    if (t.size() >= 1 && t.back() == '\n') t.pop_back();
    if (t.size() >= 1 && t.back() == '\r') t.pop_back();
    return t;
}

// The longest text a variant may be written as a date in, with the line
// break a file may end in.
constexpr std::size_t kLongestDate = sizeof "yyyy-mm-dd hh:nn:ss\r\n" - 1;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the run of digits from position i.
std::size_t digitsFrom(const std::string& s, std::size_t i) {
    std::size_t n = 0;
    while (i + n < s.size() && isDigit(s[i + n])) ++n;
    return n;
}

int numberAt(const std::string& s, std::size_t i, std::size_t n) {
    int v = 0;
    for (std::size_t k = 0; k < n; ++k) v = v * 10 + (s[i + k] - '0');
    return v;
}

// Exactly "yyyy-mm-dd" or "yyyy-mm-dd hh:nn[:ss]", of a day that exists.
// Read by hand: a regular expression compiled at every start costs a
// `dravolen call` more than the rest of its argument handling.
bool parseDate(const std::string& s, double& out) {
    static constexpr std::string_view kForm = "dddd-dd-dd dd:dd:dd";  // d: a digit
    if (s.size() != 10 && s.size() != 16 && s.size() != 19) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (kForm[i] == 'd' ? !isDigit(s[i]) : s[i] != kForm[i]) return false;
    text::DateParts p;
    p.year = numberAt(s, 0, 4);
    p.month = numberAt(s, 5, 2);
    p.day = numberAt(s, 8, 2);
    if (s.size() >= 16) {
        p.hour = numberAt(s, 11, 2);
        p.minute = numberAt(s, 14, 2);
    }
    if (s.size() == 19) p.second = numberAt(s, 17, 2);
    return text::encodeDate(p, out);
}

// A text that begins as a date does (four digits, a dash, one or two
// digits, a dash, one or two digits), then ends or goes on with no digit
// and no line break after that character: meant as a date, so it must be one.
bool dateShaped(const std::string& s) {
    if (digitsFrom(s, 0) != 4 || s.size() < 5 || s[4] != '-') return false;
    std::size_t i = 5;
    for (int part = 0; part < 2; ++part) {
        const std::size_t n = digitsFrom(s, i);
        if (n < 1 || n > 2) return false;
        i += n;
        if (part == 0) {
            if (i >= s.size() || s[i] != '-') return false;
            ++i;
        }
    }
    return i == s.size() || s.find_first_of("\r\n", i + 1) == std::string::npos;
}

}  // namespace

Arguments parseArguments(int argc, char** argv, int first) {
    Arguments args;
    for (int i = first; i < argc; ++i) {
        std::string a = argv[i];
        auto eq = a.find('=');
        if (eq == std::string::npos || eq == 0) throw Refusal("Expected NAME=VALUE: " + a);
        Argument value;
        value.name = a.substr(0, eq);
        std::string v = a.substr(eq + 1);
        if (v == "null") {
            value.isNull = true;
        } else if (!v.empty() && v[0] == '\\') {
            value.text = v.substr(1);
        } else if (!v.empty() && v[0] == '@') {
            const std::string path = v.substr(1);
            struct stat st {};
            if (::stat(path.c_str(), &st) != 0)
                throw Refusal(value.name + ": cannot read " + path + ": " + std::strerror(errno));
            if (S_ISDIR(st.st_mode)) throw Refusal(value.name + ": " + path + " is a directory");
            if (S_ISREG(st.st_mode)) {
                if (::access(path.c_str(), R_OK) != 0)
                    throw Refusal(value.name + ": cannot read " + path + ": " + std::strerror(errno));
                value.file = path;
            } else {
                value.text = readFile(path);
            }
        } else {
            value.text = v;
        }
        const std::string name = value.name;
        if (!args.emplace(upper(name), std::move(value)).second)
            throw Refusal(name + " is given twice");
    }
    return args;
}

com::VARIANT variantForParameter(com::VARTYPE type, const std::optional<Argument>& arg) {
    return variantForParameter(type, arg ? &*arg : nullptr);
}

com::VARIANT variantForParameter(com::VARTYPE type, const Argument* arg) {
    using namespace com;
    if (arg && arg->isNull) {
        if (type == VT_VARIANT) return makeNull();
        throw std::runtime_error("cannot be null (a text that reads null is written \\null)");
    }
    // A text, a packet above all, is made once, in its COM string.
    if (type == VT_BSTR) return arg ? bstrVariant(*arg, measure(*arg)) : makeBstr(u"");
    if (type == VT_VARIANT && arg) {
        const std::size_t units = measure(*arg);
        if (units > kLongestDate) return bstrVariant(*arg, units);
    }
    const std::string t = arg ? textOf(*arg) : std::string();
    switch (type) {
        case VT_VARIANT: {
            // A variant written as a date goes as a date, as a script's date
            // literal does; anything else as text.
            if (!arg) return makeNull();
            double d = 0;
            if (!dateShaped(t)) return arg->file.empty() ? makeBstr(text::utf8ToUtf16(t)) : bstrVariant(*arg, measure(*arg));
            if (!parseDate(t, d)) throw std::runtime_error("Not a date (yyyy-mm-dd [hh:nn[:ss]]): " + t);
            return makeDate(d);
        }
        case VT_I4: {
            if (!arg) return makeI4(0);
            char* end = nullptr;
            errno = 0;
            long long v = std::strtoll(t.c_str(), &end, 10);
            if (t.empty() || *end) throw std::runtime_error("Not an integer: " + t);
            if (errno == ERANGE || v < std::numeric_limits<std::int32_t>::min() ||
                v > std::numeric_limits<std::int32_t>::max())
                throw std::runtime_error("Does not fit a 32-bit integer: " + t);
            return makeI4(static_cast<std::int32_t>(v));
        }
        case VT_CY: {
            text::Currency c;
            if (arg && !text::parseCurrency(t, c))
                throw std::runtime_error(
                    "Not an amount (from -922337203685477.5808 to 922337203685477.5807, at most four decimals): " + t);
            return makeCy(arg ? c.scaled : 0);
        }
        case VT_R8: {
            if (!arg) return makeR8(0);
            char* end = nullptr;
            errno = 0;
            double v = std::strtod(t.c_str(), &end);
            if (t.empty() || *end) throw std::runtime_error("Not a number: " + t);
            if (!std::isfinite(v) || (errno == ERANGE && v != 0))
                throw std::runtime_error("Does not fit a double: " + t);
            return makeR8(v);
        }
        case VT_DATE: {
            double d = 0;
            if (arg && !parseDate(t, d)) throw std::runtime_error("Not a date (yyyy-mm-dd [hh:nn[:ss]]): " + t);
            return makeDate(d);
        }
        case VT_BOOL: {
            std::string u = upper(t);
            const bool yes = u == "T" || u == "TRUE" || u == "1";
            if (!yes && !(u.empty() || u == "N" || u == "F" || u == "FALSE" || u == "0"))
                throw std::runtime_error("Not a truth value (T or N): " + t);
            return makeBool(yes);
        }
        default: throw std::runtime_error("Unsupported parameter type");
    }
}

std::string printable(const com::VARIANT& value) {
    using namespace com;
    // A text (a packet the method answers) is printed from where it lies,
    // without a copy of it.
    if (value.vt == VT_BSTR) return text::utf16ToUtf8(bstrView(value.bstrVal));
    VARIANT v;
    VariantInit(&v);
    if (failed(VariantCopyInd(&v, &value))) return "?";
    std::string out;
    switch (v.vt) {
        case VT_EMPTY: break;
        case VT_NULL: out = "null"; break;
        case VT_BSTR: out = text::utf16ToUtf8(bstrView(v.bstrVal)); break;
        case VT_CY: out = text::formatPlain(text::Currency::fromScaled(v.cyVal.int64)); break;
        case VT_DATE: {
            auto p = text::decodeDate(v.date);
            out = text::formatDate(p, "yyyy-mm-dd hh:nn:ss");
            break;
        }
        // A vector of variants (the provider names, parameter lists) as its
        // elements in brackets; a byte vector (a data packet, in
        // Windows-1250) as its text.
        case VT_ARRAY | VT_VARIANT:
        case VT_ARRAY | VT_UI1: {
            SAFEARRAY* a = v.parray;
            LONG low = 0, high = -1;
            void* data = nullptr;
            if (!a || SafeArrayGetDim(a) != 1 || failed(SafeArrayGetLBound(a, 1, &low)) ||
                failed(SafeArrayGetUBound(a, 1, &high)) || failed(SafeArrayAccessData(a, &data))) {
                out = "?";
                break;
            }
            const std::size_t n = high >= low ? static_cast<std::size_t>(high - low + 1) : 0;
            if (v.vt == (VT_ARRAY | VT_UI1)) {
                out = text::cp1250ToUtf8(std::string_view(static_cast<const char*>(data), n));
            } else {
                out = "[";
                for (std::size_t i = 0; i < n; ++i)
                    out += (i ? ", " : "") + printable(static_cast<const VARIANT*>(data)[i]);
                out += "]";
            }
            SafeArrayUnaccessData(a);
            break;
        }
        default: {
            VARIANT s;
            VariantInit(&s);
            if (succeeded(VariantChangeType(&s, &v, VARIANT_ALPHABOOL, VT_BSTR)))
                out = text::utf16ToUtf8(bstrView(s.bstrVal));
            VariantClear(&s);
        }
    }
    VariantClear(&v);
    return out;
}

std::string oneLine(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

void writeOneLine(std::ostream& out, const com::VARIANT& value) {
    if (value.vt != com::VT_BSTR) {
        out << oneLine(printable(value));
        return;
    }
    constexpr std::size_t kPiece = 64 * 1024;
    text::forEachUtf16Piece(com::bstrView(value.bstrVal), kPiece,
                            [&](std::u16string_view t) { out << oneLine(text::utf16ToUtf8(t)); });
}

}  // namespace dravolen::tools
