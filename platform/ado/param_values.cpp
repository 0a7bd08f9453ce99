#include "platform/ado/param_values.h"

#include <stdexcept>
#include <string>

#include "platform/ado/error.h"
#include "platform/text/codepage.h"

namespace dravolen::ado {
namespace {

std::int32_t parseSize(std::string_view s) {
    std::string t = text::trim(s);
    if (text::equalsNoCase(t, "max")) return -1;
    if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos)
        throw std::invalid_argument("Bad size in a parameter declaration: " + t);
    return std::stoi(t);
}

ParamSpec parseOne(std::string_view item) {
    std::string t = text::trim(item);
    size_t blank = t.find(' ');
    if (t.empty() || t[0] != '@' || blank == std::string::npos)
        throw std::invalid_argument("Bad parameter declaration: " + t);
    ParamSpec p;
    p.name = t.substr(0, blank);
    std::string rest = text::trim(std::string_view(t).substr(blank));
    std::string type = rest, args;
    size_t open = rest.find('(');
    size_t after = std::string::npos;
    if (open != std::string::npos) {
        size_t close = rest.find(')', open);
        if (close == std::string::npos) throw std::invalid_argument("Bad parameter declaration: " + t);
        type = rest.substr(0, open);
        args = rest.substr(open + 1, close - open - 1);
        after = close + 1;
    } else {
        size_t sp = rest.find(' ');
        type = rest.substr(0, sp);
        after = sp;
    }
    std::string mark = after == std::string::npos ? "" : text::trim(std::string_view(rest).substr(after));
    if (mark == "out") p.direction = Direction::Output;
    else if (mark == "io") p.direction = Direction::InputOutput;
    else if (!mark.empty()) throw std::invalid_argument("Bad direction in: " + t);

    type = text::trim(type);
    if (type == "int" && args.empty()) {
        p.type = ParamType::Integer;
    } else if (type == "dec") {
        size_t comma = args.find(',');
        p.size = parseSize(args.substr(0, comma));
        p.scale = comma == std::string::npos ? 0 : parseSize(args.substr(comma + 1));
        p.type = ParamType::Decimal;
        if (comma == std::string::npos && p.size == 19) {
            p.type = ParamType::Money;
            p.scale = 4;
        }
    } else if (type == "str") {
        p.type = ParamType::String;
        p.size = parseSize(args);
        if (p.size < 0) p.size = kStrMax;
    } else if (type == "wstr") {
        p.type = ParamType::WString;
        p.size = parseSize(args);
        if (p.size < 0) p.size = kWStrMax;
    } else if (type == "guid" && args.empty()) {
        p.type = ParamType::Guid;
        p.size = 38;
    } else if (type == "datetime" && args.empty()) {
        p.type = ParamType::DateTime;
    } else if (type == "bit" && args.empty()) {
        p.type = ParamType::Bit;
    } else {
        throw std::invalid_argument("Bad parameter type in: " + t);
    }
    return p;
}

std::int64_t pow10(int n) {
    std::int64_t r = 1;
    while (n-- > 0) r *= 10;
    return r;
}

}  // namespace

std::vector<ParamSpec> parseParamList(std::string_view declaration) {
    std::vector<ParamSpec> out;
    size_t depth = 0, start = 0;
    for (size_t i = 0; i <= declaration.size(); ++i) {
        char c = i < declaration.size() ? declaration[i] : ',';
        if (c == '(') ++depth;
        if (c == ')' && depth > 0) --depth;
        if (c == ',' && depth == 0) {
            std::string_view item = declaration.substr(start, i - start);
            if (!text::trim(item).empty()) out.push_back(parseOne(item));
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
            if (i < INT32_MIN || i > INT32_MAX)
                throw DatabaseError("Arithmetic overflow error converting expression to data type int.");
            return Value(i);
        }
        case ParamType::Decimal:
        case ParamType::Money: {
            int scale = spec.scale < 0 ? 0 : (spec.scale > 4 ? 4 : spec.scale);
            Currency c = v.asCurrency().rounded(scale);
            int precision = spec.size > 0 ? spec.size : 18;
            int integerDigits = precision - spec.scale;
            if (integerDigits < 15) {
                std::int64_t limit = pow10(integerDigits) * 10000;
                if (c.scaled >= limit || c.scaled <= -limit)
                    throw DatabaseError("Arithmetic overflow error converting numeric to data type numeric.");
            }
            if (spec.type == ParamType::Decimal && scale == 0) return Value(c.scaled / 10000);
            return Value(c);
        }
        case ParamType::String:
        case ParamType::Guid: {
            std::string s = v.asString();
            if (spec.size > 0 && s.size() > static_cast<size_t>(spec.size)) s.resize(spec.size);
            return Value(std::move(s));
        }
        case ParamType::WString: {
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
