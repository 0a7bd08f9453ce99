// The clean-up of stray postings and the import log of the sales registers.
#include <gtest/gtest.h>

#include "sales/log_importu.h"
#include "tests/support/dane_ksiegowe.h"

using dravolen::Currency;
using dravolen::DateTime;
using dravolen::Value;
using dravolen::text::utf8ToCp1250;
namespace service = dravolen::service;

namespace {

// Register key that no clean-up in these tests is given, so a posting filed under it has to
// survive.
constexpr const char* kInnyRejestr = "{9E8D7C6B-5A49-4837-A625-14F3E2D1C0B9}";
// The two document keys differ only in their last digit, 0 and 1. SetUp closes a month for the
// second one, and a posting under kZamkniety is the one that makes the clean-up fail.
constexpr const char* kOtwarty = "{6A1D0C55-8E2B-4C1F-9A3E-2B7C4D5E6F70}";
constexpr const char* kZamkniety = "{6A1D0C55-8E2B-4C1F-9A3E-2B7C4D5E6F71}";

// Fixture with one document whose postings can be deleted and one whose postings cannot. Tests add
// postings, run cleanUp, then look at the tables and the journal; cleanUp turns an exception into
// text, so success and refusal are both checked by comparing strings.
class StrayPostings : public dravolen::testing::PostedData {
protected:
    void SetUp() override {
        PostedData::SetUp();
        addDocument(kOtwarty, 3);
        addDocument(kZamkniety, 2);
        // Closes month 2 of year 1 directly in the table, without going through the service, so
        // that deleting a posting of kZamkniety is refused.
        control().exec("UPDATE rok_miesiace SET zamkniety = 1 WHERE id_rok = 1 AND miesiac = 2");
    }

    // The clean-up in the caller's transaction, as step 11 runs it; the
    // database's message when it raises.
    std::string cleanUp(const std::string& id, const std::string& mpz,
                        service::BladPozarejestrowych form = service::BladPozarejestrowych::Numer700013) {
        // The transaction begins and ends here because the clean-up relies on its caller for both.
        // Without the rollback below, a failed run would leave the transaction open and its
        // partial deletions in place.
        try {
            modul().RozpocznijTransakcje();
            service::UsunKsiegowaniaPozarejestrowe(modul(), id, mpz, form);
            modul().ZatwierdzTransakcje();
            return "";
        } catch (const std::exception& e) {
            // The rollback comes before the return, so a test sees the restored tables as soon as
            // cleanUp is back. The message is copied into the returned string while the exception
            // still exists.
            modul().WycofajTransakcje();
            return e.what();
        }
    }
};

TEST_F(StrayPostings, RemovesThePostingsOfTheRegisterAndProfitCentreOnly) {
    // Holds both an apostrophe and a double quote, which would break the command if the profit
    // centre were pasted into its text.
    const std::string quoted = "MP'Z\"1";
    const std::vector<std::string> stray = {"{A0000000-0000-0000-0000-000000000001}",
                                            "{A0000000-0000-0000-0000-000000000002}"};
    for (const auto& p : stray) addPosting(kOtwarty, p, kRejestr, quoted);
    const std::string sameKeyOtherCentre = "{B0000000-0000-0000-0000-000000000001}";
    const std::string otherRegister = "{B0000000-0000-0000-0000-000000000002}";
    // Each surviving posting differs from the stray ones in one condition: this one has the same
    // register but another centre, the next one the same centre but another register. A deletion
    // that dropped either condition would remove one of them.
    addPosting(kOtwarty, sameKeyOtherCentre, kRejestr, "MPZ1");
    addPosting(kOtwarty, otherRegister, kInnyRejestr, quoted);
    // Starts the journal afresh, so that the commands counted below are those of the clean-up
    // alone.
    control().clear();

    // The key and the centre are given in lower case although the centre was stored as MP'Z"1, so
    // the match has to ignore letter case.
    EXPECT_EQ(cleanUp("{2c4e6a80-1b3d-4f5a-8c7e-9d0b1a2c3e4f}", "mp'z\"1"), "");
    for (const auto& p : stray) EXPECT_FALSE(postingExists(p)) << p;
    EXPECT_TRUE(postingExists(sameKeyOtherCentre));
    EXPECT_TRUE(postingExists(otherRegister));

    // One command whose values travelled as parameters, never in its text.
    std::vector<dravolen::accountingdb::JournalEntry> commands;
    // Drops the entries that belong to beginning and ending the transaction, which leaves the
    // statements that touch data.
    for (auto& e : control().journal())
        if (e.kind == "command" && e.op != "BEGIN" && e.op != "COMMIT" && e.op != "NONE") commands.push_back(e);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].name.find("MP'Z"), std::string::npos);
    EXPECT_EQ(commands[0].name.find("2C4E6A80"), std::string::npos);
    // The parameter carries the centre exactly as the caller wrote it, in lower case; it is not
    // converted before sending.
    EXPECT_EQ(commands[0].param("MPZ"), Value(std::string("mp'z\"1")));
}

TEST_F(StrayPostings, KeyThatIsNoGuidIsRefusedAndDeletesNothing) {
    addPosting(kOtwarty, "{A0000000-0000-0000-0000-000000000001}", kRejestr, "MPZ1");
    // The text starts with a well-formed key and goes on after the closing brace, so a check of
    // the beginning alone would let it through. The next input has no key in it at all.
    EXPECT_NE(cleanUp("{2C4E6A80-1B3D-4F5A-8C7E-9D0B1A2C3E4F}' OR ''='", "MPZ1"), "");
    EXPECT_EQ(cleanUp("' OR 1=1 --", "MPZ1").empty(), false);
    EXPECT_EQ(control().count("ksiegowania"), 1);
}

// The refused posting lies between two that can be deleted, and one failure must bring back all
// three. As nothing is lost, the same postings serve both cases.
TEST_F(StrayPostings, PostingThatCannotBeDeletedRaisesTheCleanUpErrorInBothForms) {
    // Pairs a form of the error with its whole text: Kod70013 puts the code in square brackets in
    // front, Numer700013 shows no number in the text.
    struct Case {
        service::BladPozarejestrowych form;
        const char* message;  // UTF-8
    } cases[] = {
        {service::BladPozarejestrowych::Numer700013, "Błąd podczas usuwania księgowań pozarejestrowych"},
        {service::BladPozarejestrowych::Kod70013, "[70013]Błąd podczas usuwania księgowań pozarejestrowych"},
    };
    const std::string first = "{A0000000-0000-0000-0000-000000000001}";
    const std::string closed = "{A0000000-0000-0000-0000-000000000002}";
    const std::string third = "{A0000000-0000-0000-0000-000000000003}";
    addPosting(kOtwarty, first, kRejestr, "MPZ1");
    addPosting(kZamkniety, closed, kRejestr, "MPZ1");
    addPosting(kOtwarty, third, kRejestr, "MPZ1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // The expected text is UTF-8 in the source, while the error is raised in code page 1250,
        // so it is converted before the comparison.
        EXPECT_EQ(cleanUp(kRejestr, "MPZ1", c.form), utf8ToCp1250(c.message));
        // The caller's rollback undid the deletion made before the failure.
        EXPECT_TRUE(postingExists(first));
        EXPECT_TRUE(postingExists(closed));
        EXPECT_TRUE(postingExists(third));
        EXPECT_EQ(openTransactions(), 0);
    }
}

TEST_F(StrayPostings, InjectedFailureOfTheCommandReachesTheCaller) {
    addPosting(kOtwarty, "{A0000000-0000-0000-0000-000000000001}", kRejestr, "MPZ1");
    // The failure is attached to the command by its text. Taking that text from the service itself
    // keeps the test valid when the wording of the command changes.
    const std::string text = dravolen::accountingdb::normaliseSpace(
        service::PolecenieUsunieciaPozarejestrowych(service::BladPozarejestrowych::Numer700013));
    control().injectFailure(text, 1, "Deadlock victim");
    // The database's own message comes through unchanged; it is not replaced by the clean-up error
    // of the previous test.
    EXPECT_EQ(cleanUp(kRejestr, "MPZ1"), "Deadlock victim");
    EXPECT_EQ(control().count("ksiegowania"), 1);
}

class ImportLog : public dravolen::testing::PostedData {};

TEST_F(ImportLog, CallRowCarriesTheCallsValuesInItsOwnTransaction) {
    // Fields not set below, among them the tax date, the correction date and the payment, must
    // arrive in the table as Null.
    service::LogImportuRS row;
    row.idImportu = Value("{c0000000-0000-0000-0000-000000000001}");
    row.idRejestruAlt = Value(kRejestr);
    row.symbolDokumentu = "FV";
    row.symbolRejestru = "RS";
    row.mpz = "MPZ1";
    row.mpk = "MPK1";
    row.idFirmy = 1;
    row.transakcja = utf8ToCp1250("TR/żółć");
    row.konto = "201-1";
    // Dates are given as day numbers: the sale is one day before the issue date 46100, and the due
    // date 46114 is 14 days after it.
    row.dataWystawienia = Value(DateTime{46100.0});
    row.dataSprzedazy = Value(DateTime{46099.0});
    row.terminZaplaty = Value(DateTime{46114.0});
    // Three decimals on purpose: 123.456 is read back from the table as 123.46.
    row.kwota = Currency::fromDouble(123.456);
    service::ZapiszLogImportuRS(modul(), row);
    // The test begins no transaction of its own, so this shows that the call finished the one it
    // used.
    EXPECT_EQ(openTransactions(), 0);

    auto stored = control().query(
        "SELECT id_importu, transakcja, data_wystawienia, data_ob_podatk, data_potw_kor, kwota, platnosc"
        " FROM log_import_rs");
    ASSERT_EQ(stored.rows.size(), 1u);
    // The key went in with a lower-case c and is stored in upper case.
    EXPECT_EQ(stored.rows[0][0], Value("{C0000000-0000-0000-0000-000000000001}"));
    EXPECT_EQ(stored.rows[0][1], Value(utf8ToCp1250("TR/żółć")));
    EXPECT_DOUBLE_EQ(stored.rows[0][2].asDouble(), 46100.0);
    EXPECT_TRUE(stored.rows[0][3].isNull());
    EXPECT_TRUE(stored.rows[0][4].isNull());
    EXPECT_DOUBLE_EQ(stored.rows[0][5].asDouble(), 123.46);
    EXPECT_TRUE(stored.rows[0][6].isNull());
}

TEST_F(ImportLog, FailedCallRowIsRaisedForTheCallerToRollBack) {
    control().injectFailure("LOG_IMPORT_REJESTRY_SPRZEDAZY", 1, "Brak miejsca");
    service::LogImportuRS row;
    row.idImportu = Value("{C0000000-0000-0000-0000-000000000001}");
    EXPECT_THROW(service::ZapiszLogImportuRS(modul(), row), std::exception);
    // After the exception the rollback is left to the caller, so the test does it before it counts
    // rows and open transactions.
    modul().WycofajTransakcje();
    EXPECT_EQ(control().count("log_import_rs"), 0);
    EXPECT_EQ(openTransactions(), 0);
}

TEST_F(ImportLog, StepErrorEndsWithItsCodeEvenWhenTheTextIsTooLong) {
    const Value id("{C0000000-0000-0000-0000-000000000001}");
    service::ZapiszBladKrokuImportu(modul(), id, utf8ToCp1250("Błąd podczas tworzenia konta netto -> brak"),
                                    service::KodKrokuImportu::KontoNetto);
    // 400 characters are more than the log keeps. The text is cut to 252 and the three characters
    // of [7] follow, 255 in all, so the step code is never what gets lost.
    service::ZapiszBladKrokuImportu(modul(), id, std::string(400, 'x'), service::KodKrokuImportu::Transakcje);
    // Sorting by id returns the errors in the order they were written, the account error first.
    auto stored = control().query("SELECT blad FROM log_import_bledy ORDER BY id");
    ASSERT_EQ(stored.rows.size(), 2u);
    EXPECT_EQ(stored.rows[0][0], Value(utf8ToCp1250("Błąd podczas tworzenia konta netto -> brak[3]")));
    EXPECT_EQ(stored.rows[1][0], Value(std::string(252, 'x') + "[7]"));
}

}  // namespace
