// The step-by-step sales posting, version 9_6_0: what a register leaves in
// the accounting database, its replacement, and the answers to a call that
// cannot be booked.
#include <gtest/gtest.h>

#include <functional>

#include "tests/sprzedaz/sprzedaz_fixture.h"

using dravolen::Value;
using dravolen::testing::Ksiegowanie;
using dravolen::testing::Odpowiedz;
using dravolen::testing::Pozycja;
using dravolen::testing::Rejestr;

namespace {

constexpr const char* kPosting1 = "{A0000000-0000-4000-8000-000000000001}";
constexpr const char* kPosting2 = "{A0000000-0000-4000-8000-000000000002}";

// The register kind, with the dictionary symbols of that kind.
void ustawRodzaj(Rejestr& r, const std::string& typ) {
    r.typ = typ;
    if (typ == "RSW") {
        r.symbolRejestru = "RSW";
        r.symbolDokumentu = "FVW";
    }
}

class RejestrSprzedazy : public dravolen::testing::SprzedazTest {
  protected:
    // Two positions (the second with a VAT cost centre equal to the profit
    // centre) and two postings.
    Rejestr zKsiegowaniami() {
        Rejestr r;
        Pozycja druga;
        druga.netto = "200.00";
        druga.vat = "46.00";
        druga.kontoNetto = "701-2";
        druga.mpkNetto = "MPZ1";
        druga.mpkVat = "MPK1";
        r.pozycje = dravolen::testing::pozycje({Pozycja{}, druga});
        r.kwota = 3690000;
        r.obslugaKsiegowan = "t";
        r.ksiegowania = dravolen::testing::ksiegowania(
            {{kPosting1, "201-1", "369.00", "0"}, {kPosting2, "702-9", "0", "369.00"}});
        return r;
    }

    std::int64_t rejestry() { return control().count("rejestry_sprzedazy"); }
};

TEST_F(RejestrSprzedazy, NewKeyBooksHeaderPositionsDocumentPostingsAndKey) {
    Rejestr r = zKsiegowaniami();
    Odpowiedz o = wyslij(r);
    ASSERT_EQ(o.hr, 0) << o.bladCom;
    EXPECT_EQ(o.blad, "");
    EXPECT_EQ(o.wynik, 0);
    const std::string id = o.idRejestru.asString();
    EXPECT_EQ(id.size(), 38u);
    const std::string dokument = o.idDokumentu.asString();

    auto header = control().query(
        "SELECT rodzaj, numer, id_dokumentu_alt, id_mpz, id_mpk, id_klucz_obcy, kwota, "
        "kwota_netto, kwota_vat,"
        " konto, transakcja FROM rejestry_sprzedazy WHERE id_rejestru_alt = ?",
        {Value(id)});
    ASSERT_EQ(header.rows.size(), 1u);
    const auto& h = header.rows[0];
    EXPECT_EQ(h[0].asString(), "RS");
    EXPECT_EQ(h[1].asInt(), 1);
    EXPECT_EQ(h[2].asString(), dokument);
    EXPECT_EQ(h[3].asInt(), 1);
    EXPECT_EQ(h[5].asString(), r.klucz.asString());
    EXPECT_DOUBLE_EQ(h[6].asDouble(), 369.0);
    EXPECT_DOUBLE_EQ(h[7].asDouble(), 300.0);
    EXPECT_DOUBLE_EQ(h[8].asDouble(), 69.0);
    EXPECT_EQ(h[9].asString(), "201-1");

    // Cost centres: MPK1 looked up, MPZ1 taken from the profit centre, an empty one Null.
    auto positions = control().query(
        "SELECT p.id_mpk_netto, p.id_mpk_vat, p.konto_netto, p.wyroznik, p.id_poza_rej FROM "
        "pozycje_rejestru_sprzedazy p"
        " JOIN rejestry_sprzedazy r ON r.id_rejestru = p.id_rejestru WHERE r.id_rejestru_alt = ? "
        "ORDER BY p.id_pozycji",
        {Value(id)});
    ASSERT_EQ(positions.rows.size(), 2u);
    EXPECT_EQ(positions.rows[0][0].asInt(), 1);
    EXPECT_TRUE(positions.rows[0][1].isNull());
    EXPECT_EQ(positions.rows[1][0].asInt(), 1);
    EXPECT_EQ(positions.rows[1][1].asInt(), 1);
    EXPECT_EQ(positions.rows[1][2].asString(), "701-2");
    EXPECT_EQ(positions.rows[0][3].asString(), "D");
    EXPECT_TRUE(positions.rows[0][4].isNull());  // PLN: no off-register identifier

    EXPECT_EQ(ile("SELECT count(*) FROM dok_ksieg WHERE id_dokumentu_alt = ? AND typ = 'RS' AND "
                  "symbol = 'FVS'"
                  " AND rok = 2026 AND miesiac = 3 AND symbol_waluty = 'PLN'",
                  {Value(dokument)}),
              1);
    EXPECT_EQ(
        ile("SELECT count(*) FROM ksiegowania k JOIN dok_ksieg d ON d.id_dokumentu = k.id_dokumentu"
            " WHERE d.id_dokumentu_alt = ? AND k.id_klucz_obcy = ? AND k.mpz = 'MPZ1' AND "
            "k.id_powiazania = ?",
            {Value(dokument), r.klucz, Value(id)}),
        2);
    EXPECT_EQ(ile("SELECT count(*) FROM klucze_obce WHERE id_klucz_obcy = ? AND id_rejestru_alt = "
                  "? AND mpz = 'MPZ1'",
                  {r.klucz, Value(id)}),
              1);
    // Missing accounts were created; the import log has the call's row and no error.
    EXPECT_EQ(ile("SELECT count(*) FROM konta WHERE konto IN ('701-2', '702-9')"), 2);
    EXPECT_EQ(ile("SELECT count(*) FROM log_import_rs WHERE id_rejestru_alt = ?", {Value(id)}), 1);
    EXPECT_EQ(control().count("log_import_bledy"), 0);
    // No transaction was left open: every BEGIN has its COMMIT or ROLLBACK.
    int open = 0;
    for (const auto& e : control().journal()) {
        if (e.op == "BEGIN") ++open;
        if (e.op == "COMMIT" || e.op == "ROLLBACK") --open;
    }
    EXPECT_EQ(open, 0);
    EXPECT_FALSE(modul().conn.connected());
}

TEST_F(RejestrSprzedazy, SameKeyAgainIsRefusedWithoutALogLine) {
    Rejestr r;
    ASSERT_EQ(wyslij(r).wynik, 0);
    const std::string before = log();
    Odpowiedz o = wyslij(r);
    EXPECT_EQ(o.wynik, 90001);
    EXPECT_EQ(o.blad, "Zapis o takim kluczu został zaksięgowany -> " + r.klucz.asString());
    EXPECT_EQ(log(), before);
    EXPECT_EQ(rejestry(), 1);
    EXPECT_EQ(control().count("log_import_bledy"), 0);
}

TEST_F(RejestrSprzedazy, IdenticalRegisterUnderANewKeyAnswers90001WithoutText) {
    Rejestr r;
    r.idRejestru = "{B0000000-0000-4000-8000-0000000000B1}";
    ASSERT_EQ(wyslij(r).wynik, 0);
    r.klucz = "{6B1D2C3A-0000-4000-8000-000000000099}";
    Odpowiedz o = wyslij(r);
    EXPECT_EQ(o.wynik, 90001);
    EXPECT_EQ(o.blad, "");
    EXPECT_EQ(rejestry(), 1);
}

TEST_F(RejestrSprzedazy, ReplacementUnderTheSameProfitCentreKeepsNumberAndDocument) {
    Rejestr r = zKsiegowaniami();
    Odpowiedz first = wyslij(r);
    ASSERT_EQ(first.wynik, 0);
    Rejestr again = r;
    again.aktualizuj = "T";
    again.idRejestru = first.idRejestru;
    again.kwota = 3000000;
    control().clear();
    Odpowiedz o = wyslij(again);
    EXPECT_EQ(o.wynik, 90002);
    EXPECT_EQ(o.blad, "");
    EXPECT_EQ(o.idDokumentu, first.idDokumentu);
    auto numbered = control().calls("DODAJ_REJESTR_SPRZEDAZY_NUMER");
    ASSERT_EQ(numbered.size(), 1u);
    EXPECT_EQ(numbered[0].param("@NUMER").asInt(), 1);
    EXPECT_TRUE(control().calls("DODAJ_REJESTR_SPRZEDAZY").empty());
    EXPECT_TRUE(control().calls("API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY").empty());
    EXPECT_EQ(rejestry(), 1);
    EXPECT_DOUBLE_EQ(jedna("SELECT kwota FROM rejestry_sprzedazy").asDouble(), 300.0);
    // The postings sent again replace those of the earlier register.
    EXPECT_EQ(ile("SELECT count(*) FROM ksiegowania WHERE id_klucz_obcy = ?", {r.klucz}), 2);
    EXPECT_EQ(ile("SELECT count(*) FROM klucze_obce WHERE id_klucz_obcy = ?", {r.klucz}), 1);
}

TEST_F(RejestrSprzedazy, ReplacementOfARegisterMovedToAnotherProfitCentreGetsANewNumber) {
    Rejestr r;
    Odpowiedz first = wyslij(r);
    ASSERT_EQ(first.wynik, 0);
    control().exec("INSERT INTO mpz (id_mpz, id_firmy, symbol) VALUES (2, 1, 'MPZ2')");
    control().exec("UPDATE rejestry_sprzedazy SET id_mpz = 2");
    Rejestr again = r;
    again.aktualizuj = "T";
    again.idRejestru = first.idRejestru;
    control().clear();
    Odpowiedz o = wyslij(again);
    EXPECT_EQ(o.wynik, 90002);
    EXPECT_EQ(o.blad, "");
    // The document is looked up anew (and found for the period), the number given by the database.
    auto lookup = control().calls("API_ZWROC_DOKUMENT_WALUTA");
    ASSERT_EQ(lookup.size(), 1u);
    EXPECT_TRUE(lookup[0].param("@P_ID_DOKUMENTU_ALT").isNull());
    auto header = control().calls("DODAJ_REJESTR_SPRZEDAZY");
    ASSERT_EQ(header.size(), 1u);
    EXPECT_TRUE(header[0].param("@NUMER").isNull());
    EXPECT_TRUE(control().calls("DODAJ_REJESTR_SPRZEDAZY_NUMER").empty());
    EXPECT_EQ(o.idDokumentu, first.idDokumentu);
    EXPECT_EQ(rejestry(), 1);
}

TEST_F(RejestrSprzedazy, IntraCommunityRegisterInAnyLetterCase) {
    Rejestr r;
    r.typ = "rsw";
    r.symbolRejestru = "RSW";
    r.symbolDokumentu = "FVW";
    r.doAktualizacji = dravolen::testing::aktualizacje({kPosting1});  // read and otherwise ignored
    Odpowiedz o = wyslij(r);
    ASSERT_EQ(o.wynik, 0) << o.blad;
    ASSERT_FALSE(control().calls("API_ZWROC_ID_REJESTRU").empty());
    EXPECT_EQ(control().calls("API_ZWROC_ID_REJESTRU")[0].param("@RODZAJ").asString(), "RSW");
    ASSERT_FALSE(control().calls("API_SPRAWDZ_DOKUMENT_SLOWNIK").empty());
    EXPECT_EQ(control().calls("API_SPRAWDZ_DOKUMENT_SLOWNIK")[0].param("@TYP_DOKUMENTU").asString(),
              "rsw");
    EXPECT_TRUE(control().calls("API_AKTUALIZUJ_TRANSAKCJE_RS").empty());
    EXPECT_EQ(jedna("SELECT rodzaj FROM rejestry_sprzedazy").asString(), "RSW");
    EXPECT_EQ(ile("SELECT count(*) FROM pozycje_rejestru_sprzedazy"), 1);

    // A replacement keeps the number in @NUMER of the RSW header.
    Rejestr again = r;
    again.aktualizuj = "T";
    again.idRejestru = o.idRejestru;
    control().clear();
    EXPECT_EQ(wyslij(again).wynik, 90002);
    auto header = control().calls("DODAJ_REJESTR_SPRZEDAZY_WEW");
    ASSERT_EQ(header.size(), 1u);
    EXPECT_EQ(header[0].param("@NUMER").asInt(), 1);
}

TEST_F(RejestrSprzedazy, WithoutPostingsThePostingsParameterIsNotRead) {
    Rejestr r;
    r.obslugaKsiegowan = "N";
    r.ksiegowania = "not a packet";
    Odpowiedz o = wyslij(r);
    EXPECT_EQ(o.hr, 0);
    EXPECT_EQ(o.wynik, 0);
    EXPECT_EQ(control().count("ksiegowania"), 0);
    EXPECT_EQ(control().calls("SPRAWDZ_UTWORZ_KONTO").size(),
              3u);  // gross, net and VAT account only
}

TEST_F(RejestrSprzedazy, PostingUpdatesMoveExistingPostingsToTheRegistersTransaction) {
    Rejestr earlier = zKsiegowaniami();
    earlier.klucz = "{6B1D2C3A-0000-4000-8000-0000000000E1}";
    earlier.transakcja = "WZ/7";
    ASSERT_EQ(wyslij(earlier).wynik, 0);
    control().exec("UPDATE ksiegowania SET transakcja = 'WZ/7'");
    Rejestr r;
    r.doAktualizacji = dravolen::testing::aktualizacje({kPosting1, kPosting2});
    Odpowiedz o = wyslij(r);
    EXPECT_EQ(o.wynik, 0) << o.blad;
    EXPECT_EQ(ile("SELECT count(*) FROM ksiegowania WHERE transakcja = 'FV/1/2026'"), 2);
    auto calls = control().calls("API_AKTUALIZUJ_TRANSAKCJE_RS");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].param("@P_ID_REJESTRU_ALT").asString(), o.idRejestru.asString());
    EXPECT_EQ(calls[1].param("@P_MIESIAC").asInt(), 3);
}

// Step 16: which accounting document a register goes into.
struct DocumentCase {
    const char* name;
    const char* currency;
    bool existingIsCallers;  // the existing document (of the currency and period) is the one the
                             // caller names
    bool reused;
    // When above 0, the lookup answers the caller's document this many times.
    int foundTimes = 0;
    // The lookup answers the existing document with a count of 0: a PLN
    // call keeps the identifier it has and creates no document.
    bool existingUncounted = false;
};

void PrintTo(const DocumentCase& c, std::ostream* os) { *os << c.name; }

class DocumentChoice : public RejestrSprzedazy,
                       public ::testing::WithParamInterface<DocumentCase> {};

TEST_P(DocumentChoice, ReusesOrCreates) {
    const DocumentCase& c = GetParam();
    const std::string existing = "{D0000000-0000-4000-8000-0000000000D1}";
    control().exec(
        "INSERT INTO dok_ksieg (id_dokumentu_alt, id_firmy, id_mpz, typ, symbol, rok, miesiac, "
        "nr_obcy, symbol_waluty)"
        " VALUES (?, 1, 1, 'RS', 'FVS', 2026, 3, '', ?)",
        {Value(existing), Value(std::string(c.currency))});
    Rejestr r;
    r.symbolWaluty = c.currency;
    r.idDokumentu =
        c.existingIsCallers ? Value(existing) : Value("{D0000000-0000-4000-8000-0000000000D2}");
    if (c.existingUncounted) {
        // The caller's own document, of the same period.
        control().exec(
            "INSERT INTO dok_ksieg (id_dokumentu_alt, id_firmy, id_mpz, typ, symbol, rok, miesiac, "
            "nr_obcy, symbol_waluty)"
            " VALUES (?, 1, 1, 'RS', 'FVS', 2026, 3, '', ?)",
            {r.idDokumentu, Value(std::string(c.currency))});
    }
    if (c.foundTimes > 0 || c.existingUncounted) {
        control().clear();
        dravolen::accountingdb::ForcedAnswer found;
        found.outputs = {{"@P_ID_DOKUMENTU_ALT", c.existingUncounted ? Value(existing) : r.idDokumentu},
                         {"@P_ILOSC", Value(c.foundTimes)}};
        control().forceAnswer("API_ZWROC_DOKUMENT_WALUTA", 1, found);
    }
    Odpowiedz o = wyslij(r);
    ASSERT_EQ(o.wynik, 0) << o.blad;
    EXPECT_EQ(o.idDokumentu.asString() == existing, c.reused);
    if (c.existingUncounted) {
        EXPECT_EQ(o.idDokumentu.asString(), r.idDokumentu.asString());
    }
    EXPECT_EQ(control().calls("API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY").empty(), c.reused || c.existingUncounted);
    // Outside PLN every position gets its own off-register identifier.
    ASSERT_FALSE(control().calls("DODAJ_POZYCJE_REJESTRU_SPRZEDAZY").empty());
    const Value offRegister =
        control().calls("DODAJ_POZYCJE_REJESTRU_SPRZEDAZY")[0].param("@P_ID_POZA_REJ");
    EXPECT_EQ(offRegister.isNull(), dravolen::text::upperAscii(c.currency) == "PLN");
}

INSTANTIATE_TEST_SUITE_P(
    SprzedazStep16, DocumentChoice,
    ::testing::Values(DocumentCase{"PlnPeriodDocumentWhateverTheCallerNames", "PLN", false, true},
                      DocumentCase{"ForeignCurrencyDocumentTheCallerNames", "EUR", true, true},
                      DocumentCase{"ForeignCurrencyDocumentOfAnotherId", "EUR", false, false},
                      DocumentCase{"LowerCasePlnFollowsTheForeignRule", "pln", false, false},
                      DocumentCase{"ForeignCurrencyCallersDocumentFoundTwice", "EUR", false, false,
                                   2},
                      DocumentCase{"PlnDocumentFoundButNotCountedIsNotTaken", "PLN", false, false, 0,
                                   true}),
    [](const auto& info) { return std::string(info.param.name); });

// Calls that cannot be booked: their answer, and nothing of the register written.
struct BadInput {
    const char* name;
    std::function<void(Rejestr&)> change;
    bool comFailure;
    const char* text;         // pblad (or the COM error's text), UTF-8
    bool prefixOnly = false;  // the text is followed by a message of the platform
};

void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

class BadInputs : public RejestrSprzedazy, public ::testing::WithParamInterface<BadInput> {};

TEST_P(BadInputs, AnswerAndWriteNothing) {
    const BadInput& c = GetParam();
    Rejestr r;
    c.change(r);
    Odpowiedz o = wyslij(r);
    const std::string& text = c.comFailure ? o.bladCom : o.blad;
    if (c.prefixOnly)
        EXPECT_EQ(text.rfind(c.text, 0), 0u) << text;
    else
        EXPECT_EQ(text, c.text);
    EXPECT_EQ(dravolen::com::failed(o.hr), c.comFailure);
    if (c.comFailure) {
        EXPECT_EQ(o.blad, "");
    } else {
        EXPECT_EQ(o.wynik, -1);
    }
    EXPECT_EQ(rejestry(), 0);
    EXPECT_EQ(control().count("dok_ksieg"), 0);
    EXPECT_EQ(control().count("klucze_obce"), 0);
    EXPECT_FALSE(modul().conn.connected());
    // The text was logged, with the method's name, unless the call failed as a COM error.
    if (!c.comFailure) {
        EXPECT_NE(log().find(cp("(HurtRejestrSprzedazyDodaj_9_6_0) - ") + cp(c.text)),
                  std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    SprzedazRefusals, BadInputs,
    ::testing::Values(
        BadInput{"UpdateFlagInLowerCase", [](Rejestr& r) { r.aktualizuj = "t"; }, false,
                 "Parametr \"pAKTUALIZUJ\" może przyjmować wartości \"T\" lub \"N\""},
        BadInput{"WrongKind", [](Rejestr& r) { r.typ = "rz"; }, false,
                 "Niepoprawny rodzaj rejestru -> \"RZ\""},
        BadInput{"PositionsWithoutRows",
                 [](Rejestr& r) { r.pozycje = dravolen::testing::pozycje({}); }, false,
                 "Nie można zaksięgować rejestru bez pozycji"},
        BadInput{"PostingsAskedForWithoutRows",
                 [](Rejestr& r) {
                     r.obslugaKsiegowan = "T";
                     r.ksiegowania = dravolen::testing::ksiegowania({});
                 },
                 true, "Ksiegowania nie zawierają pozycji"},
        BadInput{"UnreadablePositions", [](Rejestr& r) { r.pozycje = "<DATAPACKET"; }, true, "",
                 true},
        BadInput{"UnknownYear", [](Rejestr& r) { r.rok = 2031; }, false,
                 "Błąd podczas odczytywania identyfikatora roku -> Could not convert variant of "
                 "type (Null) into type "
                 "(Integer)"},
        BadInput{"NetAmountNull",
                 [](Rejestr& r) {
                     r.pozycje = dravolen::testing::packet(
                         dravolen::testing::pozycjeFields(),
                         "<ROW KWOTA_VAT=\"1\" KONTO_NETTO=\"700\" MPK_NETTO=\"\" MPK_VAT=\"\"/>");
                 },
                 false, "Wystąpił błąd podczas sprawdzania wartości VAT -> ", true},
        BadInput{
            "PartialCorrectionDates",
            [](Rejestr& r) {
                Pozycja p;
                p.vat = "-0.01";
                r.pozycje = dravolen::testing::pozycje({p});
                r.wyroznik = "oufk";
                r.dataObPodatk = Value(dravolen::DateTime{dravolen::testing::oleDate(2026, 3, 2)});
            },
            false,
            "Podczas księgowanie korekty z VAT<0 wymagane jest aby wszystkie daty były uzupełnione "
            "lub żadna z "
            "nich(data obowiązku podatkowego,data potwierdzenia korekty przez klienta,data wpływu "
            "potwierdzenia "
            "korekty):pDATA_OB_PODATK=2026-03-02;pDATA_POTW_KOR=NULL;pDATA_POTW_KOR_KLIENT=NULL"},
        BadInput{"UnknownRegisterSymbol", [](Rejestr& r) { r.symbolRejestru = "RX"; }, false,
                 "Nie odnaleziono w słowniku rejestru o podanym symbolu -> RX"},
        BadInput{"RegisterSymbolOfTheOtherKind", [](Rejestr& r) { r.symbolRejestru = "RSW"; },
                 false,
                 "W słowniku znaleziono rejestr o podanym symbolu, ale jest niezgodny z podanym "
                 "typem -> RSW,RS"},
        BadInput{"UnknownDocumentSymbol", [](Rejestr& r) { r.symbolDokumentu = "XX"; }, false,
                 "Nie odnaleziono w słowniku dokumentu o podanym symbolu -> XX"},
        BadInput{"DocumentSymbolOfAnotherType", [](Rejestr& r) { r.symbolDokumentu = "FV"; }, false,
                 "W słowniku znaleziono dokument o podanym symbolu, ale jest niezgodny z podanym "
                 "typem -> FV,RS"},
        BadInput{"UnknownCostCentre", [](Rejestr& r) { r.mpk = "MPK9"; }, false,
                 "Nie odnaleziono MPK o podanym symbolu (MPK9)"},
        BadInput{"NoCurrencySymbol", [](Rejestr& r) { r.symbolWaluty = ""; }, false,
                 "Symbol waluty musi zostać podany"},
        // An unknown MPZ equal to the MPK: on RSW the cost centre of step 15 ends the call,
        // on RS the comparison of step 12 cannot take the Null MPZ identifier.
        BadInput{"UnknownProfitCentreEqualToTheCostCentreOnRSW",
                 [](Rejestr& r) {
                     ustawRodzaj(r, "RSW");
                     r.mpz = r.mpk = "MPZ9";
                 },
                 false, "Nie odnaleziono MPK o podanym symbolu (MPZ9)"},
        BadInput{"UnknownProfitCentreEqualToTheCostCentreOnRS",
                 [](Rejestr& r) { r.mpz = r.mpk = "MPZ9"; }, false,
                 "Błąd podczas sprawdzania rejestru sprzedaży -> ", true},
        BadInput{"UnknownPositionCostCentre",
                 [](Rejestr& r) {
                     Pozycja p;
                     p.mpkVat = "MPK7";
                     r.pozycje = dravolen::testing::pozycje({p});
                 },
                 false, "Nie odnaleziono MPK o podanym symbolu (MPK7)"},
        BadInput{"PositionWithoutItsAccountField",
                 [](Rejestr& r) {
                     r.pozycje = dravolen::testing::packet(
                         dravolen::testing::field("KWOTA_NETTO", dravolen::testing::kMoney) +
                             dravolen::testing::field("KWOTA_VAT", dravolen::testing::kMoney),
                         "<ROW KWOTA_NETTO=\"1\" KWOTA_VAT=\"0\"/>");
                 },
                 false,
                 "Błąd podczas dodawania rejestru sprzedaży -> Field 'KONTO_NETTO' not found"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RejestrSprzedazy, UpdateFlagIsRefusedBeforeAnyDatabaseAccess) {
    control().clear();
    Rejestr r;
    r.aktualizuj = "";
    EXPECT_EQ(wyslij(r).wynik, -1);
    EXPECT_TRUE(control().journal().empty());
}

TEST_F(RejestrSprzedazy, NewIdentifierComesBackAlsoWhenTheKindIsWrong) {
    Rejestr r;
    r.typ = "RZ";
    Odpowiedz o = wyslij(r);
    EXPECT_EQ(o.wynik, -1);
    EXPECT_EQ(o.idRejestru.asString().size(), 38u);
}

TEST_F(RejestrSprzedazy, MissingPositionFieldIsAnImportErrorOfTheRegister) {
    Rejestr r;
    r.pozycje = dravolen::testing::packet(
        dravolen::testing::field("KWOTA_NETTO", dravolen::testing::kMoney) +
            dravolen::testing::field("KWOTA_VAT", dravolen::testing::kMoney),
        "<ROW KWOTA_NETTO=\"1\" KWOTA_VAT=\"0\"/>");
    Odpowiedz o = wyslij(r);
    EXPECT_EQ(dravolen::text::cp1250ToUtf8(jedna("SELECT blad FROM log_import_bledy").asString()),
              o.blad + "[5]");
    EXPECT_EQ(control().count("log_import_rs"), 1);
}

// Step 9: a correction of VAT below zero on RS marked "OUFK" (any case)
// needs all three correction dates or none of them.
struct DatyKorekty {
    const char* name;
    const char* typ;
    const char* wyroznik;
    const char* vat;
    int dates;  // how many of pDATA_OB_PODATK, pDATA_POTW_KOR, pDATA_POTW_KOR_KLIENT are given
    bool refused;
};

void PrintTo(const DatyKorekty& c, std::ostream* os) { *os << c.name; }

class CorrectionDates : public RejestrSprzedazy,
                        public ::testing::WithParamInterface<DatyKorekty> {};

TEST_P(CorrectionDates, AllOrNone) {
    const DatyKorekty& c = GetParam();
    Rejestr r;
    ustawRodzaj(r, c.typ);
    r.wyroznik = c.wyroznik;
    Pozycja p;
    p.vat = c.vat;
    r.pozycje = dravolen::testing::pozycje({p});
    const Value date(dravolen::DateTime{dravolen::testing::oleDate(2026, 3, 2)});
    Value* dates[] = {&r.dataObPodatk, &r.dataPotwKor, &r.dataPotwKorKlient};
    for (int i = 0; i < c.dates; ++i) *dates[i] = date;
    Odpowiedz o = wyslij(r);
    ASSERT_EQ(o.hr, 0) << o.bladCom;
    if (c.refused) {
        EXPECT_EQ(o.wynik, -1);
        EXPECT_EQ(o.blad.rfind("Podczas księgowanie korekty z VAT<0 wymagane jest", 0), 0u)
            << o.blad;
        EXPECT_EQ(rejestry(), 0);
    } else {
        EXPECT_EQ(o.wynik, 0) << o.blad;
        EXPECT_EQ(rejestry(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    SprzedazStep9, CorrectionDates,
    ::testing::Values(DatyKorekty{"OneDateRefused", "RS", "oufk", "-0.01", 1, true},
                      DatyKorekty{"TwoDatesRefused", "RS", "OUFK", "-0.01", 2, true},
                      DatyKorekty{"AllDatesPass", "RS", "OUFK", "-0.01", 3, false},
                      DatyKorekty{"NoDatePasses", "RS", "OUFK", "-0.01", 0, false},
                      DatyKorekty{"VatOfZeroPasses", "RS", "oufk", "0.00", 1, false},
                      DatyKorekty{"IntraCommunityPasses", "RSW", "oufk", "-0.01", 1, false},
                      DatyKorekty{"AnotherMarkPasses", "RS", "OUF", "-0.01", 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Steps 3 and 8 to 16: a failed login or lookup ends the call with its
// step's text and the database's message, logged, before anything is written.
struct Odczyt {
    const char* procedure;
    int nth;             // its call that fails
    const char* prefix;  // pblad before the message, UTF-8
};

void PrintTo(const Odczyt& c, std::ostream* os) { *os << c.procedure << " #" << c.nth; }

class LookupFailures : public RejestrSprzedazy, public ::testing::WithParamInterface<Odczyt> {};

TEST_P(LookupFailures, EndTheCallWithTheStepsTextAndWriteNothing) {
    const Odczyt& c = GetParam();
    control().clear();
    const std::string message = std::string("odmowa ") + c.procedure;
    control().injectFailure(c.procedure, c.nth, message);
    Odpowiedz o = wyslij(Rejestr{});
    ASSERT_EQ(o.hr, 0) << o.bladCom;
    EXPECT_EQ(o.wynik, -1);
    EXPECT_EQ(o.blad, c.prefix + message);
    EXPECT_EQ(control().calls(c.procedure).size(), static_cast<size_t>(c.nth));
    EXPECT_NE(log().find(cp("(HurtRejestrSprzedazyDodaj_9_6_0) - ") + cp(o.blad.c_str())),
              std::string::npos);
    EXPECT_EQ(rejestry(), 0);
    EXPECT_EQ(control().count("dok_ksieg"), 0);
    EXPECT_EQ(control().count("klucze_obce"), 0);
    EXPECT_EQ(control().count("log_import_rs"), 0);
    EXPECT_EQ(control().count("log_import_bledy"), 0);
    EXPECT_FALSE(modul().conn.connected());
}

INSTANTIATE_TEST_SUITE_P(
    SprzedazSteps3To16, LookupFailures,
    ::testing::Values(
        Odczyt{"CONTEXT_INFO_USTAW", 1, "Wystąpił błąd podczas logowania -> "},
        Odczyt{"ZWROC_ID_ROK", 1, "Błąd podczas odczytywania identyfikatora roku -> "},
        Odczyt{"API_ZWROC_ID_MPZ", 1, "Błąd podczas odczytywania identyfikatora MPZ -> "},
        Odczyt{"API_SPRAWDZ_KLUCZE_OBCE", 1, "Błąd podczas sprawdzania kluczy obcych -> "},
        Odczyt{"API_SPRAWDZ_REJESTR_SPRZ", 1, "Błąd podczas sprawdzania rejestru sprzedaży -> "},
        Odczyt{"API_ZWROC_ID_REJESTRU", 1, "Błąd podczas odczytywania identyfikatora rejestru -> "},
        Odczyt{"API_SPRAWDZ_DOKUMENT_SLOWNIK", 1, "Błąd podczas sprawdzania symbolu dokumentu -> "},
        // The second lookup of a centre is the cost centre pMPK.
        Odczyt{"API_ZWROC_ID_MPZ", 2, "Błąd podczas odczytywania identyfikatora MPK -> "},
        // The document lookup has no handler of its own: the outer one of step 13 answers.
        Odczyt{"API_ZWROC_DOKUMENT_WALUTA", 1,
               "Błąd podczas odczytywania parametrów dokumentu -> "}),
    [](const auto& info) {
        return std::string(info.param.procedure) + "_" + std::to_string(info.param.nth);
    });

// Step 12: the answer of the comparison with a register posted under the
// call's identifier.
struct Porownanie {
    const char* name;
    const char* typ;
    int answer;
    int wynik;
    const char* text;  // pblad before the identifier, UTF-8; nullptr: pblad stays empty
};

void PrintTo(const Porownanie& c, std::ostream* os) { *os << c.name; }

constexpr const char* kInnyNaglowek =
    "Rejestr o podanym identyfikatorze został już zaksięgowany ale ma niezgodne pola "
    "\"TRANSAKCJA\", \"KONTO\", \"KWOTA\" lub \"MPZ\" -> ";
constexpr const char* kInnePozycje =
    "Rejestr o podanym identyfikatorze został już zaksięgowany ale ma niezgodne pozycje "
    "rejestru -> ";

class Comparison : public RejestrSprzedazy, public ::testing::WithParamInterface<Porownanie> {};

TEST_P(Comparison, AnswersByTheComparison) {
    const Porownanie& c = GetParam();
    Rejestr r;
    ustawRodzaj(r, c.typ);
    r.idRejestru = "{B0000000-0000-4000-8000-0000000000C5}";
    control().clear();
    dravolen::accountingdb::ForcedAnswer answer;
    answer.returnValue = c.answer;
    control().forceAnswer(
        r.typ == "RS" ? "API_SPRAWDZ_REJESTR_SPRZ" : "API_SPRAWDZ_REJESTR_SPRZ_UE_TRANS", 1,
        answer);
    const std::string before = log();
    Odpowiedz o = wyslij(r);
    ASSERT_EQ(o.hr, 0) << o.bladCom;
    EXPECT_EQ(o.wynik, c.wynik);
    const bool goesOn = c.wynik == 0;
    EXPECT_EQ(rejestry(), goesOn ? 1 : 0);
    EXPECT_EQ(control().count("log_import_rs"), goesOn ? 1 : 0);
    auto errors = control().query("SELECT blad FROM log_import_bledy").rows;
    if (c.text == nullptr) {
        EXPECT_EQ(o.blad, "");
        EXPECT_TRUE(errors.empty());
        if (!goesOn) {
            EXPECT_EQ(log(), before);
        }
    } else {
        EXPECT_EQ(o.blad, std::string(c.text) + r.idRejestru.asString());
        EXPECT_NE(log().find(cp("(HurtRejestrSprzedazyDodaj_9_6_0) - ") + cp(o.blad.c_str())),
                  std::string::npos);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(dravolen::text::cp1250ToUtf8(errors[0][0].asString()), o.blad + "[1]");
    }
    EXPECT_FALSE(modul().conn.connected());
}

INSTANTIATE_TEST_SUITE_P(
    SprzedazStep12, Comparison,
    ::testing::Values(Porownanie{"IdenticalRS", "RS", 1, 90001, nullptr},
                      Porownanie{"HeaderDiffersRS", "RS", -1, -1, kInnyNaglowek},
                      Porownanie{"PositionsDifferRS", "RS", -2, -1, kInnePozycje},
                      Porownanie{"IdenticalRSW", "RSW", 1, 90001, nullptr},
                      Porownanie{"HeaderDiffersRSW", "RSW", -1, -1, kInnyNaglowek},
                      Porownanie{"PositionsDifferRSW", "RSW", -2, -1, kInnePozycje},
                      Porownanie{"AnyOtherAnswerGoesOn", "RS", 2, 0, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A replacement: the earlier register is deleted and committed once the
// read-only checks have passed, so a write that fails later leaves the key
// without any register.
struct Zastapienie {
    const char* name;
    std::function<void(Rejestr&)> change;
    std::function<void(dravolen::accountingdb::TestControl&)> prepare;
    const char* text;  // pblad, UTF-8
    bool logged;
    std::int64_t rejestry;  // left behind
};

void PrintTo(const Zastapienie& c, std::ostream* os) { *os << c.name; }

class ReplacementFailures : public RejestrSprzedazy,
                            public ::testing::WithParamInterface<Zastapienie> {};

TEST_P(ReplacementFailures, AnswerAndWhatIsLeft) {
    const Zastapienie& c = GetParam();
    Rejestr r;
    Odpowiedz first = wyslij(r);
    ASSERT_EQ(first.wynik, 0) << first.blad;
    Rejestr again = r;
    again.aktualizuj = "T";
    again.idRejestru = first.idRejestru;
    c.change(again);
    control().clear();
    auto ctl = control();
    c.prepare(ctl);
    const std::string before = log();
    Odpowiedz o = wyslij(again);
    ASSERT_EQ(o.hr, 0) << o.bladCom;
    EXPECT_EQ(o.wynik, -1);
    EXPECT_EQ(o.blad, c.text);
    EXPECT_EQ(log().find(cp("(HurtRejestrSprzedazyDodaj_9_6_0) - ") + cp(c.text), before.size()) !=
                  std::string::npos,
              c.logged);
    EXPECT_EQ(rejestry(), c.rejestry);
    EXPECT_EQ(ile("SELECT count(*) FROM klucze_obce WHERE id_klucz_obcy = ?", {r.klucz}),
              c.rejestry);
    EXPECT_FALSE(modul().conn.connected());
}

void odmowa(dravolen::accountingdb::TestControl& c, const char* procedure, const char* message) {
    c.injectFailure(procedure, 1, message);
}

INSTANTIATE_TEST_SUITE_P(
    SprzedazStep11, ReplacementFailures,
    ::testing::Values(
        // The deletion's own text, without a prefix and not logged; the earlier register stays.
        Zastapienie{"DeletionOfTheEarlierRegisterFails", [](Rejestr&) {},
                    [](auto& c) { odmowa(c, "USUN_REJESTR_SPRZEDAZY", "odmowa usuwania"); },
                    "odmowa usuwania", false, 1},
        Zastapienie{"HeaderWithTheKeptNumberFails", [](Rejestr&) {},
                    [](auto& c) { odmowa(c, "DODAJ_REJESTR_SPRZEDAZY_NUMER", "odmowa zapisu"); },
                    "Błąd podczas dodawania rejestru sprzedaży -> odmowa zapisu", true, 0},
        Zastapienie{"PositionFails", [](Rejestr&) {},
                    [](auto& c) { odmowa(c, "DODAJ_POZYCJE_REJESTRU_SPRZEDAZY", "odmowa zapisu"); },
                    "Błąd podczas dodawania rejestru sprzedaży -> odmowa zapisu", true, 0},
        // An unknown MPZ equal to the MPK: no comparison on a replacement, so step 15
        // ends it, before the earlier register is deleted.
        Zastapienie{"UnknownProfitCentreEqualToTheCostCentre",
                    [](Rejestr& r) { r.mpz = r.mpk = "MPZ9"; },
                    [](auto& c) {
                        dravolen::accountingdb::ForcedAnswer posted;
                        posted.returnValue = 1;
                        c.forceAnswer("API_SPRAWDZ_KLUCZE_OBCE", 1, posted);
                    },
                    "Nie odnaleziono MPK o podanym symbolu (MPZ9)", true, 1},
        // The gross account refused at step 18 comes after the deletion.
        Zastapienie{"GrossAccountFails", [](Rejestr&) {},
                    [](auto& c) { odmowa(c, "SPRAWDZ_UTWORZ_KONTO", "odmowa konta"); },
                    "Błąd podczas tworzenia konta brutto -> odmowa konta", true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A replacement refused by a check that reads only (a dictionary, a cost
// centre of the header or of a position, the correction dates, the
// currency) deletes nothing: the earlier register, its positions, key and
// document stay as they were, in every step-by-step version.
struct OdmowaZastapienia {
    const char* name;
    std::function<void(Rejestr&)> change;
    const char* text;  // pblad, UTF-8
    bool regulaDatKorekty = false;  // only the versions with the correction-date rule refuse it
};

// Every step-by-step version, and whether it has the correction-date rule.
const std::pair<const char*, bool> kWersjeKrokowe[] = {
    {"HurtRejestrSprzedazyDodaj", false},        {"HurtRejestrSprzedazyDodaj_8_2_0", false},
    {"HurtRejestrSprzedazyDodaj_8_7_0", false},  {"HurtRejestrSprzedazyDodaj_9_1_0", false},
    {"HurtRejestrSprzedazyDodaj_9_6_0", true},   {"HurtRejestrSprzedazyDodaj_10_1_0", true},
    {"HurtRejestrSprzedazyDodaj_11_5_0", true},  {"HurtRejestrSprzedazyDodaj_12_1_0", true},
    {"HurtRejestrSprzedazyDodaj_13_3_0", true}};

Pozycja zMpk(const char* netto, const char* vat) {
    Pozycja p;
    p.mpkNetto = netto;
    p.mpkVat = vat;
    return p;
}

class RefusedReplacements : public RejestrSprzedazy,
                            public ::testing::WithParamInterface<OdmowaZastapienia> {};

TEST_P(RefusedReplacements, KeepTheEarlierRegisterInEveryVersion) {
    const OdmowaZastapienia& c = GetParam();
    int n = 0;
    for (const auto& [metoda, zRegula] : kWersjeKrokowe) {
        SCOPED_TRACE(metoda);
        if (c.regulaDatKorekty && !zRegula) continue;
        Rejestr r;
        r.metoda = metoda;
        r.klucz = Value("{6B1D2C3A-0000-4000-8000-0000000007" + std::to_string(10 + n++) + "}");
        Odpowiedz first = wyslij(r);
        ASSERT_EQ(first.wynik, 0) << first.blad;
        const auto przed = control().query(
            "SELECT r.id_rejestru_alt, r.numer, r.id_dokumentu_alt, count(p.id_pozycji) FROM rejestry_sprzedazy r"
            " JOIN pozycje_rejestru_sprzedazy p ON p.id_rejestru = r.id_rejestru GROUP BY r.id_rejestru"
            " ORDER BY r.id_rejestru");
        const std::int64_t klucze = control().count("klucze_obce"), dokumenty = control().count("dok_ksieg");
        Rejestr again = r;
        again.aktualizuj = "T";
        again.idRejestru = first.idRejestru;
        c.change(again);
        control().clear();
        const std::string before = log();
        Odpowiedz o = wyslij(again);
        ASSERT_EQ(o.hr, 0) << o.bladCom;
        EXPECT_EQ(o.wynik, -1);
        EXPECT_EQ(o.blad, c.text);
        EXPECT_NE(log().find(cp(o.blad.c_str()), before.size()), std::string::npos);
        EXPECT_TRUE(control().calls("USUN_REJESTR_SPRZEDAZY").empty());
        EXPECT_TRUE(control().calls("USUN_REJESTR_SPRZEDAZY_WEW").empty());
        EXPECT_EQ(control().query(
                          "SELECT r.id_rejestru_alt, r.numer, r.id_dokumentu_alt, count(p.id_pozycji) FROM "
                          "rejestry_sprzedazy r JOIN pozycje_rejestru_sprzedazy p ON p.id_rejestru = r.id_rejestru"
                          " GROUP BY r.id_rejestru ORDER BY r.id_rejestru")
                      .rows,
                  przed.rows);
        EXPECT_EQ(control().count("klucze_obce"), klucze);
        EXPECT_EQ(control().count("dok_ksieg"), dokumenty);
        EXPECT_FALSE(modul().conn.connected());
    }
}

INSTANTIATE_TEST_SUITE_P(
    SprzedazReadOnlyChecks, RefusedReplacements,
    ::testing::Values(
        OdmowaZastapienia{"UnknownRegister", [](Rejestr& r) { r.symbolRejestru = "RQ"; },
                          "Nie odnaleziono w słowniku rejestru o podanym symbolu -> RQ"},
        OdmowaZastapienia{"RegisterOfAnotherKind", [](Rejestr& r) { r.symbolRejestru = "RSW"; },
                          "W słowniku znaleziono rejestr o podanym symbolu, ale jest niezgodny z podanym "
                          "typem -> RSW,RS"},
        OdmowaZastapienia{"UnknownDocument", [](Rejestr& r) { r.symbolDokumentu = "XX"; },
                          "Nie odnaleziono w słowniku dokumentu o podanym symbolu -> XX"},
        OdmowaZastapienia{"DocumentOfAnotherType", [](Rejestr& r) { r.symbolDokumentu = "FVW"; },
                          "W słowniku znaleziono dokument o podanym symbolu, ale jest niezgodny z podanym "
                          "typem -> FVW,RS"},
        OdmowaZastapienia{"UnknownHeaderCostCentre", [](Rejestr& r) { r.mpk = "MPK9"; },
                          "Nie odnaleziono MPK o podanym symbolu (MPK9)"},
        // The second position's centres: the first row's pass before it.
        OdmowaZastapienia{"UnknownNetCostCentreOfAPosition",
                          [](Rejestr& r) { r.pozycje = dravolen::testing::pozycje({Pozycja{}, zMpk("MPK8", "")}); },
                          "Nie odnaleziono MPK o podanym symbolu (MPK8)"},
        OdmowaZastapienia{"UnknownVatCostCentreOfAPosition",
                          [](Rejestr& r) { r.pozycje = dravolen::testing::pozycje({Pozycja{}, zMpk("MPZ1", "MPK7")}); },
                          "Nie odnaleziono MPK o podanym symbolu (MPK7)"},
        OdmowaZastapienia{"NoCurrencySymbol", [](Rejestr& r) { r.symbolWaluty = ""; },
                          "Symbol waluty musi zostać podany"},
        OdmowaZastapienia{"PartialCorrectionDates",
                          [](Rejestr& r) {
                              r.wyroznik = "OUFK";
                              Pozycja p;
                              p.vat = "-0.01";
                              r.pozycje = dravolen::testing::pozycje({p});
                              r.dataObPodatk = Value(dravolen::DateTime{dravolen::testing::oleDate(2026, 3, 16)});
                          },
                          "Podczas księgowanie korekty z VAT<0 wymagane jest aby wszystkie daty były uzupełnione "
                          "lub żadna z nich(data obowiązku podatkowego,data potwierdzenia korekty przez "
                          "klienta,data wpływu potwierdzenia korekty):pDATA_OB_PODATK=2026-03-16;"
                          "pDATA_POTW_KOR=NULL;pDATA_POTW_KOR_KLIENT=NULL",
                          true}),
    [](const auto& info) { return std::string(info.param.name); });

// Step 11, a new key: a stray posting under the register's identifier that
// cannot be deleted ends the key check, and the rollback keeps the postings
// deleted before it.
TEST_F(RejestrSprzedazy, StrayPostingThatCannotBeDeletedEndsTheKeyCheck) {
    const std::string registerId = "{B0000000-0000-4000-8000-0000000000F1}";
    control().exec("UPDATE rok_miesiace SET zamkniety = 1 WHERE id_rok = 1 AND miesiac = 2");
    control().exec(
        "INSERT INTO dok_ksieg (id_dokumentu, id_dokumentu_alt, id_firmy, id_mpz, typ, symbol, "
        "rok, miesiac, symbol_waluty) VALUES (91, '{D0000000-0000-4000-8000-0000000000F2}', 1, 1, "
        "'RS', 'FVS', 2026, 2, 'PLN'), (92, '{D0000000-0000-4000-8000-0000000000F3}', 1, 1, 'RS', "
        "'FVS', 2026, 3, 'PLN')");
    for (const auto& [posting, document] : {std::pair{kPosting1, 92}, std::pair{kPosting2, 91}})
        control().exec(
            "INSERT INTO ksiegowania (id_ksiegowania_alt, id_dokumentu, id_klucz_obcy, mpz, "
            "konto, kwota_wn) VALUES (?, ?, ?, 'MPZ1', '201-1', 100000)",
            {Value(posting), Value(document), Value(registerId)});
    // Version 12_1_0 raises the clean-up error with its code before the text.
    for (const auto& [metoda, kod] : {std::pair{"HurtRejestrSprzedazyDodaj_9_6_0", ""},
                                      std::pair{"HurtRejestrSprzedazyDodaj_12_1_0", "[70013]"}}) {
        SCOPED_TRACE(metoda);
        Rejestr r;
        r.metoda = metoda;
        r.idRejestru = registerId;
        Odpowiedz o = wyslij(r);
        EXPECT_EQ(o.wynik, -1);
        EXPECT_EQ(o.blad, std::string("Błąd podczas sprawdzania kluczy obcych -> ") + kod +
                              "Błąd podczas usuwania księgowań pozarejestrowych");
        EXPECT_EQ(ile("SELECT count(*) FROM ksiegowania WHERE id_klucz_obcy = ?", {Value(registerId)}),
                  2);
        EXPECT_EQ(rejestry(), 0);
        EXPECT_FALSE(modul().conn.connected());
    }
}

// Step 18: an empty cost centre of a position is Null, also when the
// profit centre's symbol is empty as well.
TEST_F(RejestrSprzedazy, EmptyPositionCostCentreIsNullUnderAnEmptyProfitCentre) {
    control().exec("INSERT INTO mpz (id_mpz, id_firmy, symbol) VALUES (3, 1, '')");
    Rejestr r;
    r.mpz = "";
    Odpowiedz o = wyslij(r);
    ASSERT_EQ(o.wynik, 0) << o.blad;
    auto position = control().calls("DODAJ_POZYCJE_REJESTRU_SPRZEDAZY");
    ASSERT_EQ(position.size(), 1u);
    EXPECT_EQ(position[0].param("@ID_MPK").asInt(), 1);
    EXPECT_TRUE(position[0].param("@ID_MPK_VAT").isNull());
    ASSERT_FALSE(control().calls("DODAJ_REJESTR_SPRZEDAZY").empty());
    EXPECT_EQ(control().calls("DODAJ_REJESTR_SPRZEDAZY")[0].param("@ID_MPZ").asInt(), 3);
}

}  // namespace

namespace {

// The import-log row carries the caller's correction reference as it came:
// Null stays Null, a text stays that text.
TEST_F(RejestrSprzedazy, ImportLogRowKeepsANullCorrectionNull) {
    for (const Value& korekta : {Value(), Value("KOR/7")}) {
        SCOPED_TRACE(korekta.debugText());
        control().clear();
        Rejestr r;
        r.klucz = korekta.isNull() ? Value("{6B1D2C3A-0000-4000-8000-0000000000A1}")
                                   : Value("{6B1D2C3A-0000-4000-8000-0000000000A2}");
        r.korekta = korekta;
        Odpowiedz o = wyslij(r);
        ASSERT_EQ(o.wynik, 0) << o.blad;
        auto log = control().calls("LOG_IMPORT_REJESTRY_SPRZEDAZY");
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].param("@KOREKTA"), korekta);
    }
}

}  // namespace

// Scripting callers send the variant dates as texts: they book as the dates
// the regional short date format reads; a text that is no date is refused
// with the conversion's message and books nothing.
TEST_F(RejestrSprzedazy, VariantDatesGivenAsTextsBookAsDates) {
    Rejestr r;
    r.dataObPodatk = Value(u"2026-03-15");
    r.dataPotwKor = Value(u"2026-03-16 10:20");
    r.dataPotwKorKlient = Value(u"2026-03-17 08:09:10");
    Odpowiedz o = wyslij(r);
    ASSERT_EQ(o.hr, 0) << o.bladCom;
    EXPECT_EQ(o.wynik, 0) << o.blad;
    auto header = control().calls("DODAJ_REJESTR_SPRZEDAZY");
    ASSERT_EQ(header.size(), 1u);
    EXPECT_DOUBLE_EQ(header[0].param("@DATA_OB_PODATK").asDate().days,
                     dravolen::testing::oleDate(2026, 3, 15));
    EXPECT_DOUBLE_EQ(header[0].param("@DATA_POTW_KOR").asDate().days,
                     dravolen::testing::oleDate(2026, 3, 16, 10, 20));
    EXPECT_EQ(rejestry(), 1);

    Rejestr bad;
    bad.klucz = "{6B1D2C3A-0000-4000-8000-000000000002}";
    bad.transakcja = "FV/2/2026";
    bad.dataObPodatk = Value(u"15.03.2026");
    o = wyslij(bad);
    EXPECT_EQ(o.wynik, -1);
    EXPECT_NE(o.blad.find("Could not convert variant of type (OleStr) into type (Date)"), std::string::npos)
        << o.blad;
    EXPECT_EQ(rejestry(), 1);
}
