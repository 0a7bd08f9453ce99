/*
 * Converts Currency to and from doubles and decimal text and rounds it, working on the scaled
 * integer. Text never passes through a double, so decimals such as 0.1 are kept exactly as 1000
 * ten-thousandths. Rounding goes half away from zero, both for numbers and for text with more than
 * four decimals.
 */
#include "platform/text/currency.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace dravolen::text {

Currency Currency::fromDouble(double v) {
    double s = v * 10000.0;
    // The bound is 2^63. The test precedes llround because a result that does not fit would be
    // unspecified; it also stops NaN and infinities.
    if (!std::isfinite(s) || std::fabs(s) >= 9.2233720368547758e18)
        throw std::range_error("Currency value out of range");
    return Currency{static_cast<std::int64_t>(std::llround(s))};
}

Currency Currency::rounded(int decimals) const {
    if (decimals >= 4) return *this;
    std::int64_t unit = 1;
    for (int i = decimals; i < 4; ++i) unit *= 10;
    std::int64_t q = scaled / unit, r = scaled % unit;
    // With two decimals the unit is 100: 12350 leaves 50, so 123 becomes 124 and the result is
    // 12400. The sign comes from `scaled` because q may be 0, as for -6000 rounded to whole units.
    if (2 * (r < 0 ? -r : r) >= unit) q += (scaled < 0 ? -1 : 1);
    return Currency{q * unit};
}

std::string formatPlain(Currency c) {
    std::int64_t v = c.scaled;
    bool neg = v < 0;
    // Work on the unsigned magnitude so that the minimum value formats too.
    std::uint64_t mag = neg ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    std::string out = std::to_string(mag / 10000);
    std::uint64_t frac = mag % 10000;
    if (frac) {
        std::string f = std::to_string(frac);
        // Leading zeros restore the place value: a fraction of 500 becomes "0500" and, once
        // stripped, "05".
        f.insert(0, 4 - f.size(), '0');
        while (!f.empty() && f.back() == '0') f.pop_back();
        out += "." + f;
    }
    return neg ? "-" + out : out;
}

bool parseCurrency(std::string_view s, Currency& out) {
    size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
    std::uint64_t whole = 0;
    size_t digits = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++digits) {
        if (whole > 922337203685476ULL) return false;
        whole = whole * 10 + static_cast<unsigned>(s[i] - '0');
    }
    std::uint64_t frac = 0;
    int fracDigits = 0;
    bool roundUp = false;
    if (i < s.size() && s[i] == '.') {
        ++i;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++digits) {
            if (fracDigits < 4) {
                frac = frac * 10 + static_cast<unsigned>(s[i] - '0');
                ++fracDigits;
            } else if (fracDigits == 4) {
                // Only the fifth decimal decides the rounding; later ones are just checked to be
                // digits. "1.23456" gives 12345 plus one.
                roundUp = s[i] >= '5';
                ++fracDigits;
            }
        }
    }
    // Digits on either side of the point count, so ".5" and "5." are accepted while "-" and "."
    // are not. On failure `out` keeps its value.
    if (i != s.size() || digits == 0) return false;
    for (; fracDigits < 4; ++fracDigits) frac *= 10;
    std::uint64_t mag = whole * 10000 + frac + (roundUp ? 1 : 0);
    // The range is that of a 64-bit integer: its lowest value has no
    // positive counterpart.
    const std::uint64_t most = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (neg ? 1 : 0);
    if (mag > most) return false;
    // The negation is done on the unsigned number, since 2^63 has no positive signed form to
    // negate.
    out.scaled = neg ? static_cast<std::int64_t>(0 - mag) : static_cast<std::int64_t>(mag);
    return true;
}

}  // namespace dravolen::text
