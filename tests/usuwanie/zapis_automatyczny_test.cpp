// Step 24, automatic entry and related transactions, on the embedded
// accounting database: both writes and their fail-soft failures.
#include <gtest/gtest.h>

#include "sales/zapis_automatyczny.h"
#include "tests/support/dane_ksiegowe.h"

using dravolen::DateTime;
using dravolen::Value;
using dravolen::text::utf8ToCp1250;
namespace service = dravolen::service;
namespace datasets = dravolen::datasets;

namespace {

// Name of the calling operation. Failures are logged under it, and the tests look for it in
// brackets in the log text.
constexpr const char* kKontekst = "HurtRejestrSprzedazyDodaj_9_6_0";

// Fixture for the two writes of the step, the automatic entry and the list of related
// transactions. A test takes step(), changes a field if needed, runs the service, then reads the
// tables, the import errors, the log and the journal.
class AutoEntry : public dravolen::testing::PostedData {
protected:
    void SetUp() override {
        PostedData::SetUp();
        addDocument(kDokument);
        addRegister({kRejestr, "RS", 1, kDokument}, "{0F5E3A21-7B4C-4D2E-8F1A-9C3B2D4E5F60}");
        control().clear();
        // Three rows in the one field the service reads from each row, TRANSAKCJA_POWIAZANA.
        related.Fill({{"TRANSAKCJA_POWIAZANA", dravolen::ado::FieldType::String, 20}},
                     {{Value("TP/1")}, {Value("TP/2")}, {Value("TP/3")}});
    }

    // Company 94 with an account of the prefix: the rule holds whatever the date.
    service::KrokZapisuAutomatycznego step() {
        // Builds a new step on each call, so a test can change one field and go back to the full
        // set by calling it again.
        service::KrokZapisuAutomatycznego k;
        k.idFirmy = 94;
        k.konto = "203-006125-000001";
        k.mpz = "MPZ1";
        k.dataWystawienia = DateTime{46100.0};
        k.rodzaj = "RS";
        k.idRejestruAlt = kRejestr;
        k.symbolRodzajuFaktury = "";
        // A pointer, not a copy: filling related again after step() also changes what the service
        // will read.
        k.transakcjePowiazane = &related;
        k.transakcja = "TR/1";
        k.idImportu = Value(kImport);
        k.kontekst = kKontekst;
        return k;
    }
    // Texts of the import error table in the order they were written. They are in code page 1250,
    // so expected texts with Polish letters must be converted first.
    std::vector<std::string> importErrors() {
        std::vector<std::string> out;
        for (auto& row : control().query("SELECT blad FROM log_import_bledy ORDER BY id").rows)
            out.push_back(row[0].asString());
        return out;
    }
    // Procedure calls are not among these entries. What remains shows the transactions, each as
    // NONE, BEGIN, COMMIT.
    std::vector<std::string> commandOps() {
        std::vector<std::string> out;
        for (auto& e : control().journal())
            if (e.kind == "command") out.push_back(e.op);
        return out;
    }

    // Belongs to the fixture because the step only points to it. GoogleTest builds a new fixture
    // for each test, so a list changed in one test does not reach the next.
    datasets::TClientDataSet related{"cdsTransakcjePowiazane"};
};

TEST_F(AutoEntry, RuleHoldsBothWritesAreCommitted) {
    service::ZapiszAutomatycznyIPowiazane(modul(), step());

    auto entry = control().query("SELECT id_rejestru_alt, rodzaj_faktury FROM zapisy_automatyczne");
    ASSERT_EQ(entry.rows.size(), 1u);
    EXPECT_EQ(entry.rows[0][0], Value(kRejestr));
    EXPECT_EQ(entry.rows[0][1], Value(""));  // the empty kind is sent as empty text, not Null
    // Must stop the test when there was no call, since the next line reads the first one.
    ASSERT_FALSE(control().calls("API_RS_DO_KSIEGOWANIA_RZK").empty());
    EXPECT_EQ(control().calls("API_RS_DO_KSIEGOWANIA_RZK")[0].param("@RODZAJ_FAKTURY"), Value(""));

    auto rows = control().query(
        "SELECT transakcja_powiazana, transakcja_aktualna, id_firmy FROM transakcje_powiazane ORDER BY id");
    // One stored row for each row of the list; sorting by id keeps the list's order, so the last
    // row is TP/3.
    ASSERT_EQ(rows.rows.size(), 3u);
    EXPECT_EQ(rows.rows[2][0], Value("TP/3"));
    EXPECT_EQ(rows.rows[0][1], Value("TR/1"));
    EXPECT_EQ(rows.rows[0][2].asInt32(), 94);
    // The entry in one transaction, the whole list in another.
    EXPECT_EQ(commandOps(), (std::vector<std::string>{"NONE", "BEGIN", "COMMIT", "NONE", "BEGIN", "COMMIT"}));
    EXPECT_TRUE(importErrors().empty());
}

TEST_F(AutoEntry, FirstVersionSendsNeitherCurrentTransactionNorCompany) {
    auto k = step();
    // This version calls the same procedure with fewer parameters.
    k.wersja = service::WersjaTransakcjiPowiazanych::Pierwsza;
    service::ZapiszAutomatycznyIPowiazane(modul(), k);
    auto calls = control().calls("API_DODAJ_TRANSAKCJE_POWIAZANE");
    ASSERT_EQ(calls.size(), 3u);
    // The parameters must be missing altogether, not sent as Null. The columns then stay Null in
    // all three stored rows, which the query below counts.
    EXPECT_FALSE(calls[0].hasParam("@P_TRANSAKCJA_AKTUALNA"));
    EXPECT_FALSE(calls[0].hasParam("@P_ID_FIRMY"));
    EXPECT_EQ(control().query("SELECT 1 FROM transakcje_powiazane WHERE transakcja_aktualna IS NULL"
                              " AND id_firmy IS NULL").rows.size(),
              3u);
}

TEST_F(AutoEntry, EachRowGoesWithTheRegisterAndItsValueUnchangedNullIncluded) {
    // Fill replaces the three rows of SetUp, so two calls are expected. The Null row comes first
    // to show that it is sent like any other and not skipped.
    related.Fill({{"TRANSAKCJA_POWIAZANA", dravolen::ado::FieldType::String, 20}}, {{Value()}, {Value("TP/2")}});
    service::DodajTransakcjePowiazane(modul(), kRejestr, &related, "", 94, Value(kImport), kKontekst,
                                      service::WersjaTransakcjiPowiazanych::Od_8_2_0);
    auto calls = control().calls("API_DODAJ_TRANSAKCJE_POWIAZANE");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].param("@P_TRANSAKCJA_POWIAZANA").isNull());
    EXPECT_EQ(calls[1].param("@P_TRANSAKCJA_POWIAZANA"), Value("TP/2"));
    for (const auto& c : calls) {
        EXPECT_EQ(c.param("@P_ID_REJESTRU_ALT"), Value(kRejestr));
        EXPECT_EQ(c.param("@P_TRANSAKCJA_AKTUALNA"), Value(""));  // the empty text, not Null
        EXPECT_EQ(c.param("@P_ID_FIRMY").asInt32(), 94);
    }
    EXPECT_TRUE(importErrors().empty());
}

TEST_F(AutoEntry, RuleDoesNotHoldNothingIsCalled) {
    auto k = step();
    // Company 7 fails the rule while all else fits; the second half goes back to company 94 and
    // changes only the kind to RSW.
    k.idFirmy = 7;
    service::ZapiszAutomatycznyIPowiazane(modul(), k);
    k = step();
    k.rodzaj = "RSW";
    service::ZapiszAutomatycznyIPowiazane(modul(), k);
    // The list was given both times, yet the journal is empty: the rule governs both writes, and
    // no transaction is even begun when it does not hold.
    EXPECT_TRUE(control().journal().empty());
}

TEST_F(AutoEntry, RelatedTransactionsOnlyWhenThePacketWasGiven) {
    auto k = step();
    // Without a list the second write is left out completely, so only one transaction's three
    // entries remain.
    k.transakcjePowiazane = nullptr;
    service::ZapiszAutomatycznyIPowiazane(modul(), k);
    EXPECT_TRUE(control().calls("API_DODAJ_TRANSAKCJE_POWIAZANE").empty());
    EXPECT_EQ(commandOps().size(), 3u);  // the automatic entry's only

    // Separates the two halves, so that the entries below come from the second call only.
    control().clear();
    // A list without rows differs from no list: a transaction is still begun and committed, with
    // no procedure call in between.
    related.Fill({{"TRANSAKCJA_POWIAZANA", dravolen::ado::FieldType::String, 20}}, {});
    service::DodajTransakcjePowiazane(modul(), kRejestr, &related, "TR/1", 94, Value(kImport), kKontekst,
                                      service::WersjaTransakcjiPowiazanych::Od_8_2_0);
    EXPECT_TRUE(control().calls("API_DODAJ_TRANSAKCJE_POWIAZANE").empty());
    EXPECT_EQ(commandOps(), (std::vector<std::string>{"NONE", "BEGIN", "COMMIT"}));
}

TEST_F(AutoEntry, FailedAutomaticEntryIsLoggedTwiceAndRelatedTransactionsStillGo) {
    control().injectFailure("API_RS_DO_KSIEGOWANIA_RZK", 1, utf8ToCp1250("Okres zamknięty"));
    EXPECT_NO_THROW(service::ZapiszAutomatycznyIPowiazane(modul(), step()));
    // The service puts its own words before the database message, and the whole text is in code
    // page 1250.
    const std::string text = utf8ToCp1250("Błąd dodawania do zapisu automatycznego -> Okres zamknięty");
    // The error table gets the step code [6] at the end.
    EXPECT_EQ(importErrors(), (std::vector<std::string>{text + "[6]"}));
    EXPECT_EQ(logLines(kKontekst), 1);
    // In the log the line ends right after the text, so the step code does not appear there.
    EXPECT_NE(log().find("(" + std::string(kKontekst) + ") - " + text + "\r\n"), std::string::npos);
    EXPECT_EQ(control().count("zapisy_automatyczne"), 0);
    // The failure of the first write does not stop the second: all three related transactions are
    // stored.
    EXPECT_EQ(control().count("transakcje_powiazane"), 3);
    EXPECT_EQ(openTransactions(), 0);
}

TEST_F(AutoEntry, FailedCommitOfTheAutomaticEntryLeavesNoEntry) {
    // The procedure succeeds and the commit is refused, so the empty table below depends on the
    // rollback that follows.
    control().injectCommitFailure(1, "Zatwierdzenie odrzucone");
    service::DodajZapisAutomatyczny(modul(), kRejestr, "VAT", Value(kImport), kKontekst);
    EXPECT_EQ(control().count("zapisy_automatyczne"), 0);
    // Only the prefix has Polish letters and needs converting. A failed commit is reported in the
    // same form, and under the same code, as a failed call.
    EXPECT_EQ(importErrors(),
              (std::vector<std::string>{utf8ToCp1250("Błąd dodawania do zapisu automatycznego -> ") +
                                        "Zatwierdzenie odrzucone[6]"}));
    EXPECT_EQ(openTransactions(), 0);
}

TEST_F(AutoEntry, FailedRelatedTransactionUndoesTheWholeList) {
    // The third of three rows fails, when two have already been sent. They share one transaction,
    // so the count below must be 0 and not 2.
    control().injectFailure("API_DODAJ_TRANSAKCJE_POWIAZANE", 3, "Transakcja nie istnieje");
    EXPECT_NO_THROW(service::ZapiszAutomatycznyIPowiazane(modul(), step()));
    // The text opens with [50001], which is part of the message and also goes to the log, while
    // the step code [7] is added at the end for the error table only.
    const std::string text = utf8ToCp1250("[50001] Błąd dodawania transakcji powiązanych -> Transakcja nie istnieje");
    EXPECT_EQ(importErrors(), (std::vector<std::string>{text + "[7]"}));
    EXPECT_EQ(logLines(kKontekst), 1);
    EXPECT_NE(log().find(text), std::string::npos);
    EXPECT_EQ(control().count("transakcje_powiazane"), 0);
    // The automatic entry was committed in its own transaction before, so undoing the list does
    // not touch it.
    EXPECT_EQ(control().count("zapisy_automatyczne"), 1);
    EXPECT_EQ(openTransactions(), 0);
}

TEST_F(AutoEntry, RowsWithoutTheFieldFailAtTheFirstRow) {
    // The list has a row but not the expected field, so the failure comes from reading the row,
    // before the procedure is called.
    related.Fill({{"INNE_POLE", dravolen::ado::FieldType::String, 20}}, {{Value("TP/1")}});
    service::DodajTransakcjePowiazane(modul(), kRejestr, &related, "TR/1", 94, Value(kImport), kKontekst,
                                      service::WersjaTransakcjiPowiazanych::Od_8_2_0);
    EXPECT_TRUE(control().calls("API_DODAJ_TRANSAKCJE_POWIAZANE").empty());
    auto errors = importErrors();
    ASSERT_EQ(errors.size(), 1u);
    // The message must name the missing field; the rest of its wording is left open.
    EXPECT_NE(errors[0].find("TRANSAKCJA_POWIAZANA"), std::string::npos);
    // The last three characters are the step code, the same [7] as when the procedure itself
    // fails.
    EXPECT_EQ(errors[0].substr(errors[0].size() - 3), "[7]");
    EXPECT_EQ(openTransactions(), 0);
}

}  // namespace
