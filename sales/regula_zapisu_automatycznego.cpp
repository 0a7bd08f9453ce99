/*
 * Decides from fixed prefixes and dates, with no database access, whether a register gets an
 * automatic entry. The public function refuses every kind but "RS" and then picks the rule by
 * company number. Each of the three company rules requires the account prefix, and two of them
 * also compare the issue date with a threshold. A company without a rule gets no entry.
 */
#include "sales/regula_zapisu_automatycznego.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace dravolen::sales {

namespace {

constexpr std::string_view kPrefiksKonta = "203-006125";

// Sub-accounts of the prefix that company 50 never books automatically.
constexpr std::array<std::string_view, 8> kWykluczoneKontaFirmy50 = {
    "203-006125-074817", "203-006125-074819", "203-006125-006335", "203-006125-074821",
    "203-006125-074822", "203-006125-011870", "203-006125-074823", "203-006125-011655",
};

text::OleDate dzien(int rok, int miesiac, int dzienMiesiaca) {
    text::OleDate wynik = 0;
    text::encodeDate(text::DateParts{rok, miesiac, dzienMiesiaca}, wynik);
    return wynik;
}

bool maPrefiks(const std::string& konto) {
    // An account shorter than the prefix gives a shorter view here, which compares unequal instead
    // of failing.
    return std::string_view(konto).substr(0, kPrefiksKonta.size()) == kPrefiksKonta;
}

bool jestWykluczonymKontemFirmy50(const std::string& konto) {
    return std::find(kWykluczoneKontaFirmy50.begin(), kWykluczoneKontaFirmy50.end(), konto) !=
           kWykluczoneKontaFirmy50.end();
}

bool regulaFirmy50(const std::string& konto, const std::string& mpz, text::OleDate data) {
    static const text::OleDate progMpz90 = dzien(2004, 6, 1);
    static const text::OleDate progMpz06 = dzien(2003, 8, 1);
    static const text::OleDate progPozostalych = dzien(2003, 12, 1);
    if (!maPrefiks(konto) || jestWykluczonymKontemFirmy50(konto)) return false;
    // The time of day counts: 2004-06-01 00:00 is refused and 2004-06-01 08:00 passes, whereas the
    // last rule below accepts midnight of its own first day, 2003-12-01.
    if (mpz == "90") return data > progMpz90;
    if (mpz == "06") return data > progMpz06;
    return data >= progPozostalych;
}

bool regulaFirmy12(const std::string& konto, text::OleDate data) {
    static const text::OleDate prog = dzien(2004, 1, 31);
    return maPrefiks(konto) && data > prog;
}

}  // namespace

bool RegulaZapisuAutomatycznego(std::int32_t pID_FIRMY, const std::string& pKONTO,
                                const std::string& pMPZ, DateTime pDATA_WYSTAWIENIA,
                                const std::string& rodzaj) {
    if (rodzaj != "RS") return false;
    switch (pID_FIRMY) {
        case 50: return regulaFirmy50(pKONTO, pMPZ, pDATA_WYSTAWIENIA.days);
        case 12: return regulaFirmy12(pKONTO, pDATA_WYSTAWIENIA.days);
        case 94: return maPrefiks(pKONTO);
        default: return false;
    }
}

}  // namespace dravolen::sales
