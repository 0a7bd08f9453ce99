// The export register posting of every version, in PLN and in another
// currency, call by call and parameter by parameter against the data-model
// tables of its components.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/rejestry/eksport_fixture.h"

using dravolen::Value;
using namespace dravolen::testing;

namespace {

// A parameter value as the journal shows it; "*" takes any non-Null value
// (a new identifier).
using Oczekiwane = std::vector<std::pair<const char*, std::string>>;
// One expected procedure call. The parameters are kept in a list and not a map because their order
// is compared too.
struct Wywolanie {
    const char* procedura;
    Oczekiwane parametry;
};

// Null becomes the word NULL, which keeps it apart from an empty text in the tables. Other values
// are converted from Windows-1250, since the expected texts in this source are UTF-8.
std::string tekst(const Value& v) { return v.isNull() ? "NULL" : dravolen::text::cp1250ToUtf8(v.debugText()); }

// EksportTest is already a test fixture, so only the parameter interface is added. The parameter
// pairs a version's description with a currency symbol.
class DziennikEksportu : public EksportTest,
                         public ::testing::WithParamInterface<std::tuple<WersjaEksportu, const char*>> {};

// Sends one posting, builds the list of calls expected for this version and currency, then
// compares it with the journal by position. Because of that, the order of the push_back calls
// below is itself part of what is tested.
TEST_P(DziennikEksportu, EveryCallCarriesTheValuesOfItsTable) {
    const auto& [w, waluta] = GetParam();
    const bool pln = std::string(waluta) == "PLN";
    Eksport e;
    e["pSYMBOL_WALUTY"] = Value(waluta);
    auto o = wyslij(w.metoda, e);
    // These three stop the test, since after a failed posting the long comparison below would only
    // add noise. The error text is printed with the result code.
    ASSERT_EQ(o.hr, 0) << o.bladCom;
    ASSERT_EQ(o.blad, "");
    ASSERT_EQ(o.wynik, 0);
    // The document's identifier is not known in advance, so it is taken from the output and then
    // expected in the later calls and in the database.
    const std::string dok = tekst(o.wyjscia["pID_DOKUMENTU_ALT"]);
    const std::string id = kRejestrEksportowy, klucz = kKluczEksportu;
    EXPECT_EQ(tekst(o.wyjscia["pID_REJESTRU_ALT"]), id);

    // The identifier looked up is expected as NULL in this call and shows only in later ones: MPZ1
    // leads to 1 and MPK7 to 7 in the header and position parameters.
    auto mpz = [](const char* s) {
        return Wywolanie{"API_ZWROC_ID_MPZ", {{"@ID_FIRMY", "1"}, {"@MPZ", s}, {"@ID_MPZ", "NULL"}}};
    };
    // The year and account identifiers are likewise expected as NULL in the call itself.
    auto konto = [](const char* k) {
        return Wywolanie{"SPRAWDZ_UTWORZ_KONTO", {{"@PID_FIRMY", "1"}, {"@PKONTO", k}, {"@PROK", "2026"},
                                                  {"@PMIESIAC", "3"}, {"@PID_ROK", "NULL"}, {"@PID_KONTA", "NULL"}}};
    };
    // The opening calls are the same for all versions. The document lookup after them differs, and
    // a version without w.kursy adds none at all for EUR.
    std::vector<Wywolanie> oczekiwane = {
        {"ZWROC_ID_ROK", {{"@ID_FIRMY", "1"}, {"@ROK", "2026"}, {"@MIESIAC", "3"}, {"@ID_ROK", "NULL"}}},
        {"API_SPRAWDZ_KLUCZE_OBCE", {{"@ID_KLUCZ_OBCY", klucz}, {"@MPZ", "MPZ1"}, {"@ID_FIRMY", "1"}}},
        {"API_ZWROC_ID_REJESTRU",
         {{"@ID_FIRMY", "1"}, {"@SYMBOL", "RSE"}, {"@RODZAJ", "RSE"}, {"@ID_REJESTRU", "NULL"}, {"@ILOSC", "NULL"}}},
        {"API_SPRAWDZ_DOKUMENT_SLOWNIK", {{"@TYP_DOKUMENTU", "RSE"}, {"@SYMBOL_DOKUMENTU", "FVE"}, {"@ID_FIRMY", "1"}}},
        mpz("MPZ1"),
        mpz("MPK1"),
    };
    // The document lookup: PLN by the foreign number, every currency with
    // its currency from 9_6_0 on; the base version looks up no other currency.
    if (w.kursy)
        oczekiwane.push_back({"API_ZWROC_DOKUMENT_WALUTA",
                              {{"@P_ID_FIRMY", "1"}, {"@P_ID_MPZ", "1"}, {"@P_SYMBOL_DOKUMENTU", "FVE"},
                               {"@P_DATA_WYSTAWIENIA", "2026-03-12"}, {"@P_ROK", "2026"}, {"@P_MIESIAC", "3"},
                               {"@P_NR_OBCY", ""}, {"@P_SYMBOL_WALUTY", waluta}, {"@P_ID_DOKUMENTU_ALT", "NULL"},
                               {"@P_ILOSC", "NULL"}}});
    else if (pln)
        oczekiwane.push_back({"API_ZWROC_DOKUMENT_NR_OBCY",
                              {{"@ID_FIRMY", "1"}, {"@ID_MPZ", "1"}, {"@SYMBOL_DOKUMENTU", "FVE"},
                               {"@DATA_WYSTAWIENIA", "2026-03-12"}, {"@ROK", "2026"}, {"@MIESIAC", "3"},
                               {"@NR_OBCY", ""}, {"@ID_DOKUMENTU_ALT", "NULL"}, {"@ILOSC", "NULL"}}});
    // The amounts are sums over the two positions: net 100 + 200 = 300, VAT 0 + 46 = 46, gross
    // 346. The accounts follow as the header's, then each row's net and VAT account; the first row
    // has no VAT account and so causes no lookup. MPK7 is looked up twice, once for the net and
    // once for the VAT side of the second row. Versions with w.kursy send @KURS as 0 here and
    // carry their rates in the header.
    const std::vector<Wywolanie> dalej = {
        {"LOG_IMPORT_REJESTRY_SPRZEDAZY",
         {{"@ID_IMPORTU", "*"}, {"@ID_REJESTRU_ALT", id}, {"@SYMBOL_DOKUMENTU", "FVE"}, {"@SYMBOL_REJESTRU", "RSE"},
          {"@MPZ", "MPZ1"}, {"@MPK", "MPK1"}, {"@ID_FIRMY", "1"}, {"@TRANSAKCJA", "FE/1/2026"}, {"@WYROZNIK", "E"},
          {"@KOREKTA", "NULL"}, {"@KONTO", "201-2"}, {"@KOMENTARZ", "Eksport FE/1/2026"},
          {"@DATA_WYSTAWIENIA", "2026-03-10"}, {"@DATA_SPRZEDAZY", "NULL"}, {"@DATA_OB_PODATK", "2026-03-11"},
          {"@DATA_POTW_KOR", "2026-03-14"}, {"@TERMIN_ZAPLATY", "2026-04-09"}, {"@KWOTA", "346"},
          {"@PLATNOSC", "NULL"}}},
        {"API_SPRAWDZ_REJESTR_EKSPORTOWY_TRANS",
         {{"@ID_REJESTRU_ALT", id}, {"@TRANSAKCJA", "FE/1/2026"}, {"@KONTO", "201-2"}, {"@KWOTA", "346"},
          {"@KWOTA_NETTO", "300"}, {"@KWOTA_VAT", "46"}}},
        konto("201-2"),
        konto("701-1"),
        konto("701-2"),
        konto("222-1"),
        mpz("MPK7"),
        mpz("MPK7"),
        {"API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY",
         {{"@ID_DOKUMENTU_ALT", dok}, {"@ID_FIRMY", "1"}, {"@ID_MPZ", "1"}, {"@DATA_WYSTAWIENIA", "2026-03-12"},
          {"@SYMBOL_DOKUMENTU", "FVE"}, {"@TYP_DOKUMENTU", "RSE"}, {"@ROK", "2026"}, {"@MIESIAC", "3"},
          {"@NR_RAP", "NULL"}, {"@SYMBOL_KASY", "NULL"}, {"@DATA_ZAMKNIECIA_RK", "NULL"}, {"@SYMBOL_WALUTY", waluta},
          {"@KURS", w.kursy ? "0" : "4"}, {"@ID_RACHUNKU_WB", "NULL"}, {"@NUMER_WB", "NULL"}, {"@OPIS", ""},
          {"@NR_OBCY", ""}}},
    };
    oczekiwane.insert(oczekiwane.end(), dalej.begin(), dalej.end());
    // @WALUTA is the total in foreign currency over both positions, net and VAT: 25 + 0 + 50 +
    // 11.5 = 86.5.
    Oczekiwane naglowek = {{"@ID_REJESTRU_ALT", id}, {"@ID_ROK", "1"}, {"@ID_DOKUMENTU_ALT", dok},
                           {"@ID_MPZ", "1"}, {"@ID_MPK", "1"}, {"@ID_FIRMY", "1"}, {"@ID_REJESTRU_SLOWNIK", "8"},
                           {"@NUMER", "NULL"}, {"@TRANSAKCJA", "FE/1/2026"}, {"@WYROZNIK", "E"},
                           {"@KOREKTA", "NULL"}, {"@KONTO", "201-2"}, {"@ROK", "2026"}, {"@MIESIAC", "3"},
                           {"@KOMENTARZ", "Eksport FE/1/2026"}, {"@DATA_WYSTAWIENIA", "2026-03-10"},
                           {"@DATA_ODPRAWY_CELNEJ", "2026-03-11"}, {"@DATA_POTW_ODPRAWY", "2026-03-14"},
                           {"@TERMIN_ZAPLATY", "2026-04-09"}, {"@KWOTA", "346"}, {"@WALUTA", "86.5"},
                           {"@PLATNOSC", "NULL"}};
    // Parameters are compared by index, so the two rates must be appended after the common ones
    // and in this order.
    if (w.kursy) {
        naglowek.push_back({"@P_KURS_KSIEG", "4.1"});
        naglowek.push_back({"@P_KURS_VAT", "4.2"});
    }
    oczekiwane.push_back({"DODAJ_REJESTR_EKSPORTOWY", naglowek});
    oczekiwane.push_back({"API_DODAJ_KLUCZE_OBCE",
                          {{"@ID_KLUCZ_OBCY", klucz}, {"@ID_REJESTRU_ALT", id}, {"@ID_KSIEGOWANIA_ALT", "NULL"},
                           {"@MPZ", "MPZ1"}, {"@ID_FIRMY", "1"}}});
    // Comes directly after the key, inside the same transaction. The value passed as
    // @P_ID_DOKUMENTU_ALT is the register's identifier, not the document's.
    if (w.sprzedawca)
        oczekiwane.push_back(
            {"API_UZUPELNIJ_SPRZEDAWCE", {{"@P_ID_DOKUMENTU_ALT", id}, {"@P_SPRZEDAWCA", "Jan Sprzedawca"}}});
    // Builds the call for one position. The two currency amounts come last because only versions
    // with w.kursy send them; for the others they are ignored.
    auto pozycja = [&](const char* mpk, const char* mpkVat, const char* stawka, const char* kontoNetto,
                       const char* netto, const char* kontoVat, const char* vat, const char* komentarz,
                       const char* komentarzVat, const char* walutaNetto, const char* walutaVat) {
        Oczekiwane p = {{"@ID_POZYCJI_ALT", "*"}, {"@ID_ROK", "1"},          {"@ID_VAT", "*"},
                        {"@ID_REJESTRU_ALT", id}, {"@ID_MPK", mpk},          {"@ID_FIRMY", "1"},
                        {"@ID_MPK_VAT", mpkVat},  {"@SYMBOL_ST_VAT", stawka}, {"@KONTO_NETTO", kontoNetto},
                        {"@KWOTA_NETTO", netto},  {"@KONTO_VAT", kontoVat},  {"@KWOTA_VAT", vat},
                        {"@ROK", "2026"},         {"@KOMENTARZ", komentarz}, {"@KOMENTARZ_VAT", komentarzVat}};
        if (w.kursy) {
            p.push_back({"@P_WALUTA_NETTO", walutaNetto});
            p.push_back({"@P_WALUTA_VAT", walutaVat});
            p.push_back({"@P_WYROZNIK", "D"});
            // In PLN this identifier stays Null. In another currency a value must be present, but
            // any will do.
            p.push_back({"@P_ID_POZA_REJ", pln ? "NULL" : "*"});
        }
        return Wywolanie{"DODAJ_POZYCJE_REJESTRU_EKSPORTOWEGO", p};
    };
    // The first row names no cost centre of its own in the lookups above and carries 1, the same
    // as the header's @ID_MPK; without VAT its @ID_MPK_VAT is NULL. The second row carries 7 for
    // both.
    oczekiwane.push_back(pozycja("1", "NULL", "0", "701-1", "100", "", "0", "Towar A", "", "25", "0"));
    oczekiwane.push_back(pozycja("7", "7", "23", "701-2", "200", "222-1", "46", "Towar B", "VAT B", "50", "11.5"));

    // Keeps procedure calls only, leaving out transaction marks and the two procedures that the
    // tables do not list.
    std::vector<dravolen::accountingdb::JournalEntry> calls;
    for (const auto& c : control().journal())
        if (c.kind == "call" && c.name != "ZWROC_UZYTKOWNIKA" && c.name != "CONTEXT_INFO_USTAW") calls.push_back(c);
    // Must stop the test on a difference, because the loop below uses one index for both lists.
    // The parameter count is guarded in the same way.
    ASSERT_EQ(calls.size(), oczekiwane.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const auto& c = calls[i];
        const auto& x = oczekiwane[i];
        SCOPED_TRACE(std::to_string(i) + " " + x.procedura);
        ASSERT_EQ(c.name, x.procedura);
        ASSERT_EQ(c.params.size(), x.parametry.size());
        for (std::size_t j = 0; j < x.parametry.size(); ++j) {
            EXPECT_EQ(c.params[j].first, x.parametry[j].first);
            if (x.parametry[j].second == "*")
                EXPECT_FALSE(c.params[j].second.isNull()) << x.parametry[j].first;
            else
                EXPECT_EQ(tekst(c.params[j].second), x.parametry[j].second) << x.parametry[j].first;
        }
    }
    // Every write in its own transaction, the header with its key (and seller) in one.
    int otwarte = 0, najwiecejWTransakcji = 0, wTransakcji = 0;
    // Walks the full journal, where BEGIN restarts the count and a call adds to it only while a
    // transaction is open. Header and key make 2; with the seller it is 3. The largest count is
    // kept, so a further call slipped into that transaction would be noticed.
    for (const auto& c : control().journal()) {
        if (c.op == "BEGIN") ++otwarte, wTransakcji = 0;
        if (c.op == "COMMIT" || c.op == "ROLLBACK") --otwarte;
        if (c.kind == "call" && otwarte > 0) najwiecejWTransakcji = std::max(najwiecejWTransakcji, ++wTransakcji);
    }
    // Zero means that every BEGIN was matched by a COMMIT or ROLLBACK.
    EXPECT_EQ(otwarte, 0);
    EXPECT_EQ(najwiecejWTransakcji, w.sprzedawca ? 3 : 2);
    EXPECT_FALSE(modul().conn.connected());

    // What the database holds: the register of kind RSE with both customs
    // dates, its positions, its key, its document in the call's currency.
    auto r = control().query(
        "SELECT rodzaj, numer, id_dokumentu_alt, kwota, kwota_netto, kwota_vat, data_odprawy_celnej,"
        " data_potw_odprawy, kurs_ksieg, sprzedawca FROM rejestry_sprzedazy WHERE id_rejestru_alt = ?",
        {Value(id)});
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0].asString(), "RSE");
    // The first number in the dictionary, so the test counts on a database without earlier
    // registers of this kind.
    EXPECT_EQ(r.rows[0][1].asInt(), 1);
    EXPECT_EQ(tekst(r.rows[0][2]), dok);
    EXPECT_DOUBLE_EQ(r.rows[0][3].asDouble(), 346.0);
    EXPECT_DOUBLE_EQ(r.rows[0][4].asDouble(), 300.0);
    EXPECT_DOUBLE_EQ(r.rows[0][5].asDouble(), 46.0);
    // Dates are held as day numbers, hence the comparison with .days.
    EXPECT_DOUBLE_EQ(r.rows[0][6].asDouble(), dzienEksportu(2026, 3, 11).days);
    EXPECT_DOUBLE_EQ(r.rows[0][7].asDouble(), dzienEksportu(2026, 3, 14).days);
    // The rate and the seller must be Null for versions that do not take them, so a value that
    // slipped in would fail as surely as a missing one.
    EXPECT_EQ(r.rows[0][8].isNull(), !w.kursy);
    EXPECT_EQ(r.rows[0][9].isNull(), !w.sprzedawca);
    // Counts the whole table without a filter, which works only while this posting is the sole
    // source of positions.
    EXPECT_EQ(ile("SELECT count(*) FROM pozycje_rejestru_sprzedazy"), 2);
    EXPECT_EQ(ile("SELECT count(*) FROM dok_ksieg WHERE id_dokumentu_alt = ? AND typ = 'RSE' AND symbol_waluty = ?",
                  {Value(dok), Value(waluta)}),
              1);
    EXPECT_EQ(ile("SELECT count(*) FROM klucze_obce WHERE id_klucz_obcy = ? AND id_rejestru_alt = ?",
                  {Value(klucz), Value(id)}),
              1);
    EXPECT_EQ(wierszeLogu(w.metoda), w.sprzedawca ? 1 : 0);  // 10_1_0's dump only
}

// Runs each version once with each currency. The method name and the currency form the test's
// name, so both must stay within letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Wersje, DziennikEksportu,
                         ::testing::Combine(::testing::ValuesIn(kWersjeEksportu), ::testing::Values("PLN", "EUR")),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).metoda) + "_" + std::get<1>(info.param);
                         });

// The parameter dump of 10_1_0, after the login whatever TESTOWANIE says,
// line by line with its labels; the three identifiers as the caller sent them.
TEST_F(EksportTest, DumpOf10_1_0ListsTheParametersInItsOrder) {
    Eksport e;
    // Replaces the fixture's register identifier with Null, so that the dump has to show [NULL]
    // for it.
    e["pID_REJESTRU_ALT"] = Value();
    ASSERT_EQ(wyslij("HurtRejestrEksportowyDodaj_10_1_0", e).wynik, 0);
    // Compared as one block, including the CRLF line ends and the uneven blanks after the colons:
    // pTYP_DOKUMENTU and pSYMBOL_DOKUMENTU have none. Tidying these labels would break the match.
    const std::string oczekiwany = std::string("PARAMETRY:\r\n    pLogin: test\r\n    pTYP_DOKUMENTU:RSE\r\n") +
                                   "    pID_REJESTRU_ALT: [NULL]\r\n    pID_DOKUMENTU_ALT: [NULL]\r\n" +
                                   "    pID_KLUCZ_OBCY: " + kKluczEksportu + "\r\n    pSYMBOL_DOKUMENTU:FVE\r\n" +
                                   "    pMIESIAC: 3\r\n    pROK: 2026\r\n" +
                                   "    pDATA_WYSTAWIENIA_DOK: 2026-03-12 00:00:00\r\n" +
                                   "    pSYMBOL_REJESTRU: RSE\r\n    pMPZ: MPZ1\r\n    pMPK: MPK1\r\n" +
                                   "    pID_FIRMY: 1\r\n    pTRANSAKCJA: FE/1/2026\r\n    pWYROZNIK: E\r\n" +
                                   "    pKONTO: 201-2\r\n    pKOMENTARZ: Eksport FE/1/2026\r\n" +
                                   "    pDATA_WYSTAWIENIA: 2026-03-10 00:00:00\r\n" +
                                   "    pDATA_ODPRAWY_CELNEJ: 2026-03-11 00:00:00\r\n" +
                                   "    pTERMIN_ZAPLATY: 2026-04-09 00:00:00\r\n";
    const std::string l = log();
    EXPECT_NE(l.find(oczekiwany), std::string::npos) << l;
    // The amounts in the dump's own format, then the rest in order.
    std::size_t at = l.find(oczekiwany);
    // Each search starts at the previous match, so finding every label also proves their order.
    // For the amounts and rates only the label is checked, not the number.
    for (const char* n : {"    pKWOTA: ", "    pWALUTA: ", "    pSYMBOL_WALUTY: PLN", "    pKURS_KSIEG: ",
                          "    pKURS_VAT: ", "    pWERYFIKACJA: N", "    pAKTUALIZUJ: N",
                          "    pSPRZEDAWCA: Jan Sprzedawca", "    pPozycje: <?xml"}) {
        at = l.find(n, at);
        ASSERT_NE(at, std::string::npos) << n;
    }
    // The posting has these two parameters or columns, yet the dump must not mention them.
    EXPECT_EQ(l.find("pKOREKTA"), std::string::npos);
    EXPECT_EQ(l.find("pDATA_POTW_ODPRAWY"), std::string::npos);
}

}  // namespace
