// What the later purchase versions add: the database log, the reverse
// charge, the supplier's VAT date and the document re-check of 13_5_0, and
// the versions posted by one procedure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/rejestry/zakup_fixture.h"

using dravolen::DateTime;
using dravolen::Value;
using namespace dravolen::testing;

namespace {

// The database-log test tells the two versions apart by comparing these pointers, so its loop must
// keep taking them from here.
constexpr const char* k134 = "HurtRejestrZakupuDodaj_13_4_0";
constexpr const char* k135 = "HurtRejestrZakupuDodaj_13_5_0";

// Shows a Null as NULL, apart from an empty text, and converts from code page 1250 so that results
// compare with the UTF-8 literals here. A currency of 3690000 scaled units comes out as 369.
std::string tekst(const Value& v) { return v.isNull() ? "NULL" : dravolen::text::cp1250ToUtf8(v.debugText()); }

class WersjeZakupu : public ZakupTest {
  protected:
    // A new object that reads the flags again.
    void flagi(const std::string& flagi) {
        // The flags follow two fixed lines, and each line passed in needs its own CR LF. The file
        // is written before the new object is made, because that object is the one to read it.
        writeIni("ZAPISAC_BLAD_DO_PLIKU=T\r\nCZY_DEBUGOWANIE=N\r\n" + flagi);
        // The fixture's reference is given up before the pointer is replaced. wyslij reads object
        // on each call, so later calls reach the new one; a copy of the old pointer must not be
        // used after this.
        object->Release();
        object = new dravolen::service::KsiegowanieObiekt();
    }
    // The deduction month and year of each RZK position sent.
    std::vector<std::string> okresy() {
        // Keeps the order in which the calls were made. Month 3 and year 2024 give 3/2024, two
        // Nulls give NULL/NULL.
        std::vector<std::string> out;
        for (const auto& c : control().calls("DODAJ_POZYCJE_REJESTRU_ZAKUPU"))
            out.push_back(tekst(c.param("@MIESIAC_ODLICZENIA")) + "/" + tekst(c.param("@ROK_ODLICZENIA")));
        return out;
    }
};

// The supplier's VAT date as deduction type: the date itself for a
// reverse-charged position, otherwise not before the receipt date.
struct Okres {
    // Becomes the suffix of the test's name, so it must be unique in the table and hold just
    // letters, digits or underscores.
    const char* nazwa;
    const char* odwrocony;  // CZY_VAT_ODWROCONY: TRUE, FALSE, "" (Null)
    Value dataVatDostawcy;
    DateTime dataWplywu;
    const char* okres;
};

// GoogleTest finds this through the namespace of its argument; without it a failing case would be
// printed as raw bytes.
void PrintTo(const Okres& c, std::ostream* os) { *os << c.nazwa; }

class DeductionPeriod : public WersjeZakupu, public ::testing::WithParamInterface<Okres> {};

// Posts one position per case and reads the period back from the call that stored it. The position
// itself asks for 5/2026, the default of PozycjaZakupu, so a match with the table shows that the
// period came from the dates and not from the packet.
TEST_P(DeductionPeriod, FollowsTheSuppliersVatDate) {
    const Okres& c = GetParam();
    PozycjaZakupu p;
    p.odwrocony = c.odwrocony;
    Zakup z;
    z["Dane"] = Value(pakietZakupu({p}));
    // Amounts are scaled by 10000: 1230000 is 123.00, the net 100 plus the VAT 23 of the single
    // position.
    z["pKWOTA"] = Value(dravolen::Currency::fromScaled(1230000));
    // Small letters must select the same rule as the capitals in the next test, and the last check
    // wants the text handed to the database as it was sent.
    z["pODLICZENIE_VAT"] = Value("data_vat_dostawcy");
    z["pDATA_VAT_DOSTAWCY"] = c.dataVatDostawcy;
    z["pDATA_WPLYWU"] = Value(c.dataWplywu);
    OdpowiedzZakupu o = wyslij(k135, z);
    ASSERT_EQ(o.blad, "");
    EXPECT_EQ(o.wynik, 0);
    EXPECT_EQ(okresy(), std::vector<std::string>{c.okres});
    ASSERT_FALSE(control().calls("DODAJ_REJESTR_ZAKUPU").empty());
    EXPECT_EQ(tekst(control().calls("DODAJ_REJESTR_ZAKUPU")[0].param("@ODLICZENIE_VAT")), "data_vat_dostawcy");
}

// Earlier and ReverseCharge differ in the flag alone: 31 January against a receipt on 20 February
// gives 2/2024 for the first and 1/2024 for the second. Same sends a Null flag with equal dates,
// where both rules agree. NoDate leaves the period empty without an error.
INSTANTIATE_TEST_SUITE_P(
    Okresy, DeductionPeriod,
    ::testing::Values(Okres{"Later", "FALSE", Value(dzien(2024, 3, 5)), dzien(2024, 2, 20), "3/2024"},
                      Okres{"Earlier", "FALSE", Value(dzien(2024, 1, 31)), dzien(2024, 2, 20), "2/2024"},
                      Okres{"Same", "", Value(dzien(2024, 2, 20)), dzien(2024, 2, 20), "2/2024"},
                      Okres{"ReverseCharge", "TRUE", Value(dzien(2024, 1, 31)), dzien(2024, 2, 20), "1/2024"},
                      Okres{"NoDate", "FALSE", Value(), dzien(2024, 2, 20), "NULL/NULL"}),
    [](const auto& info) { return std::string(info.param.nazwa); });

// The date is not in the map and so arrives as Null. An ordinary position tolerates that, as
// NoDate shows, but a reverse-charged one needs the date for its period. The refusal must leave
// neither a register nor a new document.
TEST_F(WersjeZakupu, ReverseChargeWithoutTheSuppliersVatDateLeavesNothing) {
    PozycjaZakupu p;
    p.odwrocony = "TRUE";
    Zakup z;
    z["Dane"] = Value(pakietZakupu({p}));
    z["pODLICZENIE_VAT"] = Value("DATA_VAT_DOSTAWCY");
    const auto dokumenty = control().count("dok_ksieg");
    OdpowiedzZakupu o = wyslij(k135, z);
    EXPECT_EQ(o.wynik, -1);
    EXPECT_EQ(o.blad, "Błąd podczas dodawania rejestru zakupu -> Could not convert variant of type (Null) into type (Date)");
    EXPECT_EQ(control().count("rejestry_zakupu"), 0);
    EXPECT_EQ(control().count("dok_ksieg"), dokumenty);
}

// Sends the three states of the flag in one packet and follows them to the procedure: TRUE, FALSE
// and a left-out attribute become True, False and NULL, in packet order.
TEST_F(WersjeZakupu, ReverseChargeFlagReachesTheExtendedPosition) {
    PozycjaZakupu tak, nie, brak;
    tak.odwrocony = "TRUE";
    nie.odwrocony = "FALSE";
    brak.odwrocony = "";
    Zakup z;
    z["Dane"] = Value(pakietZakupu({tak, nie, brak}));
    z["pKWOTA"] = Value(dravolen::Currency::fromScaled(3690000));
    ASSERT_EQ(wyslij(k134, z).wynik, 0);
    std::vector<std::string> flagi;
    for (const auto& c : control().calls("DODAJ_POZYCJE_REJESTRU_ZAKUPU"))
        flagi.push_back(tekst(c.param("@P_VAT_ROZLICZA_NABYWCA")));
    EXPECT_EQ(flagi, (std::vector<std::string>{"True", "False", "NULL"}));
    EXPECT_EQ(ile("SELECT count(*) FROM pozycje_rejestru_zakupu WHERE vat_rozlicza_nabywca = 1"), 1);
}

// Takes the field out of the packet altogether, which differs from a declared field that is Null.
// The register has already been added when this fails, so the posting is undone by one delete call
// and the counts must be back where they were.
TEST_F(WersjeZakupu, DomesticPacketWithoutTheReverseChargeFieldIsCompensated) {
    Zakup z;
    std::string pakiet = pakietZakupu({PozycjaZakupu{}});
    const std::string pole = "<FIELD attrname=\"CZY_VAT_ODWROCONY\" fieldtype=\"boolean\"/>";
    // The erased text must match what pakietZakupu writes to the letter. If that layout changes,
    // find returns npos and erase throws, so the test can't pass on an untouched packet.
    pakiet.erase(pakiet.find(pole), pole.size());
    pakiet.erase(pakiet.find(" CZY_VAT_ODWROCONY=\"FALSE\""), std::string(" CZY_VAT_ODWROCONY=\"FALSE\"").size());
    z["Dane"] = Value(pakiet);
    z["pKWOTA"] = Value(dravolen::Currency::fromScaled(1230000));
    const auto dokumenty = control().count("dok_ksieg");
    OdpowiedzZakupu o = wyslij(k134, z);
    EXPECT_EQ(o.wynik, -1);
    EXPECT_EQ(o.blad.rfind("Błąd podczas dodawania rejestru zakupu -> ", 0), 0u) << o.blad;
    EXPECT_EQ(control().calls("DODAJ_REJESTR_ZAKUPU").size(), 1u);
    EXPECT_EQ(control().calls("USUN_REJESTR_ZAKUPU").size(), 1u);
    EXPECT_EQ(control().count("rejestry_zakupu"), 0);
    EXPECT_EQ(control().count("dok_ksieg"), dokumenty);
}

// The database log: one call right after the login, before any check, so
// that a refused call leaves its row too; its failure only logs.
TEST_F(WersjeZakupu, DatabaseLogComesBeforeEveryCheck) {
    flagi("ZAPISAC_LOG_DO_BAZY=t\r\nTESTOWANIE=N\r\n");
    Zakup z;
    // The service refuses this value, so a log row found after the call must have been written
    // before the refusal.
    z["pODLICZENIE_VAT"] = Value("zle");
    z["pNOWY_DOKUMENT"] = Value("n");
    z["pDATA_VAT_DOSTAWCY"] = Value(dzien(2026, 3, 9));
    for (const char* metoda : {k134, k135}) {
        SCOPED_TRACE(metoda);
        // Forgets the recorded calls of the round before but leaves the tables alone, which is why
        // two rows are counted after the loop.
        control().clear();
        OdpowiedzZakupu o = wyslij(metoda, z);
        EXPECT_EQ(o.wynik, -1);
        auto log = control().calls("log_hurt_rejestry_zakupu_dodaj");
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(tekst(log[0].param("@p_odliczenie_vat")), "zle");
        EXPECT_EQ(tekst(log[0].param("@p_nowy_dokument")), "n");
        EXPECT_EQ(tekst(log[0].param("@p_numer")), "NULL");
        EXPECT_EQ(tekst(log[0].param("@p_id_dokumentu_alt")), "NULL");
        EXPECT_EQ(tekst(log[0].param("@p_kwota_brutto")), "369");
        // Compares addresses, which works because the loop takes k135 itself. For 13_4_0 the log
        // must show NULL although the map carries the date.
        EXPECT_EQ(tekst(log[0].param("@p_data_vat_dostawcy")), metoda == k135 ? "2026-03-09" : "NULL");
        EXPECT_EQ(tekst(log[0].param("@p_pozycje")).rfind("<?xml", 0), 0u);
        // Nothing but the fiscal-year-free start: the log is the first call after the login.
        EXPECT_TRUE(control().calls("ZWROC_ID_ROK").empty());
    }
    EXPECT_EQ(control().count("log_hurt_rejestry_zakupu"), 2);

    // Calls are numbered afresh from here, so the failure set for call 1 hits the next posting
    // despite the two log calls made above.
    control().clear();
    control().injectFailure("log_hurt_rejestry_zakupu_dodaj", 1, "odmowa logu");
    // A valid call with a broken database log: it must still answer 0 with no error text and leave
    // its register.
    OdpowiedzZakupu o = wyslij(k134, Zakup{});
    EXPECT_EQ(o.wynik, 0);
    EXPECT_EQ(o.blad, "");
    EXPECT_NE(log().find("(HurtRejestrZakupuDodaj_13_4_0) - Wystapil blad podczas zapisywania parametrow do tabeli "
                         "log-> odmowa logu"),
              std::string::npos);
    EXPECT_EQ(control().count("rejestry_zakupu"), 1);
    // 12_7_0 keeps no database log.
    control().clear();
    wyslij("HurtRejestrZakupuDodaj_12_7_0", Zakup{});
    EXPECT_TRUE(control().calls("log_hurt_rejestry_zakupu_dodaj").empty());
}

// Shows the other edge of the order: the log call follows the login, so a login that fails leaves
// no row even with the flag on.
TEST_F(WersjeZakupu, LoginFailureEndsBeforeTheDatabaseLog) {
    flagi("ZAPISAC_LOG_DO_BAZY=T\r\nTESTOWANIE=N\r\n");
    Zakup z;
    z["plogin"] = Value("nieznany");
    OdpowiedzZakupu o = wyslij(k135, z);
    EXPECT_EQ(o.wynik, -1);
    EXPECT_EQ(o.blad.rfind("Wystąpił błąd podczas logowania -> ", 0), 0u) << o.blad;
    EXPECT_EQ(control().count("log_hurt_rejestry_zakupu"), 0);
}

// A replacement under 13_5_0: the earlier document is kept only when it
// still fits; giving it up (with the number) is what answers 90002.
struct PonownieDokument {
    const char* nazwa;
    const char* kolumna;
    const char* wartosc;  // SQL expression written into dok_ksieg
    int wynik;
};

void PrintTo(const PonownieDokument& c, std::ostream* os) { *os << c.nazwa; }

class DocumentRecheck : public WersjeZakupu, public ::testing::WithParamInterface<PonownieDokument> {};

// Posts a register with a new document, changes one column of that document directly in the
// database, then sends the same call as a replacement. The stored id tells whether the old
// document was kept, and the recorded calls tell which way the service took.
TEST_P(DocumentRecheck, KeepsOrGivesUpTheDocument) {
    const auto& c = GetParam();
    Zakup z;
    z["pNOWY_DOKUMENT"] = Value("T");
    ASSERT_EQ(wyslij(k135, z).wynik, 0);
    const std::string stary = jedna("SELECT id_dokumentu_alt FROM rejestry_zakupu").asString();
    // Tests the first character, so the empty name of Fits skips the update. Column and expression
    // are pasted into the statement because neither can be bound; the id is bound.
    if (*c.kolumna)
        control().exec(std::string("UPDATE dok_ksieg SET ") + c.kolumna + " = " + c.wartosc +
                       " WHERE id_dokumentu_alt = ?", {Value(stary)});
    z["pAKTUALIZUJ"] = Value("T");
    control().clear();
    OdpowiedzZakupu o = wyslij(k135, z);
    EXPECT_EQ(o.blad, "");
    EXPECT_EQ(o.wynik, c.wynik);
    const std::string nowy = jedna("SELECT id_dokumentu_alt FROM rejestry_zakupu").asString();
    // Giving up the document gives up the number too: the register is added with a Null number and
    // API_SPRAWDZ_REJESTR_ZAK is not called. With the document kept, that call is made and the
    // register gets its number 1 back.
    if (c.wynik == 90002) {
        EXPECT_NE(nowy, stary);
        EXPECT_TRUE(control().calls("API_SPRAWDZ_REJESTR_ZAK").empty());
        ASSERT_FALSE(control().calls("DODAJ_REJESTR_ZAKUPU").empty());
        EXPECT_TRUE(control().calls("DODAJ_REJESTR_ZAKUPU").back().param("@NUMER").isNull());
    } else {
        EXPECT_EQ(nowy, stary);
        EXPECT_FALSE(control().calls("API_SPRAWDZ_REJESTR_ZAK").empty());
        ASSERT_FALSE(control().calls("DODAJ_REJESTR_ZAKUPU").empty());
        EXPECT_EQ(control().calls("DODAJ_REJESTR_ZAKUPU").back().param("@NUMER").asInt(), 1);
    }
    EXPECT_EQ(tekst(o.idDokumentu), nowy);
}

// Dates count in days, so + 1 is one day and + 0.25 is six hours: the time of day takes part in
// the comparison. The call has month 3 and year 2026, so a stored 4 or 2025 loses the document.
INSTANTIATE_TEST_SUITE_P(
    Dokumenty, DocumentRecheck,
    ::testing::Values(PonownieDokument{"Fits", "", "", 0},
                      PonownieDokument{"IssueDateOneDayOff", "data_wystawienia", "data_wystawienia + 1", 90002},
                      PonownieDokument{"IssueTimeOff", "data_wystawienia", "data_wystawienia + 0.25", 90002},
                      PonownieDokument{"OtherMonth", "miesiac", "4", 90002},
                      PonownieDokument{"OtherYear", "rok", "2025", 90002}),
    [](const auto& info) { return std::string(info.param.nazwa); });

// The second call breaks two rules at once: its key is already posted and its MPZ is unknown. The
// MPZ message must win, which fixes the order of the checks.
TEST_F(WersjeZakupu, UnknownProfitCentreComesBeforeThePostedKey) {
    ASSERT_EQ(wyslij(k135, Zakup{}).wynik, 0);
    Zakup z;
    z["pMPZ"] = Value("MPZ9");
    OdpowiedzZakupu o = wyslij(k135, z);
    EXPECT_EQ(o.wynik, -1);
    EXPECT_EQ(o.blad, "Nie odnaleziono MPZ o podanym symbolu (MPZ9)");
    EXPECT_EQ(control().count("rejestry_zakupu"), 1);
}

// Both calls carry the bank account number. Once the first has posted, the replacement must stop
// at the existing transfer instead of deleting the register.
TEST_F(WersjeZakupu, GroupedTransferGuardsThe135Replacement) {
    Zakup z;
    z["pRACHUNEK_BANKOWY"] = Value(kRachunek);
    ASSERT_EQ(wyslij(k135, z).wynik, 0);
    z["pAKTUALIZUJ"] = Value("T");
    OdpowiedzZakupu o = wyslij(k135, z);
    EXPECT_EQ(o.blad, "Nie można usunąć faktury ze względu na istniejący zgrupowany przelew");
}

// Two calls write into one log: the first leaves the correction and the date empty and must show
// [NULL], the second fills them. Neighbouring lines are searched as one string, so their order is
// checked along with the values.
TEST_F(WersjeZakupu, DumpOf135NamesTheCorrectionAndTheSuppliersVatDate) {
    flagi("ZAPISAC_LOG_DO_BAZY=N\r\nTESTOWANIE=T\r\n");
    Zakup z;
    z["pAKTUALIZUJ"] = Value("x");
    wyslij(k135, z);
    z["pDATA_VAT_DOSTAWCY"] = Value(dzien(2026, 3, 9));
    z["pKOREKTA"] = Value("FZ/1");
    wyslij(k135, z);
    const std::string l = dravolen::text::cp1250ToUtf8(log());
    EXPECT_NE(l.find("    pWYROZNIK: W\r\n    pKOREKTA: [NULL]\r\n    pKONTO: 202-1\r\n"), std::string::npos);
    EXPECT_NE(l.find("    pSPRZEDAWCA: \r\n    pDATA_VAT_DOSTAWCY: [NULL]\r\n    pDane: <?xml"), std::string::npos);
    EXPECT_NE(l.find("    pKOREKTA: FZ/1\r\n"), std::string::npos);
    EXPECT_NE(l.find("    pDATA_VAT_DOSTAWCY: 2026-03-09 00:00:00\r\n    pDane: "), std::string::npos);
}

// --- posted by one procedure

struct JednaWersja {
    const char* metoda;
    const char* szerokosc;  // declared width of @P_TRANSAKCJA and @P_KOREKTA
    bool log;
    // Whether the version passes pDaneXml on as @P_DANE_XML and ends its dump with it.
    bool xml;
};

void PrintTo(const JednaWersja& c, std::ostream* os) { *os << c.metoda; }

class OneProcedure : public WersjeZakupu, public ::testing::WithParamInterface<JednaWersja> {
  protected:
    // Adds the values these versions take besides the defaults; a rate of 10000 scaled units is 1.
    // The ? in pAKTUALIZUJ is neither T nor N and must reach the procedure unjudged. A version
    // without pDaneXml is not sent it.
    Zakup jednym() {
        Zakup z;
        z["pWALUTA"] = Value(dravolen::Currency::fromScaled(3690000));
        z["pSYMBOL_WALUTY"] = Value("PLN");
        z["pKURS_KSIEG"] = Value(dravolen::Currency::fromScaled(10000));
        z["pKURS_VAT"] = Value(dravolen::Currency::fromScaled(10000));
        z["pDATA_VAT_DOSTAWCY"] = Value(dzien(2026, 3, 9));
        z["pDaneXml"] = Value("<dane/>");
        z["pAKTUALIZUJ"] = Value("?");
        return z;
    }
};

// Follows one posting from the parameters to the tables, then repeats it. The service must make a
// single posting call, with no transaction of its own, and hand the values over in the procedure's
// order; a repeated key is the procedure's to answer.
TEST_P(OneProcedure, HandsEveryParameterOverAndBooksTheRegister) {
    const auto& v = GetParam();
    flagi("ZAPISAC_LOG_DO_BAZY=T\r\nTESTOWANIE=N\r\n");
    control().clear();
    OdpowiedzZakupu o = wyslij(v.metoda, jednym());
    // Stops on a failed Invoke, where wynik could still be its initial 0 and look like success.
    ASSERT_EQ(o.hr, 0) << o.bladCom;
    EXPECT_EQ(o.blad, "");
    EXPECT_EQ(o.wynik, 0);
    std::vector<std::string> wywolania;
    for (const auto& e : control().journal())
        if (e.kind == "call" && e.name != "ZWROC_UZYTKOWNIKA" && e.name != "CONTEXT_INFO_USTAW")
            wywolania.push_back(e.name);
    std::vector<std::string> oczekiwane;
    if (v.log) oczekiwane.push_back("log_hurt_rejestry_zakupu_dodaj");
    oczekiwane.push_back("DODAJ_REJESTR_ZAKUPU_HURT");
    EXPECT_EQ(wywolania, oczekiwane);
    for (const auto& e : control().journal()) EXPECT_NE(e.op, "BEGIN");
    const auto c = control().calls("DODAJ_REJESTR_ZAKUPU_HURT").at(0);
    // The order matters, since the loop below compares position by position. Null and the empty
    // text stay distinct: @P_KOREKTA is NULL but @P_SPRZEDAWCA is empty.
    const std::vector<std::pair<const char*, std::string>> parametry = {
        {"@P_ID_REJESTRU_ALT", kRejestrZakupu}, {"@P_TYP_DOKUMENTU", "RZK"}, {"@P_ID_DOKUMENTU_ALT", "NULL"},
        {"@P_SYMBOL_DOKUMENTU", "FZK"}, {"@P_ROK_EWIDENCJI", "2026"}, {"@P_MIESIAC_EWIDENCJI", "3"},
        {"@P_DATA_WYSTAWIENIA_DOK", "2026-03-10"}, {"@P_ID_FIRMY", "1"}, {"@P_MPZ", "MPZ1"}, {"@P_MPK", "MPK1"},
        {"@P_SYMBOL_REJESTRU", "RZ"}, {"@P_TRANSAKCJA", "FZ/7/2026"}, {"@P_WYROZNIK", "W"}, {"@P_KOREKTA", "NULL"},
        {"@P_KONTO_BRUTTO", "202-1"}, {"@P_KOMENTARZ", "Faktura FZ/7/2026"}, {"@P_DATA_WYSTAWIENIA", "2026-03-08"},
        {"@P_DATA_WPLYWU", "2026-03-10"}, {"@P_DATA_VAT_DOSTAWCY", "2026-03-09"}, {"@P_TERMIN_ZAPLATY", "2026-04-07"},
        {"@P_KWOTA_BRUTTO", "369"}, {"@P_WALUTA_BRUTTO", "369"}, {"@P_SYMBOL_WALUTY", "PLN"},
        {"@P_KURS_KSIEG", "1"}, {"@P_KURS_VAT", "1"}, {"@P_NOWY_DOKUMENT", "N"}, {"@P_NUMER_REJESTRU", "NULL"},
        {"@P_ODLICZENIE_VAT", "DATA_WPLYWU"}, {"@P_PLATNOSC_OD_DATY", "DATA_WPLYWU"}, {"@P_WERYFIKACJA", "N"},
        {"@P_AKTUALIZUJ", "?"}, {"@P_RACHUNEK_BANKOWY", ""}, {"@P_SPRZEDAWCA", ""}};
    // The 33 listed parameters and @P_POZYCJE make 34, and the XML makes 35 for 19_7_0. A wrong
    // count ends the test here, before the loop indexes the list.
    ASSERT_EQ(c.params.size(), parametry.size() + 1 + (v.xml ? 1 : 0));
    for (std::size_t i = 0; i < parametry.size(); ++i) {
        EXPECT_EQ(c.params[i].first, parametry[i].first);
        EXPECT_EQ(tekst(c.params[i].second), parametry[i].second) << parametry[i].first;
    }
    EXPECT_EQ(c.params[parametry.size()].first, "@P_POZYCJE");
    if (v.xml) {
        EXPECT_EQ(tekst(c.param("@P_DANE_XML")), "<dane/>");
    }
    // Booked into the tables of the step-by-step posting.
    EXPECT_EQ(ile("SELECT count(*) FROM rejestry_zakupu WHERE id_rejestru_alt = ? AND kwota_netto = 3000000",
                  {Value(kRejestrZakupu)}),
              1);
    EXPECT_EQ(control().count("pozycje_rejestru_zakupu"), 2);
    EXPECT_EQ(ile("SELECT count(*) FROM klucze_obce WHERE id_klucz_obcy = ?", {Value(kRejestrZakupu)}), 1);
    // The same key again is answered by the procedure, not by the service.
    control().clear();
    o = wyslij(v.metoda, jednym());
    EXPECT_EQ(o.wynik, 90001);
    EXPECT_EQ(o.blad, "");
    EXPECT_EQ(control().count("rejestry_zakupu"), 1);
    // The repeated call is logged too, so a logging version has two rows; clearing the journal did
    // not remove the first.
    EXPECT_EQ(control().count("log_hurt_rejestry_zakupu"), v.log ? 2 : 0);
}

// 16_3_0 declares the transaction and the correction 20 wide, the later
// versions 40: a 30-character transaction reaches the database cut or whole.
TEST_P(OneProcedure, TransactionWidthOfTheComponent) {
    const auto& v = GetParam();
    Zakup z = jednym();
    z["pTRANSAKCJA"] = Value(std::string(30, 'T'));
    z["pKOREKTA"] = Value(std::string(30, 'K'));
    wyslij(v.metoda, z);
    const auto c = control().calls("DODAJ_REJESTR_ZAKUPU_HURT").at(0);
    const std::size_t szerokosc = std::stoul(v.szerokosc);
    // min(30, 20) leaves 20 characters for 16_3_0, min(30, 40) leaves all 30 for the later
    // versions.
    EXPECT_EQ(c.param("@P_TRANSAKCJA").asString(), std::string(std::min<std::size_t>(30, szerokosc), 'T'));
    EXPECT_EQ(c.param("@P_KOREKTA").asString(), std::string(std::min<std::size_t>(30, szerokosc), 'K'));
}

// Covers two outcomes of the same procedure: its return value becomes the answer unchanged with no
// error text, while its failure becomes -1 with the cause after a fixed lead.
TEST_P(OneProcedure, AnswersWhatTheProcedureAnswersOrItsFailure) {
    const auto& v = GetParam();
    dravolen::accountingdb::ForcedAnswer juz;
    juz.returnValue = 90001;
    control().forceAnswer("DODAJ_REJESTR_ZAKUPU_HURT", 1, juz);
    OdpowiedzZakupu o = wyslij(v.metoda, jednym());
    EXPECT_EQ(o.wynik, 90001);
    EXPECT_EQ(o.blad, "");
    // The forced answer used up call 1, so the failure is set for call 2.
    control().injectFailure("DODAJ_REJESTR_ZAKUPU_HURT", 2, "odmowa bazy");
    o = wyslij(v.metoda, jednym());
    EXPECT_EQ(o.wynik, -1);
    EXPECT_EQ(o.blad, "Błąd podczas księgowania rejestru zakupu -> odmowa bazy");
    EXPECT_EQ(wierszeLogu(v.metoda), 1);
    EXPECT_EQ(control().count("rejestry_zakupu"), 0);
    EXPECT_FALSE(modul().conn.connected());
}

// With TESTOWANIE on, the dump lists the version's own parameters line by
// line, the packet last; only 19_7_0 adds pDaneXml after it.
TEST_P(OneProcedure, TheDumpListsTheVersionsOwnParametersLineByLine) {
    const auto& v = GetParam();
    flagi("ZAPISAC_LOG_DO_BAZY=N\r\nTESTOWANIE=T\r\n");
    Zakup z = jednym();
    wyslij(v.metoda, z);
    const std::string pakiet = z["Dane"].asString();
    // Compared to the letter, uneven spacing included: pNOWY_DOKUMENT, pTYP_DOKUMENTU and
    // pSYMBOL_DOKUMENTU have no blank after the colon. Amounts show two decimals and a comma, so
    // 3690000 reads 369,00 and a rate of 10000 reads 1,00.
    const std::string oczekiwany =
        std::string("PARAMETRY:\r\n    pLogin: test\r\n    pNOWY_DOKUMENT:N\r\n    pTYP_DOKUMENTU:RZK\r\n"
                    "    pSYMBOL_DOKUMENTU:FZK\r\n    pDATA_WYSTAWIENIA_DOK: 2026-03-10 00:00:00\r\n    pROK: 2026\r\n"
                    "    pMIESIAC: 3\r\n    pID_REJESTRU_ALT: ") +
        kRejestrZakupu +
        "\r\n    pNUMER_REJESTRU: [NULL]\r\n    pSYMBOL_REJESTRU: RZ\r\n    pMPZ: MPZ1\r\n    pMPK: MPK1\r\n"
        "    pID_FIRMY: 1\r\n    pTRANSAKCJA: FZ/7/2026\r\n    pWYROZNIK: W\r\n    pKOREKTA: [NULL]\r\n"
        "    pKONTO: 202-1\r\n    pKOMENTARZ: Faktura FZ/7/2026\r\n    pDATA_WYSTAWIENIA: 2026-03-08 00:00:00\r\n"
        "    pDATA_WPLYWU: 2026-03-10 00:00:00\r\n    pTERMIN_ZAPLATY: 2026-04-07 00:00:00\r\n    pKWOTA: 369,00\r\n"
        "    pWALUTA: 369,00\r\n    pSYMBOL_WALUTY: PLN\r\n    pKURS_KSIEG: 1,00\r\n    pKURS_VAT: 1,00\r\n"
        "    pODLICZENIE_VAT: DATA_WPLYWU\r\n    pPLATNOSC_OD_DATY: DATA_WPLYWU\r\n    pWERYFIKACJA: N\r\n"
        "    pAKTUALIZUJ: ?\r\n    pRACHUNEK_BANKOWY: \r\n    pSPRZEDAWCA: \r\n"
        "    pDATA_VAT_DOSTAWCY: 2026-03-09 00:00:00\r\n    pDane: " +
        pakiet + (v.xml ? "\r\n    pDaneXml: <dane/>" : "");
    const std::string l = dravolen::text::cp1250ToUtf8(log());
    const std::size_t at = l.find("PARAMETRY:");
    ASSERT_NE(at, std::string::npos) << l;
    EXPECT_EQ(l.substr(at, oczekiwany.size()), oczekiwany);
    // Looks at up to two characters after the expected text: the log must end there or start a new
    // line, so surplus text on the last line can't slip through.
    const std::string dalej = l.substr(at + oczekiwany.size(), 2);
    EXPECT_TRUE(dalej.empty() || dalej == "\r\n") << dalej;
    EXPECT_EQ(l.find("pDaneXml") != std::string::npos, v.xml);
}

// 17_2_0 and 19_7_0 must make no log call even with the flag on; 17_2_0 is the plain case with
// neither log nor XML.
INSTANTIATE_TEST_SUITE_P(Wersje, OneProcedure,
                         ::testing::Values(JednaWersja{"HurtRejestrZakupuDodaj_16_3_0", "20", true, false},
                                           JednaWersja{"HurtRejestrZakupuDodaj_17_2_0", "40", false, false},
                                           JednaWersja{"HurtRejestrZakupuDodaj_19_7_0", "40", false, true}),
                         [](const auto& info) { return std::string(info.param.metoda); });

// Gives a rate with four decimals: 43219 is 4.3219, shown as 4,32. The closing tag of the packet
// must be followed directly by the XML line.
TEST_F(WersjeZakupu, DumpOf197EndsWithTheFurtherXml) {
    flagi("ZAPISAC_LOG_DO_BAZY=N\r\nTESTOWANIE=T\r\n");
    Zakup z;
    z["pDaneXml"] = Value("<dane/>");
    z["pKURS_KSIEG"] = Value(dravolen::Currency::fromScaled(43219));
    wyslij("HurtRejestrZakupuDodaj_19_7_0", z);
    const std::string l = dravolen::text::cp1250ToUtf8(log());
    EXPECT_NE(l.find("    pNUMER_REJESTRU: [NULL]\r\n    pSYMBOL_REJESTRU: RZ\r\n"), std::string::npos) << l;
    EXPECT_NE(l.find("    pKURS_KSIEG: 4,32\r\n"), std::string::npos);
    EXPECT_NE(l.find("    pDATA_VAT_DOSTAWCY: [NULL]\r\n    pDane: <?xml"), std::string::npos);
    EXPECT_NE(l.find("</DATAPACKET>\r\n    pDaneXml: <dane/>"), std::string::npos);
}

}  // namespace
