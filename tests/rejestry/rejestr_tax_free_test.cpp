// The tax-free register posting: its journal table, the comparison with a
// register posted before, the refusals, and the fault walk over every write
// of its one transaction.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/rejestry/zakup_fixture.h"
#include "tests/support/dziennik.h"
#include "tests/support/wywolanie.h"

using dravolen::Currency;
using dravolen::Value;
using namespace dravolen::testing;

namespace {

constexpr const char* kMetoda = "HurtRejestrTaxFreeDodaj";
constexpr const char* kRejestr = "{7F100000-0000-4000-8000-000000000001}";
constexpr const char* kParagon = "{7F200000-0000-4000-8000-000000000001}";

// A position of pPozycje: the first has a VAT account, the second carries
// its account identifier in the packet.
struct PozycjaTaxFree {
    std::string stawka, netto, vat, konto, idKonta, komentarz;
};

std::string pakietPozycji(const std::vector<PozycjaTaxFree>& wiersze) {
    std::string r;
    for (const auto& w : wiersze)
        r += "<ROW SYMBOL_ST_VAT=\"" + w.stawka + "\" KWOTA_NETTO=\"" + w.netto + "\" KWOTA_VAT=\"" + w.vat +
             "\" KONTO_VAT=\"" + w.konto + "\"" + (w.idKonta.empty() ? "" : " ID_KONTA_VAT=\"" + w.idKonta + "\"") +
             " KOMENTARZ=\"" + w.komentarz + "\"/>";
    return "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
           "<FIELD attrname=\"SYMBOL_ST_VAT\" fieldtype=\"string\" WIDTH=\"4\"/>"
           "<FIELD attrname=\"KWOTA_NETTO\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>"
           "<FIELD attrname=\"KWOTA_VAT\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>"
           "<FIELD attrname=\"KONTO_VAT\" fieldtype=\"string\" WIDTH=\"25\"/>"
           "<FIELD attrname=\"ID_KONTA_VAT\" fieldtype=\"i4\"/>"
           "<FIELD attrname=\"KOMENTARZ\" fieldtype=\"string\" WIDTH=\"30\"/>"
           "</FIELDS><PARAMS/></METADATA><ROWDATA>" +
           r + "</ROWDATA></DATAPACKET>";
}

std::string pakietParagonu(int wiersze) {
    std::string r;
    for (int i = 1; i <= wiersze; ++i)
        r += "<ROW SYMBOL_ST_VAT=\"23\" KWOTA_NETTO=\"" + std::to_string(40 + i * 10) + "\" KWOTA_VAT=\"" +
             std::to_string(10 + i) + "\" KOMENTARZ=\"Paragon " + std::to_string(i) + "\"/>";
    return "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
           "<FIELD attrname=\"SYMBOL_ST_VAT\" fieldtype=\"string\" WIDTH=\"4\"/>"
           "<FIELD attrname=\"KWOTA_NETTO\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>"
           "<FIELD attrname=\"KWOTA_VAT\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>"
           "<FIELD attrname=\"KOMENTARZ\" fieldtype=\"string\" WIDTH=\"30\"/>"
           "</FIELDS><PARAMS/></METADATA><ROWDATA>" +
           r + "</ROWDATA></DATAPACKET>";
}

std::map<std::string, Value> rejestrTaxFree() {
    return {
        {"plogin", Value("test")},
        {"pWersjaProtokolu", Value(24)},
        {"pPozycje", Value(pakietPozycji({{"23", "80", "18", "221-1", "", "Pozycja 1"},
                                          {"23", "20", "5", "", "55", "Pozycja 2"}}))},
        {"pPozycjeParagonu", Value(pakietParagonu(2))},
        {"pID_REJESTRU_ALT", Value(kRejestr)},
        {"pID_PARAGONU", Value(kParagon)},
        {"pSYMBOL_DOKUMENTU", Value("FTX")},
        {"pMIESIAC", Value(3)},
        {"pROK", Value(2026)},
        {"pDATA_WYSTAWIENIA_DOK", Value(dzien(2026, 3, 10))},
        {"pSYMBOL_REJESTRU", Value("TXF")},
        {"pMPZ", Value("MPZ1")},
        {"pID_FIRMY", Value(1)},
        {"pTRANSAKCJA", Value("TF/1/2026")},
        {"pID_KONTRAHENTA", Value("K0001")},
        {"pKOMENTARZ", Value("Tax free TF/1/2026")},
        {"pDATA_WYSTAWIENIA", Value(dzien(2026, 3, 4))},
        {"pDATA_SPRZEDAZY", Value(dzien(2026, 3, 3))},
        {"pKWOTA", Value(Currency::fromScaled(1230000))},
        {"pWERYFIKACJA", Value("N")},
        {"pPROWIZJA_PROCENT", Value(Currency::fromScaled(150000))},
        {"pPROWIZJA_KWOTA", Value(Currency::fromScaled(34500))},
        {"pPROWIZJA_KONTO", Value("403-1")},
        {"pPROWIZJA_MPK", Value("MPK1")},
        {"pZWROT_VAT_KWOTA", Value(Currency::fromScaled(195500))},
        {"pZWROT_VAT_KONTO", Value("224-1")},
        {"pZWROT_VAT_MPK", Value("MPZ1")},
        {"pZWROT_VAT_DATA", Value(dzien(2026, 3, 20))},
        {"pDATA_PRZEKR_GRANICY", Value(dzien(2026, 3, 5))},
        {"pDATA_WYDRUKU_TAX_FREE", Value(dzien(2026, 3, 6))},
        {"pDATA_OB_PODATK_WG", Value("G")},
    };
}

class TaxFree : public ZakupTest {
  protected:
    Wywolanie wyslij(const std::map<std::string, Value>& p) { return wywolaj(object, kMetoda, p); }
    struct Stan {
        std::int64_t paragony, pozycjeParagonu, rejestry, pozycje, klucze, dokumenty;
        bool operator==(const Stan&) const = default;
    };
    Stan stan() {
        return {control().count("paragony_tax_free"), control().count("pozycje_paragonu_tax_free"),
                control().count("rejestry_tax_free"), control().count("pozycje_rejestru_tax_free"),
                control().count("klucze_obce"),       control().count("dok_ksieg")};
    }
};

struct DataObowiazku {
    const char* wg;       // as the caller writes it
    const char* data;     // @DATA_OB_PODATK
};

class DziennikTaxFree : public TaxFree, public ::testing::WithParamInterface<DataObowiazku> {};

TEST_P(DziennikTaxFree, EveryCallCarriesTheValuesOfItsTable) {
    const DataObowiazku& c = GetParam();
    auto p = rejestrTaxFree();
    p["pDATA_OB_PODATK_WG"] = Value(c.wg);
    control().clear();
    Wywolanie o = wyslij(p);
    ASSERT_EQ(o.hr, 0) << o.bladCom;
    ASSERT_EQ(o.blad, "");
    ASSERT_EQ(o.wynik, 0);
    const std::string dok = tekstDziennika(jedna("SELECT id_dokumentu_alt FROM rejestry_tax_free"));
    const std::string idKontaVat = tekstDziennika(jedna("SELECT id_konta FROM konta WHERE konto = '221-1'"));
    ASSERT_NE(idKontaVat, "NULL");
    const std::string id = kRejestr, paragon = kParagon;
    auto konto = [](const char* k) {
        return WywolanieDziennika{"SPRAWDZ_UTWORZ_KONTO", {{"@PID_FIRMY", "1"}, {"@PKONTO", k}, {"@PROK", "2026"},
                                                           {"@PMIESIAC", "3"}, {"@PID_ROK", "NULL"}, {"@PID_KONTA", "NULL"}}};
    };
    auto pozycjaParagonu = [&](const char* netto, const char* vat, const char* komentarz) {
        return WywolanieDziennika{"API_DODAJ_REJESTR_TAX_FREE_PARAGON_POZYCJE",
                                  {{"@P_ID_POZYCJI_ALT", "*"}, {"@P_ID_REJESTRU_ALT", paragon}, {"@P_ID_FIRMY", "1"},
                                   {"@P_SYMBOL_ST_VAT", "23"}, {"@P_KWOTA_NETTO", netto}, {"@P_KWOTA_VAT", vat},
                                   {"@P_KOMENTARZ", komentarz}}};
    };
    auto pozycja = [&](const char* netto, const std::string& idKonta, const char* vat, const char* komentarz) {
        return WywolanieDziennika{"DODAJ_POZYCJE_REJESTRU_TAX_FREE",
                                  {{"@ID_POZYCJI_ALT", "*"}, {"@ID_REJESTRU_ALT", id}, {"@ID_FIRMY", "1"},
                                   {"@SYMBOL_ST_VAT", "23"}, {"@KWOTA_NETTO", netto}, {"@ID_KONTA_VAT", idKonta},
                                   {"@KWOTA_VAT", vat}, {"@KOMENTARZ", komentarz}, {"@ID_ROK", "1"}}};
    };
    const std::vector<WywolanieDziennika> tabela = {
        {"ZWROC_ID_ROK", {{"@ID_FIRMY", "1"}, {"@ROK", "2026"}, {"@MIESIAC", "3"}, {"@ID_ROK", "NULL"}}},
        {"API_ZWROC_ID_REJESTRU",
         {{"@ID_FIRMY", "1"}, {"@SYMBOL", "TXF"}, {"@RODZAJ", "TXF"}, {"@ID_REJESTRU", "NULL"}, {"@ILOSC", "NULL"}}},
        {"API_SPRAWDZ_DOKUMENT_SLOWNIK", {{"@TYP_DOKUMENTU", "TXF"}, {"@SYMBOL_DOKUMENTU", "FTX"}, {"@ID_FIRMY", "1"}}},
        {"API_ZWROC_ID_MPZ", {{"@ID_FIRMY", "1"}, {"@MPZ", "MPZ1"}, {"@ID_MPZ", "NULL"}}},
        // The commission's cost centre is looked up; the refund's is the profit centre.
        {"API_ZWROC_ID_MPZ", {{"@ID_FIRMY", "1"}, {"@MPZ", "MPK1"}, {"@ID_MPZ", "NULL"}}},
        {"API_ZWROC_DOKUMENT_NR_OBCY",
         {{"@ID_FIRMY", "1"}, {"@ID_MPZ", "1"}, {"@SYMBOL_DOKUMENTU", "FTX"}, {"@DATA_WYSTAWIENIA", "2026-03-10"},
          {"@ROK", "2026"}, {"@MIESIAC", "3"}, {"@NR_OBCY", ""}, {"@ID_DOKUMENTU_ALT", "NULL"}, {"@ILOSC", "NULL"}}},
        {"API_SPRAWDZ_REJESTR_TAX_FREE",
         {{"@ID_REJESTRU_ALT", id}, {"@TRANSAKCJA", "TF/1/2026"}, {"@KWOTA", "123"}, {"@KWOTA_NETTO", "100"},
          {"@KWOTA_VAT", "23"}}},
        konto("403-1"),
        konto("224-1"),
        konto("221-1"),
        {"API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY",
         {{"@ID_DOKUMENTU_ALT", dok}, {"@ID_FIRMY", "1"}, {"@ID_MPZ", "1"}, {"@DATA_WYSTAWIENIA", "2026-03-10"},
          {"@SYMBOL_DOKUMENTU", "FTX"}, {"@TYP_DOKUMENTU", "TXF"}, {"@ROK", "2026"}, {"@MIESIAC", "3"},
          {"@NR_RAP", "NULL"}, {"@SYMBOL_KASY", "NULL"}, {"@DATA_ZAMKNIECIA_RK", "NULL"}, {"@SYMBOL_WALUTY", "PLN"},
          {"@KURS", "0"}, {"@ID_RACHUNKU_WB", "NULL"}, {"@NUMER_WB", "NULL"}, {"@OPIS", ""}, {"@NR_OBCY", ""}}},
        {"API_DODAJ_REJESTR_TAX_FREE_PARAGON",
         {{"@P_ID_REJESTRU_ALT", paragon}, {"@P_ID_FIRMY", "1"}, {"@P_ID_KONTRAHENTA", "K0001"},
          {"@P_ID_KONTRAHENTA_WYSTAWCY", "NULL"}, {"@P_TRANSAKCJA", "TF/1/2026"}, {"@P_ROK", "2026"},
          {"@P_MIESIAC", "3"}, {"@P_KOMENTARZ", "Tax free TF/1/2026"}, {"@P_DATA_WYSTAWIENIA", "2026-03-04"},
          {"@P_DATA_SPRZEDAZY", "2026-03-03"}, {"@P_KWOTA", "123"}, {"@P_WALUTA", "0"},
          {"@P_RODZAJ_PARAGONU", "UTW_W"}}},
        pozycjaParagonu("50", "11", "Paragon 1"),
        pozycjaParagonu("60", "12", "Paragon 2"),
        {"API_DODAJ_REJESTR_TAX_FREE",
         {{"@ID_REJESTRU_ALT", id}, {"@ID_REJESTRU_ALT_PARAGONU", paragon}, {"@ID_DOKUMENTU_ALT", dok},
          {"@ID_KONTRAHENTA", "K0001"}, {"@ID_MPZ", "1"}, {"@ID_FIRMY", "1"}, {"@ROK", "2026"}, {"@MIESIAC", "3"},
          {"@ID_REJESTRU_SL", "NULL"}, {"@ID_REJESTRU_SLOWNIK", "7"}, {"@NUMER", "NULL"},
          {"@TRANSAKCJA", "TF/1/2026"}, {"@WYROZNIK", "OUPA"}, {"@KWOTA_BRUTTO", "123"}, {"@ID_PROWIZJI", "*"},
          {"@PROWIZJA_PROCENT", "15"}, {"@PROWIZJA_KWOTA", "3.45"}, {"@PROWIZJA_KONTO", "403-1"},
          {"@PROWIZJA_ID_MPK", "1"}, {"@ID_ZWROT_VAT", "*"}, {"@ZWROT_VAT_KWOTA", "19.55"},
          {"@ZWROT_VAT_KONTO", "224-1"}, {"@ZWROT_VAT_ID_MPK", "1"}, {"@ZWROT_VAT_DATA", "2026-03-20"},
          {"@DATA_PRZEKR_GRANICY", "2026-03-05"}, {"@DATA_WYDRUKU_TAX_FREE", "2026-03-06"},
          {"@DATA_OB_PODATK_WG", c.wg}, {"@DATA_OB_PODATK", c.data}, {"@KOMENTARZ", "Tax free TF/1/2026"},
          {"@ID_ROK", "1"}}},
        // ID_KONTA_VAT from the account call, or as the packet carries it.
        pozycja("80", idKontaVat, "18", "Pozycja 1"),
        pozycja("20", "55", "5", "Pozycja 2"),
        {"API_DODAJ_KLUCZE_OBCE",
         {{"@ID_KLUCZ_OBCY", id}, {"@ID_REJESTRU_ALT", id}, {"@ID_KSIEGOWANIA_ALT", "NULL"}, {"@MPZ", "NULL"},
          {"@ID_FIRMY", "NULL"}}},
    };
    porownajZDziennikiem(wywolaniaProcedur(control()), tabela);
    // The accounts and the document each in their own transaction; the
    // receipt, the register and the key in one.
    const Transakcje t = transakcjeDziennika(control());
    EXPECT_TRUE(t.wszystkieZamkniete);
    EXPECT_EQ(t.najwiecejWywolan, 7);
    EXPECT_EQ(stan(), (Stan{1, 2, 1, 2, 1, 1}));
    auto r = control().query(
        "SELECT numer, kwota_brutto, kwota_netto, kwota_vat, id_paragonu_alt FROM rejestry_tax_free");
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0].asInt(), 1);
    EXPECT_EQ(tekstDziennika(r.rows[0][1]), "123");
    EXPECT_EQ(tekstDziennika(r.rows[0][2]), "100");
    EXPECT_EQ(tekstDziennika(r.rows[0][3]), "23");
    EXPECT_EQ(tekstDziennika(r.rows[0][4]), kParagon);
    EXPECT_EQ(wierszeLogu(kMetoda), 0);
    EXPECT_FALSE(modul().conn.connected());
}

INSTANTIATE_TEST_SUITE_P(Daty, DziennikTaxFree,
                         ::testing::Values(DataObowiazku{"g", "2026-03-05"}, DataObowiazku{"V", "2026-03-20"},
                                           DataObowiazku{"t", "2026-03-06"}),
                         [](const auto& info) { return std::string(info.param.wg); });

// Refused before the login: nothing reaches the database.
TEST_F(TaxFree, RefusalsBeforeTheLoginWriteNothing) {
    struct Przypadek {
        const char* parametr;
        const char* wartosc;
        const char* blad;
        bool logowany;
    } przypadki[] = {
        {"pID_REJESTRU_ALT", "", "Identyfikator rejestru nie może by pusty ", false},
        {"pDATA_OB_PODATK_WG", "x", "Niepoprawny rodzaj daty obowiązku podatkowego -> \"x\"", true},
        {"pDATA_OB_PODATK_WG", "", "Niepoprawny rodzaj daty obowiązku podatkowego -> \"\"", true},
    };
    for (const auto& c : przypadki) {
        SCOPED_TRACE(std::string(c.parametr) + "=" + c.wartosc);
        auto p = rejestrTaxFree();
        p[c.parametr] = Value(c.wartosc);
        control().clear();
        const int linie = wierszeLogu(kMetoda);
        Wywolanie o = wyslij(p);
        EXPECT_EQ(o.hr, 0);
        EXPECT_EQ(o.wynik, -1);
        EXPECT_EQ(o.blad, c.blad);
        EXPECT_TRUE(control().journal().empty());
        EXPECT_EQ(wierszeLogu(kMetoda), linie + (c.logowany ? 1 : 0));
    }
}

TEST_F(TaxFree, EmptyPacketsFailTheCallItself) {
    struct Przypadek {
        const char* parametr;
        std::string pakiet;
        const char* blad;
    } przypadki[] = {
        {"pPozycje", pakietPozycji({}), "Nie można zaksięgować rejestru bez pozycji"},
        {"pPozycjeParagonu", pakietParagonu(0), "Brak pozycji paragonu"},
    };
    for (const auto& c : przypadki) {
        SCOPED_TRACE(c.parametr);
        auto p = rejestrTaxFree();
        p[c.parametr] = Value(c.pakiet);
        Wywolanie o = wyslij(p);
        EXPECT_NE(o.hr, 0);
        EXPECT_EQ(o.bladCom, c.blad);
        EXPECT_FALSE(modul().conn.connected());
        EXPECT_EQ(stan(), (Stan{0, 0, 0, 0, 0, 0}));
    }
}

// The register posted before: the same answers 90001 without a text, one
// that differs in its header or its positions is refused.
TEST_F(TaxFree, RegisterPostedBeforeIsComparedWithTheCall) {
    ASSERT_EQ(wyslij(rejestrTaxFree()).wynik, 0);
    const Stan przed = stan();
    struct Przypadek {
        const char* parametr;
        Value wartosc;
        int wynik;
        std::string blad;
    } przypadki[] = {
        {"pWERYFIKACJA", Value("N"), 90001, ""},
        {"pTRANSAKCJA", Value("TF/2/2026"), -1,
         std::string("Rejestr o podanym identyfikatorze został już zaksięgowany ale ma niezgodne pola \"TRANSAKCJA\", "
                     "lub \"KWOTA\" -> ") +
             kRejestr},
        {"pKWOTA", Value(Currency::fromScaled(1240000)), -1,
         std::string("Rejestr o podanym identyfikatorze został już zaksięgowany ale ma niezgodne pola \"TRANSAKCJA\", "
                     "lub \"KWOTA\" -> ") +
             kRejestr},
        {"pPozycje", Value(pakietPozycji({{"23", "80", "18", "221-1", "", "Pozycja 1"}})), -1,
         std::string("Rejestr o podanym identyfikatorze został już zaksięgowany ale ma niezgodne pozycje rejestru -> ") +
             kRejestr},
    };
    for (const auto& c : przypadki) {
        SCOPED_TRACE(c.parametr);
        auto p = rejestrTaxFree();
        p[c.parametr] = c.wartosc;
        const int linie = wierszeLogu(kMetoda);
        Wywolanie o = wyslij(p);
        EXPECT_EQ(o.wynik, c.wynik);
        EXPECT_EQ(o.blad, c.blad);
        EXPECT_EQ(stan(), przed);
        EXPECT_EQ(wierszeLogu(kMetoda), linie + (c.blad.empty() ? 0 : 1));
    }
}

// Required accounts, and centres the lookup does not know, are refused
// before the register is written; an empty cost centre is none.
TEST_F(TaxFree, RefusedAccountsAndCentres) {
    struct Przypadek {
        const char* parametr;
        const char* wartosc;
        const char* blad;  // nullptr: booked
    } przypadki[] = {
        {"pPROWIZJA_KONTO", "", "Konto prowizji jest wymagane"},
        {"pZWROT_VAT_KONTO", "", "Konto zwrotu VAT jest wymagane"},
        {"pMPZ", "MPZ9", "Nie odnaleziono MPZ o podanym symbolu (MPZ9)"},
        {"pPROWIZJA_MPK", "MPK9", "Nie odnaleziono MPK o podanym symbolu (MPK9)"},
        {"pZWROT_VAT_MPK", "MPK8", "Nie odnaleziono MPK o podanym symbolu (MPK8)"},
        {"pPROWIZJA_MPK", "", nullptr},
    };
    for (const auto& c : przypadki) {
        SCOPED_TRACE(std::string(c.parametr) + "=" + c.wartosc);
        control().exec("DELETE FROM rejestry_tax_free");
        control().exec("DELETE FROM paragony_tax_free");
        control().exec("DELETE FROM klucze_obce");
        control().exec("DELETE FROM dok_ksieg");
        control().exec("DELETE FROM konta WHERE konto IN ('403-1', '224-1')");
        auto p = rejestrTaxFree();
        p[c.parametr] = Value(c.wartosc);
        const int linie = wierszeLogu(kMetoda);
        Wywolanie o = wyslij(p);
        if (!c.blad) {
            EXPECT_EQ(o.blad, "");
            EXPECT_EQ(o.wynik, 0);
            EXPECT_TRUE(jedna("SELECT prowizja_id_mpk FROM rejestry_tax_free").isNull());
            continue;
        }
        EXPECT_EQ(o.wynik, -1);
        EXPECT_EQ(o.blad, c.blad);
        EXPECT_EQ(stan(), (Stan{0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(wierszeLogu(kMetoda), linie + 1);
        // The commission account is made before the refund account is asked for.
        EXPECT_EQ(ile("SELECT count(*) FROM konta WHERE konto = '403-1'"),
                  std::string(c.parametr) == "pZWROT_VAT_KONTO" ? 1 : 0);
    }
}

// One write of the posting and the text its failure answers.
struct Zapis {
    const char* procedura;
    int nr;
    const char* prefiks;
};

const Zapis kZapisy[] = {
    {"SPRAWDZ_UTWORZ_KONTO", 1, "Błąd podczas tworzenia konta prowizji -> "},
    {"SPRAWDZ_UTWORZ_KONTO", 2, "Błąd podczas tworzenia konta zwrotu VAT -> "},
    {"SPRAWDZ_UTWORZ_KONTO", 3, "Błąd podczas tworzenia konta vat -> "},
    {"API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY", 1, "Błąd podczas odczytywania parametrów dokumentu -> "},
    {"API_DODAJ_REJESTR_TAX_FREE_PARAGON", 1, "Błąd podczas dodawania rejestru TaxFree -> "},
    {"API_DODAJ_REJESTR_TAX_FREE_PARAGON_POZYCJE", 1, "Błąd podczas dodawania rejestru TaxFree -> "},
    {"API_DODAJ_REJESTR_TAX_FREE_PARAGON_POZYCJE", 2, "Błąd podczas dodawania rejestru TaxFree -> "},
    {"API_DODAJ_REJESTR_TAX_FREE", 1, "Błąd podczas dodawania rejestru TaxFree -> "},
    {"DODAJ_POZYCJE_REJESTRU_TAX_FREE", 1, "Błąd podczas dodawania rejestru TaxFree -> "},
    {"DODAJ_POZYCJE_REJESTRU_TAX_FREE", 2, "Błąd podczas dodawania rejestru TaxFree -> "},
    {"API_DODAJ_KLUCZE_OBCE", 1, "Błąd podczas dodawania rejestru TaxFree -> "},
};

TEST_F(TaxFree, FaultWalkLeavesNothingOfTheCallButWhatBladReports) {
    for (const Zapis& z : kZapisy) {
        SCOPED_TRACE(std::string(z.procedura) + " #" + std::to_string(z.nr));
        control().clear();
        const std::string komunikat = std::string("odmowa ") + z.procedura;
        control().injectFailure(z.procedura, z.nr, komunikat);
        const int linie = wierszeLogu(kMetoda);
        Wywolanie o = wyslij(rejestrTaxFree());
        ASSERT_EQ(o.hr, 0) << o.bladCom;
        EXPECT_EQ(o.wynik, -1);
        ASSERT_EQ(control().calls(z.procedura).size(), static_cast<size_t>(z.nr)) << "the walk is out of step";
        EXPECT_EQ(o.blad, z.prefiks + komunikat);
        // The document this call created is gone with the rest.
        EXPECT_EQ(stan(), (Stan{0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(wierszeLogu(kMetoda), linie + 1);
        EXPECT_TRUE(transakcjeDziennika(control()).wszystkieZamkniete);
        EXPECT_FALSE(modul().conn.connected());
    }
}

// A document found by the call's data is offered to the empty-document
// deletion after a failed register, and stays when it holds postings.
TEST_F(TaxFree, FoundDocumentStaysAfterAFailedRegister) {
    constexpr const char* kDokument = "{7F400000-0000-4000-8000-000000000001}";
    control().exec(
        "INSERT INTO dok_ksieg (id_dokumentu_alt, id_firmy, id_mpz, typ, symbol, data_wystawienia, rok, miesiac,"
        " numer, symbol_waluty) VALUES (?, 1, 1, 'TXF', 'FTX', ?, 2026, 3, 1, 'PLN')",
        {Value(kDokument), Value(dzien(2026, 3, 10))});
    control().exec(
        "INSERT INTO ksiegowania (id_ksiegowania_alt, id_dokumentu, konto, kwota_wn)"
        " SELECT '{7F500000-0000-4000-8000-000000000001}', id_dokumentu, '201-1', 10000 FROM dok_ksieg");
    control().clear();
    control().injectFailure("DODAJ_POZYCJE_REJESTRU_TAX_FREE", 2, "odmowa");
    Wywolanie o = wyslij(rejestrTaxFree());
    EXPECT_EQ(o.wynik, -1);
    EXPECT_EQ(o.blad, "Błąd podczas dodawania rejestru TaxFree -> odmowa");
    EXPECT_TRUE(control().calls("API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY").empty());
    auto usuwanie = control().calls("API_USUN_PUSTY_DOKUMENT");
    ASSERT_EQ(usuwanie.size(), 1u);
    EXPECT_EQ(tekstDziennika(usuwanie[0].param("@ID_DOKUMENTU_ALT")), kDokument);
    EXPECT_EQ(stan(), (Stan{0, 0, 0, 0, 0, 1}));
}

}  // namespace
