/*
 * Converts a Value from the kind it holds to the type a caller asks for, and throws
 * ConversionError where that kind has no such reading. Numeric requests on text go through
 * parsing, and asInt, asDate and asCurrency reuse asDouble for several kinds. asString and
 * debugText share the work of making text, each handing some kinds to the other. Wide characters
 * sit in a shared block that several values may refer to, and WideLoan lets such a block view a
 * caller's buffer for a time without copying it.
 */
#include "platform/value/value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/text/codepage.h"
#include "platform/text/oledate.h"

namespace dravolen {
namespace {

// It does not return, so the switch branches that end with it need no return of their own.
[[noreturn]] void cannotConvert(ValueKind from, const char* to) {
    throw ConversionError(std::string("Could not convert variant of type (") +
                          Value::kindName(from) + ") into type (" + to + ")");
}

bool parseNumber(const std::string& s, double& out) {
    std::string t = text::trim(s);
    if (t.empty()) return false;
    // Either decimal mark is accepted, but no digit grouping: "1,234.5" becomes "1.234.5", and
    // strtod stops at the second point, so the text is refused.
    for (char& c : t)
        if (c == ',') c = '.';
    char* end = nullptr;
    out = std::strtod(t.c_str(), &end);
    // The whole text must be used and the result be finite, which refuses "12a", "inf" and
    // "1e999". `out` is written even when the answer is false.
    return end && *end == '\0' && std::isfinite(out);
}

}  // namespace

// These names go into the conversion error messages, so a change here changes what callers read
// there.
const char* Value::kindName(ValueKind k) {
    switch (k) {
        case ValueKind::Null: return "Null";
        case ValueKind::Bool: return "Boolean";
        case ValueKind::Int: return "Integer";
        case ValueKind::Double: return "Double";
        case ValueKind::Currency: return "Currency";
        case ValueKind::Date: return "Date";
        case ValueKind::String: return "String";
        case ValueKind::WString: return "OleStr";
        case ValueKind::Bytes: return "Array Byte";
    }
    return "Unknown";
}

bool Value::asBool() const {
    switch (kind()) {
        case ValueKind::Bool: return std::get<bool>(v_);
        case ValueKind::Int: return std::get<std::int64_t>(v_) != 0;
        case ValueKind::Double: return std::get<double>(v_) != 0;
        case ValueKind::Currency: return std::get<Currency>(v_).scaled != 0;
        case ValueKind::String:
        case ValueKind::WString: {
            // Case and outer blanks do not matter, so the "True" and "False" that debugText writes
            // are read back. Other text must be a number, true unless zero.
            std::string s = text::upperAscii(text::trim(asString()));
            if (s == "TRUE") return true;
            if (s == "FALSE") return false;
            double d;
            if (parseNumber(s, d)) return d != 0;
            cannotConvert(kind(), "Boolean");
        }
        default: cannotConvert(kind(), "Boolean");
    }
}

std::int64_t Value::asInt() const {
    switch (kind()) {
        // True is -1 as a number, here and in asDouble, and so also in asCurrency.
        case ValueKind::Bool: return std::get<bool>(v_) ? -1 : 0;
        case ValueKind::Int: return std::get<std::int64_t>(v_);
        case ValueKind::Double:
        case ValueKind::Date:
        case ValueKind::String:
        case ValueKind::WString: {
            double d = asDouble();
            // The bound lies a little below 2^63, about 9.22e18, so a finite value that passes
            // fits the result of llround.
            if (std::fabs(d) > 9.2e18) cannotConvert(kind(), "Integer");
            return std::llround(d);  // banker's rounding is the platform's; the service never relies on halves
        }
        case ValueKind::Currency: {
            // After rounding, the amount is a whole multiple of 10000 and the division is exact:
            // 2.5 is 25000, rounds to 30000 and gives 3.
            auto c = std::get<Currency>(v_).rounded(0);
            return c.scaled / 10000;
        }
        default: cannotConvert(kind(), "Integer");
    }
}

std::int32_t Value::asInt32() const {
    std::int64_t v = asInt();
    // The range is tested after asInt has rounded, so 2147483647.4 still fits.
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        cannotConvert(kind(), "Integer");
    return static_cast<std::int32_t>(v);
}

double Value::asDouble() const {
    switch (kind()) {
        case ValueKind::Bool: return std::get<bool>(v_) ? -1 : 0;
        case ValueKind::Int: return static_cast<double>(std::get<std::int64_t>(v_));
        case ValueKind::Double: return std::get<double>(v_);
        case ValueKind::Currency: return std::get<Currency>(v_).toDouble();
        case ValueKind::Date: return std::get<DateTime>(v_).days;
        case ValueKind::String:
        case ValueKind::WString: {
            double d;
            if (parseNumber(asString(), d)) return d;
            cannotConvert(kind(), "Double");
        }
        default: cannotConvert(kind(), "Double");
    }
}

Currency Value::asCurrency() const {
    switch (kind()) {
        case ValueKind::Currency: return std::get<Currency>(v_);
        case ValueKind::Int: return Currency::fromScaled(std::get<std::int64_t>(v_) * 10000);
        case ValueKind::String:
        case ValueKind::WString: {
            Currency c;
            // The text is parsed as decimals and not through asDouble, which keeps its four
            // decimals exact.
            std::string t = text::trim(asString());
            for (char& ch : t)
                if (ch == ',') ch = '.';
            if (text::parseCurrency(t, c)) return c;
            cannotConvert(kind(), "Currency");
        }
        case ValueKind::Null:
        // Refused here so that the error names Currency; the branch below would let asDouble throw
        // with "Double" as the target.
        case ValueKind::Bytes: cannotConvert(kind(), "Currency");
        default:
            try {
                // Boolean, Double and Date values come this way. A range error is turned into the
                // same conversion error as the other failures.
                return Currency::fromDouble(asDouble());
            } catch (const std::range_error&) {
                cannotConvert(kind(), "Currency");
            }
    }
}

DateTime Value::asDate() const {
    switch (kind()) {
        case ValueKind::Date: return std::get<DateTime>(v_);
        case ValueKind::Int:
        case ValueKind::Double:
        // The number is taken as days since the OLE origin, with no range check.
        case ValueKind::Currency: return DateTime{asDouble()};
        case ValueKind::String:
        case ValueKind::WString: {
            // A text by the regional short date format, as callers that
            // have no date type send it.
            text::OleDate d = 0;
            // Narrow text already at hand is parsed in place. Otherwise asString makes a
            // temporary, which lives until the parse is done.
            if (narrowText() ? text::parseShortDateTime(*narrowText(), d) : text::parseShortDateTime(asString(), d))
                return DateTime{d};
            cannotConvert(kind(), "Date");
        }
        default: cannotConvert(kind(), "Date");
    }
}

Value::Value(std::u16string v) : v_(SharedText{std::make_shared<WideChars>()}) {
    WideChars& chars = *std::get<SharedText>(v_).text;
    chars.own = std::move(v);
    // The view is set after the move, because it must point at the characters in the shared block
    // and not at the parameter's.
    chars.view = chars.own;
}

// The characters are not copied, so the lent buffer must stay valid and unchanged until the loan
// is destroyed.
WideLoan::WideLoan(std::u16string_view lent) : chars_(std::make_shared<Value::WideChars>()) { chars_->view = lent; }

WideLoan::~WideLoan() {
    // With no other holder nobody can read the lent characters later, so the copy is spared. A
    // loan without a block has nothing to do.
    if (!chars_ || chars_.use_count() == 1) return;
    // Others still share the block, so it gets its own copy before the lent buffer may go. The
    // copy reads through the old view and must come before the view is moved.
    chars_->own.assign(chars_->view);
    chars_->view = chars_->own;
}

Value Value::narrowed() const {
    // The new value shares the wide characters instead of copying them, and so counts as a holder
    // when a WideLoan ends. Other kinds become the text asString gives, Null an empty one.
    if (const auto* held = std::get_if<SharedText>(&v_)) return Value(SharedText(held->text, true));
    return Value(asString());
}

std::string Value::asString() const {
    switch (kind()) {
        case ValueKind::Null: return {};
        case ValueKind::String:
        case ValueKind::WString:
            if (const std::string* narrow = narrowText()) return *narrow;
            return text::utf16ToCp1250(std::get<SharedText>(v_).text->view);
        case ValueKind::Bytes: {
            const auto& b = std::get<Bytes>(v_);
            return std::string(b.begin(), b.end());
        }
        // The remaining kinds are numbers, booleans and dates. debugText calls back only for the
        // two text kinds, which are handled above, so the calls cannot go round in a circle.
        default: return debugText();
    }
}

std::u16string Value::asWString() const {
    // Only the wide kind gives its characters directly. Any other passes through Windows-1250, so
    // narrowed text shows "?" for what the code page lacks.
    if (kind() == ValueKind::WString) return std::u16string(std::get<SharedText>(v_).text->view);
    return text::cp1250ToUtf16(asString());
}

// The reference points into this value, so it must not outlive it. Text is not converted to bytes.
const Bytes& Value::asBytes() const {
    if (kind() != ValueKind::Bytes) cannotConvert(kind(), "Array Byte");
    return std::get<Bytes>(v_);
}

std::string Value::debugText() const {
    char buf[64];
    switch (kind()) {
        case ValueKind::Null: return "Null";
        case ValueKind::Bool: return std::get<bool>(v_) ? "True" : "False";
        case ValueKind::Int: return std::to_string(std::get<std::int64_t>(v_));
        case ValueKind::Double:
            std::snprintf(buf, sizeof buf, "%.15g", std::get<double>(v_));
            return buf;
        case ValueKind::Currency: return text::formatPlain(std::get<Currency>(v_));
        case ValueKind::Date: {
            auto p = text::decodeDate(std::get<DateTime>(v_).days);
            // The time is left out at midnight. Milliseconds are neither shown nor looked at, so
            // half a second past midnight prints as the date alone.
            return text::formatDate(p, p.hour || p.minute || p.second ? "yyyy-mm-dd hh:nn:ss" : "yyyy-mm-dd");
        }
        case ValueKind::String:
        case ValueKind::WString: return asString();
        case ValueKind::Bytes: return "(" + std::to_string(std::get<Bytes>(v_).size()) + " bytes)";
    }
    return {};
}

}  // namespace dravolen
