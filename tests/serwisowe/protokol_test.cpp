// The protocol methods over the database's protocol table, and the
// connection settings of a login.
#include <gtest/gtest.h>

#include "tests/support/service_fixture.h"

using namespace dravolen;
using dravolen::testing::OutText;
using dravolen::testing::ServiceTest;
using dravolen::testing::Text;

namespace {

// The trailing space belongs to the message. The tests compare whole texts, so trimming it here
// makes them fail.
const std::string kBrakWpisow = "Brak w tabeli wpisów o obowiązujących protokołach ";

// Builds the expected mismatch answer, in which only the two numbers vary. The interface's own
// protocol 24 and its minimum 1 are literals, so a change of either in the service has to be made
// here too, and the 24 also where Parameters expects it.
std::string niezgodne(int bazy, int programu) {
    return "Niezgodne wersje protokołów. \r\nProtokół bazy : " + std::to_string(bazy) +
           ".\r\nProtokół com-a : 24.\r\nProtokół programu księgującego : " + std::to_string(programu) +
           ".\r\nMinimalny protokół com-a : 1.";
}

class Protocol : public ServiceTest {
protected:
    // What the service reports through its own outputs, apart from the COM return code.
    struct Answer {
        long wynik;
        std::string blad;
    };

    // The database's entry for the service; Null where not given.
    void setDatabaseProtocol(const Value& wersja, const Value& minimum = Value(1)) {
        // There is no WHERE, so the update sets whatever rows exist. After the rows are deleted it
        // changes nothing, which is why the test that deletes them does so after its last use of
        // this helper.
        control().exec("UPDATE protokoly_aplikacji SET wersja_protokolu = ?, wersja_protokolu_min = ?",
                       {wersja, minimum});
    }
    // Runs one check and also asserts what holds for success and failure alike: the COM call
    // returns S_OK, with failures told only through wynik and blad, and the connection is closed
    // again. wynik starts at 77, neither of the two real answers 0 and -1, so an output that was
    // never written shows up.
    Answer check(long protokolProgramu, const char* login = kLogin) {
        OutText blad;
        com::LONG wynik = 77;
        EXPECT_EQ(object->HurtSprawdzProtokol(Text(login), &blad, protokolProgramu, &wynik), com::S_OK);
        EXPECT_FALSE(modul().conn.connected());
        return {wynik, blad.str()};
    }
    // Same pattern as check, but the protocol goes through the caller's variable. A test can
    // preset it and see afterwards whether the service wrote to it.
    Answer databaseProtocol(com::LONG& protokol, const char* login = kLogin) {
        OutText blad;
        com::LONG wynik = 77;
        EXPECT_EQ(object->ZwrocProtokolBazyiFK(Text(login), &blad, &protokol, &wynik), com::S_OK);
        EXPECT_FALSE(modul().conn.connected());
        return {wynik, blad.str()};
    }
    // The log is kept in code page 1250 while the expected texts here are UTF-8, so the line is
    // converted before the search. Without that, texts with Polish letters would not be found.
    bool logged(const std::string& context, const std::string& utf8) {
        return log().find(text::utf8ToCp1250("(" + context + ") - " + utf8)) != std::string::npos;
    }
};

// The rows fix the order of the decisions. A Null in either database column means no entry. Then
// both numbers must lie within 1 to 24, and only after that are database protocols 2 and 3
// refused: database 2 with program 0 gives the mismatch text, database 2 with program 24 the
// unsupported one. The refusal looks at the database's number alone, as programs 2 and 3 pass
// against database 24.
TEST_F(Protocol, DecisionTable) {
    struct Case {
        Value bazy, minimum;
        long programu;
        long wynik;
        std::string blad;
    } cases[] = {
        {Value(), Value(1), 24, -1, kBrakWpisow},
        {Value(24), Value(), 24, -1, kBrakWpisow},
        {Value(24), Value(1), 24, 0, ""},
        {Value(25), Value(1), 24, -1, niezgodne(25, 24)},
        {Value(25), Value(1), 0, -1, niezgodne(25, 0)},
        {Value(0), Value(1), 24, -1, niezgodne(0, 24)},
        {Value(24), Value(1), 0, -1, niezgodne(24, 0)},
        {Value(24), Value(1), 25, -1, niezgodne(24, 25)},
        {Value(2), Value(1), 24, -1, "Protokół 2 nie jest obsługiwany."},
        {Value(3), Value(1), 24, -1, "Protokół 3 nie jest obsługiwany."},
        {Value(24), Value(1), 2, 0, ""},
        {Value(24), Value(1), 3, 0, ""},
        {Value(1), Value(1), 1, 0, ""},
        {Value(2), Value(1), 0, -1, niezgodne(2, 0)},
        // The minimum only has to be there.
        {Value(24), Value(30), 24, 0, ""},
    };
    for (const auto& c : cases) {
        // Both columns are set anew for each row, so no case depends on the one before it.
        setDatabaseProtocol(c.bazy, c.minimum);
        Answer a = check(c.programu);
        SCOPED_TRACE(c.bazy.debugText() + "/" + c.minimum.debugText() + "/" + std::to_string(c.programu));
        EXPECT_EQ(a.wynik, c.wynik);
        EXPECT_EQ(a.blad, c.blad);
        // An accepted protocol has no text, so there is nothing to look for in the log.
        if (!c.blad.empty()) {
            EXPECT_TRUE(logged("HurtSprawdzProtokol", c.blad)) << log();
        }
    }
}

TEST_F(Protocol, TheCallSendsTheServicesIdentifierAndBothOutputsAsNull) {
    // Empties the journal of what the fixture did, so the count below covers this one check.
    control().clear();
    ASSERT_EQ(check(24).wynik, 0);
    auto calls = control().calls("API_WERSJA_PROTOKOLU");
    // Asserted rather than expected, because the next lines index the first call.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].param("@P_ID_APLIKACJI").asString(), "{131B425F-D9AF-442F-A00E-FC672E3399BA}");
    // Both outputs have to be present as parameters of the call, but without a value going in.
    EXPECT_TRUE(calls[0].param("@P_WERSJA_PROTOKOLU").isNull());
    EXPECT_TRUE(calls[0].param("@P_WERSJA_PROTOKOLU_MIN").isNull());
}

// Reading the protocol only passes on what the database holds: 25 is answered with result 0,
// although check would refuse the same entry as a mismatch.
TEST_F(Protocol, DatabaseProtocolIsAnsweredWithoutARangeCheck) {
    // Starts at 0 so that the 24 below, the fixture's own entry, can only have come from the
    // service.
    com::LONG protokol = 0;
    EXPECT_EQ(databaseProtocol(protokol).wynik, 0);
    EXPECT_EQ(protokol, 24);

    setDatabaseProtocol(Value(25));
    Answer a = databaseProtocol(protokol);
    EXPECT_EQ(a.wynik, 0);
    EXPECT_EQ(a.blad, "");
    EXPECT_EQ(protokol, 25);

    // No entry: the output is not written.
    control().exec("DELETE FROM protokoly_aplikacji");
    // Preset again, since the variable still holds 25 from the previous call and an untouched
    // output could not be told from a stale one.
    protokol = 77;
    a = databaseProtocol(protokol);
    EXPECT_EQ(a.wynik, -1);
    EXPECT_EQ(a.blad, kBrakWpisow);
    EXPECT_EQ(protokol, 77);
    EXPECT_TRUE(logged("ZwrocProtokolBazyiFK", kBrakWpisow));
    // A missing row gives the check the same answer as a row with Null in it.
    EXPECT_EQ(check(24).blad, kBrakWpisow);
}

// Covers the two places where either method can fail before it has a protocol: the login and the
// reading procedure. Each has its own prefix, followed by the cause.
TEST_F(Protocol, LoginAndDatabaseFailuresOfBothMethods) {
    com::LONG protokol = 77;
    const std::string login = "Wystąpił błąd podczas logowania -> ";
    Answer a = check(24, "nieznany");
    EXPECT_EQ(a.wynik, -1);
    EXPECT_EQ(a.blad.rfind(login, 0), 0u) << a.blad;
    // The cause after the prefix is not fixed here, only that there is one.
    EXPECT_GT(a.blad.size(), login.size());
    a = databaseProtocol(protokol, "nieznany");
    EXPECT_EQ(a.wynik, -1);
    EXPECT_EQ(a.blad.rfind(login, 0), 0u) << a.blad;

    // The failed logins above never reached the procedure, so this check makes its first call and
    // the databaseProtocol below its second; the numbers 1 and 2 follow that count.
    control().injectFailure("API_WERSJA_PROTOKOLU", 1, "tabela zablokowana");
    a = check(24);
    EXPECT_EQ(a.wynik, -1);
    EXPECT_EQ(a.blad, "Wystąpił błąd podczas odczytywania protokołu -> tabela zablokowana");
    EXPECT_TRUE(logged("HurtSprawdzProtokol", a.blad));
    control().injectFailure("API_WERSJA_PROTOKOLU", 2, "tabela zablokowana");
    a = databaseProtocol(protokol);
    EXPECT_EQ(a.wynik, -1);
    EXPECT_EQ(a.blad, "Wystąpił błąd podczas odczytywania protokołu -> tabela zablokowana");
    // Neither the failed login nor the failed read wrote to the output.
    EXPECT_EQ(protokol, 77);
}

class Parameters : public ServiceTest {
protected:
    struct Answer {
        long wynik;
        long protokol;
        std::string blad, serwer, baza, sciezka;
    };
    // Presets both numbers to 77, so a failure that leaves the protocol alone can be told from one
    // that writes it. The closed connection is checked here for every outcome.
    Answer call(const char* login = kLogin) {
        OutText blad, serwer, baza, sciezka;
        com::LONG wynik = 77, protokol = 77;
        EXPECT_EQ(object->HurtZwrocParametry(Text(login), &blad, &protokol, &serwer, &baza, &sciezka, &wynik),
                  com::S_OK);
        EXPECT_FALSE(modul().conn.connected());
        return {wynik, protokol, blad.str(), serwer.str(), baza.str(), sciezka.str()};
    }
};

// The protocol is the interface's own 24, the same number the mismatch text quotes, and the path
// is the folder the fixture works in.
TEST_F(Parameters, TheLoginsSettingsAndTheInterfaceProtocol) {
    Answer a = call();
    EXPECT_EQ(a.wynik, 0);
    EXPECT_EQ(a.blad, "");
    EXPECT_EQ(a.protokol, 24);
    EXPECT_EQ(a.serwer, "localhost");
    EXPECT_EQ(a.baza, "ksiegi");
    EXPECT_EQ(a.sciezka, dir.folder());
}

// Two different causes must give one and the same answer, so a caller cannot tell an unknown login
// from a broken section.
TEST_F(Parameters, EveryLoginFailureIsJustAWrongLogin) {
    // No section for the login; a section naming a database that is not there.
    writeIni("ZAPISAC_BLAD_DO_PLIKU=T\r\n", "SERWER=localhost\r\nBAZA=brak\r\nUZYTKOWNIK=ksiegowy\r\n");
    // The first login has no section at all; the second has one, but its database does not exist.
    for (const char* login : {"nieznany", kLogin}) {
        Answer a = call(login);
        EXPECT_EQ(a.wynik, -1);
        EXPECT_EQ(a.blad, "Niepoprawny login");
        EXPECT_EQ(a.protokol, 77);
        EXPECT_EQ(a.baza, "");
    }
    // The log has the answer but no cause.
    const std::string text = log();
    EXPECT_NE(text.find("(HurtZwrocParametry) - Niepoprawny login\r\n"), std::string::npos) << text;
    // This is the database name from the section. Finding it would mean the cause of the second
    // failure had reached the log.
    EXPECT_EQ(text.find("brak"), std::string::npos) << text;
    // First word of the ini error that a login with bad settings raises elsewhere; it is converted
    // because the log is in code page 1250.
    EXPECT_EQ(text.find(text::utf8ToCp1250("Błędne")), std::string::npos) << text;
}

}  // namespace
