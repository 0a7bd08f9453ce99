// The cash report: one procedure books the whole report; the service hands
// it the header values and both packets and answers its return value.
#include "tests/dokumenty/dokumenty_fixture.h"

namespace dravolen::testing {
namespace {

constexpr const char* kRaport = "{4A6B0C01-0000-4000-8000-0000000000C1}";

class RaportKasowy : public DokumentyTest {
protected:
    // Both packets are kept as UTF-8 members and turned into UTF-16 in argumenty. The tests turn
    // what comes back into UTF-8 and compare it with these same members, so one change here moves
    // both the input and the expectation.
    std::string pozycje = pakiet({"LP", "KOMENTARZ"}, {"PRZYCHOD", "ROZCHOD"},
                                 {{{"LP", "1"}, {"KOMENTARZ", "Wpłata FV/1"}, {"PRZYCHOD", "150.00"}}});
    // 150.00 debited to 100 and credited to 201-1, the same amount as the income in the one
    // position. Each posting brings its own identifier. MPK is declared, but neither row fills it.
    std::string ksiegowania =
        pakiet({"ID_KSIEGOWANIA_ALT", "KONTO", "MPK", "KOMENTARZ", "TRANSAKCJA"}, {"KWOTA_WN", "KWOTA_MA"},
               {{{"ID_KSIEGOWANIA_ALT", "{4A6B0C01-0000-4000-8000-0000000000D1}"}, {"KONTO", "100"},
                 {"KWOTA_WN", "150.00"}, {"KWOTA_MA", "0"}, {"KOMENTARZ", "KP 1"}},
                {{"ID_KSIEGOWANIA_ALT", "{4A6B0C01-0000-4000-8000-0000000000D2}"}, {"KONTO", "201-1"},
                 {"KWOTA_WN", "0"}, {"KWOTA_MA", "150.00"}, {"TRANSAKCJA", "FV/1/2026"}}});

    // The closing date is null by default, which is the case the first test checks; the test that
    // needs a date overwrites it in its own copy of the map.
    std::map<std::string, Value> argumenty() {
        return {{"plogin", Value("test")},
                {"pWersjaProtokolu", Value(24)},
                {"pPozycje", Value(text::utf8ToUtf16(pozycje))},
                {"pKsiegowania", Value(text::utf8ToUtf16(ksiegowania))},
                {"pSYMBOL_DOKUMENTU", Value("RK")},
                {"pID_DOKUMENTU_ALT", Value(kRaport)},
                {"pMIESIAC", Value(3)},
                {"pROK", Value(2026)},
                {"pDATA_WYSTAWIENIA", Value(dzien(2026, 3, 31))},
                {"pMPZ", Value("MPZ1")},
                {"pID_FIRMY", Value(1)},
                {"pNUMER_RAPORTU", Value(7)},
                {"pSYMBOL_KASY", Value("K1")},
                {"pDATA_ZAMKNIECIA_RK", Value()},
                {"pSYMBOL_WALUTY", Value("PLN")}};
    }
};

TEST_F(RaportKasowy, OneCallBooksTheWholeReportWithEveryValueByName) {
    Wywolanie w = wywolaj("HurtRaportKasowyDodaj", argumenty());
    ASSERT_EQ(w.hr, 0) << w.bladCom;
    EXPECT_EQ(w.wynik, 0);
    EXPECT_EQ(w.blad, "");
    // pPozycje goes in and comes out, so it has to return unchanged after a booking; the
    // failing-procedure test asks for the same after a refusal.
    EXPECT_EQ(text::utf16ToUtf8(w.wyjscia.at("pPozycje").asWString()), pozycje);

    auto calls = control().calls("DODAJ_RAPORT_KASOWY_HURT");
    ASSERT_EQ(calls.size(), 1u);
    const auto& c = calls[0];
    const std::vector<std::pair<const char*, Value>> expected = {
        {"@P_ID_DOKUMENTU_ALT", Value(kRaport)},   {"@P_SYMBOL_DOKUMENTU", Value("RK")},
        {"@P_ROK_EWIDENCJI", Value(2026)},         {"@P_MIESIAC_EWIDENCJI", Value(3)},
        {"@P_ID_FIRMY", Value(1)},                 {"@P_MPZ", Value("MPZ1")},
        {"@P_NUMER_RAPORTU", Value(7)},            {"@P_SYMBOL_KASY", Value("K1")},
        {"@P_SYMBOL_WALUTY", Value("PLN")},
    };
    // Comparing by debugText lets one loop cover texts and numbers. The dates, the null and the
    // two wide-character packets are checked one by one below.
    for (const auto& [name, value] : expected) EXPECT_EQ(c.param(name).debugText(), value.debugText()) << name;
    EXPECT_EQ(c.param("@P_DATA_WYSTAWIENIA_DOK").asDate().days, dzien(2026, 3, 31).days);
    EXPECT_TRUE(c.param("@P_DATA_ZAMKNIECIA_RK").isNull());
    EXPECT_EQ(text::utf16ToUtf8(c.param("@P_POZYCJE").asWString()), pozycje);
    EXPECT_EQ(text::utf16ToUtf8(c.param("@P_KSIEGOWANIA").asWString()), ksiegowania);
    // No transaction command is sent around the call.
    for (const auto& op : transakcje()) EXPECT_NE(op, "BEGIN");

    // The database booked it (amounts kept in ten-thousandths): an RK document with its report values, its
    // positions and both postings.
    auto doc = control().query(
        "SELECT typ, symbol, nr_rap, symbol_kasy, data_zamkniecia_rk, rok, miesiac FROM dok_ksieg WHERE "
        "id_dokumentu_alt = ?",
        {Value(kRaport)});
    ASSERT_EQ(doc.rows.size(), 1u);
    EXPECT_EQ(doc.rows[0][0].asString(), "RK");
    EXPECT_EQ(doc.rows[0][2].asInt(), 7);
    EXPECT_EQ(doc.rows[0][3].asString(), "K1");
    EXPECT_TRUE(doc.rows[0][4].isNull());
    EXPECT_EQ(ile("SELECT count(*) FROM pozycje_raportu_kasowego"), 1);
    // 150.00 is stored as 1500000. Each half of the OR fits one posting with its account and its
    // side, so 2 means that both are there; an amount booked on the wrong side would lower the
    // count.
    EXPECT_EQ(ile("SELECT count(*) FROM ksiegowania k JOIN dok_ksieg d ON d.id_dokumentu = k.id_dokumentu"
                  " WHERE d.id_dokumentu_alt = ? AND ((k.konto = '100' AND k.kwota_wn = 1500000)"
                  " OR (k.konto = '201-1' AND k.kwota_ma = 1500000))",
                  {Value(kRaport)}),
              2);
    EXPECT_FALSE(modul().conn.connected());
}

// The positions, an [in, out] text, are read where the caller's string lies
// and it comes back itself, neither copied in nor copied back.
TEST_F(RaportKasowy, ThePositionsComeBackAsTheCallersOwnString) {
    Wywolanie w = wywolaj("HurtRaportKasowyDodaj", argumenty());
    ASSERT_EQ(w.hr, 0) << w.bladCom;
    EXPECT_EQ(w.wynik, 0);
    // Compares the whole set, not membership: the positions must be reported as the same string,
    // and no other text may be.
    EXPECT_EQ(w.teSameTeksty, std::set<std::string>{"pPozycje"});
    EXPECT_EQ(text::utf16ToUtf8(w.wyjscia.at("pPozycje").asWString()), pozycje);
}

// A forced return value of 77 has to come through unchanged and with an empty error text. The call
// itself succeeded, so the number is the procedure's answer and not a failure of the service,
// which would be -1 with a text.
TEST_F(RaportKasowy, TheProceduresReturnValueIsTheAnswerAndAClosingDateGoesAsADate) {
    accountingdb::ForcedAnswer odmowa;
    odmowa.returnValue = 77;
    control().forceAnswer("DODAJ_RAPORT_KASOWY_HURT", 1, odmowa);
    auto a = argumenty();
    a["pDATA_ZAMKNIECIA_RK"] = Value(dzien(2026, 4, 1));
    Wywolanie w = wywolaj("HurtRaportKasowyDodaj", a);
    EXPECT_EQ(w.wynik, 77);
    EXPECT_EQ(w.blad, "");
    EXPECT_EQ(control().calls("DODAJ_RAPORT_KASOWY_HURT").at(0).param("@P_DATA_ZAMKNIECIA_RK").asDate().days,
              dzien(2026, 4, 1).days);
}

TEST_F(RaportKasowy, AFailingProcedureAnswersMinusOneWithItsTextAndRollsBack) {
    // The database's messages come in code page 1250, hence the conversion on the way in; w.blad
    // is compared as UTF-8, and turned back to 1250 for the search in the log.
    control().injectFailure("DODAJ_RAPORT_KASOWY_HURT", 1, text::utf8ToCp1250("Kasa K1 jest zamknięta"));
    auto a = argumenty();
    Wywolanie w = wywolaj("HurtRaportKasowyDodaj", a);
    ASSERT_EQ(w.hr, 0);
    EXPECT_EQ(w.wynik, -1);
    EXPECT_EQ(w.blad, "Błąd podczas księgowania raportu kasowego -> Kasa K1 jest zamknięta");
    EXPECT_EQ(text::utf16ToUtf8(w.wyjscia.at("pPozycje").asWString()), pozycje);
    const std::vector<std::string> t = transakcje();
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.back(), "NONE");  // the rollback, sent with nothing open
    EXPECT_EQ(logLines("HurtRaportKasowyDodaj"), 1);
    EXPECT_NE(log().find(text::utf8ToCp1250(w.blad)), std::string::npos);
    EXPECT_EQ(control().count("dok_ksieg"), 0);
    // TESTOWANIE is off: no dump, not even after the failure.
    EXPECT_EQ(log().find("PARAMETRY:"), std::string::npos) << log();
}

TEST_F(RaportKasowy, AFailedLoginEndsBeforeTheProcedure) {
    writeIni("TESTOWANIE=N\r\n", "SERWER=localhost\r\nBAZA=nie_ma_takiej\r\nUZYTKOWNIK=ksiegowy\r\n");
    // The object the fixture made is released and replaced once the ini file is written, so that
    // the call runs under the new settings. Here they name a database that does not exist, which
    // makes the login fail.
    object->Release();
    object = new service::KsiegowanieObiekt();
    Wywolanie w = wywolaj("HurtRaportKasowyDodaj", argumenty());
    EXPECT_EQ(w.wynik, -1);
    // rfind from position 0 is a starts-with test. What follows the arrow comes from the failed
    // login and is left open.
    EXPECT_EQ(w.blad.rfind("Wystąpił błąd podczas logowania -> ", 0), 0u) << w.blad;
    EXPECT_TRUE(control().calls("DODAJ_RAPORT_KASOWY_HURT").empty());
    EXPECT_EQ(logLines("HurtRaportKasowyDodaj"), 1);
}

// The dump comes before the context is set: its line has none, while the
// failure's line carries the method's name.
TEST_F(RaportKasowy, TheDumpHasNoContextAndWritesEveryLabelInOrder) {
    writeIni("TESTOWANIE=t\r\n");
    object->Release();
    object = new service::KsiegowanieObiekt();
    control().injectFailure("DODAJ_RAPORT_KASOWY_HURT", 1, "odmowa");
    auto a = argumenty();
    // One letter each keeps the expected dump short. The failure is injected into the procedure,
    // so the call ends with -1 whatever the packets hold.
    a["pPozycje"] = Value(u"P");
    a["pKsiegowania"] = Value(u"K");
    Wywolanie w = wywolaj("HurtRaportKasowyDodaj", a);
    EXPECT_EQ(w.wynik, -1);
    // The text is matched exactly, including the blank that follows some labels and not others
    // (pLogin: test, but pPozycje:P), and [NULL] for the missing closing date. Starting at "]: "
    // shows that nothing stands between the bracket and PARAMETRY.
    const std::string expected =
        "]: PARAMETRY:\r\n    pLogin: test\r\n    pPozycje:P\r\n    pKsiegowania:K\r\n"
        "    pSYMBOL_DOKUMENTU:RK\r\n    pID_DOKUMENTU_ALT:" +
        std::string(kRaport) +
        "\r\n    pMIESIAC: 3\r\n    pROK: 2026\r\n    pDATA_WYSTAWIENIA: 2026-03-31 00:00:00\r\n"
        "    pMPZ: MPZ1\r\n    pID_FIRMY: 1\r\n    pNUMER_RAPORTU: 7\r\n    pSYMBOL_KASY: K1\r\n"
        "    pDATA_ZAMKNIECIA_RK: [NULL]\r\n    pSYMBOL_WALUTY: PLN\r\n";
    EXPECT_NE(log().find(expected), std::string::npos) << log();
    // The dump and the failure both write to the log, yet the method's name is counted once: the
    // one line that has it is the failure's.
    EXPECT_EQ(logLines("HurtRaportKasowyDodaj"), 1);
}

// The embedded procedure books a report posted again over its own header
// and refuses to empty any other document.
TEST_F(RaportKasowy, AReportAgainReplacesItsPostingsAndAnotherDocumentIsRefused) {
    ASSERT_EQ(wywolaj("HurtRaportKasowyDodaj", argumenty()).wynik, 0);
    Wywolanie again = wywolaj("HurtRaportKasowyDodaj", argumenty());
    EXPECT_EQ(again.wynik, 90002);
    EXPECT_EQ(control().count("ksiegowania"), 2);
    EXPECT_EQ(control().count("pozycje_raportu_kasowego"), 1);

    // Turns the booked report into a document of another type under the same identifier. The third
    // call then meets it and must refuse before emptying it, so the 2 postings stay.
    control().exec("UPDATE dok_ksieg SET typ = 'FS'");
    Wywolanie refused = wywolaj("HurtRaportKasowyDodaj", argumenty());
    EXPECT_EQ(refused.wynik, -1);
    EXPECT_NE(refused.blad.find("nie jest raportem kasowym"), std::string::npos) << refused.blad;
    EXPECT_EQ(control().count("ksiegowania"), 2);
}

}  // namespace
}  // namespace dravolen::testing
