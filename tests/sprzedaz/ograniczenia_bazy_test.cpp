// What the accounting database's own constraints refuse: a posting
// identifier sent twice, a month outside the fiscal year; and the exact
// amounts of a posted register.
#include <gtest/gtest.h>

#include "tests/sprzedaz/sprzedaz_fixture.h"

using dravolen::Value;
using dravolen::testing::Odpowiedz;
using dravolen::testing::Pozycja;
using dravolen::testing::Rejestr;

namespace {

constexpr const char* kPosting = "{B0000000-0000-4000-8000-000000000001}";

class OgraniczeniaBazy : public dravolen::testing::SprzedazTest {
  protected:
    // Nothing of a refused register is left but the accounts it created.
    void nothingLeft() {
        for (const char* table : {"rejestry_sprzedazy", "pozycje_rejestru_sprzedazy", "ksiegowania", "klucze_obce",
                                  "dok_ksieg"}) {
            SCOPED_TRACE(table);
            EXPECT_EQ(control().count(table), 0);
        }
    }
};

TEST_F(OgraniczeniaBazy, APostingIdentifierSentTwiceIsRefusedAndTheRegisterCompensated) {
    Rejestr r;
    r.kwota = 17700000;
    r.obslugaKsiegowan = "T";
    r.ksiegowania = dravolen::testing::ksiegowania({{kPosting, "201-1", "1770.00", "0"}, {kPosting, "700", "0", "1770.00"}});
    Odpowiedz o = wyslij(r);
    EXPECT_EQ(o.wynik, -1);
    EXPECT_EQ(o.blad, std::string("Błąd podczas dodawania ksiegowań do faktury rozliczeniowej -> Księgowanie o "
                                  "identyfikatorze ") +
                          kPosting + " już istnieje");
    EXPECT_EQ(control().calls("API_DODAJ_KSIEGOWANIE_RS").size(), 2u);
    nothingLeft();
}

TEST_F(OgraniczeniaBazy, AMonthOutsideTheFiscalYearIsRefusedByTheYearLookup) {
    Rejestr r;
    r.miesiac = 13;
    Odpowiedz o = wyslij(r);
    EXPECT_EQ(o.wynik, -1);
    EXPECT_EQ(o.blad, "Błąd podczas odczytywania identyfikatora roku -> Miesiąc 13 nie należy do roku "
                      "obrotowego 2026 firmy 1");
    nothingLeft();
    r.miesiac = 12;
    EXPECT_EQ(wyslij(r).wynik, 0);
}

// Amounts that a double cannot hold keep every digit, and the register's
// totals are the exact sums of its positions.
TEST_F(OgraniczeniaBazy, AmountsAreBookedExactly) {
    Rejestr r;
    Pozycja a, b;
    a.netto = "12345678901234.56";
    a.vat = "0.01";
    b.netto = "0.03";
    b.vat = "98765432109876.54";
    r.pozycje = dravolen::testing::pozycje({a, b});
    r.kwota = 1111111110111111400LL;  // 111111111011111.14 in ten-thousandths
    ASSERT_EQ(wyslij(r).wynik, 0);
    auto totals = control().query("SELECT kwota, kwota_netto, kwota_vat FROM rejestry_sprzedazy");
    ASSERT_EQ(totals.rows.size(), 1u);
    EXPECT_EQ(totals.rows[0][0], Value(dravolen::Currency::fromScaled(1111111110111111400LL)));
    EXPECT_EQ(totals.rows[0][1], Value(dravolen::Currency::fromScaled(123456789012345900LL)));
    EXPECT_EQ(totals.rows[0][2], Value(dravolen::Currency::fromScaled(987654321098765500LL)));
}

}  // namespace
