#include "service/sprawdz_iban.h"

#include <algorithm>

namespace dravolen::service {

namespace {

constexpr std::size_t kDlugoscNrb = 26;
// The country code PL as IBAN digits: P = 25, L = 21.
constexpr const char* kKodKrajuPL = "2521";

bool jestCyfra(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool SprawdzNumerIBAN(const std::string& konto, std::u16string& blad) {
    if (konto.size() != kDlugoscNrb) {
        blad = u"Błędna długość numeru konta bankowego w standardzie IBAN!\r"
               u"Oczekiwano: 26 (wraz z liczbą kontrolną)!";
        return false;
    }
    if (!std::all_of(konto.begin(), konto.end(), jestCyfra)) return false;

    // The basic account number, then the country code, then the check digits.
    const std::string liczbaTestowa = konto.substr(2) + kKodKrajuPL + konto.substr(0, 2);
    int reszta = 0;
    for (char c : liczbaTestowa) reszta = (reszta * 10 + (c - '0')) % 97;
    return reszta == 1;
}

}  // namespace dravolen::service
