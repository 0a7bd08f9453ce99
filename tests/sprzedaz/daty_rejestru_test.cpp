// Each date of a sales register reaches its own column of the booked
// header: dates handed to the wrong parameter pass every test that does not
// read them back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sprzedaz/sprzedaz_fixture.h"

namespace {

using dravolen::DateTime;
using dravolen::Value;
using dravolen::testing::oleDate;
using dravolen::testing::Rejestr;

class DatyRejestru : public dravolen::testing::SprzedazTest {};

TEST_F(DatyRejestru, EveryDateOfTheHeaderIsStoredWhereItBelongs) {
    Rejestr r;
    r.dataWystawienia = oleDate(2026, 3, 15);
    r.dataSprzedazy = oleDate(2026, 3, 14);
    r.dataObPodatk = Value(DateTime{oleDate(2026, 3, 31)});
    r.dataPotwKor = Value(DateTime{oleDate(2026, 4, 2)});
    r.dataPotwKorKlient = Value(DateTime{oleDate(2026, 4, 3)});
    r.terminZaplaty = oleDate(2026, 4, 14);
    auto o = wyslij(r);
    ASSERT_EQ(o.hr, 0) << o.bladCom;
    ASSERT_EQ(o.wynik, 0) << o.blad;

    auto header = control().query(
        "SELECT data_wystawienia, data_sprzedazy, data_ob_podatk, data_potw_kor, data_potw_kor_klient, termin_zaplaty"
        " FROM rejestry_sprzedazy WHERE id_rejestru_alt = ?",
        {o.idRejestru});
    ASSERT_EQ(header.rows.size(), 1u);
    std::vector<double> stored;
    for (const Value& v : header.rows[0]) stored.push_back(v.isNull() ? -1 : v.asDouble());
    EXPECT_EQ(stored, (std::vector<double>{oleDate(2026, 3, 15), oleDate(2026, 3, 14), oleDate(2026, 3, 31),
                                           oleDate(2026, 4, 2), oleDate(2026, 4, 3), oleDate(2026, 4, 14)}));
}

// Without a tax-obligation date the sales date stands alone.
TEST_F(DatyRejestru, AMissingTaxObligationDateStaysNullBesideTheSalesDate) {
    Rejestr r;
    auto o = wyslij(r);
    ASSERT_EQ(o.hr, 0) << o.bladCom;
    ASSERT_EQ(o.wynik, 0) << o.blad;
    auto header = control().query(
        "SELECT data_sprzedazy, data_ob_podatk FROM rejestry_sprzedazy WHERE id_rejestru_alt = ?", {o.idRejestru});
    ASSERT_EQ(header.rows.size(), 1u);
    ASSERT_FALSE(header.rows[0][0].isNull());
    EXPECT_EQ(header.rows[0][0].asDouble(), oleDate(2026, 3, 14));
    EXPECT_TRUE(header.rows[0][1].isNull());
}

}  // namespace
