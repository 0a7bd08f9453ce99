/*
 * Reads parameter declarations into ParamSpec records and shapes values to such records.
 * parseParamList() cuts the list into items, parseOne() cuts an item into words, and setType()
 * turns the type word into type, size and scale; a form they refuse raises std::invalid_argument.
 * conformToParam() works later from a finished record and reports a number out of range as
 * DatabaseError. Nothing is kept between calls.
 */
#include "platform/ado/param_values.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>

#include "platform/ado/error.h"

namespace dravolen::ado {
namespace {

// The cast is needed because a negative char passed to std::isalnum is undefined behaviour. A
// digit may stand first.
bool isIdentifier(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// A whole non-negative number, or -1.
int number(std::string_view s) {
    // The limit of nine digits keeps the sum below within an int. A sign is not a digit and gives
    // -1 as well.
    if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string_view::npos) return -1;
    int n = 0;
    for (char c : s) n = n * 10 + (c - '0');
    return n;
}

// The text without the blanks and control characters around it, as
// text::trim cuts them, without a copy.
std::string_view trimmed(std::string_view s) {
    // The casts keep bytes above 127 from comparing as negative and being cut as blanks. The
    // result points into the caller's text and must not outlive it.
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

// The argument of "name(...)", or false when the text has another form.
bool argumentOf(std::string_view type, std::string_view name, std::string_view& arg) {
    // The 2 leaves room for both parentheses, so "str()" matches with an empty argument, which the
    // callers then refuse through number().
    if (type.size() < name.size() + 2 || type.substr(0, name.size()) != name || type[name.size()] != '(' ||
        type.back() != ')')
        return false;
    arg = type.substr(name.size() + 1, type.size() - name.size() - 2);
    return true;
}

[[noreturn]] void refuse(const std::string& what) { throw std::invalid_argument(what); }

void setType(ParamSpec& p, std::string_view type) {
    // Does not return, as refuse() throws; the checks below rely on that to go on with valid
    // numbers only.
    auto invalid = [&]() { refuse("invalid type '" + std::string(type) + "' of " + p.name); };
    auto size = [&](std::string_view arg, std::int32_t max) {
        if (arg == "max") return max;
        int n = number(arg);
        if (n < 1) invalid();
        return static_cast<std::int32_t>(n);
    };
    std::string_view arg;
    if (type == "int") {
        p.type = ParamType::Integer;
    } else if (type == "guid") {
        p.type = ParamType::Guid;
        // Also the length to which conformToParam() cuts a Guid text.
        p.size = 38;
    } else if (type == "datetime") {
        p.type = ParamType::DateTime;
    } else if (type == "bit") {
        p.type = ParamType::Bit;
    } else if (argumentOf(type, "dec", arg)) {
        size_t comma = arg.find(',');
        int precision = number(trimmed(arg.substr(0, comma)));
        int scale = comma == std::string_view::npos ? 0 : number(trimmed(arg.substr(comma + 1)));
        bool threeNumbers = comma != std::string_view::npos && arg.find(',', comma + 1) != std::string_view::npos;
        // number() gives -1 for an empty or non-numeric part, so "dec()" and "dec(10,)" fail on
        // the range checks.
        if (threeNumbers || precision < 1 || precision > 38 || scale < 0 || scale > precision) invalid();
        // dec(19) without a scale is the database's currency type of the exchange rates.
        bool money = precision == 19 && comma == std::string_view::npos;
        // Leaving out the scale matters: "dec(19)" becomes Money with scale 4, "dec(19,0)" a
        // Decimal with scale 0.
        p.type = money ? ParamType::Money : ParamType::Decimal;
        p.size = precision;
        p.scale = money ? 4 : scale;
    } else if (argumentOf(type, "str", arg)) {
        p.type = ParamType::String;
        p.size = size(arg, kStrMax);
    } else if (argumentOf(type, "wstr", arg)) {
        p.type = ParamType::WString;
        p.size = size(arg, kWStrMax);
    } else {
        invalid();
    }
}

// One "@NAME type [io|out]" item; words split at single blanks, as written.
ParamSpec parseOne(std::string_view item) {
    const std::string_view text = trimmed(item);
    std::string_view words[3];
    size_t count = 0;
    for (size_t i = 0; i < text.size();) {
        size_t end = text.find(' ', i);
        if (end == std::string_view::npos) end = text.size();
        // Repeated blanks give empty words, which are skipped; a fourth real word is refused.
        if (end > i) {
            if (count == 3) refuse("invalid parameter '" + std::string(text) + "'");
            words[count++] = text.substr(i, end - i);
        }
        i = end + 1;
    }
    // An item without any word, such as the one after a trailing comma, is refused here too. The
    // length check rules out a bare "@".
    if (count < 2 || words[0].size() < 2 || words[0][0] != '@' || !isIdentifier(words[0].substr(1)))
        refuse("invalid parameter '" + std::string(text) + "'");
    ParamSpec p;
    p.name = words[0];
    setType(p, words[1]);
    if (count == 3) {
        if (words[2] == "io")
            p.direction = Direction::InputOutput;
        else if (words[2] == "out")
            p.direction = Direction::Output;
        else
            refuse("invalid direction '" + std::string(words[2]) + "' of " + p.name);
    }
    return p;
}

// conformToParam() passes at most 14, so its further factor of 10000 gives at most 10^18, which
// fits 64 bits. Zero or less gives 1.
std::int64_t pow10(int n) {
    std::int64_t r = 1;
    while (n-- > 0) r *= 10;
    return r;
}

}  // namespace

std::vector<ParamSpec> parseParamList(std::string_view declaration) {
    std::vector<ParamSpec> out;
    // A blank declaration means no parameters; without this it would reach parseOne() as one empty
    // item and be refused.
    if (trimmed(declaration).empty()) return out;
    out.reserve(static_cast<size_t>(std::count(declaration.begin(), declaration.end(), ',')) + 1);
    size_t depth = 0, start = 0;
    for (size_t i = 0; i <= declaration.size(); ++i) {
        // An imagined comma past the end closes the last item. Commas inside parentheses do not
        // split: "@A dec(10,2), @B int" gives two items.
        char c = i < declaration.size() ? declaration[i] : ',';
        if (c == '(') ++depth;
        if (c == ')' && depth > 0) --depth;
        if (c == ',' && depth == 0) {
            out.push_back(parseOne(declaration.substr(start, i - start)));
            start = i + 1;
        }
    }
    return out;
}

ParamSpec returnValueParam() {
    ParamSpec p;
    p.name = "@RETURN_VALUE";
    p.type = ParamType::Integer;
    p.direction = Direction::ReturnValue;
    return p;
}

Value conformToParam(const ParamSpec& spec, const Value& v) {
    if (v.isNull()) return v;
    switch (spec.type) {
        case ParamType::Integer: {
            std::int64_t i = v.asInt();
            // The value is read as 64 bits, but the parameter takes only 32.
            if (i < INT32_MIN || i > INT32_MAX)
                throw DatabaseError("Arithmetic overflow error converting expression to data type int.");
            return Value(i);
        }
        case ParamType::Decimal:
        case ParamType::Money: {
            // A Currency counts in ten-thousandths, so it has no more than four decimals to round
            // to.
            int scale = spec.scale < 0 ? 0 : (spec.scale > 4 ? 4 : spec.scale);
            Currency c = v.asCurrency().rounded(scale);
            int precision = spec.size > 0 ? spec.size : 18;
            // For dec(10,2) this is 8, and the limit is 10^8 * 10000 = 10^12 in scaled units.
            // Rounding comes first: 99999999.995 becomes 100000000.00 and is refused.
            int integerDigits = precision - spec.scale;
            // From 15 digits on the limit would overflow 64 bits, and no scaled value could reach
            // it anyway.
            if (integerDigits < 15) {
                std::int64_t limit = pow10(integerDigits) * 10000;
                if (c.scaled >= limit || c.scaled <= -limit)
                    throw DatabaseError("Arithmetic overflow error converting numeric to data type numeric.");
            }
            // A decimal without a scale goes on as an integer. The division is exact, because the
            // value was rounded to whole units.
            if (spec.type == ParamType::Decimal && scale == 0) return Value(c.scaled / 10000);
            return Value(c);
        }
        case ParamType::String:
        case ParamType::Guid: {
            // A Unicode text for an 8-bit text of the largest size (a
            // packet) goes on as the one text it is, read as its
            // Windows-1250 form where it is read: no 8-bit copy of it all.
            if (spec.type == ParamType::String && spec.size == kStrMax &&
                ((v.wideText() && v.wideText()->size() <= static_cast<size_t>(kStrMax)) || v.narrowedText()))
                return v.narrowed();
            std::string s = v.asString();
            // A longer text is cut without an error: str(3) makes "ABC" of "ABCDE". A size of zero
            // or less sets no limit.
            if (spec.size > 0 && s.size() > static_cast<size_t>(spec.size)) s.resize(spec.size);
            return Value(std::move(s));
        }
        case ParamType::WString: {
            // A Unicode text that fits goes on as the one text it is.
            if (const std::u16string_view* wide = v.wideText();
                wide && (spec.size <= 0 || wide->size() <= static_cast<size_t>(spec.size)))
                return v;
            std::u16string s = v.asWString();
            if (spec.size > 0 && s.size() > static_cast<size_t>(spec.size)) s.resize(spec.size);
            return Value(std::move(s));
        }
        case ParamType::DateTime: return Value(v.asDate());
        case ParamType::Bit: return Value(v.asBool());
    }
    return v;
}

}  // namespace dravolen::ado
