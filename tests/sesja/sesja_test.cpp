// The database session of a service object: the two-phase login, the
// database context and the transaction commands, on the embedded database.
#include <gtest/gtest.h>

#include "service/log.h"
#include "tests/support/service_fixture.h"

using namespace dravolen;
using dravolen::testing::ServiceTest;

namespace {

// A login first connects as technical user 0, looks up the user's id, connects again with that id
// in the application name and finally sets the database context. The tests follow these steps
// through the journal of the embedded database.
class Session : public ServiceTest {
protected:
    // One entry stands for one opened connection, so the count tells how far a login got: one
    // after the first phase, two after the second.
    std::vector<accountingdb::JournalEntry> logins() {
        std::vector<accountingdb::JournalEntry> out;
        for (auto& e : control().journal())
            if (e.kind == "login") out.push_back(e);
        return out;
    }

    // The message of the login's failure, or "" when it succeeds.
    std::string loginFailure(const std::string& login = kLogin) {
        // Leaves the connection as the login left it. Tests that go on must close it themselves,
        // since a login on an open connection takes a shorter path.
        try {
            modul().ZalogujUzytkownika(login);
            return "";
        } catch (const std::exception& e) {
            return e.what();
        }
    }
};

TEST_F(Session, SecondPhaseCarriesTheUserIdAndTheContextNamesTheUser) {
    // Drops the journal of the fixture's own work, so the counts below belong to this login.
    control().clear();
    modul().ZalogujUzytkownika(kLogin);
    EXPECT_TRUE(modul().conn.connected());

    auto l = logins();
    ASSERT_EQ(l.size(), 2u);
    // The application name is the user id, the user name and a fixed word. The id is still 0 here,
    // because it is looked up over this very connection.
    EXPECT_EQ(l[0].application, "0:ksiegowy:Dravolcom");
    EXPECT_EQ(l[1].application, "7:ksiegowy:Dravolcom");
    EXPECT_EQ(l[1].name, kDatabase);

    auto user = control().calls("ZWROC_UZYTKOWNIKA");
    ASSERT_EQ(user.size(), 1u);
    EXPECT_EQ(user[0].params.front().second, Value("ksiegowy"));  // bound by position

    auto ctx = control().calls("CONTEXT_INFO_USTAW");
    ASSERT_EQ(ctx.size(), 1u);
    EXPECT_EQ(ctx[0].param("@P_ID_UZYTKOWNIKA").asInt32(), 7);
    EXPECT_EQ(ctx[0].param("@P_ID_UZYTKOWNIKA_KONTEKST").asInt32(), 0);
    EXPECT_EQ(ctx[0].param("@P_UZYTKOWNIK").asString(), "ksiegowy");

    // Nothing the database saw holds the technical password.
    for (auto& e : control().journal())
        for (auto& [name, value] : e.params) EXPECT_EQ(value.asString().find(kTechPassword), std::string::npos);

    modul().ZamknijPolaczenie();
    EXPECT_FALSE(modul().conn.connected());
}

// The lookup yields Null for a name the table does not hold, and turning that into a number is
// what fails. This happens between the phases, so the first connection is open and the context is
// never set.
TEST_F(Session, UnknownUserFailsWithTheConversionMessage) {
    writeIni("ZAPISAC_BLAD_DO_PLIKU=T\r\n", "SERWER=localhost\r\nBAZA=ksiegi\r\nUZYTKOWNIK=nieznany\r\n");
    EXPECT_EQ(loginFailure(), "Could not convert variant of type (Null) into type (Integer)");
    // The first-phase connection is the caller's to close, and closing ends it.
    modul().ZamknijPolaczenie();
    EXPECT_FALSE(modul().conn.connected());
    EXPECT_TRUE(control().calls("CONTEXT_INFO_USTAW").empty());
}

TEST_F(Session, WrongTechnicalPasswordIsRefusedWithoutShowingIt) {
    // The settings file is read when an object is created, so the old one is released before the
    // file changes and a new one made after.
    object->Release();
    dir.write("dravolen.conf",
              "[dravolen]\nDATA_FOLDER=" + dir.file("data") + "\nTECH_LOGIN=" + kTechLogin +
                  "\nTECH_PASSWORD=wrong-password-of-36-characters-xxxx\n",
              0600);
    object = new service::KsiegowanieObiekt();
    std::string why = loginFailure();
    EXPECT_FALSE(why.empty());
    // The message may tell the cause but must not repeat the password from the file.
    EXPECT_EQ(why.find("wrong-password"), std::string::npos);
    // Unlike a failure in a later step, a refused first connection leaves nothing to close.
    EXPECT_FALSE(modul().conn.connected());
}

// A settings file that others may read keeps its technical login unused; the
// text log says so once per object, naming the file and the reason, never
// the values.
TEST_F(Session, IgnoredTechnicalLoginIsNamedInTheLogWithoutItsValues) {
    // Baseline: with the fixture's own file the log has no such line, so the one found later comes
    // from the changed mode.
    EXPECT_EQ(log().find("ignored"), std::string::npos) << "the fixture's file is the owner's alone";
    object->Release();
    dir.write("dravolen.conf",
              "[dravolen]\nDATA_FOLDER=" + dir.file("data") + "\nTECH_LOGIN=" + kTechLogin +
                  "\nTECH_PASSWORD=" + kTechPassword + "\n",
              0644);
    // Apart from the mode, 0644 instead of 0600, the file offers the same technical login; the new
    // object must refuse it for that reason alone.
    object = new service::KsiegowanieObiekt();
    const std::string line = "(dravolen.conf) - TECH_LOGIN and TECH_PASSWORD of " + dir.file("dravolen.conf") +
                             " ignored: the file is accessible to group or others (mode 644; it must be 600)\r\n";
    std::string text = log();
    EXPECT_NE(text.find(line), std::string::npos) << text;
    EXPECT_EQ(text.find(kTechPassword), std::string::npos);
    EXPECT_EQ(text.find(kTechLogin), std::string::npos);
    // With the technical login ignored, the first phase cannot connect. The log is read again
    // afterwards, as the failed attempt might have added to it.
    EXPECT_FALSE(loginFailure().empty());
    EXPECT_EQ(log().find(kTechPassword), std::string::npos);
}

TEST_F(Session, IniProblemsAreLoginFailures) {
    std::filesystem::remove(dir.file("VamFK.ini"));
    EXPECT_EQ(loginFailure(), "Nie odnaleziono pliku konfiguracyjnego");
    writeIni("", "SERWER=localhost\r\n");
    // The exception carries its text in code page 1250. The message above has only ASCII letters
    // and needs no conversion.
    EXPECT_EQ(loginFailure("inny"), text::utf8ToCp1250("Błędne parametry w pliku ini"));
}

// HurtZaloguj stores server, database and user in the object, and later logins use them whatever
// login name they are given. The user is found despite the upper case, as the id 7 shows, while
// the application name keeps the spelling that was handed over.
TEST_F(Session, HandedOverValuesServeEveryLoginWithoutTheIni) {
    std::filesystem::remove(dir.file("VamFK.ini"));
    dravolen::testing::Text s("localhost"), b(kDatabase), u("KSIEGOWY");  // names compared without regard to case
    dravolen::testing::OutText pblad;
    com::LONG wynik = -1;
    ASSERT_EQ(object->HurtZaloguj(s, b, u, &pblad, &wynik), com::S_OK);
    EXPECT_EQ(loginFailure("no-such-section"), "");
    ASSERT_FALSE(logins().empty());
    EXPECT_EQ(logins().back().application, "7:KSIEGOWY:Dravolcom");
}

TEST_F(Session, ValuesWithSeparatorsAndPlaceholdersStayOneValue) {
    // The name holds a separator, both kinds of quotes and something that looks like a
    // placeholder; the server value below carries a second catalogue. If either were pasted into
    // the connection string unquoted, the login would reach another database or user, and the last
    // two checks would fail.
    const std::string name = "a;b%BAZA%'\"c";
    control().exec("INSERT INTO uzytkownicy (id_uzytkownika, nazwa) VALUES (12, ?)", {Value(name)});
    writeIni("", "SERWER=localhost;Initial Catalog=inna\r\nBAZA=ksiegi\r\nUZYTKOWNIK=" + name + "\r\n");
    ASSERT_EQ(loginFailure(), "");
    auto l = logins();
    EXPECT_EQ(l.back().application, "12:" + name + ":Dravolcom");
    EXPECT_EQ(l.back().name, kDatabase);
}

// A login on an open connection makes no new one and only sets the context again, with the id 7
// remembered from the first login.
TEST_F(Session, LoginOnAnOpenConnectionKeepsTheSessionUser) {
    modul().ZalogujUzytkownika(kLogin);
    control().clear();
    modul().ZalogujUzytkownika(kLogin);
    EXPECT_TRUE(logins().empty());
    auto ctx = control().calls("CONTEXT_INFO_USTAW");
    ASSERT_EQ(ctx.size(), 1u);
    EXPECT_EQ(ctx[0].param("@P_ID_UZYTKOWNIKA").asInt32(), 7);
}

// Beginning always sends a rollback first, so a second begin discards the open transaction instead
// of nesting. The third column of events is the effect: NONE when nothing was open. The two begins
// thus give NONE, BEGIN, ROLLBACK, BEGIN, and the final commit closes the second transaction.
TEST_F(Session, TransactionsNeverNest) {
    modul().ZalogujUzytkownika(kLogin);
    control().clear();
    modul().WycofajTransakcje();   // nothing open: no effect, no failure
    modul().ZatwierdzTransakcje();
    modul().RozpocznijTransakcje();
    modul().RozpocznijTransakcje();  // rolls the open one back first
    modul().ZatwierdzTransakcje();
    // Pairs of command text and its effect. The spaces around the commands are part of the
    // comparison.
    std::vector<std::pair<std::string, std::string>> seen;
    for (auto& e : control().journal())
        if (e.kind == "command") seen.emplace_back(e.name, e.op);
    std::vector<std::pair<std::string, std::string>> expected = {
        {" IF @@TRANCOUNT>0 ROLLBACK ", "NONE"}, {" IF @@TRANCOUNT>0 COMMIT ", "NONE"},
        {" IF @@TRANCOUNT>0 ROLLBACK ", "NONE"}, {" BEGIN TRAN ", "BEGIN"},
        {" IF @@TRANCOUNT>0 ROLLBACK ", "ROLLBACK"}, {" BEGIN TRAN ", "BEGIN"},
        {" IF @@TRANCOUNT>0 COMMIT ", "COMMIT"},
    };
    EXPECT_EQ(seen, expected);
}

// The failing step decides how many connections were made: the user lookup runs on the first, so
// one login is seen; the context is set on the second, so two are.
TEST_F(Session, EveryFailingStepOfTheLoginRaisesTheDatabasesMessage) {
    struct Case {
        const char* procedure;
        const char* message;
        bool secondPhaseOpened;
    } cases[] = {
        {"ZWROC_UZYTKOWNIKA", "Could not find stored procedure 'ZWROC_UZYTKOWNIKA'.", false},
        {"CONTEXT_INFO_USTAW", "The EXECUTE permission was denied on the object 'CONTEXT_INFO_USTAW'.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.procedure);
        control().clear();
        control().injectFailure(c.procedure, 1, c.message);
        EXPECT_EQ(loginFailure(), c.message);
        // The caller's handler closes what the login left open.
        EXPECT_TRUE(modul().conn.connected());
        EXPECT_EQ(logins().size(), c.secondPhaseOpened ? 2u : 1u);
        // Needed before the next case: with the connection still open, the login would skip both
        // phases and the count would be wrong.
        modul().ZamknijPolaczenie();
    }
}

// Guards against a stale user id. The first login remembers 7, and closing the connection directly
// does not clear it; the next login gets only as far as the technical connection of user 0. A
// third login on that connection must name 0.
TEST_F(Session, FirstPhaseLeftOpenIsTheTechnicalSessionOfUserZero) {
    modul().ZalogujUzytkownika(kLogin);
    modul().conn.close();  // closed without the session's own routine
    control().clear();
    control().injectFailure("ZWROC_UZYTKOWNIKA", 1, "Timeout expired");
    EXPECT_EQ(loginFailure(), "Timeout expired");
    ASSERT_TRUE(modul().conn.connected());
    ASSERT_EQ(logins().size(), 1u);
    EXPECT_EQ(logins()[0].application, "0:ksiegowy:Dravolcom");

    // A login on that open session reconnects nothing and names user 0, the
    // user its application name carries, not the earlier session's 7.
    ASSERT_EQ(loginFailure(), "");
    EXPECT_EQ(logins().size(), 1u);
    auto ctx = control().calls("CONTEXT_INFO_USTAW");
    ASSERT_EQ(ctx.size(), 1u);
    EXPECT_EQ(ctx[0].param("@P_ID_UZYTKOWNIKA").asInt32(), 0);
    modul().ZamknijPolaczenie();
}

TEST_F(Session, TransactionCommandsRaiseTheDatabasesErrorUnchanged) {
    modul().ZalogujUzytkownika(kLogin);
    // Fails the first commit. The caller must see the database's own words, with no prefix added.
    control().injectCommitFailure(1, "The transaction log for database 'ksiegi' is full.");
    modul().RozpocznijTransakcje();
    try {
        modul().ZatwierdzTransakcje();
        ADD_FAILURE() << "the failed commit was not raised";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "The transaction log for database 'ksiegi' is full.");
    }
    // A rollback is still accepted after the failed commit, so a caller's cleanup does not raise a
    // second error.
    modul().WycofajTransakcje();
    modul().ZamknijPolaczenie();

    // Without a session none of them can pretend to have done its work.
    struct Case {
        const char* what;
        void (*run)(service::TKsiegowanie&);
    } cases[] = {
        {"begin", [](service::TKsiegowanie& m) { m.RozpocznijTransakcje(); }},
        {"commit", [](service::TKsiegowanie& m) { m.ZatwierdzTransakcje(); }},
        {"rollback", [](service::TKsiegowanie& m) { m.WycofajTransakcje(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(c.run(modul()), std::exception);
    }
}

// The general section turns the file log on in every case. A login section without the key keeps
// that, and "t" shows that letter case does not matter. Any other value given, even an empty one
// or "TAK", counts as off. The flag takes effect only when HurtZaloguj hands over the values, not
// when the section is read.
TEST_F(Session, HandedOverValuesStopTheFileLogUnlessTheFlagIsOn) {
    struct Case {
        const char* sectionFlag;  // ZAPISAC_BLAD_DO_PLIKU of the login section, or nullptr
        bool fileWritten;
    } cases[] = {{nullptr, true}, {"t", true}, {"N", false}, {"", false}, {"TAK", false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sectionFlag ? c.sectionFlag : "(none)");
        // Every case starts with a new object, so neither handed-over values nor a stopped log
        // carry over.
        object->Release();
        std::string section = "SERWER=localhost\r\nBAZA=ksiegi\r\nUZYTKOWNIK=ksiegowy\r\n";
        if (c.sectionFlag) section += std::string("ZAPISAC_BLAD_DO_PLIKU=") + c.sectionFlag + "\r\n";
        writeIni("ZAPISAC_BLAD_DO_PLIKU=T\r\n", section);
        object = new service::KsiegowanieObiekt();
        // The section changes the field only; the log keeps writing.
        modul().WczytajUstawieniaLoginu(kLogin);
        // The number makes each mark unique, so a line from an earlier case cannot be taken for
        // this one.
        const std::string before = "przed " + std::to_string(n);
        service::ZapiszLog(before, "Test");
        EXPECT_NE(log().find(before), std::string::npos);

        dravolen::testing::Text s("localhost"), b(kDatabase), u("ksiegowy");
        dravolen::testing::OutText pblad;
        com::LONG wynik = -1;
        ASSERT_EQ(object->HurtZaloguj(s, b, u, &pblad, &wynik), com::S_OK);
        EXPECT_EQ(wynik, 0);
        EXPECT_EQ(pblad.str(), "");
        // The counter moves on only after use, so both marks of a case share a number: "przed 0"
        // and "po 0".
        const std::string after = "po " + std::to_string(n++);
        service::ZapiszLog(after, "Test");
        EXPECT_EQ(log().find(after) != std::string::npos, c.fileWritten);
    }
}

}  // namespace
