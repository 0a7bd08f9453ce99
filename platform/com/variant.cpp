/*
 * Copies, clears and converts VARIANT values. A conversion has two stages: the source, direct or
 * by reference, is reduced to a Scalar of a few kinds, then the target type selects the routine
 * that fills a fresh result. The destination is cleared once that result is complete, so source
 * and destination may be the same variant and a failed conversion leaves the destination as it
 * was. Arrays bypass the scalar stage and are copied whole through SafeArrayCopy.
 */
#include "platform/com/variant.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/com/interfaces.h"
#include "platform/com/safearray.h"
#include "platform/text/currency.h"
#include "platform/text/oledate.h"

namespace dravolen::com {
namespace {

// A source value with its by-reference indirection resolved, in the few
// shapes the conversions work on.
struct Scalar {
    enum Kind { Empty, Null, Integer, Real, Currency, Date, Boolean, Text, Error, Object } kind = Empty;
    long double integer = 0;  // exact for every 64-bit integer, signed or not
    double real = 0;          // Real and Date
    bool single = false;      // Real that came from a VT_R4
    std::int64_t currency = 0;
    bool boolean = false;
    // A view into the source's BSTR, so the Scalar must be used up before the source is cleared.
    std::u16string_view text;
    SCODE error = 0;
    // Borrowed without AddRef; toObject obtains its own reference when it hands the pointer on.
    IUnknown* object = nullptr;
    VARTYPE objectType = VT_UNKNOWN;
};

bool isIntegerType(VARTYPE vt) {
    switch (vt) {
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4:
    case VT_I8: case VT_UI8: case VT_INT: case VT_UINT:
        return true;
    default:
        return false;
    }
}

bool isKnownType(VARTYPE vt) {
    return isIntegerType(vt) || vt == VT_EMPTY || vt == VT_NULL || vt == VT_R4 || vt == VT_R8 ||
           vt == VT_CY || vt == VT_DATE || vt == VT_BSTR || vt == VT_DISPATCH || vt == VT_ERROR ||
           vt == VT_BOOL || vt == VT_UNKNOWN;
}

// Reads the value a variant holds or refers to.
HRESULT readScalar(const VARIANT* src, Scalar& s, int depth = 0) {
    VARTYPE vt = src->vt;
    const bool byRef = (vt & VT_BYREF) != 0;
    VARTYPE base = static_cast<VARTYPE>(vt & ~VT_BYREF);
    if (byRef && !src->byref) return E_INVALIDARG;
    if (byRef && base == VT_VARIANT) {
        // One reference to a variant is followed and a second is rejected, which also stops a
        // variant that refers to itself from recursing without end.
        if (depth > 0) return DISP_E_BADVARTYPE;
        return readScalar(src->pvarVal, s, depth + 1);
    }
    // Empty and Null have no value a pointer could lead to, so they are refused in combination
    // with VT_BYREF.
    if (!isKnownType(base) || (byRef && (base == VT_EMPTY || base == VT_NULL)))
        return DISP_E_BADVARTYPE;
    // Picks the value member or its pointer counterpart. Just the chosen side is evaluated, so the
    // bytes of a direct value are not followed as an address.
    auto get = [&](auto direct, auto pointer) { return byRef ? *(src->*pointer) : src->*direct; };
    s = Scalar{};
    switch (base) {
    case VT_EMPTY: s.kind = Scalar::Empty; break;
    case VT_NULL: s.kind = Scalar::Null; break;
    case VT_I1: s.kind = Scalar::Integer; s.integer = get(&VARIANT::cVal, &VARIANT::pcVal); break;
    case VT_UI1: s.kind = Scalar::Integer; s.integer = get(&VARIANT::bVal, &VARIANT::pbVal); break;
    case VT_I2: s.kind = Scalar::Integer; s.integer = get(&VARIANT::iVal, &VARIANT::piVal); break;
    case VT_UI2: s.kind = Scalar::Integer; s.integer = get(&VARIANT::uiVal, &VARIANT::puiVal); break;
    case VT_I4: case VT_INT: s.kind = Scalar::Integer; s.integer = get(&VARIANT::lVal, &VARIANT::plVal); break;
    case VT_UI4: case VT_UINT: s.kind = Scalar::Integer; s.integer = get(&VARIANT::ulVal, &VARIANT::pulVal); break;
    case VT_I8: s.kind = Scalar::Integer; s.integer = get(&VARIANT::llVal, &VARIANT::pllVal); break;
    case VT_UI8: s.kind = Scalar::Integer; s.integer = get(&VARIANT::ullVal, &VARIANT::pullVal); break;
    case VT_R4: s.kind = Scalar::Real; s.single = true; s.real = get(&VARIANT::fltVal, &VARIANT::pfltVal); break;
    case VT_R8: s.kind = Scalar::Real; s.real = get(&VARIANT::dblVal, &VARIANT::pdblVal); break;
    case VT_DATE: s.kind = Scalar::Date; s.real = get(&VARIANT::date, &VARIANT::pdate); break;
    case VT_CY: s.kind = Scalar::Currency; s.currency = get(&VARIANT::cyVal, &VARIANT::pcyVal).int64; break;
    // Any nonzero VARIANT_BOOL counts as true, not just VARIANT_TRUE.
    case VT_BOOL: s.kind = Scalar::Boolean; s.boolean = get(&VARIANT::boolVal, &VARIANT::pboolVal) != 0; break;
    case VT_BSTR: s.kind = Scalar::Text; s.text = bstrView(get(&VARIANT::bstrVal, &VARIANT::pbstrVal)); break;
    case VT_ERROR: s.kind = Scalar::Error; s.error = get(&VARIANT::scode, &VARIANT::pscode); break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
        s.kind = Scalar::Object;
        s.objectType = base;
        s.object = base == VT_UNKNOWN ? get(&VARIANT::punkVal, &VARIANT::ppunkVal)
                                      : static_cast<IUnknown*>(get(&VARIANT::pdispVal, &VARIANT::ppdispVal));
        break;
    }
    return S_OK;
}

// --- texts ------------------------------------------------------------------

std::u16string widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string narrowAscii(std::u16string_view t, bool& ok) {
    std::string s;
    s.reserve(t.size());
    ok = true;
    for (char16_t c : t) {
        // The character is still appended, cut to one byte, so the text is meaningful only if ok
        // remains true.
        if (c > 0x7F) ok = false;
        s.push_back(static_cast<char>(c));
    }
    return s;
}

std::string trimmed(std::u16string_view t, bool& ascii) {
    std::string s = narrowAscii(t, ascii);
    std::size_t b = s.find_first_not_of(" \t\r\n");
    // Text of nothing but whitespace gives an empty string, which the number and date parsers
    // refuse.
    if (b == std::string::npos) return {};
    std::size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// A number in text: sign, digits, "." or "," as the decimal separator, an
// optional exponent. Integers without fraction or exponent stay exact.
bool parseNumber(std::u16string_view t, Scalar& out) {
    bool ascii;
    std::string s = trimmed(t, ascii);
    if (!ascii || s.empty()) return false;
    std::size_t i = 0;
    if (s[i] == '+' || s[i] == '-') ++i;
    std::size_t digits = 0, separators = 0;
    bool exponent = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if ((c == '.' || c == ',') && !exponent) {
            // A second separator fails the text, so "1.234,5" is not taken for a number with
            // grouped thousands.
            if (++separators > 1) return false;
            // std::from_chars knows only the point as decimal separator, so "12,5" is rewritten to
            // "12.5" in place.
            s[i] = '.';
        } else if ((c == 'e' || c == 'E') && digits > 0 && !exponent) {
            exponent = true;
            // The sign is consumed together with the letter because the loop accepts none later.
            // The length test then rejects "1e" and "1e+".
            if (i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) ++i;
            if (i + 1 >= s.size()) return false;
        } else {
            return false;
        }
    }
    if (digits == 0) return false;
    // std::from_chars accepts a leading minus but no leading plus, so the plus is stepped over.
    const char* first = s.data() + (s[0] == '+' ? 1 : 0);
    const char* last = s.data() + s.size();
    // An integer outside the signed 64-bit range falls through to the double branch:
    // "9223372036854775808" becomes a Real.
    if (separators == 0 && !exponent) {
        std::int64_t v;
        auto r = std::from_chars(first, last, v);
        if (r.ec == std::errc() && r.ptr == last) {
            out.kind = Scalar::Integer;
            out.integer = v;
            return true;
        }
    }
    double d;
    auto r = std::from_chars(first, last, d);
    // The end pointer lies behind the number even when the value is out of range, so this rejects
    // unread characters and lets range errors reach the next test.
    if (r.ptr != last) return false;
    out.kind = Scalar::Real;
    // std::from_chars leaves d unset on a range error, so a value has to be chosen here: "-1e999"
    // gives negative infinity and "1e-999" gives 0.
    if (r.ec == std::errc::result_out_of_range) {
        // Too large overflows later; too small is zero.
        bool tiny = s.find("e-") != std::string::npos || s.find("E-") != std::string::npos;
        d = tiny ? 0.0 : (s[0] == '-' ? -HUGE_VAL : HUGE_VAL);
    }
    out.real = d;
    return true;
}

// Dates as "yyyy-mm-dd", "yyyy/mm/dd" or "dd.mm.yyyy", optionally followed by
// " hh:nn[:ss[.zzz]]" (or "T" before the time).
bool parseDateText(std::u16string_view t, double& out) {
    bool ascii;
    std::string s = trimmed(t, ascii);
    if (!ascii || s.empty()) return false;
    std::size_t i = 0;
    // Reads up to maxDigits digits from i and leaves i behind them; false when there is no digit.
    // The callers ask for at most four, so v cannot overflow.
    auto number = [&](int maxDigits, int& v) {
        std::size_t start = i;
        v = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9' && static_cast<int>(i - start) < maxDigits)
            v = v * 10 + (s[i++] - '0');
        return i > start;
    };
    auto expect = [&](char c) {
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    };
    text::DateParts p;
    int a, b, c;
    if (!number(4, a)) return false;
    // Exactly four digits before "-" or "/" select year-first order. In "05.03.2024" reading stops
    // after two digits, and the day-first branch takes over.
    if (i == 4 && i < s.size() && (s[i] == '-' || s[i] == '/')) {
        // The first separator must come again, so "2024-03/05" fails.
        char sep = s[i++];
        if (!number(2, b) || !expect(sep) || !number(2, c)) return false;
        p.year = a, p.month = b, p.day = c;
    } else {
        if (!expect('.') || !number(2, b) || !expect('.') || !number(4, c)) return false;
        p.day = a, p.month = b, p.year = c;
    }
    if (i < s.size()) {
        if (s[i] != ' ' && s[i] != 'T') return false;
        while (i < s.size() && (s[i] == ' ' || s[i] == 'T')) ++i;
        if (!number(2, p.hour) || !expect(':') || !number(2, p.minute)) return false;
        if (expect(':')) {
            if (!number(2, p.second)) return false;
            if (expect('.') && !number(3, p.millisecond)) return false;
        }
        if (i != s.size()) return false;
    }
    // The steps above limit the number of digits and not the values: a month of 13 gets this far,
    // and encodeDate's result decides.
    return text::encodeDate(p, out);
}

std::string formatReal(double d, bool single) {
    char buf[40];
    // Seven significant digits print a single 0.1 as "0.1"; with fifteen, its widened double would
    // show as 0.100000001490116.
    std::snprintf(buf, sizeof buf, single ? "%.7G" : "%.15G", d);
    return buf;
}

std::string formatInteger(long double v) {
    char buf[32];
    // Together the branches cover both 64-bit ranges: -9223372036854775808 needs the signed one,
    // 18446744073709551615 the unsigned one.
    if (v < 0)
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
    else
        std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(v));
    return buf;
}

std::string formatDateValue(double d) {
    text::DateParts p = text::decodeDate(d);
    // Midnight prints as a date alone. Milliseconds neither bring in the time nor appear in the
    // text.
    bool timed = p.hour || p.minute || p.second;
    return text::formatDate(p, timed ? "yyyy-mm-dd hh:nn:ss" : "yyyy-mm-dd");
}

// --- numbers ----------------------------------------------------------------

constexpr double kMinDate = -657434.0;       // 0100-01-01
// 0.999999 of a day is about 86399.91 seconds, so the last second of the final day, which begins
// at 86399, is still inside.
constexpr double kMaxDate = 2958465.999999;  // 9999-12-31 23:59:59

struct IntegerRange {
    long double min, max;
};

// vt must be an integer type, which convert checks first; another type would get the VT_UI8 range
// from the default.
IntegerRange rangeOf(VARTYPE vt) {
    switch (vt) {
    case VT_I1: return {-128.0L, 127.0L};
    case VT_UI1: return {0.0L, 255.0L};
    case VT_I2: return {-32768.0L, 32767.0L};
    case VT_UI2: return {0.0L, 65535.0L};
    case VT_I4: case VT_INT: return {-2147483648.0L, 2147483647.0L};
    case VT_UI4: case VT_UINT: return {0.0L, 4294967295.0L};
    case VT_I8: return {-9223372036854775808.0L, 9223372036854775807.0L};
    default: return {0.0L, 18446744073709551615.0L};  // VT_UI8
    }
}

// v must already lie within rangeOf(vt), because converting a floating-point value that the
// integer type cannot hold is undefined. toInteger tests this before the call.
void storeInteger(VARIANT& out, VARTYPE vt, long double v) {
    out.vt = vt;
    // Clears eight bytes first, so a narrower member does not leave old bits beside it.
    out.ullVal = 0;
    switch (vt) {
    case VT_I1: out.cVal = static_cast<std::int8_t>(v); break;
    case VT_UI1: out.bVal = static_cast<std::uint8_t>(v); break;
    case VT_I2: out.iVal = static_cast<std::int16_t>(v); break;
    case VT_UI2: out.uiVal = static_cast<std::uint16_t>(v); break;
    case VT_I4: case VT_INT: out.lVal = static_cast<std::int32_t>(v); break;
    case VT_UI4: case VT_UINT: out.ulVal = static_cast<std::uint32_t>(v); break;
    case VT_I8: out.llVal = static_cast<std::int64_t>(v); break;
    default: out.ullVal = static_cast<std::uint64_t>(v); break;
    }
}

// Currency to a whole number, halves to the even neighbour as the platform rounds.
long double roundCurrency(std::int64_t scaled) {
    // 25000 (2.5) gives q 2 and r 5000 and stays 2; 35000 (3.5) has an odd q of 3 and becomes 4.
    std::int64_t q = scaled / 10000, r = scaled % 10000;
    // The sign comes from scaled because q may be 0: -7500 gives q 0 and r -7500, and has to
    // become -1.
    std::int64_t sign = scaled < 0 ? -1 : 1;
    std::int64_t ar = r < 0 ? -r : r;
    if (ar > 5000 || (ar == 5000 && (q % 2 != 0))) q += sign;
    return static_cast<long double>(q);
}

// The numeric value of a scalar (texts parsed); false when it has none.
bool numericValue(const Scalar& s, Scalar& n) {
    switch (s.kind) {
    case Scalar::Empty: n.kind = Scalar::Integer; n.integer = 0; return true;
    // True counts as -1, the numeric value of VARIANT_TRUE, so converting it to an unsigned type
    // overflows.
    case Scalar::Boolean: n.kind = Scalar::Integer; n.integer = s.boolean ? -1 : 0; return true;
    // A Date keeps its kind and its value in real; callers handle it in the same branch as Real.
    case Scalar::Integer: case Scalar::Real: case Scalar::Date: case Scalar::Currency: n = s; return true;
    case Scalar::Text: return parseNumber(s.text, n);
    default: return false;
    }
}

HRESULT toInteger(const Scalar& s, VARTYPE vt, VARIANT& out) {
    Scalar n;
    if (!numericValue(s, n)) return DISP_E_TYPEMISMATCH;
    long double v;
    if (n.kind == Scalar::Integer) {
        v = n.integer;
    } else if (n.kind == Scalar::Currency) {
        v = roundCurrency(n.currency);
    } else {
        // NaN compares false with both bounds and would slip through the range test below.
        // Infinities need no check here, since they fail that test.
        if (std::isnan(n.real)) return DISP_E_OVERFLOW;
        // In the default rounding mode halves go to the even neighbour, as in roundCurrency: 2.5
        // gives 2 and 3.5 gives 4.
        v = std::nearbyint(static_cast<long double>(n.real));
    }
    IntegerRange r = rangeOf(vt);
    // The range is tested after rounding: for VT_UI1, 255.4 is stored as 255, while 255.5 rounds
    // to 256 and overflows.
    if (v < r.min || v > r.max) return DISP_E_OVERFLOW;
    storeInteger(out, vt, v);
    return S_OK;
}

// A scalar as a double: the value for R8, R4 and DATE targets.
HRESULT realValue(const Scalar& s, double& d) {
    Scalar n;
    if (!numericValue(s, n)) return DISP_E_TYPEMISMATCH;
    switch (n.kind) {
    case Scalar::Integer: d = static_cast<double>(n.integer); break;
    // Currency counts ten-thousandths, so 125000 gives 12.5.
    case Scalar::Currency: d = static_cast<double>(n.currency) / 10000.0; break;
    default: d = n.real; break;
    }
    return S_OK;
}

// "12,5" and "12.5" alike; false when the text is no plain decimal number.
bool parseCurrencyText(std::u16string_view t, std::int64_t& scaled) {
    bool ascii;
    std::string s = trimmed(t, ascii);
    for (char& c : s)
        if (c == ',') c = '.';
    text::Currency c;
    if (!ascii || !text::parseCurrency(s, c)) return false;
    scaled = c.scaled;
    return true;
}

bool parseBooleanText(std::u16string_view t, bool& b) {
    bool ascii;
    std::string s = trimmed(t, ascii);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    if (s != "true" && s != "false") return false;
    b = s == "true";
    return true;
}

HRESULT toCurrency(const Scalar& s, VARIANT& out) {
    std::int64_t scaled = 0;
    if (s.kind == Scalar::Currency) {
        scaled = s.currency;
    } else if (!(s.kind == Scalar::Text && parseCurrencyText(s.text, scaled))) {
        // Text is tried as a decimal amount first, which keeps it away from double. A text refused
        // there gets a second chance through parseNumber, which also reads exponents.
        Scalar n;
        if (!numericValue(s, n)) return DISP_E_TYPEMISMATCH;
        if (n.kind == Scalar::Integer) {
            // Scaling in long double lets the product be tested before the cast: 922337203685477
            // still fits, 922337203685478 overflows.
            long double v = n.integer * 10000.0L;
            if (v < -9223372036854775808.0L || v > 9223372036854775807.0L) return DISP_E_OVERFLOW;
            scaled = static_cast<std::int64_t>(v);
        } else {
            // n is a Real or a Date here, as a Currency source was taken directly above. Infinity
            // and NaN have no scaled value and stop before fromDouble.
            if (!std::isfinite(n.real)) return DISP_E_OVERFLOW;
            // The exception is turned into a status, so it does not leave through the extern "C"
            // functions that lead here.
            try {
                scaled = text::Currency::fromDouble(n.real).scaled;
            } catch (const std::range_error&) {
                return DISP_E_OVERFLOW;
            }
        }
    }
    out.vt = VT_CY;
    out.cyVal.int64 = scaled;
    return S_OK;
}

HRESULT toBoolean(const Scalar& s, VARIANT& out) {
    bool b = false;
    if (s.kind == Scalar::Boolean) {
        b = s.boolean;
    } else if (!(s.kind == Scalar::Text && parseBooleanText(s.text, b))) {
        // Text other than true or false is judged by its number: "0" is false, "2,5" is true, and
        // "yes" is a type mismatch.
        Scalar n;
        if (!numericValue(s, n)) return DISP_E_TYPEMISMATCH;
        switch (n.kind) {
        case Scalar::Integer: b = n.integer != 0; break;
        case Scalar::Currency: b = n.currency != 0; break;
        default: b = n.real != 0; break;
        }
    }
    out.vt = VT_BOOL;
    // boolVal fills two bytes of the union; the others are zeroed first.
    out.llVal = 0;
    out.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT toText(const Scalar& s, std::uint16_t flags, VARIANT& out) {
    std::u16string t;
    switch (s.kind) {
    case Scalar::Empty: break;
    case Scalar::Text: t = s.text; break;
    case Scalar::Integer: t = widen(formatInteger(s.integer)); break;
    case Scalar::Real: t = widen(formatReal(s.real, s.single)); break;
    case Scalar::Date: t = widen(formatDateValue(s.real)); break;
    case Scalar::Currency: t = widen(text::formatPlain(text::Currency::fromScaled(s.currency))); break;
    case Scalar::Boolean:
        // Without the flag a boolean reads as its numeric value, -1 or 0.
        if (flags & VARIANT_ALPHABOOL)
            t = s.boolean ? u"True" : u"False";
        else
            t = s.boolean ? u"-1" : u"0";
        break;
    default: return DISP_E_TYPEMISMATCH;
    }
    // Ownership of the new BSTR passes to out, and clearing that variant frees it.
    BSTR b = allocBstr(t);
    if (!b) return E_OUTOFMEMORY;
    out.vt = VT_BSTR;
    out.bstrVal = b;
    return S_OK;
}

HRESULT toObject(const Scalar& s, VARTYPE vt, VARIANT& out) {
    // An empty source becomes a null pointer of the requested kind, not a mismatch.
    if (s.kind == Scalar::Empty) {
        out.vt = vt;
        out.punkVal = nullptr;
        return S_OK;
    }
    if (s.kind != Scalar::Object) return DISP_E_TYPEMISMATCH;
    IUnknown* p = s.object;
    // An IUnknown pointer cannot simply be cast to IDispatch, so the object is asked.
    // QueryInterface already returns a counted reference, hence no AddRef on this path. A null
    // VT_UNKNOWN is a mismatch here, whereas a null VT_DISPATCH source passes below.
    if (vt == VT_DISPATCH && s.objectType != VT_DISPATCH) {
        void* d = nullptr;
        if (!p || failed(p->QueryInterface(IDispatch::iid, &d))) return DISP_E_TYPEMISMATCH;
        out.vt = VT_DISPATCH;
        out.pdispVal = static_cast<IDispatch*>(d);
        return S_OK;
    }
    if (p) p->AddRef();
    out.vt = vt;
    // A VT_DISPATCH target gets here just when the source was VT_DISPATCH too, so the static_cast
    // reverses the upcast made in readScalar.
    if (vt == VT_DISPATCH)
        out.pdispVal = static_cast<IDispatch*>(p);
    else
        out.punkVal = p;
    return S_OK;
}

HRESULT convert(const Scalar& s, std::uint16_t flags, VARTYPE vt, VARIANT& out) {
    // Null is settled before the target type is looked at: it converts to VT_NULL alone, and no
    // other kind converts to VT_NULL.
    if (s.kind == Scalar::Null) {
        if (vt != VT_NULL) return DISP_E_TYPEMISMATCH;
        out.vt = VT_NULL;
        return S_OK;
    }
    if (isIntegerType(vt)) return toInteger(s, vt, out);
    switch (vt) {
    case VT_EMPTY:
        if (s.kind != Scalar::Empty) return DISP_E_TYPEMISMATCH;
        out.vt = VT_EMPTY;
        return S_OK;
    case VT_NULL: return DISP_E_TYPEMISMATCH;
    case VT_R8:
    case VT_R4:
    case VT_DATE: {
        double d;
        // Text must have one of the date forms. A day number in text, such as "45000", is a type
        // mismatch, although the integer 45000 converts.
        if (vt == VT_DATE && s.kind == Scalar::Text) {
            if (!parseDateText(s.text, d)) return DISP_E_TYPEMISMATCH;
        } else if (HRESULT hr = realValue(s, d); failed(hr)) {
            return hr;
        }
        if (vt == VT_DATE) {
            // Written as a negated range test so that NaN, which fails both comparisons, overflows
            // as well.
            if (!(d >= kMinDate && d <= kMaxDate)) return DISP_E_OVERFLOW;
            out.vt = VT_DATE;
            out.date = d;
        } else if (vt == VT_R4) {
            // Finite values beyond the range of float are refused before the cast; infinities and
            // NaN pass through to the float.
            if (std::isfinite(d) && std::fabs(d) > 3.402823466e38) return DISP_E_OVERFLOW;
            out.vt = VT_R4;
            out.llVal = 0;
            out.fltVal = static_cast<float>(d);
        } else {
            out.vt = VT_R8;
            out.dblVal = d;
        }
        return S_OK;
    }
    case VT_CY: return toCurrency(s, out);
    case VT_BOOL: return toBoolean(s, out);
    case VT_BSTR: return toText(s, flags, out);
    case VT_UNKNOWN:
    case VT_DISPATCH: return toObject(s, vt, out);
    case VT_ERROR:
        if (s.kind != Scalar::Error) return DISP_E_TYPEMISMATCH;
        out.vt = VT_ERROR;
        out.scode = s.error;
        return S_OK;
    default: return DISP_E_BADVARTYPE;
    }
}

// An array variant of a type arrays hold, VT_ARRAY | VT_VARIANT or VT_ARRAY | VT_UI1 and the like.
bool isArrayType(VARTYPE vt) {
    const VARTYPE element = static_cast<VARTYPE>(vt & VT_TYPEMASK);
    // Bits other than the array flag, the reference flag and the type itself rule the type out.
    // VT_VARIANT is admitted separately because isKnownType does not include it.
    return (vt & VT_ARRAY) && !(vt & ~(VT_ARRAY | VT_BYREF | VT_TYPEMASK)) && element != VT_EMPTY &&
           element != VT_NULL && (element == VT_VARIANT || isKnownType(element));
}

// A copy of the array a variant holds or refers to.
HRESULT copyArray(const VARIANT* src, VARIANT& result) {
    const bool byRef = (src->vt & VT_BYREF) != 0;
    if (byRef && !src->pparray) return E_INVALIDARG;
    SAFEARRAY* copy = nullptr;
    // SafeArrayCopy accepts a null array, so an array variant without an array copies to another
    // one without.
    if (HRESULT hr = SafeArrayCopy(byRef ? *src->pparray : src->parray, &copy); failed(hr)) return hr;
    result.vt = static_cast<VARTYPE>(src->vt & ~VT_BYREF);
    result.parray = copy;
    return S_OK;
}

HRESULT copyValue(VARIANT* dest, const VARIANT* src, bool dereference) {
    if (!dest || !src) return E_POINTER;
    VARIANT result;
    VariantInit(&result);
    const bool byRef = (src->vt & VT_BYREF) != 0;
    // Copying a variant onto itself changes nothing, except when its reference is to be replaced
    // in place by the value behind it.
    if (dest == src && !(byRef && dereference)) return S_OK;
    if (src->vt & VT_ARRAY) {
        if (!isArrayType(src->vt)) return DISP_E_BADVARTYPE;
        if (byRef && !dereference) {
            // Without dereferencing, the copy refers to the same array pointer as the source and
            // owns nothing.
            result = *src;
        } else if (HRESULT hr = copyArray(src, result); failed(hr)) {
            return hr;
        }
        // dest equals src here only for a by-reference variant being replaced by its value. Such a
        // variant owns nothing, so overwriting it without clearing loses nothing.
        if (dest != src) VariantClear(dest);
        *dest = result;
        return S_OK;
    }
    if (byRef && dereference) {
        VARTYPE base = static_cast<VARTYPE>(src->vt & ~VT_BYREF);
        if (!src->byref) return E_INVALIDARG;
        if (base == VT_VARIANT) {
            // A second level of reference is refused, so the recursive call below cannot recurse
            // again.
            if (src->pvarVal->vt == (VT_VARIANT | VT_BYREF)) return DISP_E_BADVARTYPE;
            return copyValue(dest, src->pvarVal, true);
        }
        Scalar s;
        if (HRESULT hr = readScalar(src, s); failed(hr)) return hr;
        // Converting to the value's own type serves as the copy: a text is allocated anew and an
        // interface gains a reference.
        if (HRESULT hr = convert(s, 0, base, result); failed(hr)) return hr;
    } else {
        // The bitwise copy shares any text or interface pointer until the branches below give
        // result its own text or reference. A by-reference variant keeps sharing its target.
        result = *src;
        VARTYPE base = static_cast<VARTYPE>(src->vt & ~VT_BYREF);
        if (!byRef && !isKnownType(base)) return DISP_E_BADVARTYPE;
        if (!byRef) {
            if (base == VT_BSTR && src->bstrVal) {
                result.bstrVal = allocBstr(bstrView(src->bstrVal));
                if (!result.bstrVal) return E_OUTOFMEMORY;
            } else if ((base == VT_UNKNOWN || base == VT_DISPATCH) && src->punkVal) {
                src->punkVal->AddRef();
            }
        }
    }
    if (dest != src) VariantClear(dest);
    *dest = result;
    return S_OK;
}

}  // namespace

extern "C" {

// Overwrites without freeing, so it suits fresh storage; a variant that owns a text, array or
// interface has to go through VariantClear.
void VariantInit(VARIANT* v) {
    if (!v) return;
    v->vt = VT_EMPTY;
    v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
    v->brecVal.pvRecord = nullptr;
    v->brecVal.pRecInfo = nullptr;
}

HRESULT VariantClear(VARIANT* v) {
    if (!v) return E_POINTER;
    // Only direct values are released. A by-reference variant does not own its target and is
    // merely reset.
    if ((v->vt & VT_ARRAY) && !(v->vt & VT_BYREF)) {
        // A locked array cannot be destroyed; the error is returned before the reset, so v still
        // holds the array and can be cleared later.
        if (HRESULT hr = SafeArrayDestroy(v->parray); failed(hr)) return hr;
    } else if (!(v->vt & VT_BYREF)) {
        switch (v->vt) {
        case VT_BSTR: SysFreeString(v->bstrVal); break;
        case VT_UNKNOWN: if (v->punkVal) v->punkVal->Release(); break;
        case VT_DISPATCH: if (v->pdispVal) v->pdispVal->Release(); break;
        default: break;
        }
    }
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) { return copyValue(dest, src, false); }

// Follows references, so dest ends up with a value of its own where VariantCopy would keep the
// reference.
HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src) { return copyValue(dest, src, true); }

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, std::uint16_t flags, VARTYPE vt) {
    if (!dest || !src) return E_POINTER;
    if (vt & VT_BYREF) return DISP_E_BADVARTYPE;
    // An array converts only to its own type, as a copy.
    const VARIANT* ind = src->vt == (VT_VARIANT | VT_BYREF) && src->pvarVal ? src->pvarVal : src;
    if ((ind->vt | vt) & VT_ARRAY) {
        // The reference flag is dropped before comparing: a reference to VT_ARRAY | VT_UI1 suits
        // the target VT_ARRAY | VT_UI1, but not VT_ARRAY | VT_VARIANT.
        if (static_cast<VARTYPE>(ind->vt & ~VT_BYREF) != vt) return DISP_E_TYPEMISMATCH;
        VARIANT result;
        VariantInit(&result);
        if (HRESULT hr = copyValue(&result, ind, true); failed(hr)) return hr;
        VariantClear(dest);
        *dest = result;
        return S_OK;
    }
    // A text to a text is one copy of it, made straight from the source: a
    // packet may be hundreds of megabytes.
    if (vt == VT_BSTR && (ind->vt == VT_BSTR || (ind->vt == (VT_BSTR | VT_BYREF) && ind->pbstrVal))) {
        const BSTR text = ind->vt == VT_BSTR ? ind->bstrVal : *ind->pbstrVal;
        // The length is passed explicitly, so zero characters inside the text do not end the copy.
        BSTR copy = SysAllocStringLen(text, SysStringLen(text));
        if (!copy) return E_OUTOFMEMORY;
        VariantClear(dest);  // after the copy: dest may be src
        dest->vt = VT_BSTR;
        dest->bstrVal = copy;
        return S_OK;
    }
    Scalar s;
    if (HRESULT hr = readScalar(src, s); failed(hr)) return hr;
    VARIANT result;
    VariantInit(&result);
    if (HRESULT hr = convert(s, flags, vt, result); failed(hr)) return hr;
    VariantClear(dest);  // after the conversion: dest may be src
    *dest = result;
    return S_OK;
}

}  // extern "C"

VARIANT makeEmpty() {
    VARIANT v;
    VariantInit(&v);
    return v;
}

namespace {
// A variant of kind `vt` whose union member `member` holds `value`.
template <class T>
VARIANT made(VARTYPE vt, T VARIANT::*member, T value) {
    // Starting from an empty variant leaves the bytes that a narrow member does not cover at zero.
    VARIANT v = makeEmpty();
    v.vt = vt;
    v.*member = value;
    return v;
}
}  // namespace

VARIANT makeNull() { return made(VT_NULL, &VARIANT::llVal, std::int64_t{0}); }
VARIANT makeI4(std::int32_t x) { return made(VT_I4, &VARIANT::lVal, x); }
VARIANT makeR8(double x) { return made(VT_R8, &VARIANT::dblVal, x); }
VARIANT makeDate(DATE x) { return made(VT_DATE, &VARIANT::date, x); }
// The amount is given in ten-thousandths, so 12.5 is passed as 125000; llVal overlays the int64 of
// cyVal.
VARIANT makeCy(std::int64_t scaled) { return made(VT_CY, &VARIANT::llVal, scaled); }
VARIANT makeBool(bool x) { return made(VT_BOOL, &VARIANT::boolVal, x ? VARIANT_TRUE : VARIANT_FALSE); }
// The variant owns the newly allocated text, so its holder must end it with VariantClear.
VARIANT makeBstr(std::u16string_view text) { return made(VT_BSTR, &VARIANT::bstrVal, allocBstr(text)); }
VARIANT makeError(SCODE code) { return made(VT_ERROR, &VARIANT::scode, code); }
// target must point to storage of type vt and outlive the variant, which neither copies nor frees
// it.
VARIANT makeByRef(VARTYPE vt, void* target) {
    return made(static_cast<VARTYPE>(vt | VT_BYREF), &VARIANT::byref, target);
}

const char* vartypeName(VARTYPE vt) {
    // Arrays are told apart first because the type mask drops VT_ARRAY, and an array of bytes
    // would otherwise read "Byte". The mask drops VT_BYREF too, so a reference has the same name
    // as its value.
    if (vt & VT_ARRAY) {
        switch (vt & VT_TYPEMASK) {
        case VT_UI1: return "Array Byte";
        case VT_VARIANT: return "Array Variant";
        case VT_BSTR: return "Array OleStr";
        case VT_I4: return "Array Integer";
        default: return "Array";
        }
    }
    switch (vt & VT_TYPEMASK) {
    case VT_EMPTY: return "Empty";
    case VT_NULL: return "Null";
    case VT_I2: return "Smallint";
    case VT_I4: case VT_INT: return "Integer";
    case VT_R4: return "Single";
    case VT_R8: return "Double";
    case VT_CY: return "Currency";
    case VT_DATE: return "Date";
    case VT_BSTR: return "OleStr";
    case VT_DISPATCH: return "Dispatch";
    case VT_ERROR: return "Error";
    case VT_BOOL: return "Boolean";
    case VT_VARIANT: return "Variant";
    case VT_UNKNOWN: return "Unknown";
    case VT_I1: return "ShortInt";
    case VT_UI1: return "Byte";
    case VT_UI2: return "Word";
    case VT_UI4: case VT_UINT: return "LongWord";
    case VT_I8: return "Int64";
    case VT_UI8: return "UInt64";
    default: return "Unknown";
    }
}

}  // namespace dravolen::com
