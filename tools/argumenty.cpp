#include "tools/argumenty.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "platform/com/bstr.h"
#include "platform/text/codepage.h"
#include "platform/text/currency.h"
#include "platform/text/oledate.h"

namespace dravolen::tools {
namespace {

std::string upper(std::string s) { return text::upperAscii(s); }

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot read " + path);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// "yyyy-mm-dd", "yyyy-mm-dd hh:nn[:ss]" or "yyyy-mm-ddThh:nn[:ss]".
bool parseDate(const std::string& s, double& out) {
    text::DateParts p;
    int n = std::sscanf(s.c_str(), "%4d-%2d-%2d%*[ T]%2d:%2d:%2d", &p.year, &p.month, &p.day, &p.hour,
                        &p.minute, &p.second);
    if (n != 3 && n < 5) return false;
    return text::encodeDate(p, out);
}

}  // namespace

Arguments parseArguments(int argc, char** argv, int first) {
    Arguments args;
    for (int i = first; i < argc; ++i) {
        std::string a = argv[i];
        auto eq = a.find('=');
        if (eq == std::string::npos || eq == 0) throw std::runtime_error("Expected NAME=VALUE: " + a);
        Argument value;
        std::string v = a.substr(eq + 1);
        if (v == "null")
            value.isNull = true;
        else if (!v.empty() && v[0] == '@')
            value.text = readFile(v.substr(1));
        else
            value.text = v;
        value.name = a.substr(0, eq);
        if (!args.emplace(upper(value.name), value).second)
            throw std::runtime_error("Parameter given twice: " + value.name);
    }
    return args;
}

com::VARIANT variantForParameter(com::VARTYPE type, const std::optional<Argument>& arg) {
    using namespace com;
    if (arg && arg->isNull) return makeNull();
    const std::string t = arg ? arg->text : std::string();
    switch (type) {
        case VT_BSTR: return makeBstr(text::utf8ToUtf16(t));
        case VT_VARIANT: {
            // A variant written as a date goes as a date, as a script's date
            // literal does; anything else as text.
            if (!arg) return makeNull();
            static const std::regex kData(R"(\d{4}-\d{2}-\d{2}([ T]\d{2}:\d{2}(:\d{2})?)?)");
            double d = 0;
            if (std::regex_match(t, kData) && parseDate(t, d)) return makeDate(d);
            return makeBstr(text::utf8ToUtf16(t));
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
                throw std::runtime_error("Not an amount (at most 922337203685477.5807): " + t);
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
            if (arg && !parseDate(t, d)) throw std::runtime_error("Not a date (yyyy-mm-dd [hh:nn:ss]): " + t);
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

}  // namespace dravolen::tools
