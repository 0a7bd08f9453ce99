// Returnable-packaging notes: the postings of a note under the caller's
// key, chained posting by posting, in the period's DP document, all of a
// call in one transaction.
#include "platform/com/object_context.h"
#include "tests/dokumenty/dokumenty_fixture.h"

namespace dravolen::testing {
namespace {

// The key the caller gives a note. The first posting carries it as @ID_KLUCZ_OBCY, a second note
// under it is answered 90001, and the failure walk searches ksiegowania for it, so a test that
// books another note takes a key ending in F2 or F3.
constexpr const char* kKlucz = "{7F901B05-0000-4000-8000-0000000000F1}";

// Three postings; what the packet holds in ID_KSIEGOWANIA_ALT and
// ID_KLUCZ_OBCY is overwritten by the call.
std::string nota(const char* mpk = "MPK1") {
    // One debit of 30.00 against credits of 20.00 and 10.00, so the note balances. The first row's
    // MPK is the profit centre that argumenty passes as pMPZ, the other two take the mpk argument;
    // the API_ZWROC_ID_MPZ checks below rest on this difference. ID_KLUCZ_OBCY is declared, but no
    // row fills it.
    std::string p = pakiet({"ID_KSIEGOWANIA_ALT", "ID_KLUCZ_OBCY", "KONTO", "MPK", "KOMENTARZ", "WYROZNIK", "TRANSAKCJA",
                   "KOREKTA", "AUTO"},
                  {"KWOTA_WN", "KWOTA_MA"},
                  {{{"ID_KSIEGOWANIA_ALT", "stary"}, {"KONTO", "201-1"}, {"MPK", "MPZ1"}, {"KWOTA_WN", "30.00"},
                    {"KWOTA_MA", "0"}, {"KOMENTARZ", "opakowania"}, {"WYROZNIK", "O"}, {"TRANSAKCJA", "NO/1"},
                    {"KOREKTA", "K1"}, {"AUTO", "N"}},
                   {{"KONTO", "749"}, {"MPK", mpk}, {"KWOTA_WN", "0"}, {"KWOTA_MA", "20.00"}, {"AUTO", "N"}},
                   {{"KONTO", "700"}, {"MPK", mpk}, {"KWOTA_WN", "0"}, {"KWOTA_MA", "10.00"}, {"AUTO", "T"}}});
    // The first posting's due date; the others have none.
    p.insert(p.find("<FIELDS>") + 8, "<FIELD attrname=\"TERMIN_ZAPLATY\" fieldtype=\"dateTime\"/>");
    // find stops at the first row, so the other two have no due date and must reach the procedure
    // as null. Offset 4 lands on the blank after "<ROW": the inserted text brings its own leading
    // blank, and the old one then parts it from the next attribute.
    p.insert(p.find("<ROW ") + 4, " TERMIN_ZAPLATY=\"20260414T00:00:00000\"");
    return p;
}

class NotyOpakowan : public DokumentyTest {
protected:
    std::map<std::string, Value> argumenty(const std::string& dane, const char* aktualizacja = "N") {
        return {{"plogin", Value("test")},
                {"pWersjaProtokolu", Value(24)},
                {"pDane", Value(text::utf8ToUtf16(dane))},
                {"pID_FIRMY", Value(1)},
                {"pMPZ", Value("MPZ1")},
                {"pDATA_WYSTAWIENIA", Value(dzien(2026, 3, 14))},
                {"pSYMBOL_DOKUMENTU", Value("WZ")},
                {"pROK", Value(2026)},
                {"pMIESIAC", Value(3)},
                {"pID_KLUCZ_OBCY", Value(kKlucz)},
                {"pAKTUALIZACJA", Value(aktualizacja)}};
    }
    Wywolanie dodaj(const std::string& dane, const char* aktualizacja = "N") {
        return wywolaj("HurtNotyOpakowanZwrotnychDodaj", argumenty(dane, aktualizacja));
    }
    // Counts by the document's type, symbol and period, not by key: two notes of three postings in
    // the same month give 6. The literals repeat the values in argumenty, so both must change
    // together.
    std::int64_t ksiegowaniaNoty() {
        return ile("SELECT count(*) FROM ksiegowania k JOIN dok_ksieg d ON d.id_dokumentu = k.id_dokumentu"
                   " WHERE d.typ = 'DP' AND d.symbol = 'WZ' AND d.rok = 2026 AND d.miesiac = 3");
    }
    std::int64_t dokumentyDP() { return ile("SELECT count(*) FROM dok_ksieg WHERE typ = 'DP'"); }
};

// The call asks for the period's document, finds none, writes the header and then the postings.
// The test follows the identifiers: the header's must come back in each posting, and a posting's
// own in the one after it.
TEST_F(NotyOpakowan, ThePostingsAreChainedUnderTheKeyInANewDocumentOfThePeriod) {
    Wywolanie w = dodaj(nota());
    ASSERT_EQ(w.hr, 0) << w.bladCom;
    EXPECT_EQ(w.wynik, 0) << w.blad;
    EXPECT_EQ(w.blad, "");

    auto lookup = control().calls("API_ZWROC_DOKUMENT_NR_OBCY");
    ASSERT_EQ(lookup.size(), 1u);
    EXPECT_EQ(lookup[0].param("@SYMBOL_DOKUMENTU").asString(), "WZ");
    EXPECT_EQ(lookup[0].param("@ROK").asInt32(), 2026);
    EXPECT_EQ(lookup[0].param("@MIESIAC").asInt32(), 3);
    EXPECT_EQ(lookup[0].param("@NR_OBCY").asString(), "");
    EXPECT_EQ(lookup[0].param("@DATA_WYSTAWIENIA").asDate().days, dzien(2026, 3, 14).days);

    auto naglowek = control().calls("API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY");
    ASSERT_EQ(naglowek.size(), 1u);
    const auto& h = naglowek[0];
    EXPECT_EQ(h.param("@TYP_DOKUMENTU").asString(), "DP");
    EXPECT_EQ(h.param("@SYMBOL_WALUTY").asString(), "PLN");
    EXPECT_EQ(h.param("@KURS").asCurrency().scaled, 0);
    EXPECT_EQ(h.param("@OPIS").asString(), "");
    EXPECT_EQ(h.param("@NR_OBCY").asString(), "");
    for (const char* n : {"@NR_RAP", "@SYMBOL_KASY", "@DATA_ZAMKNIECIA_RK", "@ID_RACHUNKU_WB", "@NUMER_WB"})
        EXPECT_TRUE(h.param(n).isNull()) << n;
    const std::string dokument = h.param("@ID_DOKUMENTU_ALT").asString();

    auto posts = control().calls("API_DODAJ_KSIEGOWANIE");
    ASSERT_EQ(posts.size(), 3u);
    // Starts as the caller's key and takes each posting's identifier at the end of the round. So
    // posting 0 is compared with kKlucz, posting 1 with the identifier of posting 0, and posting 2
    // with that of posting 1.
    std::string poprzedni = kKlucz;
    const char* konta[] = {"201-1", "749", "700"};
    const char* auto_[] = {"N", "N", "T"};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto& p = posts[i];
        EXPECT_EQ(p.param("@ID_DOKUMENTU_ALT").asString(), dokument);
        EXPECT_EQ(p.param("@ID_KLUCZ_OBCY").asString(), poprzedni);
        EXPECT_NE(p.param("@ID_KSIEGOWANIA_ALT").asString(), "stary");
        EXPECT_EQ(p.param("@KONTO").asString(), konta[i]);
        EXPECT_EQ(p.param("@AUTO").asString(), auto_[i]);
        EXPECT_TRUE(p.param("@DATA_WYSTAWIENIA").isNull());
        EXPECT_TRUE(p.param("@ID_KSIEGOWANIA_RK").isNull());
        poprzedni = p.param("@ID_KSIEGOWANIA_ALT").asString();
    }
    // Currency is held in ten-thousandths: 30.00 is 300000 and, further down, 10.00 is 100000.
    EXPECT_EQ(posts[0].param("@KWOTA_WN").asCurrency().scaled, 300000);
    EXPECT_EQ(posts[0].param("@KOMENTARZ").asString(), "opakowania");
    EXPECT_EQ(posts[0].param("@WYROZNIK").asString(), "O");
    EXPECT_EQ(posts[0].param("@TRANSAKCJA").asString(), "NO/1");
    EXPECT_EQ(posts[0].param("@KOREKTA").asString(), "K1");
    EXPECT_EQ(posts[0].param("@TERMIN_ZAPLATY").asDate().days, dzien(2026, 4, 14).days);
    EXPECT_TRUE(posts[1].param("@TERMIN_ZAPLATY").isNull());
    EXPECT_EQ(posts[1].param("@MPK").asString(), "MPK1");
    EXPECT_EQ(posts[2].param("@KWOTA_MA").asCurrency().scaled, 100000);
    // Only the rows whose MPK is not the profit centre are looked up.
    auto centra = control().calls("API_ZWROC_ID_MPZ");
    // One lookup for the profit centre itself and one for each of the two MPK1 rows: a centre met
    // twice is asked for twice.
    ASSERT_EQ(centra.size(), 3u);
    EXPECT_EQ(centra[0].param("@MPZ").asString(), "MPZ1");
    EXPECT_EQ(centra[1].param("@MPZ").asString(), "MPK1");
    EXPECT_EQ(centra[2].param("@MPZ").asString(), "MPK1");
    EXPECT_EQ(ksiegowaniaNoty(), 3);
    // The next note of the period goes into the same document, under its own key.
    auto a = argumenty(nota());
    a["pID_KLUCZ_OBCY"] = Value("{7F901B05-0000-4000-8000-0000000000F2}");
    EXPECT_EQ(wywolaj("HurtNotyOpakowanZwrotnychDodaj", a).wynik, 0);
    EXPECT_EQ(dokumentyDP(), 1);
    EXPECT_EQ(ksiegowaniaNoty(), 6);
}

// The flag is case-sensitive. "T" is refused with -1 and an empty text before the database sees
// anything; "t" writes the header if the period has none and answers 0 without booking a posting.
TEST_F(NotyOpakowan, TheUpdateFlagRefusesOrStopsBeforeThePostings) {
    Wywolanie odmowa = dodaj(nota(), "T");
    EXPECT_EQ(odmowa.wynik, -1);
    EXPECT_EQ(odmowa.blad, "");
    EXPECT_TRUE(control().journal().empty());

    Wywolanie naglowek = dodaj(nota(), "t");
    EXPECT_EQ(naglowek.wynik, 0);
    EXPECT_EQ(dokumentyDP(), 1);
    EXPECT_EQ(ksiegowaniaNoty(), 0);
    // Drops the recorded calls but not the rows, so the empty list below speaks for the second "t"
    // call alone: it finds the document of the first and writes no other header.
    control().clear();
    EXPECT_EQ(dodaj(nota(), "t").wynik, 0);
    EXPECT_TRUE(control().calls("API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY").empty());
    EXPECT_EQ(dokumentyDP(), 1);
}

// The repeated key is noticed after the accounts have been checked, once per row, and before any
// posting goes out, so the three postings of the first call stay the only ones.
TEST_F(NotyOpakowan, APostedKeyAnswers90001AfterTheChecksWithoutALogLine) {
    ASSERT_EQ(dodaj(nota()).wynik, 0);
    control().clear();
    const std::string przed = log();
    Wywolanie w = dodaj(nota());
    EXPECT_EQ(w.wynik, 90001);
    EXPECT_EQ(w.blad, std::string("Zapis o takim kluczu został zaksięgowany -> ") + kKlucz);
    EXPECT_EQ(control().calls("SPRAWDZ_UTWORZ_KONTO").size(), 3u);
    EXPECT_TRUE(control().calls("API_DODAJ_KSIEGOWANIE").empty());
    EXPECT_EQ(ksiegowaniaNoty(), 3);
    EXPECT_EQ(log().find("zaksięgowany", przed.size()), std::string::npos);
}

TEST_F(NotyOpakowan, RefusalsBeforeAnyWriteAnswerTheirTexts) {
    struct Przypadek {
        const char* nazwa;
        std::string dane;
        const char* mpz;
        const char* tekst;
    };
    const Przypadek przypadki[] = {
        {"empty packet", pakiet({"KONTO"}, {}, {}), "MPZ1",
         "Błąd podczas sprawdzania parametrów dokumentu -> Strumień jest pusty"},
        {"unknown profit centre", nota(), "NIEMA", "Nie odnaleziono MPZ o podanym symbolu (NIEMA)"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        control().clear();
        auto a = argumenty(p.dane);
        a["pMPZ"] = Value(p.mpz);
        Wywolanie w = wywolaj("HurtNotyOpakowanZwrotnychDodaj", a);
        EXPECT_EQ(w.wynik, -1);
        EXPECT_EQ(w.blad, p.tekst);
        EXPECT_TRUE(control().calls("SPRAWDZ_UTWORZ_KONTO").empty());
        EXPECT_EQ(dokumentyDP(), 0);
        // The log is written in code page 1250 while the expected texts are UTF-8, so it has to be
        // converted before the search.
        EXPECT_NE(text::cp1250ToUtf8(log()).find(p.tekst), std::string::npos);
    }
}

// A failure at each write: the postings of a call are all or nothing; what
// may stay is what the note writes on its own before them (the accounts,
// and the header of a new document).
TEST_F(NotyOpakowan, AFailureAtEachWriteLeavesNoPostingOfTheCall) {
    struct Zapis {
        const char* procedura;
        int nth;  // 0: the commit of that number
        const char* prefiks;
    };
    // nth counts the calls of one procedure within the note: accounts 1 and 3 belong to the first
    // and last row, and so do postings 1 and 3. Three account commits and the header's come before
    // the postings' commit, which makes that one number 5.
    const Zapis zapisy[] = {
        {"SPRAWDZ_UTWORZ_KONTO", 1, "Błąd podczas tworzenia konta -> "},
        {"SPRAWDZ_UTWORZ_KONTO", 3, "Błąd podczas tworzenia konta -> "},
        {"API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY", 1, "Błąd podczas dodawania dokumentu [2]-> "},
        {"API_DODAJ_KSIEGOWANIE", 1, "Błąd podczas dodawania dokumentu -> "},
        {"API_DODAJ_KSIEGOWANIE", 3, "Błąd podczas dodawania dokumentu -> "},
        {nullptr, 5, "Błąd podczas dodawania dokumentu -> "},  // the postings' commit
    };
    for (const auto& z : zapisy) {
        SCOPED_TRACE(std::string(z.procedura ? z.procedura : "commit") + " " + std::to_string(z.nth));
        // Each round has to start as the first note of its period. A header left by one round
        // would be found by the next, and the document count at the end would no longer speak for
        // the call under test.
        control().exec("DELETE FROM ksiegowania");
        control().exec("DELETE FROM dok_ksieg WHERE typ = 'DP'");
        control().clear();
        if (z.procedura)
            control().injectFailure(z.procedura, z.nth, "odmowa");
        else
            control().injectCommitFailure(z.nth, "odmowa");
        Wywolanie w = dodaj(nota());
        EXPECT_EQ(w.wynik, -1);
        EXPECT_EQ(w.blad, std::string(z.prefiks) + "odmowa");
        EXPECT_TRUE(wycofanoTransakcje());
        EXPECT_EQ(ksiegowaniaNoty(), 0);
        // Asks by key without joining the document, so a first posting left under no document or
        // under another one would be found too.
        EXPECT_EQ(ile("SELECT count(*) FROM ksiegowania WHERE id_klucz_obcy = ?", {Value(kKlucz)}), 0);
        // The header stays only when it was written before the postings failed.
        const bool naglowekZapisany = z.procedura == nullptr || std::string(z.procedura) == "API_DODAJ_KSIEGOWANIE";
        EXPECT_EQ(dokumentyDP(), naglowekZapisany ? 1 : 0);
    }
}

// The context adds up its abort votes, so the expected values run on: 0 after a booked note, 1
// after the repeated key, 2 after the failed posting. An answer of 90001 votes to abort although
// no write failed.
TEST_F(NotyOpakowan, InsideACallersTransactionOnlyAFailedNoteVotesToAbort) {
    com::ObjectContext kontekst(true);
    com::ScopedObjectContext zakres(kontekst);
    ASSERT_EQ(dodaj(nota()).wynik, 0);
    EXPECT_EQ(kontekst.abortVotes(), 0);
    EXPECT_EQ(dodaj(nota()).wynik, 90001);
    EXPECT_EQ(kontekst.abortVotes(), 1);
    control().clear();
    control().injectFailure("API_DODAJ_KSIEGOWANIE", 1, "odmowa");
    auto a = argumenty(nota());
    // A fresh key takes the call past the repeated-key check; with kKlucz it would answer 90001
    // and never reach the injected failure.
    a["pID_KLUCZ_OBCY"] = Value("{7F901B05-0000-4000-8000-0000000000F3}");
    EXPECT_EQ(wywolaj("HurtNotyOpakowanZwrotnychDodaj", a).wynik, -1);
    EXPECT_EQ(kontekst.abortVotes(), 2);
}

}  // namespace
}  // namespace dravolen::testing
