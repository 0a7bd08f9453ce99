// The internal register posting of every version and both kinds, call by
// call and parameter by parameter against the tables of its components,
// and what it leaves in the database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/rejestry/wewnetrzny_fixture.h"

using dravolen::Value;
using namespace dravolen::testing;

namespace {

// Inserted as a purchase register before each posting, and sent as the link by the cases that name
// one.
constexpr const char* kRejestrZakupuWew = "{7E300000-0000-4000-8000-000000000001}";

// In linkWNaglowku, nullptr and "NULL" mean different things: with nullptr the header must not
// have the parameter at all, with "NULL" it must have it and carry Null.
struct Przypadek {
    const char* nazwa;
    const char* metoda;
    const char* rodzaj;       // as the caller writes it
    const char* zakup;        // pID_REJESTRU_ZAKUPU of 13_4_0
    const char* linkWNaglowku;  // @P_ID_REJESTRU_ZAKUPU sent; nullptr: the header has no such parameter
};

// Some kinds are written in lower case on purpose, while the calls and rows are still expected to
// hold WWK or WWU. The last case names a purchase register with the kind WWU, whose header takes
// no link.
const Przypadek kPrzypadki[] = {
    {"First_WWK", kWew_1, "WWK", "", nullptr},
    {"First_WWU", kWew_1, "wwu", "", nullptr},
    {"V11_4_0_WWK", kWew_11_4_0, "wwk", "", nullptr},
    {"V11_4_0_WWU", kWew_11_4_0, "WWU", "", nullptr},
    {"V13_4_0_WWK_NoPurchase", kWew_13_4_0, "WWK", "", "NULL"},
    {"V13_4_0_WWK_Purchase", kWew_13_4_0, "WWK", kRejestrZakupuWew, kRejestrZakupuWew},
    {"V13_4_0_WWU_IgnoresPurchase", kWew_13_4_0, "WWU", kRejestrZakupuWew, nullptr},
};

class DziennikWewnetrzny : public WewnetrznyTest, public ::testing::WithParamInterface<Przypadek> {};

TEST_P(DziennikWewnetrzny, EveryCallCarriesTheValuesOfItsTable) {
    const Przypadek& c = GetParam();
    const std::string metoda = c.metoda;
    // Folds the case as the caller may write either; the result picks procedure names, symbols and
    // date columns below.
    const bool wwk = dravolen::text::upperAscii(c.rodzaj) == "WWK";
    // Means any method but the first, so it covers 13_4_0 as well as 11_4_0.
    const bool od11 = metoda != kWew_1;
    // Done for every case, also those without a link, so that the register is there whenever a
    // posting refers to it.
    control().exec("INSERT INTO rejestry_zakupu (id_rejestru_alt, rodzaj, id_firmy) VALUES (?, 'RZK', 1)",
                   {Value(kRejestrZakupuWew)});
    auto p = rejestrWewnetrzny(metoda, c.rodzaj);
    // Only a method that has this parameter gets it; the others are called without it.
    if (maParametr(metoda, "pID_REJESTRU_ZAKUPU")) p["pID_REJESTRU_ZAKUPU"] = Value(c.zakup);
    // Comes after the insert and before the posting, so that the preparation does not count among
    // the calls compared below.
    control().clear();
    Wywolanie o = wyslij(metoda, p);
    ASSERT_EQ(o.hr, 0) << o.bladCom;
    ASSERT_EQ(o.blad, "");
    ASSERT_EQ(o.wynik, 0);
    const std::string dok = tekstDziennika(o.wyjscia["pID_DOKUMENTU_ALT"]);
    // Without this a missing identifier would go unnoticed, since NULL would then be expected and
    // found in each call that carries dok.
    ASSERT_NE(dok, "NULL");

    const std::string rodzaj = wwk ? "WWK" : "WWU", symbol = wwk ? "FWK" : "FWU";
    const std::string id = kRejestrWew;
    // Built once because the call is the same in every version and only its place in the sequence
    // changes.
    const WywolanieDziennika mpz{"API_ZWROC_ID_MPZ", {{"@ID_FIRMY", "1"}, {"@MPZ", "MPZ1"}, {"@ID_MPZ", "NULL"}}};
    auto konto = [](const char* k) {
        return WywolanieDziennika{"SPRAWDZ_UTWORZ_KONTO", {{"@PID_FIRMY", "1"}, {"@PKONTO", k}, {"@PROK", "2026"},
                                                           {"@PMIESIAC", "3"}, {"@PID_ROK", "NULL"}, {"@PID_KONTA", "NULL"}}};
    };
    // Both kinds send the same parameters to different procedures. The "*" stands for newly made
    // identifiers, whose values cannot be known here.
    auto pozycja = [&](const char* stawka, const char* kontoMa, const char* netto, const char* kontoWn,
                       const char* vat, const char* komentarz) {
        return WywolanieDziennika{wwk ? "DODAJ_POZYCJE_REJESTRU_WEW_KRAJ" : "DODAJ_POZYCJE_REJESTRU_WEW_UE",
                                  {{"@ID_POZYCJI_ALT", "*"}, {"@ID_ROK", "1"}, {"@ID_VAT_WN", "*"},
                                   {"@ID_REJESTRU_ALT", id}, {"@ID_FIRMY", "1"}, {"@SYMBOL_ST_VAT", stawka},
                                   {"@KONTO_VAT_MA", kontoMa}, {"@KWOTA_NETTO", netto}, {"@KONTO_VAT_WN", kontoWn},
                                   {"@KWOTA_VAT", vat}, {"@KOMENTARZ", komentarz}}};
    };
    // Built in the order the calls must appear in, starting with the one that is common to all
    // versions.
    std::vector<WywolanieDziennika> tabela = {
        {"ZWROC_ID_ROK", {{"@ID_FIRMY", "1"}, {"@ROK", "2026"}, {"@MIESIAC", "3"}, {"@ID_ROK", "NULL"}}}};
    // From 11_4_0 the profit centre is looked up before the key.
    if (od11) tabela.push_back(mpz);
    tabela.push_back({"API_SPRAWDZ_KLUCZE_OBCE", {{"@ID_KLUCZ_OBCY", kKluczWew}, {"@MPZ", "MPZ1"}, {"@ID_FIRMY", "1"}}});
    tabela.push_back({"API_ZWROC_ID_REJESTRU",
                      {{"@ID_FIRMY", "1"}, {"@SYMBOL", rodzaj}, {"@RODZAJ", rodzaj}, {"@ID_REJESTRU", "NULL"},
                       {"@ILOSC", "NULL"}}});
    tabela.push_back(
        {"API_SPRAWDZ_DOKUMENT_SLOWNIK", {{"@TYP_DOKUMENTU", rodzaj}, {"@SYMBOL_DOKUMENTU", symbol}, {"@ID_FIRMY", "1"}}});
    if (!od11) tabela.push_back(mpz);
    // @KWOTA is the gross total of the two rows: 100 + 23 + 50 + 4 = 177. The date 2026-03-07 goes
    // out as sale date for WWK and as delivery date for WWU, under a different parameter name in
    // the same place.
    std::vector<std::pair<std::string, std::string>> naglowek = {{"@ID_REJESTRU_ALT", id}, {"@ID_DOKUMENTU_ALT", dok}, {"@ID_MPZ", "1"}, {"@ID_FIRMY", "1"},
                            {"@ID_REJESTRU_SLOWNIK", wwk ? "5" : "6"}, {"@NUMER", "NULL"},
                            {"@TRANSAKCJA", "WW/1/2026"}, {"@WYROZNIK", "W"}, {"@KOREKTA", "KOR/1"},
                            {"@ID_KONTRAHENTA", "K0001"}, {"@ROK", "2026"}, {"@MIESIAC", "3"},
                            {"@KOMENTARZ", "Rejestr WW/1/2026"}, {"@DATA_WYSTAWIENIA", "2026-03-08"},
                            {wwk ? "@DATA_SPRZEDAZY" : "@DATA_DOSTAWY", "2026-03-07"}, {"@KWOTA", "177"},
                            {"@PLATNOSC", "NULL"}};
    // The link goes last and is left out altogether where the case holds nullptr.
    if (c.linkWNaglowku) naglowek.push_back({"@P_ID_REJESTRU_ZAKUPU", c.linkWNaglowku});
    // The rest has the same order in all versions: document lookup, accounts, document, header
    // with its key, then the positions, which refer to the header's identifier. The second row has
    // no credit account, so three account lookups serve two rows.
    const std::vector<WywolanieDziennika> reszta = {
        {"API_ZWROC_DOKUMENT_NR_OBCY",
         {{"@ID_FIRMY", "1"}, {"@ID_MPZ", "1"}, {"@SYMBOL_DOKUMENTU", symbol}, {"@DATA_WYSTAWIENIA", "2026-03-10"},
          {"@ROK", "2026"}, {"@MIESIAC", "3"}, {"@NR_OBCY", ""}, {"@ID_DOKUMENTU_ALT", "NULL"}, {"@ILOSC", "NULL"}}},
        // Accounts only for the symbols the rows carry: credit, then debit, row by row.
        konto("221-1"),
        konto("221-2"),
        konto("222-1"),
        {"API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY",
         {{"@ID_DOKUMENTU_ALT", dok}, {"@ID_FIRMY", "1"}, {"@ID_MPZ", "1"}, {"@DATA_WYSTAWIENIA", "2026-03-10"},
          {"@SYMBOL_DOKUMENTU", symbol}, {"@TYP_DOKUMENTU", rodzaj}, {"@ROK", "2026"}, {"@MIESIAC", "3"},
          {"@NR_RAP", "NULL"}, {"@SYMBOL_KASY", "NULL"}, {"@DATA_ZAMKNIECIA_RK", "NULL"}, {"@SYMBOL_WALUTY", "PLN"},
          {"@KURS", "0"}, {"@ID_RACHUNKU_WB", "NULL"}, {"@NUMER_WB", "NULL"}, {"@OPIS", ""}, {"@NR_OBCY", ""}}},
        {wwk ? "DODAJ_REJESTR_WEW_KRAJ" : "DODAJ_REJESTR_WEW_UE", naglowek},
        {"API_DODAJ_KLUCZE_OBCE",
         {{"@ID_KLUCZ_OBCY", kKluczWew}, {"@ID_REJESTRU_ALT", id}, {"@ID_KSIEGOWANIA_ALT", "NULL"}, {"@MPZ", "MPZ1"},
          {"@ID_FIRMY", "1"}}},
        pozycja("23", "221-1", "100", "221-2", "23", "Pozycja 1"),
        pozycja("8", "", "50", "222-1", "4", "Pozycja 2"),
    };
    tabela.insert(tabela.end(), reszta.begin(), reszta.end());
    porownajZDziennikiem(wywolaniaProcedur(control()), tabela);
    // Each write in its own transaction, the header with its key in one.
    const Transakcje t = transakcjeDziennika(control());
    // No transaction may be left open, and the fullest one holds two calls, the header and its
    // key; a position joined to them would make it three.
    EXPECT_TRUE(t.wszystkieZamkniete);
    EXPECT_EQ(t.najwiecejWywolan, 2);
    EXPECT_FALSE(modul().conn.connected());

    // What a later read finds: the register numbered in its dictionary and
    // year, its totals, its positions with both VAT accounts, its key.
    auto r = control().query(
        "SELECT rodzaj, numer, id_dokumentu_alt, kwota, kwota_netto, kwota_vat, data_sprzedazy, data_dostawy,"
        " id_rejestru_zakupu FROM rejestry_wewnetrzne WHERE id_rejestru_alt = ?",
        {Value(kRejestrWew)});
    // The checks below index the row directly, so the test must stop if it is not there.
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0].asString(), rodzaj);
    EXPECT_EQ(r.rows[0][1].asInt(), 1);
    EXPECT_EQ(tekstDziennika(r.rows[0][2]), dok);
    EXPECT_EQ(tekstDziennika(r.rows[0][3]), "177");
    // Net is 100 + 50 = 150 and VAT 23 + 4 = 27, which add up to the 177 above.
    EXPECT_EQ(tekstDziennika(r.rows[0][4]), "150");
    EXPECT_EQ(tekstDziennika(r.rows[0][5]), "27");
    // Column 6 is the sale date and column 7 the delivery date. WWK fills the first and leaves the
    // second Null, WWU the other way round.
    EXPECT_EQ(r.rows[0][wwk ? 6 : 7].isNull(), false);
    EXPECT_EQ(r.rows[0][wwk ? 7 : 6].isNull(), true);
    // Here both nullptr and "NULL" end as a Null column, as the difference between them exists
    // only in the call.
    EXPECT_EQ(tekstDziennika(r.rows[0][8]), c.linkWNaglowku ? c.linkWNaglowku : "NULL");
    auto pozycje = control().query(
        "SELECT konto_vat_ma, konto_vat_wn FROM pozycje_rejestru_wewnetrznego ORDER BY id_pozycji");
    // Ordered by id_pozycji, so row 0 is the first position sent. The second keeps an empty credit
    // account, not Null.
    ASSERT_EQ(pozycje.rows.size(), 2u);
    EXPECT_EQ(pozycje.rows[0][0].asString(), "221-1");
    EXPECT_EQ(pozycje.rows[0][1].asString(), "221-2");
    EXPECT_EQ(pozycje.rows[1][0].asString(), "");
    EXPECT_EQ(ile("SELECT count(*) FROM dok_ksieg WHERE id_dokumentu_alt = ? AND typ = ?", {Value(dok), Value(rodzaj)}),
              1);
    EXPECT_EQ(ile("SELECT count(*) FROM klucze_obce WHERE id_klucz_obcy = ? AND id_rejestru_alt = ? AND mpz = 'MPZ1'",
                  {Value(kKluczWew), Value(kRejestrWew)}),
              1);
    EXPECT_EQ(wierszeLogu(kontekstWewnetrzny(metoda)), 0);  // a call that succeeds logs nothing
}

// Names each test after nazwa, which must therefore be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(Wersje, DziennikWewnetrzny, ::testing::ValuesIn(kPrzypadki),
                         [](const auto& info) { return std::string(info.param.nazwa); });

}  // namespace
