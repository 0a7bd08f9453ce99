// The step-by-step purchase posting of every version, call by call and
// parameter by parameter against the data-model tables of its components.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/rejestry/zakup_fixture.h"

using dravolen::Currency;
using dravolen::Value;
using namespace dravolen::testing;

namespace {

// A parameter value as the journal shows it; "*" takes any non-Null
// value (a new identifier), "=DOK" the call's document.
using Oczekiwane = std::vector<std::pair<const char*, std::string>>;
// One expected journal call. The comparison goes index by index, so both the order and the number
// of the parameters are part of the expectation.
struct Wywolanie {
    const char* procedura;
    Oczekiwane parametry;
};

// The flags of one method version. They choose which calls and parameters are added to the
// expected list, so both tests run unchanged for every row of kWersje.
struct Wersja {
    const char* metoda;
    bool numer;      // has pNUMER_REJESTRU
    bool rachunek;   // has pRACHUNEK_BANKOWY: the check and the transfer
    bool sprzedawca; // the seller in the header's transaction
    bool inny;       // the deduction type INNY (RZK rows carry their period)
    bool odwrotny;   // the extended RZK position with the reverse charge
    bool v135;       // profit centre first, the 13_5_0 header, the supplier's VAT date
};

// gtest finds this by argument-dependent lookup and prints the method name for a failing row;
// without it the output would be the raw bytes of the struct.
void PrintTo(const Wersja& c, std::ostream* os) { *os << c.metoda; }

// The values stand in the field order of Wersja, and each row keeps the flags of the row above it.
// 10_1_0 and 11_4_0 have equal flags; where they differ, the intra-Community test tells them apart
// by name.
const Wersja kWersje[] = {
    {"HurtRejestrZakupuDodaj", false, false, false, false, false, false},
    {"HurtRejestrZakupuDodaj_7_1_0", true, false, false, false, false, false},
    {"HurtRejestrZakupuDodaj_8_7_0", true, true, false, false, false, false},
    {"HurtRejestrZakupuDodaj_10_1_0", true, true, true, false, false, false},
    {"HurtRejestrZakupuDodaj_11_4_0", true, true, true, false, false, false},
    {"HurtRejestrZakupuDodaj_12_7_0", true, true, true, true, false, false},
    {"HurtRejestrZakupuDodaj_13_4_0", true, true, true, true, true, false},
    {"HurtRejestrZakupuDodaj_13_5_0", true, true, true, true, true, true},
};

// Journal texts are CP1250 and the literals here UTF-8, hence the conversion. Null becomes the
// word NULL while an empty text stays empty, so the tables below can tell "NULL" from "".
std::string tekst(const Value& v) { return v.isNull() ? "NULL" : dravolen::text::cp1250ToUtf8(v.debugText()); }

class DziennikZakupu : public ZakupTest, public ::testing::WithParamInterface<Wersja> {};

TEST_P(DziennikZakupu, EveryCallCarriesTheValuesOfItsTable) {
    const Wersja& w = GetParam();
    // The second position names MPK7 as both of its cost centres. The fixed id 7 is what its
    // @ID_MPK and @ID_MPK_VAT must show.
    control().exec("INSERT INTO mpk (id_mpk, id_firmy, symbol) VALUES (7, 1, 'MPK7')");
    Zakup z;
    // Row 1: cost centre = the profit centre, a VAT account; row 2: another
    // cost centre for both amounts and no VAT account.
    PozycjaZakupu drugi{"200.00", "46.00", "402-2", "", "MPK7", "MPK7"};
    // Month 6 differs from the 5 expected for the first position, so a version that takes the
    // period from the rows must read it row by row.
    drugi.miesiacOdliczenia = "6";
    drugi.srodkiTrwale = "T";
    drugi.odwrocony = "TRUE";
    // The two rows add up to the amounts expected later: net 100 + 200 = 300, VAT 23 + 46 = 69,
    // gross 369.
    z["Dane"] = Value(pakietZakupu({PozycjaZakupu{}, drugi}));
    // The number is set for all versions, but the header must show 41 only where the numer flag is
    // on, and NULL elsewhere.
    z["pNUMER_REJESTRU"] = Value(41);
    z["pRACHUNEK_BANKOWY"] = Value(kRachunek);
    z["pSPRZEDAWCA"] = Value("Dostawca S.A.");
    z["pODLICZENIE_VAT"] = Value(w.inny ? "inny" : "termin_zaplaty");
    z["pKOREKTA"] = Value("FZ/1/2026");
    z["pDATA_VAT_DOSTAWCY"] = Value(dzien(2026, 3, 9));
    // The journal is compared from its first call, so whatever the set-up left there has to go
    // before the posting.
    control().clear();
    OdpowiedzZakupu o = wyslij(w.metoda, z);
    // These three stop the test at once, because the list below describes only a posting that ran
    // to its end.
    ASSERT_EQ(o.hr, 0) << o.bladCom;
    ASSERT_EQ(o.blad, "");
    ASSERT_EQ(o.wynik, 0);
    // The document's identifier is taken from the response; the same value must then appear in the
    // call that creates the document and in the register header.
    const std::string dok = tekst(o.idDokumentu);

    const std::string id = kRejestrZakupu;
    const std::string odliczenie = w.inny ? "inny" : "termin_zaplaty";
    // Builds the expected call for one position. The month passed in counts only for the type
    // "inny"; otherwise the period must be 4, the month of the payment date 2026-04-07, whatever
    // the row says.
    auto pozycja = [&](const char* mpk, const char* mpkVat, const char* konto, const char* netto, const char* kontoVat,
                       const char* vat, const char* srodki, const char* miesiac) {
        Oczekiwane p = {{"@ID_POZYCJI_ALT", "*"},   {"@ID_ROK", "1"},           {"@ID_VAT", "*"},
                        {"@ID_REJESTRU_ALT", id},   {"@ID_MPK", mpk},           {"@ID_FIRMY", "1"},
                        {"@ID_MPK_VAT", mpkVat},    {"@SYMBOL_ST_VAT", "23"},   {"@KONTO_NETTO", konto},
                        {"@KWOTA_NETTO", netto},    {"@KONTO_VAT", kontoVat},   {"@KWOTA_VAT", vat},
                        {"@ROK", "2026"},           {"@KOMENTARZ", "Faktura FZ/7/2026"},
                        {"@KOMENTARZ_VAT", "Faktura FZ/7/2026"},                {"@WYROZNIK", "T"},
                        {"@MIESIAC_ODLICZENIA", w.inny ? miesiac : "4"},        {"@ROK_ODLICZENIA", "2026"},
                        {"@SRODKI_TRWALE", srodki}};
        // The additional parameters go to the end of the list because the comparison is by
        // position.
        if (w.odwrotny) {
            // The reverse-charge flag is derived from the srodki argument, which works because the
            // second row sets both marks and the first neither: "T" gives True, "N" gives False. A
            // row with only one of the two would need an argument of its own.
            const Oczekiwane dalej = {{"@P_ID_BRUTTO_ALT", "NULL"}, {"@P_KONTO_TYTULY", "NULL"},
                                      {"@P_WALUTA_NETTO", "0"},     {"@P_WALUTA_VAT", "0"},
                                      {"@P_RODZAJ", "D"},           {"@P_ID_POZA_REJ", "NULL"},
                                      {"@P_WYPOSAZENIE", "N"},      {"@P_TRANSAKCJA", "NULL"},
                                      {"@P_NISKOWARTOSCIOWY", "False"},
                                      {"@P_VAT_ROZLICZA_NABYWCA", srodki == std::string("T") ? "True" : "False"}};
            p.insert(p.end(), dalej.begin(), dalej.end());
        }
        return Wywolanie{"DODAJ_POZYCJE_REJESTRU_ZAKUPU", p};
    };
    // The year and month here are those of the posting, 2026 and 3, for the supplier's account as
    // well as for the accounts of the positions.
    auto konto = [](const char* k) {
        return Wywolanie{"SPRAWDZ_UTWORZ_KONTO", {{"@PID_FIRMY", "1"}, {"@PKONTO", k}, {"@PROK", "2026"},
                                                  {"@PMIESIAC", "3"}, {"@PID_ROK", "NULL"}, {"@PID_KONTA", "NULL"}}};
    };
    // The same procedure resolves the profit centre MPZ1 and the cost centres MPK1 and MPK7, so
    // only the symbol changes between the expected lookups.
    auto mpz = [](const char* s) {
        return Wywolanie{"API_ZWROC_ID_MPZ", {{"@ID_FIRMY", "1"}, {"@MPZ", s}, {"@ID_MPZ", "NULL"}}};
    };
    // The list follows the order of execution: lookups and checks first, then the document, the
    // header and the positions. A step moved in the service fails here even when its values stay
    // right.
    std::vector<Wywolanie> oczekiwane = {
        {"ZWROC_ID_ROK", {{"@ID_FIRMY", "1"}, {"@ROK", "2026"}, {"@MIESIAC", "3"}, {"@ID_ROK", "NULL"}}}};
    // From 13_5_0 the profit centre is looked up before the key.
    if (w.v135) oczekiwane.push_back(mpz("MPZ1"));
    oczekiwane.push_back({"API_SPRAWDZ_KLUCZE_OBCE", {{"@ID_KLUCZ_OBCY", id}, {"@MPZ", "MPZ1"}, {"@ID_FIRMY", "1"}}});
    oczekiwane.push_back(
        {"API_SPRAWDZ_DOKUMENT_SLOWNIK", {{"@TYP_DOKUMENTU", "RZK"}, {"@SYMBOL_DOKUMENTU", "FZK"}, {"@ID_FIRMY", "1"}}});
    if (!w.v135) oczekiwane.push_back(mpz("MPZ1"));
    // @DATA_WYSTAWIENIA is 2026-03-08 here, but 2026-03-10 in the two document calls below: the
    // same parameter name carries the invoice's date in one place and the document's in the other.
    Oczekiwane naglowek = {{"@ID_REJESTRU_ALT", id}, {"@ID_ROK", "1"}, {"@ID_DOKUMENTU_ALT", dok},
                           {"@ID_KSIEGOWANIA_ALT", "NULL"}, {"@ID_MPZ", "1"}, {"@ID_MPK", "1"}, {"@ID_FIRMY", "1"},
                           {"@ID_REJESTRU_SLOWNIK", "3"}, {"@NUMER", w.numer ? "41" : "NULL"},
                           {"@TRANSAKCJA", "FZ/7/2026"}, {"@WYROZNIK", "W"}, {"@KOREKTA", "FZ/1/2026"},
                           {"@KONTO", "202-1"}, {"@ROK", "2026"}, {"@MIESIAC", "3"},
                           {"@KOMENTARZ", "Faktura FZ/7/2026"}, {"@DATA_WYSTAWIENIA", "2026-03-08"},
                           {"@DATA_WPLYWU", "2026-03-10"}, {"@TERMIN_ZAPLATY", "2026-04-07"}, {"@KWOTA", "369"},
                           {"@ODLICZENIE_VAT", odliczenie}, {"@PLATNOSC_OD_DATY", "DATA_WPLYWU"}};
    if (w.v135) {
        // Of the 13_5_0 header's additions only the supplier's VAT date has a value.
        const Oczekiwane dalej = {{"@P_ID_MPK_KOSZTOW", "NULL"}, {"@P_WALUTA", "NULL"},
                                  {"@P_KURS_KSIEG", "NULL"},     {"@P_KURS_VAT", "NULL"},
                                  {"@P_DATA_SPRZEDAZY_ZEW", "NULL"}, {"@P_KJ_NIP", "NULL"},
                                  {"@P_KJ_NAZWA", "NULL"},       {"@P_KJ_ADRES", "NULL"},
                                  {"@P_ODSWIEZYC", "NULL"},      {"@P_DATA_VAT_DOSTAWCY", "2026-03-09"}};
        naglowek.insert(naglowek.end(), dalej.begin(), dalej.end());
    }
    // The accounts are checked supplier first, then row by row; the second row has no VAT account,
    // so only 402-2 follows 221-1. MPK7 is looked up twice, once for the net and once for the VAT
    // amount. The first row adds no lookup, since its cost centre is the profit centre already
    // resolved to id 1.
    const std::vector<Wywolanie> srodek = {
        mpz("MPK1"),
        {"API_ZWROC_DOKUMENT_NR_OBCY",
         {{"@ID_FIRMY", "1"}, {"@ID_MPZ", "1"}, {"@SYMBOL_DOKUMENTU", "FZK"}, {"@DATA_WYSTAWIENIA", "2026-03-10"},
          {"@ROK", "2026"}, {"@MIESIAC", "3"}, {"@NR_OBCY", ""}, {"@ID_DOKUMENTU_ALT", "NULL"}, {"@ILOSC", "NULL"}}},
        {"API_SPRAWDZ_REJESTR_ZAK",
         {{"@ID_REJESTRU_ALT", id}, {"@ID_ROK", "1"}, {"@TRANSAKCJA", "FZ/7/2026"}, {"@KONTO", "202-1"},
          {"@KWOTA", "369"}, {"@KWOTA_NETTO", "300"}, {"@KWOTA_VAT", "69"}}},
        {"API_ZWROC_ID_REJESTRU",
         {{"@ID_FIRMY", "1"}, {"@SYMBOL", "RZ"}, {"@RODZAJ", "Z"}, {"@ID_REJESTRU", "NULL"}, {"@ILOSC", "NULL"}}},
        konto("202-1"),
        konto("402-1"),
        konto("221-1"),
        konto("402-2"),
        mpz("MPK7"),
        mpz("MPK7"),
        {"API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY",
         {{"@ID_DOKUMENTU_ALT", dok}, {"@ID_FIRMY", "1"}, {"@ID_MPZ", "1"}, {"@DATA_WYSTAWIENIA", "2026-03-10"},
          {"@SYMBOL_DOKUMENTU", "FZK"}, {"@TYP_DOKUMENTU", "RZK"}, {"@ROK", "2026"}, {"@MIESIAC", "3"},
          {"@NR_RAP", "NULL"}, {"@SYMBOL_KASY", "NULL"}, {"@DATA_ZAMKNIECIA_RK", "NULL"}, {"@SYMBOL_WALUTY", "PLN"},
          {"@KURS", "0"}, {"@ID_RACHUNKU_WB", "NULL"}, {"@NUMER_WB", "NULL"}, {"@OPIS", ""}, {"@NR_OBCY", ""}}},
        {"DODAJ_REJESTR_ZAKUPU", naglowek},
        {"API_DODAJ_KLUCZE_OBCE",
         {{"@ID_KLUCZ_OBCY", id}, {"@ID_REJESTRU_ALT", id}, {"@ID_KSIEGOWANIA_ALT", "NULL"}, {"@MPZ", "NULL"},
          {"@ID_FIRMY", "NULL"}}},
    };
    oczekiwane.insert(oczekiwane.end(), srodek.begin(), srodek.end());
    // The seller comes after the key and before the first position. Despite the parameter's name,
    // @P_ID_DOKUMENTU_ALT must carry the register's identifier, not the document's.
    if (w.sprzedawca)
        oczekiwane.push_back(
            {"API_UZUPELNIJ_SPRZEDAWCE", {{"@P_ID_DOKUMENTU_ALT", id}, {"@P_SPRZEDAWCA", "Dostawca S.A."}}});
    // The first row has no cost centre for VAT, which must arrive as NULL.
    oczekiwane.push_back(pozycja("1", "NULL", "402-1", "100", "221-1", "23", "N", "5"));
    // The missing VAT account must arrive as an empty text, not as NULL, and the VAT amount 46 is
    // still sent.
    oczekiwane.push_back(pozycja("7", "7", "402-2", "200", "", "46", "T", "6"));
    // Both bank calls follow the last position, so the register is complete before its transfer is
    // added.
    if (w.rachunek) {
        oczekiwane.push_back({"API_SPRAWDZ_RACHUNEK_BANKOWY_KTH",
                              {{"@ID_FIRMY", "1"}, {"@RACHUNEK", kRachunek}, {"@KONTO_KSIEGOWE", "202-1"},
                               {"@ID_RACHUNKU", "NULL"}, {"@DODANO_RACHUNEK", "NULL"}}});
        // The transfer is tied to the register's identifier, passed as @P_ID_KSIEGOWANIA_ALT. The
        // account's id is not fixed here; it only must not be Null, although the check above was
        // sent with NULL in @ID_RACHUNKU.
        oczekiwane.push_back({"API_DODAJ_PRZELEW",
                              {{"@P_ID_KSIEGOWANIA_ALT", id}, {"@P_ID_RACHUNKU", "*"},
                               {"@P_PLANOWANY_TERMIN_PLATNOSCI", "NULL"}, {"@P_REALIZACJA", "N"}}});
    }

    std::vector<dravolen::accountingdb::JournalEntry> calls;
    // The journal also holds entries that are not calls, such as BEGIN and COMMIT. The two session
    // procedures are left out because the expected list does not name them.
    for (const auto& e : control().journal())
        if (e.kind == "call" && e.name != "ZWROC_UZYTKOWNIKA" && e.name != "CONTEXT_INFO_USTAW") calls.push_back(e);
    // An assertion rather than an expectation: the loop indexes both lists with the same i.
    ASSERT_EQ(calls.size(), oczekiwane.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const auto& c = calls[i];
        const auto& e = oczekiwane[i];
        SCOPED_TRACE(std::to_string(i) + " " + e.procedura);
        ASSERT_EQ(c.name, e.procedura);
        // Equal counts are required before the inner loop may index c.params by j.
        ASSERT_EQ(c.params.size(), e.parametry.size());
        for (std::size_t j = 0; j < e.parametry.size(); ++j) {
            EXPECT_EQ(c.params[j].first, e.parametry[j].first);
            if (e.parametry[j].second == "*")
                EXPECT_FALSE(c.params[j].second.isNull()) << e.parametry[j].first;
            else
                EXPECT_EQ(tekst(c.params[j].second), e.parametry[j].second) << e.parametry[j].first;
        }
    }
    // Every write in its own transaction, the header with its key (and seller) in one.
    int otwarte = 0, najwiecejWTransakcji = 0, wTransakcji = 0;
    // BEGIN restarts the count and each call inside an open transaction raises it, so the maximum
    // is the size of the fullest one. This walk filters nothing: a session procedure called inside
    // a transaction would count too.
    for (const auto& e : control().journal()) {
        if (e.op == "BEGIN") ++otwarte, wTransakcji = 0;
        if (e.op == "COMMIT" || e.op == "ROLLBACK") --otwarte;
        if (e.kind == "call" && otwarte > 0) najwiecejWTransakcji = std::max(najwiecejWTransakcji, ++wTransakcji);
    }
    EXPECT_EQ(otwarte, 0);
    // Header and key make 2 calls, and the seller makes it 3. A position drawn into the same
    // transaction would push the maximum above that.
    EXPECT_EQ(najwiecejWTransakcji, w.sprzedawca ? 3 : 2);
    // The module must have given up its connection by the time the call returns.
    EXPECT_FALSE(modul().conn.connected());
}

// The instantiation serves all TEST_P cases of the fixture, including the one below. gtest accepts
// only letters, digits and underscores in these names, which the method names satisfy.
INSTANTIATE_TEST_SUITE_P(Wersje, DziennikZakupu, ::testing::ValuesIn(kWersje),
                         [](const auto& info) { return std::string(info.param.metoda); });

// Intra-Community registers: the _WEW procedures, the mark "B" on every
// position, no deduction period, the goods/service marker from 11_4_0, and
// neither bank-account check nor transfer.
TEST_P(DziennikZakupu, IntraCommunityRegisterInLowerCase) {
    const Wersja& w = GetParam();
    Zakup z;
    // Sent in lower case on purpose: the calls and the stored row must all show RZW.
    z["pTYP_DOKUMENTU"] = Value("rzw");
    z["pSYMBOL_DOKUMENTU"] = Value("FZW");
    z["pSYMBOL_REJESTRU"] = Value("RZW");
    // An account is supplied so that the missing check and transfer below come from the register
    // type and not from an empty parameter.
    z["pRACHUNEK_BANKOWY"] = Value("123");
    control().clear();
    OdpowiedzZakupu o = wyslij(w.metoda, z);
    ASSERT_EQ(o.hr, 0) << o.bladCom;
    ASSERT_EQ(o.blad, "");
    ASSERT_EQ(o.wynik, 0);
    auto naglowek = control().calls("DODAJ_REJESTR_ZAKUPU_WEW");
    ASSERT_EQ(naglowek.size(), 1u);
    EXPECT_EQ(naglowek[0].param("@WALUTA").asCurrency().scaled, 0);
    EXPECT_EQ(tekst(naglowek[0].param("@DATA_ODLICZENIA_VAT")), "2026-03-10");
    // Stops the test before element 0 of an empty list is read.
    ASSERT_FALSE(control().calls("API_ZWROC_ID_REJESTRU").empty());
    // The domestic register sends "Z" to this lookup; here the document type itself is the kind.
    EXPECT_EQ(tekst(control().calls("API_ZWROC_ID_REJESTRU")[0].param("@RODZAJ")), "RZW");
    ASSERT_FALSE(control().calls("API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY").empty());
    EXPECT_EQ(tekst(control().calls("API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY")[0].param("@TYP_DOKUMENTU")), "RZW");
    auto pozycje = control().calls("DODAJ_POZYCJE_REJESTRU_ZAKUPU_WEW");
    ASSERT_EQ(pozycje.size(), 2u);
    for (const auto& p : pozycje) {
        EXPECT_EQ(tekst(p.param("@WYROZNIK")), "B");
        EXPECT_FALSE(p.hasParam("@MIESIAC_ODLICZENIA"));
        // The sprzedawca flag is already on in 10_1_0, one version before the marker appears, so
        // that version is excluded by name.
        EXPECT_EQ(p.hasParam("@P_TOWAR_USLUGA"), w.sprzedawca && std::string(w.metoda) != "HurtRejestrZakupuDodaj_10_1_0");
        if (p.hasParam("@P_TOWAR_USLUGA")) {
            EXPECT_EQ(tekst(p.param("@P_TOWAR_USLUGA")), "T");
        }
    }
    EXPECT_TRUE(control().calls("DODAJ_POZYCJE_REJESTRU_ZAKUPU").empty());
    EXPECT_TRUE(control().calls("API_SPRAWDZ_RACHUNEK_BANKOWY_KTH").empty());
    EXPECT_TRUE(control().calls("API_DODAJ_PRZELEW").empty());
    // Reads the table as well as the journal: exactly one register must be stored, with its kind
    // in upper case.
    EXPECT_EQ(ile("SELECT count(*) FROM rejestry_zakupu WHERE rodzaj = 'RZW' AND id_rejestru_alt = ?",
                  {Value(kRejestrZakupu)}),
              1);
}

}  // namespace
