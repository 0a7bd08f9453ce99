// The checks and lookups shared by the posting methods, on the embedded
// accounting database.
#include <gtest/gtest.h>

#include <string>

#include "service/sprawdzenia.h"
#include "tests/support/dane_ksiegowe.h"

using dravolen::Value;
using dravolen::text::cp1250ToUtf16;
using dravolen::text::utf8ToCp1250;
namespace service = dravolen::service;

namespace {


// Calls the shared checks directly on the module and compares their answers with the recorded
// procedure calls, the table rows and the log text. Failures are injected by procedure name and
// call number, so the number has to count the calls the same test has already made. A failure
// surfaces differently from helper to helper: as -1 with a text, as an exception, as a text in
// blad, or not at all for the import error log.
class Checks : public dravolen::testing::PostedData {};

TEST_F(Checks, VersionCheckPassesWithoutTouchingAnything) {
    // The text starts non-empty so that a stray write shows: with an empty start, a check that
    // clears blad would look like one that leaves it alone.
    std::u16string blad = u"poprzedni";
    EXPECT_EQ(service::SprawdzWersjeVAMFK(modul(), kLogin, blad), 0);
    EXPECT_EQ(blad, u"poprzedni");
    EXPECT_TRUE(control().journal().empty());
    EXPECT_TRUE(modul().conn.connected());
}

TEST_F(Checks, SettingIsReadForTheCompanyBeforeTheWholeDatabase) {
    control().exec("DELETE FROM ustawienia");  // the demo's own settings out of the way
    control().exec(
        "INSERT INTO ustawienia (nazwa, id_firmy, wartosc) VALUES"
        " ('RODZAJ_OBSLUGI_WB', NULL, 'OGOLNY'), ('RODZAJ_OBSLUGI_WB', 1, 'FIRMOWY'), ('PUSTY', NULL, NULL)");
    // Company 1 has a row of its own and gets FIRMOWY; company 2 has none and falls back to the
    // row with a Null company, OGOLNY. The name matches in either letter case. A stored Null and
    // an unknown name both give an empty text with result 0, so the caller cannot tell them apart.
    struct Case {
        const char* nazwa;
        Value firma;
        const char* oczekiwana;
    } cases[] = {
        {"RODZAJ_OBSLUGI_WB", Value(1), "FIRMOWY"},
        {"rodzaj_obslugi_wb", Value(1), "FIRMOWY"},
        {"RODZAJ_OBSLUGI_WB", Value(), "OGOLNY"},
        {"RODZAJ_OBSLUGI_WB", Value(2), "OGOLNY"},
        {"PUSTY", Value(), ""},
        {"NIEZNANY", Value(1), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nazwa);
        // On success the old value must be replaced even when nothing is found, while blad must
        // keep its text.
        std::string wartosc = "stara";
        std::u16string blad = u"bez zmian";
        EXPECT_EQ(service::PobierzWD(modul(), c.nazwa, c.firma, wartosc, blad), 0);
        EXPECT_EQ(wartosc, c.oczekiwana);
        EXPECT_EQ(blad, u"bez zmian");
    }
    auto calls = control().calls("POBIERZ_WD");
    // One call per case keeps the indexes in step with the table: calls[2] belongs to the third
    // case, the one with a Null company.
    ASSERT_EQ(calls.size(), std::size(cases));
    EXPECT_TRUE(calls[2].param("@ID_FIRMY").isNull());
    EXPECT_TRUE(calls[0].param("@WARTOSC").isNull());
    EXPECT_TRUE(calls[0].param("@GRUPA").isNull());
    EXPECT_TRUE(calls[0].param("@ID_MPZ").isNull());
    EXPECT_EQ(calls[0].param("@CALA_FIRMA"), Value("N"));
    EXPECT_EQ(openTransactions(), 0);
}

TEST_F(Checks, FailedSettingReadAnswersMinusOneWithItsTextAndLogLine) {
    const std::string komunikat = utf8ToCp1250("Utracono połączenie z serwerem");
    control().injectFailure("POBIERZ_WD", 1, komunikat);
    std::string wartosc = "stara";
    std::u16string blad;
    EXPECT_EQ(service::PobierzWD(modul(), "RODZAJ_OBSLUGI_WB", Value(), wartosc, blad), -1);
    const std::string tekst = utf8ToCp1250("Wystąpił błąd podczas odczytywania parametrów -> ") + komunikat;
    EXPECT_EQ(blad, cp1250ToUtf16(tekst));
    // A failed read keeps the caller's value, unlike an unknown setting, which empties it.
    EXPECT_EQ(wartosc, "stara");
    EXPECT_NE(log().find("(PobierzWD) - " + tekst), std::string::npos);
}

TEST_F(Checks, ForeignKeyIsPostedOnlyForItsProfitCentreAndCompany) {
    control().exec("INSERT INTO klucze_obce (id_klucz_obcy, mpz, id_firmy) VALUES (?, 'MPZ1', 1)", {Value(kKlucz)});
    const std::string lowerKey = "{0f5e3a21-7b4c-4d2e-8f1a-9c3b2d4e5f60}";
    // Key and profit centre are both in lower case here and the row is still found. The next three
    // calls each change one part, the centre, the company or the key, and one difference is enough
    // for 0.
    EXPECT_NE(service::SprawdzKluczeObce(modul(), Value(lowerKey), "mpz1", 1), 0);
    EXPECT_EQ(service::SprawdzKluczeObce(modul(), Value(lowerKey), "MPZ2", 1), 0);
    EXPECT_EQ(service::SprawdzKluczeObce(modul(), Value(lowerKey), "MPZ1", 2), 0);
    EXPECT_EQ(service::SprawdzKluczeObce(modul(), Value(std::string(kDokument)), "MPZ1", 1), 0);
    EXPECT_EQ(openTransactions(), 0);

    // Four checks ran above, so the fifth call is the next one. It has to throw, because 0 would
    // read as a key that is not posted yet.
    control().injectFailure("API_SPRAWDZ_KLUCZE_OBCE", 5, "Deadlock");
    EXPECT_THROW(service::SprawdzKluczeObce(modul(), Value(lowerKey), "MPZ1", 1), std::exception);
}

TEST_F(Checks, ImportErrorIsCommittedAndALongTextCutTo255Bytes) {
    const std::string krotki = utf8ToCp1250("Błąd podczas tworzenia konta brutto -> brak roku[2]");
    service::ZapiszBladImportuRS(modul(), Value(std::string(kKlucz)), krotki);
    // In CP1250 each letter is one byte, so the phrase has 17 bytes and the loop stops at 18
    // repeats, 306 bytes. The stored 255 bytes are exactly 15 repeats, and a cut by bytes cannot
    // split a letter.
    std::string dlugi;
    while (dlugi.size() < 300) dlugi += utf8ToCp1250("Źle zaksięgowano ");
    service::ZapiszBladImportuRS(modul(), Value(std::string(kKlucz)), dlugi);
    EXPECT_EQ(openTransactions(), 0);

    auto stored = control().query("SELECT id_importu, blad FROM log_import_bledy ORDER BY id");
    ASSERT_EQ(stored.rows.size(), 2u);
    EXPECT_EQ(stored.rows[0][0], Value(kKlucz));
    EXPECT_EQ(stored.rows[0][1], Value(krotki));
    EXPECT_EQ(stored.rows[1][1], Value(dlugi.substr(0, 255)));

    // Only the commands are kept, without the procedure calls. The same three steps appear twice,
    // so the first error is committed before the second begins.
    std::vector<std::string> ops;
    for (auto& e : control().journal())
        if (e.kind == "command") ops.push_back(e.op);
    EXPECT_EQ(ops, (std::vector<std::string>{"NONE", "BEGIN", "COMMIT", "NONE", "BEGIN", "COMMIT"}));
}

TEST_F(Checks, FailedImportErrorIsRolledBackAndDropped) {
    const std::string tekst = "Blad kroku[5]";
    // The two failures strike at different points: first the procedure call itself, then the
    // commit after a call that went through. Either way the row is gone and no exception reaches
    // the caller.
    control().injectFailure("LOG_IMPORT_RS_ZAPISZ_BLAD", 1, "Brak tabeli logu");
    EXPECT_NO_THROW(service::ZapiszBladImportuRS(modul(), Value(std::string(kKlucz)), tekst));
    control().injectCommitFailure(1, "Zatwierdzenie odrzucone");
    EXPECT_NO_THROW(service::ZapiszBladImportuRS(modul(), Value(std::string(kKlucz)), tekst));
    EXPECT_EQ(openTransactions(), 0);
    EXPECT_EQ(control().count("log_import_bledy"), 0);
    // The loss is not logged either, so neither the caller nor the log learns of it.
    EXPECT_EQ(log().find("Brak tabeli logu"), std::string::npos);
    EXPECT_EQ(log().find("Zatwierdzenie odrzucone"), std::string::npos);
}

TEST_F(Checks, DocumentDictionaryAnswersFoundOtherTypeOrMissing) {
    // Polish letters are stored in capitals, so the case asking for them in small letters checks
    // matching beyond plain ASCII.
    control().exec("INSERT INTO slownik_dokumentow (id_firmy, typ, symbol) VALUES (1, ?, ?)",
                   {Value(utf8ToCp1250("RSĄ")), Value(utf8ToCp1250("ŻÓŁW"))});
    struct Case {
        int firma;
        const char* symbol;  // UTF-8
        const char* typ;
        // 1 stands for any answer other than 0 and 2, since the test does not fix the number for a
        // match; 0 (missing) and 2 (known under another type) are compared exactly.
        int wynik;
    } cases[] = {
        {1, "FV", "FS", 1}, {1, "fv", "fs", 1}, {1, "żółw", "rsą", 1}, {1, "FV", "RS", 2},
        {1, "XX", "FS", 0}, {2, "FV", "FS", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol);
        int wynik = service::SprawdzDokumentSlownik(modul(), c.firma, utf8ToCp1250(c.symbol), utf8ToCp1250(c.typ));
        if (c.wynik == 1)
            EXPECT_TRUE(wynik != 0 && wynik != 2) << wynik;
        else
            EXPECT_EQ(wynik, c.wynik);
    }
    // Six cases made six calls, so the failure is set for the seventh.
    control().injectFailure("API_SPRAWDZ_DOKUMENT_SLOWNIK", std::size(cases) + 1, "Timeout expired");
    EXPECT_THROW(service::SprawdzDokumentSlownik(modul(), 1, "FV", "FS"), std::exception);
}

TEST_F(Checks, EmptyDocumentIsDeletedAndBladEmptied) {
    addDocument(kDokument);
    std::string blad = "poprzedni";
    service::UsunPustyDokument(modul(), "{6a1d0c55-8e2b-4c1f-9a3e-2b7c4d5e6f70}", blad);
    // An empty blad is the sign of success, so a text left from before would read as a failure.
    EXPECT_EQ(blad, "");
    EXPECT_EQ(control().count("dok_ksieg"), 0);
    // No transaction commands of its own.
    for (auto& e : control().journal()) EXPECT_NE(e.kind, "command");
}

// A document that still holds anything is kept, and the deletion answers
// nothing: a compensation asks about a document other postings may share.
TEST_F(Checks, ADocumentThatStillHoldsAnythingIsKeptWithoutAnAnswer) {
    // Three of the tables refer to the document by id_dokumentu, which this SELECT looks up from
    // the outer identifier. The two registers hold that identifier themselves and take it through
    // VALUES. Both forms bind the same two values in the same order, so one exec serves all the
    // cases.
    const char* const kRow = "SELECT ?, id_dokumentu FROM dok_ksieg WHERE id_dokumentu_alt = ?";
    struct Case {
        const char* what;
        std::string insert;  // binds a row identifier and the document
    } cases[] = {
        {"posting", std::string("INSERT INTO ksiegowania (id_ksiegowania_alt, id_dokumentu) ") + kRow},
        {"bank operation", std::string("INSERT INTO operacje_wb (id_operacji_alt, id_dokumentu) ") + kRow},
        {"cash-report position", std::string("INSERT INTO pozycje_raportu_kasowego (opis, id_dokumentu) ") + kRow},
        {"sales register",
         "INSERT INTO rejestry_sprzedazy (id_rejestru_alt, rodzaj, id_firmy, id_dokumentu_alt) VALUES (?, 'RS', 1, ?)"},
        {"purchase register",
         "INSERT INTO rejestry_zakupu (id_rejestru_alt, rodzaj, id_firmy, id_dokumentu_alt) VALUES (?, 'RZK', 1, ?)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        control().exec("DELETE FROM dok_ksieg");
        addDocument(kDokument);
        control().exec(c.insert, {Value("{11111111-2222-3333-4444-555555555555}"), Value(kDokument)});
        std::string blad = "poprzedni";
        EXPECT_NO_THROW(service::UsunPustyDokument(modul(), kDokument, blad));
        EXPECT_EQ(blad, "");
        EXPECT_EQ(control().count("dok_ksieg"), 1);
        // A row left behind would keep the next case's document as well and hide a table that the
        // procedure does not look at.
        for (const char* table :
             {"ksiegowania", "operacje_wb", "pozycje_raportu_kasowego", "rejestry_sprzedazy", "rejestry_zakupu"})
            control().exec(std::string("DELETE FROM ") + table);
    }
}

// Only a real failure answers: an unknown or malformed identifier, a
// document of a closed month, a failing database.
TEST_F(Checks, AnUnknownDocumentOrAClosedMonthIsRefusedWithTheMessageInBlad) {
    addDocument(kDokument);
    const std::string unknown = "{6A1D0C55-8E2B-4C1F-9A3E-2B7C4D5E6F71}";
    std::string blad;
    service::UsunPustyDokument(modul(), unknown, blad);
    EXPECT_EQ(blad, utf8ToCp1250("Nie odnaleziono dokumentu księgowego ") + unknown);
    service::UsunPustyDokument(modul(), "abc", blad);
    EXPECT_NE(blad, "");

    // The document stays as empty as before; closing March 2026 for company 1 is what turns its
    // deletion into a refusal.
    control().exec("UPDATE rok_miesiace SET zamkniety = 1 WHERE miesiac = 3"
                   " AND id_rok = (SELECT id_rok FROM rok WHERE id_firmy = 1 AND rok = 2026)");
    service::UsunPustyDokument(modul(), kDokument, blad);
    EXPECT_EQ(blad, utf8ToCp1250("Dokument księgowy ") + kDokument +
                        utf8ToCp1250(" należy do zamkniętego miesiąca i nie może zostać usunięty"));
    EXPECT_EQ(control().count("dok_ksieg"), 1);

    // The malformed identifier never reached the procedure: this is its third call.
    control().injectFailure("API_USUN_PUSTY_DOKUMENT", 3, "Lock request time out period exceeded.");
    service::UsunPustyDokument(modul(), kDokument, blad);
    // The database's text arrives bare, without the kind of prefix PobierzWD puts before its own.
    EXPECT_EQ(blad, "Lock request time out period exceeded.");
}

TEST_F(Checks, DocumentCheckAnswersWhetherItExists) {
    addDocument(kDokument);
    EXPECT_NE(service::SprawdzDokument(modul(), "{6a1d0c55-8e2b-4c1f-9a3e-2b7c4d5e6f70}"), 0);
    EXPECT_EQ(service::SprawdzDokument(modul(), kKlucz), 0);
    // Two checks ran above, so this is the third call; it throws, as 0 would mean a missing
    // document.
    control().injectFailure("API_SPRAWDZ_DOKUMENT", 3, "Deadlock");
    EXPECT_THROW(service::SprawdzDokument(modul(), kDokument), std::exception);
}

}  // namespace
