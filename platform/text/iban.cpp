#include "platform/text/iban.h"

#include <algorithm>
#include <string>

namespace dravolen::text {

bool nrbPoprawny(std::string_view nrb) {
    if (nrb.size() != 26) return false;
    if (!std::all_of(nrb.begin(), nrb.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    // The basic account number, then the country code PL (P = 25, L = 21), then the check digits.
    const std::string liczba = std::string(nrb.substr(2)) + "2521" + std::string(nrb.substr(0, 2));
    int reszta = 0;
    for (char c : liczba) reszta = (reszta * 10 + (c - '0')) % 97;
    return reszta == 1;
}

}  // namespace dravolen::text
