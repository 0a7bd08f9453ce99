/*
 * Checks the validation of a 26-digit Polish account number, given without its country letters,
 * and the error text it hands back through a reference. One parameterised test runs every case: it
 * puts an earlier message in the text, calls the function, then compares both the answer and the
 * text. The length is the only fault that changes the text; a wrong character or checksum gives
 * just false.
 */
#include "service/sprawdz_iban.h"

#include <gtest/gtest.h>

#include "platform/text/codepage.h"

namespace dravolen::service {
namespace {

const std::u16string kBladDlugosci =
    u"Błędna długość numeru konta bankowego w standardzie IBAN!\rOczekiwano: 26 (wraz z liczbą kontrolną)!";
// Stands in the text before each call, so a case can tell "left alone" from "cleared".
const std::u16string kWczesniejszyBlad = u"wcześniejszy błąd";

// opis also becomes the test's name, so it may hold only letters, digits and underscores and must
// be unique.
struct PrzypadekKonta {
    const char* opis;
    std::string konto;
    bool poprawne;
    bool bladDlugosci;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PrzypadekKonta.
void PrintTo(const PrzypadekKonta& c, std::ostream* os) { *os << c.opis; }

class SprawdzNumerIBANTest : public ::testing::TestWithParam<PrzypadekKonta> {};

TEST_P(SprawdzNumerIBANTest, AnswersAndLeavesBladAsTheRuleSays) {
    const PrzypadekKonta& p = GetParam();
    std::u16string blad = kWczesniejszyBlad;
    EXPECT_EQ(SprawdzNumerIBAN(p.konto, blad), p.poprawne);
    EXPECT_EQ(blad, p.bladDlugosci ? kBladDlugosci : kWczesniejszyBlad);
}

// The zeros make the mod-97 rule easy to follow: PL becomes 2521 and moves behind the 24 zeros
// with the check digits, giving 252104 = 97 x 2599 + 1. Remainder 1 is valid; with 05 it is 2.
INSTANTIATE_TEST_SUITE_P(
    Konta, SprawdzNumerIBANTest,
    ::testing::Values(
        PrzypadekKonta{"valid_1090", "61109010140000071219812874", true, false},
        PrzypadekKonta{"valid_1020", "60102010260000042270201111", true, false},
        PrzypadekKonta{"valid_1140", "19114020040000350230599137", true, false},
        PrzypadekKonta{"valid_1240", "20124010370000000000000001", true, false},
        PrzypadekKonta{"valid_zeros", "04000000000000000000000000", true, false},
        PrzypadekKonta{"check_digit_changed", "05000000000000000000000000", false, false},
        PrzypadekKonta{"first_check_digit_changed", "71109010140000071219812874", false, false},
        PrzypadekKonta{"bank_digit_changed", "60102010270000042270201111", false, false},
        PrzypadekKonta{"last_digit_changed", "19114020040000350230599138", false, false},
        PrzypadekKonta{"adjacent_digits_swapped", "20124010370000000000000010", false, false},
        PrzypadekKonta{"letter", "6110901014000007121981287A", false, false},
        PrzypadekKonta{"blank_added_27", "61 109010140000071219812874", false, true},
        PrzypadekKonta{"blank_within_26", "6110901014 000071219812874", false, false},
        PrzypadekKonta{"trailing_blank_within_26", "0400000000000000000000000 ", false, false},
        PrzypadekKonta{"letters_PL_within_26", "PL109010140000071219812874", false, false},
        PrzypadekKonta{"PL_and_26_digits", "PL61109010140000071219812874", false, true},
        PrzypadekKonta{"digits_25", "6110901014000007121981287", false, true},
        PrzypadekKonta{"digits_27", "611090101400000712198128740", false, true},
        PrzypadekKonta{"empty", "", false, true},
        // One Windows-1250 byte is one character: 26 characters, not a length error.
        PrzypadekKonta{"polish_letter_in_cp1250", "611090101400000712198128" + text::utf8ToCp1250("ą") + "4",
                       false, false}),
    [](const ::testing::TestParamInfo<PrzypadekKonta>& info) { return std::string(info.param.opis); });

}  // namespace
}  // namespace dravolen::service
