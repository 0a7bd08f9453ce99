#pragma once
// Check of a Polish bank account number (NRB) by the IBAN mod-97 rule.
#include <string>

namespace dravolen::service {

// True when `konto` is 26 decimal digits whose IBAN check (country PL) holds.
// Only a wrong length sets `blad` (to the length message); every other
// answer leaves it as it was.
bool SprawdzNumerIBAN(const std::string& konto, std::u16string& blad);

}  // namespace dravolen::service
