// The database session of a service object: the two-phase login, the
// database context and the transaction commands, on the embedded database.
#include <gtest/gtest.h>

#include "tests/support/service_fixture.h"

using namespace dravolen;
using dravolen::testing::ServiceTest;

namespace {

class Session : public ServiceTest {
protected:
    std::vector<accountingdb::JournalEntry> logins() {
        std::vector<accountingdb::JournalEntry> out;
        for (auto& e : control().journal())
            if (e.kind == "login") out.push_back(e);
        return out;
    }

    // The message of the login's failure, or "" when it succeeds.
    std::string loginFailure(const std::string& login = kLogin) {
        try {
            modul().ZalogujUzytkownika(login);
            return "";
        } catch (const std::exception& e) {
            return e.what();
        }
    }
};

TEST_F(Session, SecondPhaseCarriesTheUserIdAndTheContextNamesTheUser) {
    control().clear();
    modul().ZalogujUzytkownika(kLogin);
    EXPECT_TRUE(modul().conn.connected());

    auto l = logins();
    ASSERT_EQ(l.size(), 2u);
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

TEST_F(Session, UnknownUserFailsWithTheConversionMessage) {
    writeIni("ZAPISAC_BLAD_DO_PLIKU=T\r\n", "SERWER=localhost\r\nBAZA=ksiegi\r\nUZYTKOWNIK=nieznany\r\n");
    EXPECT_EQ(loginFailure(), "Could not convert variant of type (Null) into type (Integer)");
    // The first-phase connection is the caller's to close, and closing ends it.
    modul().ZamknijPolaczenie();
    EXPECT_FALSE(modul().conn.connected());
    EXPECT_TRUE(control().calls("CONTEXT_INFO_USTAW").empty());
}

TEST_F(Session, WrongTechnicalPasswordIsRefusedWithoutShowingIt) {
    object->Release();
    dir.write("dravolen.conf",
              "[dravolen]\nDATA_FOLDER=" + dir.file("data") + "\nTECH_LOGIN=" + kTechLogin +
                  "\nTECH_PASSWORD=wrong-password-of-36-characters-xxxx\n",
              0600);
    object = new service::KsiegowanieObiekt();
    std::string why = loginFailure();
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(why.find("wrong-password"), std::string::npos);
    EXPECT_FALSE(modul().conn.connected());
}

TEST_F(Session, IniProblemsAreLoginFailures) {
    std::filesystem::remove(dir.file("VamFK.ini"));
    EXPECT_EQ(loginFailure(), "Nie odnaleziono pliku konfiguracyjnego");
    writeIni("", "SERWER=localhost\r\n");
    EXPECT_EQ(loginFailure("inny"), text::utf8ToCp1250("Błędne parametry w pliku ini"));
}

TEST_F(Session, HandedOverValuesServeEveryLoginWithoutTheIni) {
    std::filesystem::remove(dir.file("VamFK.ini"));
    dravolen::testing::Text s("localhost"), b(kDatabase), u("KSIEGOWY");  // names compared without regard to case
    dravolen::testing::OutText pblad;
    com::LONG wynik = -1;
    ASSERT_EQ(object->HurtZaloguj(s, b, u, &pblad, &wynik), com::S_OK);
    EXPECT_EQ(loginFailure("no-such-section"), "");
    EXPECT_EQ(logins().back().application, "7:KSIEGOWY:Dravolcom");
}

TEST_F(Session, ValuesWithSeparatorsAndPlaceholdersStayOneValue) {
    const std::string name = "a;b%BAZA%'\"c";
    control().exec("INSERT INTO uzytkownicy (id_uzytkownika, nazwa) VALUES (12, ?)", {Value(name)});
    writeIni("", "SERWER=localhost;Initial Catalog=inna\r\nBAZA=ksiegi\r\nUZYTKOWNIK=" + name + "\r\n");
    ASSERT_EQ(loginFailure(), "");
    auto l = logins();
    EXPECT_EQ(l.back().application, "12:" + name + ":Dravolcom");
    EXPECT_EQ(l.back().name, kDatabase);
}

TEST_F(Session, LoginOnAnOpenConnectionKeepsTheSessionUser) {
    modul().ZalogujUzytkownika(kLogin);
    control().clear();
    modul().ZalogujUzytkownika(kLogin);
    EXPECT_TRUE(logins().empty());
    auto ctx = control().calls("CONTEXT_INFO_USTAW");
    ASSERT_EQ(ctx.size(), 1u);
    EXPECT_EQ(ctx[0].param("@P_ID_UZYTKOWNIKA").asInt32(), 7);
}

TEST_F(Session, TransactionsNeverNest) {
    modul().ZalogujUzytkownika(kLogin);
    control().clear();
    modul().WycofajTransakcje();   // nothing open: no effect, no failure
    modul().ZatwierdzTransakcje();
    modul().RozpocznijTransakcje();
    modul().RozpocznijTransakcje();  // rolls the open one back first
    modul().ZatwierdzTransakcje();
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

}  // namespace
