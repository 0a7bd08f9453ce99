#pragma once
// Currency values as the platform keeps them: a 64-bit integer of
// ten-thousandths (four decimal places).
#include <cstdint>
#include <string>

namespace dravolen::text {

struct Currency {
    std::int64_t scaled = 0;  // value × 10 000

    static Currency fromScaled(std::int64_t v) { return Currency{v}; }
    // Rounds half away from zero to four decimals; throws std::range_error
    // when the value does not fit.
    static Currency fromDouble(double v);
    double toDouble() const { return static_cast<double>(scaled) / 10000.0; }

    // Rounded half away from zero to the given number of decimals (0..4).
    Currency rounded(int decimals) const;

    friend bool operator==(Currency a, Currency b) { return a.scaled == b.scaled; }
    friend auto operator<=>(Currency a, Currency b) { return a.scaled <=> b.scaled; }
};

// Plain text with "." and the decimals needed (at most four): "1234.5", "-0.25", "0".
std::string formatPlain(Currency c);
// Parses "123", "-12.3456", "1e3"-free decimal text with "." as separator.
// Returns false on anything else or overflow; more than four decimals are
// rounded half away from zero.
bool parseCurrency(std::string_view s, Currency& out);

}  // namespace dravolen::text
