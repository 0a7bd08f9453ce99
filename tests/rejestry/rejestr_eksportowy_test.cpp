// The export register posting: what it leaves in the accounting database,
// its replacement, its refusals and the fault walk over every write.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "accountingdb/schema.h"
#include "service/sprawdzenia.h"
#include "accountingdb/schema.h"
#include "tests/rejestry/eksport_fixture.h"

using dravolen::Currency;
using dravolen::Value;
using namespace dravolen::testing;

namespace {

constexpr const char* k960 = "HurtRejestrEksportowyDodaj_9_6_0";
constexpr const char* kInnyRejestr = "{E5E00001-0000-4000-8000-000000000002}";
constexpr const char* kInnyKlucz = "{E5E00002-0000-4000-8000-000000000002}";

class RejestrEksportowy : public EksportTest {
  protected:
    struct Stan {
        std::int64_t rejestry, pozycje, klucze, dokumenty;
        bool operator==(const Stan&) const = default;
    };
    Stan stan() {
        return {control().count("rejestry_sprzedazy"), control().count("pozycje_rejestru_sprzedazy"),
                control().count("klucze_obce"), control().count("dok_ksieg")};
    }
    // The import-error rows of the calls so far.
    std::vector<std::string> bledyImportu() {
        std::vector<std::string> out;
        for (const auto& r : control().query("SELECT blad FROM log_import_bledy ORDER BY id").rows)
            out.push_back(dravolen::text::cp1250ToUtf8(r[0].asString()));
        return out;
    }
};

TEST_F(RejestrEksportowy, SameKeyAgainIsRefusedOrReplacedKeepingNumberAndDocument) {
    Eksport e;
    ASSERT_EQ(wyslij(k960, e).wynik, 0);
    const Value numer = jedna("SELECT numer FROM rejestry_sprzedazy");
    const Value dokument = jedna("SELECT id_dokumentu_alt FROM rejestry_sprzedazy");
    const auto importy = control().count("log_import_rs");

    auto n = wyslij(k960, e);
    EXPECT_EQ(n.wynik, 90001);
    EXPECT_EQ(n.blad, std::string("Zapis o takim kluczu został zaksięgowany -> ") + kKluczEksportu);
    EXPECT_EQ(control().count("log_import_rs"), importy);
    EXPECT_EQ(wierszeLogu(k960), 0);

    e["pAKTUALIZUJ"] = Value("T");
    e["pKWOTA"] = Value(Currency::fromScaled(3470000));
    auto t = wyslij(k960, e);
    EXPECT_EQ(t.blad, "");
    EXPECT_EQ(t.wynik, 90002);
    EXPECT_EQ(control().count("rejestry_sprzedazy"), 1);
    EXPECT_EQ(jedna("SELECT numer FROM rejestry_sprzedazy"), numer);
    EXPECT_EQ(jedna("SELECT id_dokumentu_alt FROM rejestry_sprzedazy").asString(), dokument.asString());
    EXPECT_EQ(t.wyjscia["pID_DOKUMENTU_ALT"].asString(), dokument.asString());
    EXPECT_DOUBLE_EQ(jedna("SELECT kwota FROM rejestry_sprzedazy").asDouble(), 347.0);
    EXPECT_EQ(control().count("dok_ksieg"), 1);
    EXPECT_EQ(control().count("pozycje_rejestru_sprzedazy"), 2);
    EXPECT_EQ(control().count("klucze_obce"), 1);
}

// The earlier register of a key is deleted only after every read-only
// refusal has passed: a refused replacement leaves it as it was.
struct OdmowaZastapienia {
    const char* nazwa;
    const char* parametr;
    const char* wartosc;
    const char* blad;
};

class ReplacementRefusalsOfExport : public RejestrEksportowy,
                                    public ::testing::WithParamInterface<OdmowaZastapienia> {};

TEST_P(ReplacementRefusalsOfExport, KeepTheEarlierRegister) {
    const auto& c = GetParam();
    Eksport e;
    ASSERT_EQ(wyslij(k960, e).wynik, 0);
    const Stan przed = stan();
    control().clear();
    e["pAKTUALIZUJ"] = Value("T");
    e[c.parametr] = Value(c.wartosc);
    auto o = wyslij(k960, e);
    EXPECT_EQ(o.wynik, -1);
    EXPECT_EQ(o.blad, c.blad);
    EXPECT_EQ(stan(), przed);
    EXPECT_TRUE(control().calls("USUN_REJESTR_EKSPORTOWY").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Odmowy, ReplacementRefusalsOfExport,
    ::testing::Values(
        OdmowaZastapienia{"RegisterSymbol", "pSYMBOL_REJESTRU", "XXX",
                          "Nie odnaleziono w słowniku rejestru o podanym symbolu -> XXX"},
        OdmowaZastapienia{"RegisterOfAnotherKind", "pSYMBOL_REJESTRU", "RS",
                          "W słowniku znaleziono rejestr o podanym symbolu, ale jest niezgodny z podanym typem -> "
                          "RS,RSE"},
        OdmowaZastapienia{"DocumentSymbol", "pSYMBOL_DOKUMENTU", "XX",
                          "Nie odnaleziono w słowniku dokumentu o podanym symbolu -> XX"},
        OdmowaZastapienia{"CostCentre", "pMPK", "MPK9", "Nie odnaleziono MPK o podanym symbolu (MPK9)"},
        OdmowaZastapienia{"NoCurrency", "pSYMBOL_WALUTY", "", "Symbol waluty musi zostać podany"}),
    [](const auto& info) { return std::string(info.param.nazwa); });

// A replacement under another register identifier deletes nothing: the
// key is still posted, and the call is refused instead of posting the key
// a second time.
TEST_F(RejestrEksportowy, ReplacementUnderAnotherIdentifierIsRefused) {
    Eksport e;
    ASSERT_EQ(wyslij(k960, e).wynik, 0);
    const Stan przed = stan();
    e["pAKTUALIZUJ"] = Value("T");
    e["pID_REJESTRU_ALT"] = Value(kInnyRejestr);
    auto o = wyslij(k960, e);
    EXPECT_EQ(o.wynik, -1);
    EXPECT_EQ(o.blad, std::string("Błąd podczas usuwania rejestru -> ") + kInnyRejestr +
                          " Zapis o takim kluczu został zaksięgowany -> " + kKluczEksportu);
    EXPECT_EQ(stan(), przed);
    EXPECT_EQ(ile("SELECT count(*) FROM rejestry_sprzedazy WHERE id_rejestru_alt = ?", {Value(kRejestrEksportowy)}), 1);
    EXPECT_EQ(wierszeLogu(k960), 1);
}

// A failed deletion of the replaced register is named with its message.
TEST_F(RejestrEksportowy, FailedDeletionOfTheReplacedRegisterIsReported) {
    Eksport e;
    ASSERT_EQ(wyslij(k960, e).wynik, 0);
    const Stan przed = stan();
    control().injectFailure("USUN_REJESTR_EKSPORTOWY", 1, "odmowa usuwania");
    e["pAKTUALIZUJ"] = Value("T");
    auto o = wyslij(k960, e);
    EXPECT_EQ(o.wynik, -1);
    EXPECT_EQ(o.blad, std::string("Błąd podczas usuwania rejestru -> ") + kRejestrEksportowy + " odmowa usuwania");
    EXPECT_EQ(stan(), przed);
}

// A header refused because another caller's register holds the
// identifier: that register stays, only the document this call made goes.
TEST_F(RejestrEksportowy, RefusedHeaderDeletesNothingOfTheOtherRegister) {
    Eksport inny;
    inny["pID_KLUCZ_OBCY"] = Value(kInnyKlucz);
    ASSERT_EQ(wyslij(k960, inny).wynik, 0);
    const Stan przed = stan();
    control().clear();
    // The comparison answers "not posted", as for a register of another kind.
    control().forceAnswer("API_SPRAWDZ_REJESTR_EKSPORTOWY_TRANS", 1, dravolen::accountingdb::ForcedAnswer{});
    Eksport e;
    e["pSYMBOL_WALUTY"] = Value("EUR");
    auto o = wyslij(k960, e);
    EXPECT_EQ(o.wynik, -1);
    EXPECT_EQ(o.blad.rfind("Błąd podczas dodawania rejestru -> ", 0), 0u) << o.blad;
    EXPECT_EQ(stan(), przed);
    EXPECT_TRUE(control().calls("USUN_REJESTR_EKSPORTOWY").empty());
    EXPECT_EQ(control().calls("API_USUN_PUSTY_DOKUMENT").size(), 1u);
    ASSERT_EQ(bledyImportu().size(), 1u);
    EXPECT_EQ(bledyImportu()[0], o.blad + "[5]");
}

// A profit centre given but unknown is refused before any write; an empty
// one stays Null.
TEST_F(RejestrEksportowy, UnknownProfitCentreWritesNothing) {
    const Stan przed = stan();
    Eksport e;
    e["pMPZ"] = Value("MPZ9");
    auto o = wyslij(k960, e);
    EXPECT_EQ(o.wynik, -1);
    EXPECT_EQ(o.blad, "Nie odnaleziono MPZ o podanym symbolu (MPZ9)");
    EXPECT_EQ(stan(), przed);
    EXPECT_EQ(control().count("log_import_rs"), 0);
    EXPECT_EQ(wierszeLogu(k960), 0);

    e["pMPZ"] = Value("");
    ASSERT_EQ(wyslij(k960, e).wynik, 0);
    EXPECT_TRUE(jedna("SELECT id_mpz FROM rejestry_sprzedazy").isNull());
}

TEST_F(RejestrEksportowy, IdenticalRegisterAnswersZeroAndWritesOnlyItsLogRow) {
    Eksport e;
    ASSERT_EQ(wyslij(k960, e).wynik, 0);
    const Stan przed = stan();
    control().exec("DELETE FROM klucze_obce");  // the same register under a key not posted any more
    auto o = wyslij(k960, e);
    EXPECT_EQ(o.wynik, 0);
    EXPECT_EQ(o.blad, "");
    EXPECT_EQ(control().count("log_import_rs"), 2);
    EXPECT_EQ(stan().rejestry, przed.rejestry);
    EXPECT_EQ(stan().dokumenty, przed.dokumenty);
    EXPECT_EQ(wierszeLogu(k960), 0);
}

struct Niezgodnosc {
    const char* nazwa;
    const char* parametr;
    Value wartosc;
    const char* blad;
};

class DifferingRegister : public RejestrEksportowy, public ::testing::WithParamInterface<Niezgodnosc> {};

TEST_P(DifferingRegister, IsRefusedWithAnImportErrorRow) {
    const auto& c = GetParam();
    Eksport e;
    ASSERT_EQ(wyslij(k960, e).wynik, 0);
    control().exec("DELETE FROM klucze_obce");
    e[c.parametr] = c.wartosc;
    auto o = wyslij(k960, e);
    EXPECT_EQ(o.wynik, -1);
    EXPECT_EQ(o.blad, std::string(c.blad) + kRejestrEksportowy);
    EXPECT_EQ(bledyImportu(), std::vector<std::string>{o.blad + "[1]"});
    EXPECT_EQ(wierszeLogu(k960), 0);
    EXPECT_EQ(control().count("rejestry_sprzedazy"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Niezgodne, DifferingRegister,
    ::testing::Values(
        Niezgodnosc{"Header", "pKONTO", Value("201-9"),
                    "Rejestr o podanym identyfikatorze został już zaksięgowany ale ma niezgodne pola "
                    "\"TRANSAKCJA\", \"KONTO\" lub \"KWOTA\" -> "},
        Niezgodnosc{"Positions", "pPozycje", Value(pakietEksportu({PozycjaEksportu{"300.00", "40.00"}})),
                    "Rejestr o podanym identyfikatorze został już zaksięgowany ale ma niezgodne pozycje "
                    "rejestru -> "}),
    [](const auto& info) { return std::string(info.param.nazwa); });

TEST_F(RejestrEksportowy, ParameterFaultsAreAnsweredBeforeAnyWrite) {
    struct Przypadek {
        const char* parametr;
        Value wartosc;
        const char* blad;
        bool logowanie;  // the call logged in before it refused
    };
    const Przypadek przypadki[] = {
        {"pAKTUALIZUJ", Value("t"), "Parametr \"pAKTUALIZUJ\" może przyjmować wartości \"T\" lub \"N\"", false},
        {"pAKTUALIZUJ", Value(""), "Parametr \"pAKTUALIZUJ\" może przyjmować wartości \"T\" lub \"N\"", false},
        {"pTYP_DOKUMENTU", Value("rs"), "Niepoprawny rodzaj rejestru -> \"RS\"", true},
        {"pPozycje", Value(pakietEksportu({})), "Nie można zaksięgować rejestru bez pozycji", true},
    };
    for (const auto& c : przypadki) {
        SCOPED_TRACE(std::string(c.parametr) + "=" + c.wartosc.asString());
        control().clear();
        Eksport e;
        e[c.parametr] = c.wartosc;
        e["pID_REJESTRU_ALT"] = Value();
        const int linie = wierszeLogu(k960);
        auto o = wyslij(k960, e);
        ASSERT_EQ(o.hr, 0) << o.bladCom;
        EXPECT_EQ(o.wynik, -1);
        EXPECT_EQ(o.blad, c.blad);
        EXPECT_EQ(wierszeLogu(k960), linie + 1);
        bool zalogowany = false;
        for (const auto& j : control().journal()) zalogowany = zalogowany || j.kind == "login";
        EXPECT_EQ(zalogowany, c.logowanie);
        // A Null register identifier gets a new one once the call has logged in.
        EXPECT_EQ(o.wyjscia["pID_REJESTRU_ALT"].isNull(), !c.logowanie);
        EXPECT_EQ(control().count("log_import_rs"), 0);
        EXPECT_FALSE(modul().conn.connected());
    }
}

TEST_F(RejestrEksportowy, KindInLowerCaseIsAcceptedAndAskedAsGiven) {
    Eksport e;
    e["pTYP_DOKUMENTU"] = Value("rse");
    auto o = wyslij(k960, e);
    EXPECT_EQ(o.blad, "");
    EXPECT_EQ(o.wynik, 0);
    EXPECT_EQ(control().calls("API_SPRAWDZ_DOKUMENT_SLOWNIK").at(0).param("@TYP_DOKUMENTU").asString(), "rse");
    EXPECT_EQ(control().calls("API_ZWROC_ID_REJESTRU").at(0).param("@RODZAJ").asString(), "RSE");
}

// A document of another currency is taken only when it is the caller's own
// and the only one; PLN takes the document found.
TEST_F(RejestrEksportowy, DocumentOfTheCurrencyIsReusedOnlyWhenNamed) {
    Eksport e;
    e["pSYMBOL_WALUTY"] = Value("EUR");
    auto pierwszy = wyslij(k960, e);
    ASSERT_EQ(pierwszy.wynik, 0);
    const Value dokument = pierwszy.wyjscia["pID_DOKUMENTU_ALT"];
    Eksport drugi = e;
    drugi["pID_KLUCZ_OBCY"] = Value(kInnyKlucz);
    drugi["pID_REJESTRU_ALT"] = Value(kInnyRejestr);
    auto nowy = wyslij(k960, drugi);
    ASSERT_EQ(nowy.wynik, 0);
    EXPECT_NE(nowy.wyjscia["pID_DOKUMENTU_ALT"].asString(), dokument.asString());
    EXPECT_EQ(control().count("dok_ksieg"), 2);
    control().exec("DELETE FROM rejestry_sprzedazy WHERE id_rejestru_alt = ?", {Value(kInnyRejestr)});
    control().exec("DELETE FROM klucze_obce WHERE id_rejestru_alt = ?", {Value(kInnyRejestr)});
    control().exec("DELETE FROM dok_ksieg WHERE id_dokumentu_alt = ?", {nowy.wyjscia["pID_DOKUMENTU_ALT"]});
    std::string maleLitery = dokument.asString();
    for (char& c : maleLitery) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    drugi["pID_DOKUMENTU_ALT"] = Value(maleLitery);
    auto nazwany = wyslij(k960, drugi);
    ASSERT_EQ(nazwany.wynik, 0);
    EXPECT_EQ(control().count("dok_ksieg"), 1);
    EXPECT_EQ(ile("SELECT count(*) FROM rejestry_sprzedazy WHERE id_dokumentu_alt = ?", {dokument}), 2);
}

// Every write of every version fails in turn: nothing of the call is left
// but what pblad reports (the import log and its error row, the accounts
// created before the failure).
struct Zapis {
    const char* procedura;
    int nr;
    const char* prefiks;
    const char* kod;  // the import-error row's step code, or none
    bool sprzedawca = false;  // only where the seller is written
};

const Zapis kZapisy[] = {
    {"LOG_IMPORT_REJESTRY_SPRZEDAZY", 1, "Błąd podczas zapisywania rejestru (log)-> ", nullptr},
    {"SPRAWDZ_UTWORZ_KONTO", 1, "Błąd podczas tworzenia konta brutto -> ", "[2]"},
    {"SPRAWDZ_UTWORZ_KONTO", 2, "Błąd podczas tworzenia konta netto -> ", "[3]"},
    {"SPRAWDZ_UTWORZ_KONTO", 3, "Błąd podczas tworzenia konta netto -> ", "[3]"},
    {"SPRAWDZ_UTWORZ_KONTO", 4, "Błąd podczas tworzenia konta vat -> ", "[4]"},
    {"API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY", 1, "Błąd podczas odczytywania parametrów dokumentu -> ", nullptr},
    {"DODAJ_REJESTR_EKSPORTOWY", 1, "Błąd podczas dodawania rejestru -> ", "[5]"},
    {"API_DODAJ_KLUCZE_OBCE", 1, "Błąd podczas dodawania rejestru -> ", "[5]"},
    {"API_UZUPELNIJ_SPRZEDAWCE", 1, "Błąd podczas dodawania rejestru -> ", "[5]", true},
    {"DODAJ_POZYCJE_REJESTRU_EKSPORTOWEGO", 1, "Błąd podczas dodawania rejestru -> ", "[5]"},
    {"DODAJ_POZYCJE_REJESTRU_EKSPORTOWEGO", 2, "Błąd podczas dodawania rejestru -> ", "[5]"},
};

class FaultWalkOfExport : public RejestrEksportowy, public ::testing::WithParamInterface<WersjaEksportu> {};

TEST_P(FaultWalkOfExport, EveryFailedWriteLeavesNothingOfTheCallButWhatPbladReports) {
    const std::string metoda = GetParam().metoda;
    const Stan przed = stan();
    for (const Zapis& z : kZapisy) {
        if (z.sprzedawca && !GetParam().sprzedawca) continue;
        SCOPED_TRACE(std::string(z.procedura) + " #" + std::to_string(z.nr));
        control().exec("DELETE FROM log_import_rs");
        control().exec("DELETE FROM log_import_bledy");
        control().clear();
        const std::string message = std::string("odmowa ") + z.procedura;
        control().injectFailure(z.procedura, z.nr, message);
        const int linie = wierszeLogu(metoda);
        auto o = wyslij(metoda, Eksport{});
        ASSERT_EQ(o.hr, 0) << o.bladCom;
        EXPECT_EQ(o.wynik, -1);
        ASSERT_EQ(control().calls(z.procedura).size(), static_cast<size_t>(z.nr)) << "the walk is out of step";
        EXPECT_EQ(o.blad, z.prefiks + message);
        EXPECT_EQ(stan(), przed);  // the document this call created is gone again
        EXPECT_EQ(control().count("log_import_rs"), std::string(z.procedura) == "LOG_IMPORT_REJESTRY_SPRZEDAZY" ? 0 : 1);
        EXPECT_EQ(bledyImportu(), z.kod ? std::vector<std::string>{o.blad + z.kod} : std::vector<std::string>{});
        EXPECT_EQ(wierszeLogu(metoda), linie + 1 + (GetParam().sprzedawca ? 1 : 0));
        EXPECT_NE(log().find(cp("(" + metoda + ") - " + o.blad)), std::string::npos);
        int otwarte = 0;
        for (const auto& e : control().journal()) {
            if (e.op == "BEGIN") ++otwarte;
            if (e.op == "COMMIT" || e.op == "ROLLBACK") otwarte = 0;
        }
        EXPECT_EQ(otwarte, 0);
        EXPECT_FALSE(modul().conn.connected());
    }
}

INSTANTIATE_TEST_SUITE_P(Wersje, FaultWalkOfExport, ::testing::ValuesIn(kWersjeEksportu),
                         [](const auto& info) { return std::string(info.param.metoda); });

// A failing position whose compensating deletions fail too: the register's
// deletion is named in pblad; a failed document deletion is appended as
// its message alone.
TEST_F(RejestrEksportowy, FailedDeletionsOfTheCompensationAreAppended) {
    control().injectFailure("DODAJ_POZYCJE_REJESTRU_EKSPORTOWEGO", 2, "odmowa pozycji");
    control().injectFailure("USUN_REJESTR_EKSPORTOWY", 1, "odmowa usuwania");
    auto o = wyslij(k960, Eksport{});
    EXPECT_EQ(o.wynik, -1);
    EXPECT_EQ(o.blad, std::string("Błąd podczas dodawania rejestru -> odmowa pozycji") +
                          "Błąd podczas usuwania rejestru -> " + kRejestrEksportowy + " odmowa usuwania");
    EXPECT_EQ(control().count("rejestry_sprzedazy"), 1);
    EXPECT_TRUE(control().calls("API_USUN_PUSTY_DOKUMENT").empty());

    control().exec("DELETE FROM pozycje_rejestru_sprzedazy");
    control().exec("DELETE FROM rejestry_sprzedazy");
    control().exec("DELETE FROM klucze_obce");
    control().exec("DELETE FROM dok_ksieg");
    control().clear();
    control().injectFailure("DODAJ_POZYCJE_REJESTRU_EKSPORTOWEGO", 1, "odmowa pozycji");
    control().injectFailure("API_USUN_PUSTY_DOKUMENT", 1, "odmowa dokumentu");
    o = wyslij(k960, Eksport{});
    EXPECT_EQ(o.blad, "Błąd podczas dodawania rejestru -> odmowa pozycjiodmowa dokumentu");
    EXPECT_EQ(control().count("rejestry_sprzedazy"), 0);
}

// A compensation whose register deletion answers no document hands no
// Null identifier to the empty-document deletion.
TEST_F(RejestrEksportowy, NullDocumentOfTheDeletionIsNotDeleted) {
    control().injectFailure("DODAJ_POZYCJE_REJESTRU_EKSPORTOWEGO", 1, "odmowa");
    dravolen::accountingdb::ForcedAnswer brak;
    brak.outputs = {{"@NUMER_REJESTRU", Value()}, {"@ID_DOKUMENTU_ALT", Value()}};
    control().forceAnswer("USUN_REJESTR_EKSPORTOWY", 1, brak);
    auto o = wyslij(k960, Eksport{});
    EXPECT_EQ(o.wynik, -1);
    EXPECT_EQ(o.blad, "Błąd podczas dodawania rejestru -> odmowa");
    EXPECT_TRUE(control().calls("API_USUN_PUSTY_DOKUMENT").empty());
    EXPECT_TRUE(o.wyjscia["pID_DOKUMENTU_ALT"].isNull());
}

// A failed position of a register booked into a document found for it:
// the register goes, the document and its other register stay.
TEST_F(RejestrEksportowy, FoundDocumentIsLeftToItsOtherRegisters) {
    Eksport inny;
    inny["pID_KLUCZ_OBCY"] = Value(kInnyKlucz);
    inny["pID_REJESTRU_ALT"] = Value(kInnyRejestr);
    ASSERT_EQ(wyslij(k960, inny).wynik, 0);
    const Stan przed = stan();
    control().clear();
    control().injectFailure("DODAJ_POZYCJE_REJESTRU_EKSPORTOWEGO", 2, "odmowa");
    auto o = wyslij(k960, Eksport{});
    EXPECT_EQ(o.wynik, -1);
    EXPECT_EQ(o.blad, "Błąd podczas dodawania rejestru -> odmowa");
    EXPECT_EQ(stan(), przed);
    EXPECT_TRUE(control().calls("API_USUN_PUSTY_DOKUMENT").empty());
}

// Every table that holds registers counts in the emptiness check: a
// document with an export register is not deleted as empty.
TEST_F(RejestrEksportowy, DocumentHoldingAnExportRegisterIsNotEmpty) {
    auto o = wyslij(k960, Eksport{});
    ASSERT_EQ(o.wynik, 0);
    std::string blad;
    modul().ZalogujUzytkownika("test");
    dravolen::service::UsunPustyDokument(modul(), o.wyjscia["pID_DOKUMENTU_ALT"].asString(), blad);
    modul().ZamknijPolaczenie();
    EXPECT_EQ(control().count("dok_ksieg"), 1);
    EXPECT_EQ(control().count("rejestry_sprzedazy"), 1);
}

}  // namespace

namespace {

// A file of the schema before export registers (its sales-register table
// refuses the kind RSE and lacks the customs dates) is brought up to date
// when the next call opens it.
TEST_F(RejestrEksportowy, FileOfAnEarlierSchemaTakesExportRegisters) {
    {
        dravolen::accountingdb::Db db(databaseFile, false);
        db.exec("ALTER TABLE rejestry_sprzedazy DROP COLUMN data_odprawy_celnej");
        db.exec("ALTER TABLE rejestry_sprzedazy DROP COLUMN data_potw_odprawy");
        dravolen::accountingdb::Stmt wersja(db, "PRAGMA schema_version");
        ASSERT_TRUE(wersja.step());
        const auto schemat = wersja.integer(0);
        db.exec("PRAGMA writable_schema = ON");
        db.exec("UPDATE sqlite_master SET sql = replace(sql, '''RS'', ''RSW'', ''RSE''', '''RS'', ''RSW''')"
                " WHERE name = 'rejestry_sprzedazy'");
        db.exec("PRAGMA schema_version = " + std::to_string(schemat + 1));
        db.exec("PRAGMA writable_schema = OFF");
        db.exec("UPDATE schemat SET wersja = 4");
    }
    EXPECT_ANY_THROW(control().exec("INSERT INTO rejestry_sprzedazy (id_rejestru_alt, rodzaj, id_firmy)"
                                    " VALUES ('{E5E00009-0000-4000-8000-000000000001}', 'RSE', 1)"));
    auto o = wyslij(k960, Eksport{});
    EXPECT_EQ(o.blad, "");
    EXPECT_EQ(o.wynik, 0);
    EXPECT_EQ(ile("SELECT count(*) FROM rejestry_sprzedazy WHERE rodzaj = 'RSE' AND data_potw_odprawy IS NOT NULL"), 1);
    EXPECT_EQ(ile("SELECT max(wersja) FROM schemat"), dravolen::accountingdb::kSchemaVersion);
}

}  // namespace
