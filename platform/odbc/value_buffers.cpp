/*
 * Converts between the program's values and the C buffers that ODBC parameters are bound to.
 * bindingFor conforms a value to its parameter and lays out type, size, buffer and indicator;
 * after execution boundValue reads the same binding back. The indicator carries the length in
 * bytes or the mark for Null, and the buffer's size tells boundValue how much room an output had.
 * Since the driver works directly on these buffers, a binding must stay in place while it is
 * bound. The conversions for wide text, dates, GUIDs and decimals are shared with the reading of
 * result columns.
 */
#include "platform/odbc/value_buffers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/ado/error.h"
#include "platform/ado/param_values.h"
#include "platform/com/guid.h"

namespace dravolen::odbc {
namespace {

using ado::Direction;
using ado::ParamType;

// toSqlWChars and fromSqlWChars copy unit by unit without converting, which would garble text if
// SQLWCHAR had another width.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager's SQLWCHAR is expected in UTF-16 units");

// The buffer takes exactly the size of T; bindingFor overwrites the indicator afterwards when the
// value is Null.
template <typename T>
void store(ParamBinding& b, const T& v) {
    b.buffer.resize(sizeof(T));
    std::memcpy(b.buffer.data(), &v, sizeof(T));
    b.indicator = sizeof(T);
}

template <typename T>
T load(const ParamBinding& b) {
    T v{};
    // Copied instead of read through a cast pointer, because the bytes need not be aligned for T;
    // a shorter buffer leaves the remainder zero.
    std::memcpy(&v, b.buffer.data(), std::min(sizeof(T), b.buffer.size()));
    return v;
}

SQLSMALLINT ioTypeOf(Direction d) {
    switch (d) {
        case Direction::Input: return SQL_PARAM_INPUT;
        case Direction::InputOutput: return SQL_PARAM_INPUT_OUTPUT;
        case Direction::Output:
        case Direction::ReturnValue: return SQL_PARAM_OUTPUT;
    }
    return SQL_PARAM_INPUT;
}

// Characters of room for a text output; texts without a practical limit
// get a fixed room, or the input's length when that is more.
size_t outputRoom(std::int32_t declared, size_t inputLength) {
    // A declared size of 50 gives room for 50 characters. A size of zero or less counts as having
    // no practical limit.
    size_t room = declared > kLongestVarchar || declared <= 0 ? static_cast<size_t>(kLongTextOutputRoom)
                                                              : static_cast<size_t>(declared);
    // An input/output parameter shares one buffer for both ways, so the room must hold the value
    // sent as well.
    return std::max(room, inputLength);
}

std::string decimalText(const Value& v) {
    if (v.kind() == ValueKind::Currency) return text::formatPlain(v.asCurrency());
    return std::to_string(v.asInt());
}

// The SQL type and column size of a text parameter.
void shapeText(ParamBinding& b, const ado::ParamSpec& spec, std::int32_t longest, SQLSMALLINT shortType,
               SQLSMALLINT longType, LongTexts longTexts) {
    // There are two ways to describe a long text: LongTypes switches to the long SQL type and
    // keeps the declared size, while UnlimitedLength keeps the short type and marks the length as
    // unlimited. A short text is described alike in both, with 1 in place of a size that is not
    // positive.
    const bool isLong = spec.size > longest;
    b.sqlType = isLong && longTexts == LongTexts::LongTypes ? longType : shortType;
    b.columnSize = isLong && longTexts == LongTexts::UnlimitedLength ? kSsLengthUnlimited
                   : spec.size > 0                                   ? static_cast<SQLULEN>(spec.size)
                                                                     : 1;
}

void bindText(ParamBinding& b, const ado::ParamSpec& spec, const Value& v, bool sends, bool receives,
              LongTexts longTexts) {
    b.cType = SQL_C_CHAR;
    shapeText(b, spec, kLongestVarchar, SQL_VARCHAR, SQL_LONGVARCHAR, longTexts);
    std::string s = sends && !v.isNull() ? v.asString() : std::string();
    size_t room = receives ? outputRoom(spec.size, s.size()) : s.size();
    // One more byte for the terminator the driver writes after an output; boundValue subtracts it
    // again to find the room.
    b.buffer.assign(room + 1, 0);
    std::memcpy(b.buffer.data(), s.data(), s.size());
    // The length sent is that of the text alone, so an empty text has indicator 0 and stays
    // distinct from Null.
    b.indicator = sends && !v.isNull() ? static_cast<SQLLEN>(s.size()) : SQL_NULL_DATA;
}

void bindWideText(ParamBinding& b, const ado::ParamSpec& spec, const Value& v, bool sends, bool receives,
                  LongTexts longTexts) {
    b.cType = SQL_C_WCHAR;
    shapeText(b, spec, kLongestWVarchar, SQL_WVARCHAR, SQL_WLONGVARCHAR, longTexts);
    std::vector<SQLWCHAR> units = sends && !v.isNull() ? toSqlWChars(v.asWString()) : std::vector<SQLWCHAR>();
    size_t room = receives ? outputRoom(spec.size, units.size()) : units.size();
    // Room is counted in characters but the buffer in bytes: an output declared with 50 characters
    // gets (50 + 1) * 2 = 102 bytes.
    b.buffer.assign((room + 1) * sizeof(SQLWCHAR), 0);
    if (!units.empty()) std::memcpy(b.buffer.data(), units.data(), units.size() * sizeof(SQLWCHAR));
    b.indicator = sends && !v.isNull() ? static_cast<SQLLEN>(units.size() * sizeof(SQLWCHAR)) : SQL_NULL_DATA;
}

void bindDecimal(ParamBinding& b, const ado::ParamSpec& spec, const Value& v, bool sends) {
    // Money has a fixed precision of 19 and scale of 4 whatever the parameter declares; other
    // decimals fall back to precision 18 when no size is given.
    int precision = spec.type == ParamType::Money ? 19 : (spec.size > 0 ? spec.size : 18);
    int scale = spec.type == ParamType::Money ? 4 : spec.scale;
    b.cType = SQL_C_CHAR;
    b.sqlType = SQL_DECIMAL;
    b.columnSize = static_cast<SQLULEN>(precision);
    b.decimalDigits = static_cast<SQLSMALLINT>(scale);
    // Sent as characters, so a Currency keeps its decimal digits without passing through a binary
    // floating-point number.
    std::string s = sends && !v.isNull() ? decimalText(v) : std::string();
    // Room for the digits, a sign, a point and a leading zero.
    b.buffer.assign(std::max(s.size(), static_cast<size_t>(precision) + 3) + 1, 0);
    std::memcpy(b.buffer.data(), s.data(), s.size());
    b.indicator = sends && !v.isNull() ? static_cast<SQLLEN>(s.size()) : SQL_NULL_DATA;
}

}  // namespace

std::vector<SQLWCHAR> toSqlWChars(std::u16string_view text) { return {text.begin(), text.end()}; }

std::u16string fromSqlWChars(const SQLWCHAR* units, size_t count) {
    std::u16string out(count, u'\0');
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<char16_t>(units[i]);
    return out;
}

SQL_TIMESTAMP_STRUCT toTimestamp(DateTime date) {
    text::DateParts p = text::decodeDate(date.days);
    SQL_TIMESTAMP_STRUCT ts{};
    ts.year = static_cast<SQLSMALLINT>(p.year);
    ts.month = static_cast<SQLUSMALLINT>(p.month);
    ts.day = static_cast<SQLUSMALLINT>(p.day);
    ts.hour = static_cast<SQLUSMALLINT>(p.hour);
    ts.minute = static_cast<SQLUSMALLINT>(p.minute);
    ts.second = static_cast<SQLUSMALLINT>(p.second);
    // The fraction is in billionths of a second: 123 milliseconds become 123000000.
    ts.fraction = static_cast<SQLUINTEGER>(p.millisecond) * 1000000u;
    return ts;
}

DateTime fromTimestamp(const SQL_TIMESTAMP_STRUCT& ts) {
    text::DateParts p;
    p.year = ts.year;
    p.month = ts.month;
    p.day = ts.day;
    p.hour = ts.hour;
    p.minute = ts.minute;
    p.second = ts.second;
    // Digits finer than a millisecond are cut, not rounded: 123999900 gives 123.
    p.millisecond = static_cast<int>(ts.fraction / 1000000u);
    text::OleDate days = 0;
    if (!text::encodeDate(p, days)) throw ado::DatabaseError("The database returned a date outside the known range.");
    return DateTime{days};
}

SQLGUID toSqlGuid(std::string_view textForm) {
    com::GUID g{};
    if (!com::parseGuid(textForm, g))
        throw ado::DatabaseError("Conversion failed when converting from a character string to uniqueidentifier.");
    SQLGUID out{};
    // Copied member by member, because the two structures are separate types whose first member
    // need not have the same underlying type.
    out.Data1 = g.Data1;
    out.Data2 = g.Data2;
    out.Data3 = g.Data3;
    std::memcpy(out.Data4, g.Data4, sizeof out.Data4);
    return out;
}

std::string fromSqlGuid(const SQLGUID& guid) {
    com::GUID g{};
    g.Data1 = static_cast<std::uint32_t>(guid.Data1);
    g.Data2 = guid.Data2;
    g.Data3 = guid.Data3;
    std::memcpy(g.Data4, guid.Data4, sizeof g.Data4);
    return com::formatGuid(g);
}

// The kind of the result depends on scale and size: "42" with scale 0 becomes an integer, "12.50"
// with scale 2 is tried as Currency, and a scale of 6 gives a floating-point number.
Value decimalFromText(std::string_view s, int scale) {
    if (scale == 0) {
        std::int64_t whole = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), whole);
        // The whole text must have been used. A number too large for 64 bits fails here and goes
        // on to the conversions below.
        if (ec == std::errc() && end == s.data() + s.size()) return Value(whole);
    }
    Currency c;
    if (scale <= 4 && text::parseCurrency(s, c)) return Value(c);
    // The copy supplies the terminating zero that strtod needs and a string_view does not promise.
    return Value(std::strtod(std::string(s).c_str(), nullptr));
}

ParamBinding bindingFor(const ado::ParamSpec& spec, const Value& raw, LongTexts longTexts) {
    ParamBinding b;
    b.ioType = ioTypeOf(spec.direction);
    const bool sends = spec.direction == Direction::Input || spec.direction == Direction::InputOutput;
    const bool receives = spec.direction != Direction::Input;
    // Stays Null for a parameter that only receives, so the value passed in for it is ignored.
    Value v;
    if (sends) {
        try {
            v = ado::conformToParam(spec, raw);
        } catch (const ConversionError& e) {
            // The parameter's name is put in front, since the conversion error comes from code
            // that is handed one value at a time.
            throw ado::DatabaseError(spec.name + ": " + e.what());
        }
    }
    const bool null = v.isNull();

    switch (spec.type) {
        case ParamType::Integer:
            b.cType = SQL_C_SLONG;
            b.sqlType = SQL_INTEGER;
            b.columnSize = 10;
            // Null still gets a buffer of full size, because an output parameter needs somewhere
            // for the driver to write.
            store(b, static_cast<SQLINTEGER>(null ? 0 : v.asInt()));
            break;
        case ParamType::Bit:
            b.cType = SQL_C_BIT;
            b.sqlType = SQL_BIT;
            b.columnSize = 1;
            store(b, static_cast<unsigned char>(!null && v.asBool() ? 1 : 0));
            break;
        case ParamType::Decimal:
        case ParamType::Money: bindDecimal(b, spec, v, sends); break;
        case ParamType::String: bindText(b, spec, v, sends, receives, longTexts); break;
        case ParamType::WString: bindWideText(b, spec, v, sends, receives, longTexts); break;
        case ParamType::Guid:
            b.cType = SQL_C_GUID;
            b.sqlType = SQL_GUID;
            b.columnSize = 36;
            store(b, null ? SQLGUID{} : toSqlGuid(v.asString()));
            break;
        case ParamType::DateTime:
            b.cType = SQL_C_TYPE_TIMESTAMP;
            b.sqlType = SQL_TYPE_TIMESTAMP;
            // A date and time with three decimals takes 23 characters, as in "2000-01-31
            // 12:30:45.123".
            b.columnSize = 23;
            b.decimalDigits = 3;
            store(b, null ? SQL_TIMESTAMP_STRUCT{} : toTimestamp(v.asDate()));
            break;
    }
    // Must follow the switch, because store has set the indicator to the size of the value. An
    // output the driver does not fill keeps this mark and reads as Null.
    if (null) b.indicator = SQL_NULL_DATA;
    return b;
}

Value boundValue(const ado::ParamSpec& spec, const ParamBinding& b) {
    if (b.indicator == SQL_NULL_DATA) return Value();
    // The driver cuts a text longer than its room to the room and gives the
    // whole length (or no total) in the indicator: such an output is an
    // error, never a shorter value.
    auto textLength = [&b, &spec](size_t unit) {
        // The inverse of the sizing at binding: 102 bytes in units of 2, less the terminator, give
        // 50 characters.
        const size_t room = b.buffer.size() / unit - 1;
        // With that room, a wide output reporting 120 bytes has 60 characters and raises the
        // error. SQL_NO_TOTAL is tested first because it is negative and would turn into a huge
        // length when cast.
        if (b.indicator == SQL_NO_TOTAL || static_cast<size_t>(b.indicator) / unit > room)
            throw ado::DatabaseError(
                spec.name + ": the output is longer than the " + std::to_string(room) +
                " characters kept for it" +
                (b.indicator == SQL_NO_TOTAL ? std::string()
                                             : " (" + std::to_string(static_cast<size_t>(b.indicator) / unit) +
                                                   " characters)"));
        return static_cast<size_t>(b.indicator) / unit;
    };
    switch (spec.type) {
        case ParamType::Integer: return Value(static_cast<std::int64_t>(load<SQLINTEGER>(b)));
        case ParamType::Bit: return Value(load<unsigned char>(b) != 0);
        case ParamType::Decimal:
        case ParamType::Money:
            // Decimals were bound as text, so their length is checked in the same way before the
            // digits are converted.
            return decimalFromText(
                std::string_view(reinterpret_cast<const char*>(b.buffer.data()), textLength(1)),
                spec.type == ParamType::Money ? 4 : spec.scale);
        case ParamType::String:
            return Value(std::string(reinterpret_cast<const char*>(b.buffer.data()), textLength(1)));
        case ParamType::WString:
            return Value(fromSqlWChars(reinterpret_cast<const SQLWCHAR*>(b.buffer.data()),
                                       textLength(sizeof(SQLWCHAR))));
        case ParamType::Guid: return Value(fromSqlGuid(load<SQLGUID>(b)));
        case ParamType::DateTime: return Value(fromTimestamp(load<SQL_TIMESTAMP_STRUCT>(b)));
    }
    return Value();
}

}  // namespace dravolen::odbc
