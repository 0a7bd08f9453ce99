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
    EXPECT_EQ(control().calls("API_ZWROC_ID_REJESTRU")[0].param("@RODZAJ").asString(), "RSW");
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
};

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
    Odpowiedz o = wyslij(r);
    ASSERT_EQ(o.wynik, 0) << o.blad;
    EXPECT_EQ(o.idDokumentu.asString() == existing, c.reused);
    EXPECT_EQ(control().calls("API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY").empty(), c.reused);
    // Outside PLN every position gets its own off-register identifier.
    const Value offRegister =
        control().calls("DODAJ_POZYCJE_REJESTRU_SPRZEDAZY")[0].param("@P_ID_POZA_REJ");
    EXPECT_EQ(offRegister.isNull(), dravolen::text::upperAscii(c.currency) == "PLN");
}

INSTANTIATE_TEST_SUITE_P(
    Step16, DocumentChoice,
    ::testing::Values(DocumentCase{"PlnPeriodDocumentWhateverTheCallerNames", "PLN", false, true},
                      DocumentCase{"ForeignCurrencyDocumentTheCallerNames", "EUR", true, true},
                      DocumentCase{"ForeignCurrencyDocumentOfAnotherId", "EUR", false, false},
                      DocumentCase{"LowerCasePlnFollowsTheForeignRule", "pln", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Calls that cannot be booked: their answer, and nothing of the register written.
struct BadInput {
    const char* name;
    std::function<void(Rejestr&)> change;
    bool comFailure;
    const char* text;         // pblad (or the COM error's text), UTF-8
    bool prefixOnly = false;  // the text is followed by a message of the platform
};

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
    Refusals, BadInputs,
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

}  // namespace
