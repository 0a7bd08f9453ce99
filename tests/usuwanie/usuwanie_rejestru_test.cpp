// Deletion and comparison of posted sales registers, and deletion of the
// postings filed under a key, on the embedded accounting database.
#include <gtest/gtest.h>

#include "sales/usuwanie_rejestru.h"
#include "tests/support/dane_ksiegowe.h"

using dravolen::Currency;
using dravolen::Value;
namespace service = dravolen::service;

namespace {


// Turns an amount in a test table into the Currency that the comparison functions take.
Currency zl(double v) { return Currency::fromDouble(v); }

using DeleteRegister = void (*)(service::TKsiegowanie&, std::string&, const std::string&, std::int32_t, Value&,
                                Value&, Value&);
// One kind of register with all that a test needs to run the same checks on it: the kind stored
// with the register, the procedure name for injected failures and recorded calls, the name of the
// shared component, and the function under test.
struct Kind {
    const char* name;
    const char* procedure;
    const char* component;
    DeleteRegister remove;
};
// Both functions fit the DeleteRegister signature, which is what lets one loop cover them. A kind
// added here is picked up by each test that loops over the table.
const Kind kKinds[] = {
    {"RS", "USUN_REJESTR_SPRZEDAZY", "spUsunRejestrRS_6_1_0", service::UsunRejestrSprzedazy},
    {"RSW", "USUN_REJESTR_SPRZEDAZY_WEW", "spUsunRejestrRSUE_6_1_0", service::UsunRejestrSprzedazyWew}};

// Fixture for deleting a whole register. Tests that loop over kKinds reuse the same keys in each
// turn, so they must clear what the previous turn left, the accounting document above all.
class RegisterDeletion : public dravolen::testing::PostedData {
protected:
    // A posted register of the kind, number 12, with a fresh journal.
    void postRegister(const Kind& kind) {
        // The document is added first because the register is tied to it by kDokument, the value
        // the deletion later hands back.
        addDocument(kDokument);
        // Filing the register under kKlucz also gives one row in klucze_obce, which has to
        // disappear together with the register.
        addRegister({kRejestr, kind.name, 12, kDokument}, kKlucz);
        control().clear();
    }
};

TEST_F(RegisterDeletion, HandsBackNumberDocumentAndProfitCentreAndLeavesNothing) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        addDocument(kDokument);
        addRegister({kRejestr, kind.name, 12, kDokument}, kKlucz);

        // An old message shows that success clears blad and does not merely leave it alone.
        std::string blad = "poprzedni";
        Value numer, dokument, mpz;
        // The key is in lower case, so the register must be found whatever the letter case. The 1
        // after it is the year, sent as @ID_ROK.
        kind.remove(modul(), blad, "{2c4e6a80-1b3d-4f5a-8c7e-9d0b1a2c3e4f}", 1, numer, dokument, mpz);
        EXPECT_EQ(blad, "");
        EXPECT_EQ(numer.asInt32(), 12);
        EXPECT_EQ(dokument.asString(), kDokument);
        EXPECT_EQ(mpz.asInt32(), 1);
        // The register row, its positions and its foreign key go together; a deletion that left
        // either of the last two would leave rows pointing at nothing.
        EXPECT_EQ(control().count("rejestry_sprzedazy"), 0);
        EXPECT_EQ(control().count("pozycje_rejestru_sprzedazy"), 0);
        EXPECT_EQ(control().count("klucze_obce"), 0);
        EXPECT_EQ(openTransactions(), 0);
        // The accounting document stays for the replacement.
        EXPECT_EQ(control().count("dok_ksieg"), 1);
        // Removes the remaining document, so that the next turn can add one with the same key and
        // again count exactly one.
        control().exec("DELETE FROM dok_ksieg");
    }
}

TEST_F(RegisterDeletion, RegisterOfTheOtherKindOrUnknownGivesNullsAndStays) {
    addDocument(kDokument);
    // The register exists, but as RSW, while the function called below deletes only RS registers.
    addRegister({kRejestr, "RSW", 5, kDokument}, kKlucz);
    std::string blad;
    // The outputs start with values, so finding Null afterwards proves they were written. Not
    // finding a register is no error: blad stays empty and the outputs become Null, whereas a
    // failure leaves them as they were.
    Value numer(7), dokument("x"), mpz(3);
    service::UsunRejestrSprzedazy(modul(), blad, kRejestr, 1, numer, dokument, mpz);
    EXPECT_EQ(blad, "");
    EXPECT_TRUE(numer.isNull());
    EXPECT_TRUE(dokument.isNull());
    EXPECT_TRUE(mpz.isNull());
    EXPECT_EQ(control().count("rejestry_sprzedazy"), 1);
    EXPECT_EQ(control().count("klucze_obce"), 1);
}

TEST_F(RegisterDeletion, RefusalComesBackInBladAndOutputsKeepTheCallersValues) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        postRegister(kind);
        // The first call of the procedure fails with this text, in place of a real refusal by the
        // database.
        control().injectFailure(kind.procedure, 1, "Rejestr jest zablokowany");

        std::string blad;
        // None of these is what a successful deletion would give (12, kDokument and 1), so a
        // partly written output would show.
        Value numer(7), dokument("poprzedni"), mpz(3);
        // These functions report a failure through blad only; callers depend on no exception
        // getting out.
        EXPECT_NO_THROW(kind.remove(modul(), blad, kRejestr, 1, numer, dokument, mpz));
        EXPECT_EQ(blad, "Rejestr jest zablokowany");
        EXPECT_EQ(numer, Value(7));
        EXPECT_EQ(dokument, Value("poprzedni"));
        EXPECT_EQ(mpz, Value(3));
        EXPECT_EQ(openTransactions(), 0);
        EXPECT_EQ(control().count("rejestry_sprzedazy"), 1);
        // Two positions are what addRegister files when none are given.
        EXPECT_EQ(control().count("pozycje_rejestru_sprzedazy"), 2);
        EXPECT_EQ(control().count("klucze_obce"), 1);
        // Positions need no statement of their own: the next turn expects exactly two again, so
        // they go with their register.
        control().exec("DELETE FROM rejestry_sprzedazy");
        control().exec("DELETE FROM klucze_obce");
        control().exec("DELETE FROM dok_ksieg");
    }
}

TEST_F(RegisterDeletion, FailedCommitKeepsTheRegisterAndTheOutputs) {
    addDocument(kDokument);
    addRegister({kRejestr, "RS", 12, kDokument}, kKlucz);
    // Here the procedure itself succeeds and only the commit fails. The outputs may therefore be
    // assigned only after the commit, or numer would already hold 12 for a register that is still
    // there.
    control().injectCommitFailure(1, "Transakcja przerwana");
    std::string blad;
    Value numer(7), dokument, mpz;
    service::UsunRejestrSprzedazy(modul(), blad, kRejestr, 1, numer, dokument, mpz);
    EXPECT_EQ(blad, "Transakcja przerwana");
    EXPECT_EQ(numer, Value(7));
    EXPECT_EQ(openTransactions(), 0);
    EXPECT_EQ(control().count("rejestry_sprzedazy"), 1);
}

TEST_F(RegisterDeletion, InOutParametersGoInAsNullWhateverTheComponentHeld) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        postRegister(kind);
        // Values an earlier use set on the shared component without executing it.
        auto& component = modul().sp(kind.component);
        // Left in place, these would be sent with the next call, since the parameters go in as
        // well as out. The function must set all three to Null before it executes.
        component.setParam("@NUMER_REJESTRU", Value(99));
        component.setParam("@ID_DOKUMENTU_ALT", Value(std::string(kKlucz)));
        component.setParam("@ID_MPZ", Value(5));

        std::string blad;
        Value numer, dokument, mpz;
        kind.remove(modul(), blad, kRejestr, 1, numer, dokument, mpz);
        EXPECT_EQ(blad, "");
        // Recorded calls keep the parameters as they were sent, before the procedure filled in its
        // answers.
        auto calls = control().calls(kind.procedure);
        ASSERT_EQ(calls.size(), 1u);
        for (const char* name : {"@NUMER_REJESTRU", "@ID_DOKUMENTU_ALT", "@ID_MPZ"})
            EXPECT_TRUE(calls[0].param(name).isNull()) << name;
        // The year is a plain input and must still arrive; only the in-out parameters are emptied.
        EXPECT_EQ(calls[0].param("@ID_ROK").asInt32(), 1);
        EXPECT_EQ(numer.asInt32(), 12);
        control().exec("DELETE FROM dok_ksieg");
    }
}

// Fixture with one register of each kind. The comparisons change nothing, so all cases of a test
// run against the same two registers.
class RegisterComparison : public dravolen::testing::PostedData {
protected:
    void SetUp() override {
        PostedData::SetUp();
        addDocument(kDokument);
        // The gross 123.00 is the sum of two positions: net 80.00 + 20.00 = 100.00 and VAT 18.40 +
        // 4.60 = 23.00. The cases compare with these totals, not with single positions.
        addRegister({kRejestr, "RS", 12, kDokument, dravolen::text::utf8ToCp1250("TR/żółć/1"), "201-1", 123.00, {{80.00, 18.40}, {20.00, 4.60}}},
                    kKlucz);
        // kInnyKlucz serves both as the key of this register and as the key it is filed under. Its
        // single position carries no VAT, so net and gross are both 50.00.
        addRegister({kInnyKlucz, "RSW", 3, kDokument, "WDT/1", "201-2", 50.00, {{50.00, 0.00}}}, kInnyKlucz);
    }
};

TEST_F(RegisterComparison, DomesticRegisterAnswersAgreesHeaderPositionsOrNotPosted) {
    using dravolen::text::utf8ToCp1250;
    // Each case changes one thing against the first, so a wrong answer points to one comparison.
    // The second changes letter case only and must still agree.
    struct Case {
        const char* what;
        const char* id;
        int year;
        const char* transaction;  // UTF-8
        const char* account;
        double gross, net, vat;
        int mpz;
        // 1 means the register agrees, -1 that the transaction, account, gross or profit centre
        // differs, -2 that the net or VAT total differs, and 0 that no such register of this kind
        // and year is posted. A difference of 0.01 is enough: gross 123.01 gives -1, net 99.99
        // gives -2.
        int expected;
    } cases[] = {
        {"identical", kRejestr, 1, "TR/żółć/1", "201-1", 123.00, 100.00, 23.00, 1, 1},
        {"letter case", "{2c4e6a80-1b3d-4f5a-8c7e-9d0b1a2c3e4f}", 1, "tr/ŻÓŁĆ/1", "201-1", 123.00, 100.00, 23.00, 1, 1},
        {"transaction", kRejestr, 1, "TR/2", "201-1", 123.00, 100.00, 23.00, 1, -1},
        {"account", kRejestr, 1, "TR/żółć/1", "201-2", 123.00, 100.00, 23.00, 1, -1},
        {"gross", kRejestr, 1, "TR/żółć/1", "201-1", 123.01, 100.00, 23.00, 1, -1},
        {"profit centre", kRejestr, 1, "TR/żółć/1", "201-1", 123.00, 100.00, 23.00, 2, -1},
        {"net total", kRejestr, 1, "TR/żółć/1", "201-1", 123.00, 99.99, 23.00, 1, -2},
        {"VAT total", kRejestr, 1, "TR/żółć/1", "201-1", 123.00, 100.00, 23.01, 1, -2},
        {"other year", kRejestr, 2, "TR/żółć/1", "201-1", 123.00, 100.00, 23.00, 1, 0},
        {"unknown", "{00000000-0000-0000-0000-000000000001}", 1, "TR/żółć/1", "201-1", 123.00, 100.00, 23.00, 1, 0},
        {"the RSW register", kInnyKlucz, 1, "WDT/1", "201-2", 50.00, 50.00, 0.00, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the transaction has Polish letters, so it alone is converted to code page 1250.
        // Letter case must be ignored there too, as for żółć and ŻÓŁĆ.
        EXPECT_EQ(service::SprawdzRejestrSprzedazy(modul(), c.id, c.year, utf8ToCp1250(c.transaction), c.account,
                                                   zl(c.gross), zl(c.net), zl(c.vat), c.mpz),
                  c.expected);
    }
    EXPECT_EQ(openTransactions(), 0);
    // BEGIN and COMMIT are journalled as commands as well, so an empty result also shows that no
    // transaction was begun. The journal is not cleared beforehand, so set-up that journals a
    // command would fail here.
    for (auto& e : control().journal()) EXPECT_NE(e.kind, "command");
}

TEST_F(RegisterComparison, IntraCommunityRegisterComparesWithoutYearAndProfitCentre) {
    // The answers have the same meaning as for the domestic register, but there is no year or
    // profit centre to pass, so neither can cause a difference.
    struct Case {
        const char* what;
        const char* id;
        const char* transaction;
        const char* account;
        double gross, net, vat;
        int expected;
    } cases[] = {
        {"identical", kInnyKlucz, "wdt/1", "201-2", 50.00, 50.00, 0.00, 1},
        {"account", kInnyKlucz, "WDT/1", "201-1", 50.00, 50.00, 0.00, -1},
        {"net total", kInnyKlucz, "WDT/1", "201-2", 50.00, 49.00, 0.00, -2},
        {"the RS register", kRejestr, "TR/1", "201-1", 123.00, 100.00, 23.00, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The transactions in this table are plain ASCII and need no conversion.
        EXPECT_EQ(service::SprawdzRejestrSprzedazyWew(modul(), c.id, c.transaction, c.account, zl(c.gross), zl(c.net),
                                                      zl(c.vat)),
                  c.expected);
    }
}

TEST_F(RegisterComparison, FailureReachesTheCaller) {
    // The comparisons have no blad parameter and their result is already used for the answer, so
    // an exception is the only way a failure can reach the caller.
    control().injectFailure("API_SPRAWDZ_REJESTR_SPRZ", 1, "Deadlock");
    EXPECT_THROW(service::SprawdzRejestrSprzedazy(modul(), kRejestr, 1, "T/1", "201-1", zl(1), zl(1), zl(0), 1),
                 std::exception);
    control().injectFailure("API_SPRAWDZ_REJESTR_SPRZ_UE_TRANS", 1, "Deadlock");
    EXPECT_THROW(service::SprawdzRejestrSprzedazyWew(modul(), kInnyKlucz, "T/1", "201-1", zl(1), zl(1), zl(0)),
                 std::exception);
}

// Fixture with five postings: three under kKlucz and MPZ1, which the tests delete, and two that
// differ from them in the centre or in the key alone and must stay.
class KeyPostings : public dravolen::testing::PostedData {
protected:
    // The order matters: the test that fails the second deletion expects the first of these gone
    // and the other two still there.
    const std::vector<std::string> ofKey = {"{A0000000-0000-0000-0000-000000000001}",
                                            "{A0000000-0000-0000-0000-000000000002}",
                                            "{A0000000-0000-0000-0000-000000000003}"};
    const std::string otherCentre = "{B0000000-0000-0000-0000-000000000001}";
    const std::string otherKey = "{B0000000-0000-0000-0000-000000000002}";

    void SetUp() override {
        PostedData::SetUp();
        addDocument(kDokument);
        for (const auto& p : ofKey) addPosting(kDokument, p, kKlucz, "MPZ1");
        addPosting(kDokument, otherCentre, kKlucz, "MPZ2");
        addPosting(kDokument, otherKey, kInnyKlucz, "MPZ1");
        // Clears the journal, so that calls and commits are counted from the deletion onwards.
        control().clear();
    }
};

TEST_F(KeyPostings, EveryPostingOfTheKeyAndProfitCentreGoesEachInItsTransaction) {
    std::string blad = "poprzedni";
    // Both the key and the centre are in lower case, unlike the stored centre, so the lookup must
    // ignore letter case.
    service::UsunKsiegowanieRejestru(modul(), blad, Value("{0f5e3a21-7b4c-4d2e-8f1a-9c3b2d4e5f60}"), "mpz1");
    EXPECT_EQ(blad, "");
    for (const auto& p : ofKey) EXPECT_FALSE(postingExists(p)) << p;
    EXPECT_TRUE(postingExists(otherCentre));
    EXPECT_TRUE(postingExists(otherKey));
    EXPECT_EQ(control().calls("USUN_KSIEGOWANIE").size(), 3u);
    int commits = 0;
    // The comparison adds 1 for a commit and 0 for anything else. Three postings must give three
    // commits, one for each deletion.
    for (auto& e : control().journal()) commits += e.op == "COMMIT";
    EXPECT_EQ(commits, 3);
    EXPECT_EQ(logLines("UsunKsiegowanieRejestru"), 0);
}

TEST_F(KeyPostings, KeyWithoutPostingsDeletesNothing) {
    std::string blad = "poprzedni";
    // No posting has the centre MPZ9, although the key exists. An empty result counts as success:
    // blad is cleared and all five postings stay.
    service::UsunKsiegowanieRejestru(modul(), blad, Value(std::string(kKlucz)), "MPZ9");
    EXPECT_EQ(blad, "");
    EXPECT_TRUE(control().calls("USUN_KSIEGOWANIE").empty());
    EXPECT_EQ(control().count("ksiegowania"), 5);
}

TEST_F(KeyPostings, StopsAtTheFirstFailedDeletionWithItsTextAndOneLogLine) {
    // The second call fails, when the first deletion is already committed. That one is not taken
    // back, and the third posting is not tried.
    control().injectFailure("USUN_KSIEGOWANIE", 2, "Księgowanie jest rozliczone");
    std::string blad;
    EXPECT_NO_THROW(service::UsunKsiegowanieRejestru(modul(), blad, Value(std::string(kKlucz)), "MPZ1"));
    // The text is returned byte for byte, without a prefix or a conversion.
    EXPECT_EQ(blad, "Księgowanie jest rozliczone");
    EXPECT_FALSE(postingExists(ofKey[0]));
    EXPECT_TRUE(postingExists(ofKey[1]));
    EXPECT_TRUE(postingExists(ofKey[2]));
    // The failed call is counted too, so 2 means that the loop stopped right after it.
    EXPECT_EQ(control().calls("USUN_KSIEGOWANIE").size(), 2u);
    EXPECT_EQ(logLines("UsunKsiegowanieRejestru"), 1);
    EXPECT_NE(log().find("(UsunKsiegowanieRejestru) - Księgowanie jest rozliczone"), std::string::npos);
    EXPECT_EQ(openTransactions(), 0);

    // The result set was closed: the next call reads the postings afresh.
    service::UsunKsiegowanieRejestru(modul(), blad, Value(std::string(kKlucz)), "MPZ1");
    // A later success clears the old message. The two postings left over are deleted, so a caller
    // can simply repeat the call after a failure.
    EXPECT_EQ(blad, "");
    EXPECT_FALSE(postingExists(ofKey[1]));
    EXPECT_FALSE(postingExists(ofKey[2]));
}

TEST_F(KeyPostings, FailedQueryComesBackInBladWithoutALogLine) {
    // Fails the query that lists the postings, before any deletion starts. Unlike a failed
    // deletion, this leaves no log line; only blad carries the message.
    control().injectFailure("API_ZWROC_KSIEGOWANIA_REJESTRU", 1, "Brak uprawnień");
    std::string blad;
    service::UsunKsiegowanieRejestru(modul(), blad, Value(std::string(kKlucz)), "MPZ1");
    EXPECT_EQ(blad, "Brak uprawnień");
    EXPECT_EQ(control().count("ksiegowania"), 5);
    EXPECT_EQ(logLines("UsunKsiegowanieRejestru"), 0);
}

TEST_F(KeyPostings, SinglePostingDeletionClearsBladOrRollsBackWithTheMessage) {
    std::string blad = "poprzedni";
    service::UsunKsiegowanie(modul(), ofKey[0], blad);
    EXPECT_EQ(blad, "");
    EXPECT_FALSE(postingExists(ofKey[0]));

    // The deletion above made the first commit, so the one to fail is number 2. The count includes
    // commits made before the failure was set.
    control().injectCommitFailure(2, "Zatwierdzenie odrzucone");
    service::UsunKsiegowanie(modul(), ofKey[1], blad);
    EXPECT_EQ(blad, "Zatwierdzenie odrzucone");
    // The procedure had already run when the commit was refused, so the posting is back only
    // because the function rolled back.
    EXPECT_TRUE(postingExists(ofKey[1]));
    EXPECT_EQ(openTransactions(), 0);
}

}  // namespace
