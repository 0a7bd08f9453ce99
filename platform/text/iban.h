#pragma once
// The IBAN check of a Polish account number (NRB) without its country letters.
#include <string_view>

namespace dravolen::text {

// True when `nrb` is 26 decimal digits whose check digits hold for the
// country PL (the 24-digit account, then "2521", then the two check digits,
// taken as one number, leave 1 when divided by 97).
bool nrbPoprawny(std::string_view nrb);

}  // namespace dravolen::text
