/*
 * Checks, by tables of cases, a yes-or-no rule that decides from company, account, profit centre,
 * issue moment and register kind. Each table row holds the five inputs and the expected answer,
 * and one helper turns the row's date into a DateTime, calls the rule and compares. The tests take
 * one condition at a time and keep the other inputs at values that pass, so a wrong answer points
 * to the condition under test.
 */
#include "sales/regula_zapisu_automatycznego.h"

#include <gtest/gtest.h>

#include <vector>

namespace dravolen::sales {
namespace {

// Hour and minute default to zero, so {2004, 6, 1} means midnight at the start of that day, which
// is exactly the moment several limits are set at.
struct Chwila {
    int rok, miesiac, dzien, godzina = 0, minuta = 0;
};

// The encoded day number is written straight into wynik.days. An impossible date in a table is
// reported here as a failure of its own; EXPECT is used because ASSERT cannot return from a
// function with a result.
DateTime data(const Chwila& c) {
    DateTime wynik;
    EXPECT_TRUE(text::encodeDate(text::DateParts{c.rok, c.miesiac, c.dzien, c.godzina, c.minuta}, wynik.days));
    return wynik;
}

// Members are filled by position in the tables, so their order must match the rows: company,
// account, profit centre, issue moment, register kind, expected answer.
struct Przypadek {
    std::int32_t firma;
    std::string konto;
    std::string mpz;
    Chwila wystawienie;
    std::string rodzaj;
    bool zapisAutomatyczny;
};

const std::string kKonto = "203-006125-000001";
// Each of these also begins with the accepted prefix 203-006125, so only the exclusion can turn
// them down.
const std::vector<std::string> kWykluczoneFirmy50 = {
    "203-006125-074817", "203-006125-074819", "203-006125-006335", "203-006125-074821",
    "203-006125-074822", "203-006125-011870", "203-006125-074823", "203-006125-011655",
};

// Runs a whole table. A mismatch does not stop the loop, and the trace prints the inputs of the
// failing row, since the line number alone would be the same for all rows.
void sprawdz(const std::vector<Przypadek>& przypadki) {
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(::testing::Message()
                     << "firma " << p.firma << " konto '" << p.konto << "' mpz '" << p.mpz << "' "
                     << p.wystawienie.rok << "-" << p.wystawienie.miesiac << "-" << p.wystawienie.dzien << " "
                     << p.wystawienie.godzina << ":" << p.wystawienie.minuta << " rodzaj '" << p.rodzaj << "'");
        EXPECT_EQ(RegulaZapisuAutomatycznego(p.firma, p.konto, p.mpz, data(p.wystawienie), p.rodzaj),
                  p.zapisAutomatyczny);
    }
}

TEST(RegulaZapisuAutomatycznego, Company50DateThresholdsByProfitCentre) {
    // Rows one minute apart tell a strict limit from an inclusive one: for "90" midnight of
    // 2004-06-01 gives false and 00:01 gives true, while for "01" midnight of 2003-12-01 already
    // gives true.
    sprawdz({
        // "90": strictly later than 2004-06-01 00:00.
        {50, kKonto, "90", {2004, 5, 31, 23, 59}, "RS", false},
        {50, kKonto, "90", {2004, 6, 1}, "RS", false},
        {50, kKonto, "90", {2004, 6, 1, 0, 1}, "RS", true},
        {50, kKonto, "90", {2004, 6, 1, 10, 0}, "RS", true},
        {50, kKonto, "90", {2004, 6, 2}, "RS", true},
        // Past the general threshold but not past its own: no fall-through.
        {50, kKonto, "90", {2004, 1, 15}, "RS", false},
        // "06": strictly later than 2003-08-01 00:00.
        {50, kKonto, "06", {2003, 7, 31, 23, 59}, "RS", false},
        {50, kKonto, "06", {2003, 8, 1}, "RS", false},
        {50, kKonto, "06", {2003, 8, 1, 0, 1}, "RS", true},
        {50, kKonto, "06", {2003, 8, 2}, "RS", true},
        {50, kKonto, "06", {2003, 9, 1}, "RS", true},
        // Any other: not earlier than 2003-12-01 00:00.
        {50, kKonto, "01", {2003, 11, 30}, "RS", false},
        {50, kKonto, "01", {2003, 11, 30, 23, 59}, "RS", false},
        {50, kKonto, "01", {2003, 12, 1}, "RS", true},
        {50, kKonto, "01", {2003, 12, 1, 0, 1}, "RS", true},
        {50, kKonto, "01", {2003, 12, 2}, "RS", true},
        // Near misses of "06" and "90" take the general threshold.
        {50, kKonto, "6", {2003, 9, 1}, "RS", false},
        {50, kKonto, "6", {2003, 12, 1}, "RS", true},
        {50, kKonto, " 90", {2004, 1, 15}, "RS", true},
        {50, kKonto, " 90", {2003, 11, 30, 23, 59}, "RS", false},
        {50, kKonto, "90 ", {2004, 1, 15}, "RS", true},
        {50, kKonto, "", {2003, 12, 1}, "RS", true},
        {50, kKonto, "", {2003, 11, 30, 23, 59}, "RS", false},
    });
}

TEST(RegulaZapisuAutomatycznego, Company50ExcludedSubAccounts) {
    // The date 2010-01-01 lies past all three limits of company 50, so a false here can come only
    // from the account.
    for (const std::string& konto : kWykluczoneFirmy50) {
        sprawdz({
            {50, konto, "01", {2010, 1, 1}, "RS", false},
            {50, konto, "90", {2010, 1, 1}, "RS", false},
            {50, konto, "06", {2010, 1, 1}, "RS", false},
            // The exclusions belong to company 50 only.
            {12, konto, "01", {2004, 2, 1}, "RS", true},
            {94, konto, "01", {1999, 1, 1}, "RS", true},
        });
    }
    // Only the whole account is excluded, compared without trimming.
    sprawdz({
        {50, "203-006125-07481", "01", {2010, 1, 1}, "RS", true},
        {50, "203-006125-074817 ", "01", {2010, 1, 1}, "RS", true},
        {50, "203-006125-0748170", "01", {2010, 1, 1}, "RS", true},
    });
}

// The account has to begin with the ten characters 203-006125 and nothing is asked of what
// follows: "203-006125X" passes, while one character less or a blank in front fails.
TEST(RegulaZapisuAutomatycznego, AccountPrefixForEveryCompany) {
    for (std::int32_t firma : {50, 12, 94}) {
        sprawdz({
            {firma, "203-006125", "01", {2010, 1, 1}, "RS", true},
            {firma, "203-006125X", "01", {2010, 1, 1}, "RS", true},
            {firma, "203-00612", "01", {2010, 1, 1}, "RS", false},
            {firma, "203-006126-000001", "01", {2010, 1, 1}, "RS", false},
            {firma, " 203-006125-000001", "01", {2010, 1, 1}, "RS", false},
            {firma, "", "01", {2010, 1, 1}, "RS", false},
        });
    }
}

TEST(RegulaZapisuAutomatycznego, Company12AndCompany94Dates) {
    sprawdz({
        // Company 12: strictly later than 2004-01-31 00:00; profit centre plays no part.
        {12, kKonto, "01", {2004, 1, 30, 23, 59}, "RS", false},
        {12, kKonto, "01", {2004, 1, 31}, "RS", false},
        {12, kKonto, "01", {2004, 1, 31, 0, 1}, "RS", true},
        {12, kKonto, "01", {2004, 2, 1}, "RS", true},
        {12, kKonto, "90", {2004, 2, 1}, "RS", true},
        {12, kKonto, "06", {2004, 1, 31}, "RS", false},
        // Company 94: no date condition.
        {94, kKonto, "01", {1999, 1, 1}, "RS", true},
        {94, kKonto, "90", {1899, 12, 30}, "RS", true},
        {94, kKonto, "06", {1800, 1, 1, 12, 0}, "RS", true},
    });
}

TEST(RegulaZapisuAutomatycznego, OtherCompaniesNever) {
    // Mostly the direct neighbours of 12, 50 and 94, which would show up a range test or a
    // comparison off by one; -50 would show a lost sign.
    for (std::int32_t firma : {0, 7, 11, 13, 49, 51, 93, 95, -50}) {
        sprawdz({{firma, kKonto, "01", {2010, 1, 1}, "RS", false}});
    }
}

TEST(RegulaZapisuAutomatycznego, OnlyRegisterKindRS) {
    for (std::int32_t firma : {50, 12, 94}) {
        // The kind must equal "RS" exactly, without folding case, trimming blanks or matching a
        // prefix.
        for (const char* rodzaj : {"RSW", "rsw", "rs", "Rs", "RS ", " RS", "R", ""}) {
            sprawdz({{firma, kKonto, "01", {2010, 1, 1}, rodzaj, false}});
        }
        // The same inputs with the right kind give true, which proves that the kind alone caused
        // the refusals above.
        sprawdz({{firma, kKonto, "01", {2010, 1, 1}, "RS", true}});
    }
}

}  // namespace
}  // namespace dravolen::sales
