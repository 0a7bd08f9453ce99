// The opening balance: a posting per call in the month's BO document,
// found by its external number or created with it; the posting and its key
// in one transaction.
#include "documents/bilans_otwarcia.h"
#include "tests/dokumenty/dokumenty_fixture.h"
#include "tests/support/dziennik.h"

namespace dravolen::testing {
namespace {

// Books opening-balance postings through HurtDodajBilansOtwarcia and checks the answer, the order
// of procedures, the transactions and the rows left behind. argumenty gives a complete valid call,
// of which a test replaces one entry or the id and date before passing it to dodaj. The service
// resolves the centres and the dictionary symbol, ensures the account, looks up the month's
// document, checks the posting, adds a header if none was found, and then writes the posting with
// its key. Tests that make several calls clear control() in between, so that recorded calls and
// failure numbers refer to the latest one.
constexpr const char* kZapis = "{B0000001-0000-4000-8000-000000000001}";

class BilansOtwarcia : public DokumentyTest {
protected:
    // Two dates travel in a call: the document's is fixed at 1 March, while data becomes the
    // posting's own and decides the external number. pROK and pMIESIAC stay 2026 and 3 whatever
    // data is.
    std::map<std::string, Value> argumenty(const char* id = kZapis, DateTime data = dzien(2026, 3, 15)) {
        // Currency is scaled by 10000: 1250000 is an amount of 125 and 12345 a rate of 1.2345.
        return {{"plogin", Value("test")},
                {"pWersjaProtokolu", Value(24)},
                {"pSYMBOL_DOKUMENTU", Value("BO")},
                {"pMIESIAC", Value(3)},
                {"pROK", Value(2026)},
                {"pDATA_WYSTAWIENIA_DOK", Value(dzien(2026, 3, 1))},
                {"pMPZ", Value("MPZ1")},
                {"pID_FIRMY", Value(1)},
                {"pSYMBOL_WALUTY", Value("PLN")},
                {"pKURS", Value(Currency::fromScaled(12345))},
                {"pID_KSIEGOWANIA", Value(id)},
                {"pKONTO", Value("201-1")},
                {"pKWOTA_WN", Value(Currency::fromScaled(1250000))},
                {"pKWOTA_MA", Value(Currency::fromScaled(0))},
                {"pWALUTA_WN", Value(Currency::fromScaled(0))},
                {"pWALUTA_MA", Value(Currency::fromScaled(0))},
                {"pMPK", Value("MPK1")},
                {"pKOMENTARZ", Value("saldo otwarcia")},
                {"pWYROZNIK", Value("B")},
                {"pTRANSAKCJA", Value("BO/1")},
                {"pKOREKTA", Value("K")},
                {"pTERMIN_ZAPLATY", Value(dzien(2026, 4, 30))},
                {"pDATA_WYSTAWIENIA", Value(data)}};
    }
    Wywolanie dodaj(const std::map<std::string, Value>& a) { return wywolaj("HurtDodajBilansOtwarcia", a); }
    std::int64_t dokumentyBO() { return ile("SELECT count(*) FROM dok_ksieg WHERE typ = 'BO'"); }
    // Returns a count and not a flag, so a posting booked twice shows up as 2.
    std::int64_t zapisy(const char* id = kZapis) {
        return ile("SELECT count(*) FROM ksiegowania WHERE id_ksiegowania_alt = ?", {Value(id)});
    }
    // The key row is stored under the posting's own id, which is why the same id serves here and
    // in zapisy.
    std::int64_t klucze(const char* id = kZapis) {
        return ile("SELECT count(*) FROM klucze_obce WHERE id_klucz_obcy = ?", {Value(id)});
    }
    // The procedures called, in order.
    std::vector<std::string> procedury() {
        std::vector<std::string> n;
        // The journal also holds entries of other kinds, such as plain statements, so they are
        // filtered out by kind.
        for (const auto& e : control().journal())
            if (e.kind == "call") n.push_back(e.name);
        return n;
    }
};

TEST_F(BilansOtwarcia, ANewMonthGetsItsDocumentAndThePostingWithItsKey) {
    Wywolanie w = dodaj(argumenty());
    ASSERT_EQ(w.hr, 0) << w.bladCom;
    EXPECT_EQ(w.wynik, 0) << w.blad;
    EXPECT_EQ(w.blad, "");
    // The whole sequence is compared, so an added, dropped or reordered procedure fails here. The
    // first centre lookup is for MPZ1 and the second for MPK1; the header call appears because the
    // month has no document yet.
    EXPECT_EQ(procedury(), (std::vector<std::string>{
                               "ZWROC_UZYTKOWNIKA", "CONTEXT_INFO_USTAW", "API_ZWROC_ID_MPZ", "API_SPRAWDZ_DOKUMENT_SLOWNIK", "API_ZWROC_ID_MPZ",
                               "SPRAWDZ_UTWORZ_KONTO", "API_ZWROC_DOKUMENT_NR_OBCY", "API_SPRAWDZ_ZAPISY",
                               "API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY", "API_DODAJ_KSIEGOWANIE_BA", "API_DODAJ_KLUCZE_OBCE"}));
    // After the login: the account, the header and the posting with its key, each in its own transaction.
    std::vector<std::string> ops;
    for (const auto& op : transakcje())
        if (op != "NONE") ops.push_back(op);
    // Guards the iterator arithmetic below: with fewer than six operations, end() - 6 would point
    // before the start.
    ASSERT_GE(ops.size(), 6u);
    // The tail alone is compared, since the login may put operations of its own in front.
    EXPECT_EQ(std::vector<std::string>(ops.end() - 6, ops.end()),
              (std::vector<std::string>{"BEGIN", "COMMIT", "BEGIN", "COMMIT", "BEGIN", "COMMIT"}));

    auto centra = control().calls("API_ZWROC_ID_MPZ");
    ASSERT_EQ(centra.size(), 2u);
    EXPECT_EQ(centra[0].param("@MPZ").asString(), "MPZ1");
    EXPECT_EQ(centra[1].param("@MPZ").asString(), "MPK1");
    auto konto = control().calls("SPRAWDZ_UTWORZ_KONTO");
    ASSERT_EQ(konto.size(), 1u);
    EXPECT_EQ(konto[0].param("@PKONTO").asString(), "201-1");
    EXPECT_EQ(konto[0].param("@PROK").asInt32(), 2026);
    EXPECT_EQ(konto[0].param("@PMIESIAC").asInt32(), 3);

    auto lookup = control().calls("API_ZWROC_DOKUMENT_NR_OBCY");
    ASSERT_EQ(lookup.size(), 1u);
    // The number comes from the posting's date, 15 March, while the document date sent in the same
    // lookup is 1 March.
    EXPECT_EQ(lookup[0].param("@NR_OBCY").asString(), "2026-03");
    EXPECT_EQ(lookup[0].param("@SYMBOL_DOKUMENTU").asString(), "BO");
    EXPECT_EQ(lookup[0].param("@DATA_WYSTAWIENIA").asDate().days, dzien(2026, 3, 1).days);
    EXPECT_EQ(lookup[0].param("@ID_MPZ").asInt32(), 1);

    auto sprawdzenie = control().calls("API_SPRAWDZ_ZAPISY");
    ASSERT_EQ(sprawdzenie.size(), 1u);
    const auto& s = sprawdzenie[0];
    // The lookup found no document, so the check runs with a null document id and relies on the
    // posting's id.
    EXPECT_TRUE(s.param("@PID_DOKUMENTU_ALT").isNull());
    EXPECT_EQ(s.param("@PID_KSIEGOWANIA_ALT").asString(), kZapis);
    EXPECT_EQ(s.param("@PKONTO").asString(), "201-1");
    EXPECT_EQ(s.param("@PMPK").asString(), "MPK1");
    EXPECT_EQ(s.param("@PKWOTA_WN").asCurrency().scaled, 1250000);
    EXPECT_EQ(s.param("@PKWOTA_MA").asCurrency().scaled, 0);
    EXPECT_EQ(s.param("@PKOMENTARZ").asString(), "saldo otwarcia");
    EXPECT_EQ(s.param("@PWYROZNIK").asString(), "B");
    EXPECT_EQ(s.param("@PTRANSAKCJA").asString(), "BO/1");
    EXPECT_EQ(s.param("@PKOREKTA").asString(), "K");
    EXPECT_EQ(s.param("@PTERMIN_ZAPLATY").asDate().days, dzien(2026, 4, 30).days);
    EXPECT_EQ(s.param("@PDATA_WYSTAWIENIA").asDate().days, dzien(2026, 3, 15).days);

    auto naglowek = control().calls("API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY");
    ASSERT_EQ(naglowek.size(), 1u);
    const auto& h = naglowek[0];
    EXPECT_EQ(h.param("@TYP_DOKUMENTU").asString(), "BO");
    EXPECT_EQ(h.param("@SYMBOL_DOKUMENTU").asString(), "BO");
    EXPECT_EQ(h.param("@ID_MPZ").asInt32(), 1);
    EXPECT_EQ(h.param("@DATA_WYSTAWIENIA").asDate().days, dzien(2026, 3, 1).days);
    EXPECT_EQ(h.param("@ROK").asInt32(), 2026);
    EXPECT_EQ(h.param("@MIESIAC").asInt32(), 3);
    EXPECT_EQ(h.param("@SYMBOL_WALUTY").asString(), "PLN");
    EXPECT_EQ(h.param("@KURS").asCurrency().scaled, 12345);
    EXPECT_EQ(h.param("@OPIS").asString(), "2026-03");
    EXPECT_EQ(h.param("@NR_OBCY").asString(), "2026-03");
    // The call has no arguments for these header fields, so they must go out as null and not as
    // zero or empty text.
    for (const char* n : {"@NR_RAP", "@SYMBOL_KASY", "@DATA_ZAMKNIECIA_RK", "@ID_RACHUNKU_WB", "@NUMER_WB"})
        EXPECT_TRUE(h.param(n).isNull()) << n;
    // The document's id is not among the arguments, so it is taken from the header call and then
    // compared with the one the posting carries. A mismatch would attach the posting to another
    // document.
    const std::string dokument = h.param("@ID_DOKUMENTU_ALT").asString();

    auto ba = control().calls("API_DODAJ_KSIEGOWANIE_BA");
    ASSERT_EQ(ba.size(), 1u);
    const auto& k = ba[0];
    EXPECT_EQ(k.param("@ID_DOKUMENTU_ALT").asString(), dokument);
    EXPECT_EQ(k.param("@ID_KSIEGOWANIA_ALT").asString(), kZapis);
    EXPECT_EQ(k.param("@KONTO").asString(), "201-1");
    EXPECT_EQ(k.param("@KWOTA_WN").asCurrency().scaled, 1250000);
    EXPECT_EQ(k.param("@KWOTA_MA").asCurrency().scaled, 0);
    EXPECT_EQ(k.param("@MPK").asString(), "MPK1");
    EXPECT_EQ(k.param("@KOMENTARZ").asString(), "saldo otwarcia");
    EXPECT_EQ(k.param("@WYROZNIK").asString(), "B");
    EXPECT_EQ(k.param("@TRANSAKCJA").asString(), "BO/1");
    EXPECT_EQ(k.param("@KOREKTA").asString(), "K");
    EXPECT_EQ(k.param("@TERMIN_ZAPLATY").asDate().days, dzien(2026, 4, 30).days);
    EXPECT_EQ(k.param("@DATA_WYSTAWIENIA").asDate().days, dzien(2026, 3, 15).days);
    // An opening-balance posting refers to no other posting and carries no foreign key itself; the
    // key is written by a separate call.
    EXPECT_TRUE(k.param("@ID_KSIEGOWANIA_RK").isNull());
    EXPECT_TRUE(k.param("@ID_KLUCZ_OBCY").isNull());
    EXPECT_EQ(k.param("@AUTO").asString(), "N");

    auto klucz = control().calls("API_DODAJ_KLUCZE_OBCE");
    ASSERT_EQ(klucz.size(), 1u);
    EXPECT_EQ(klucz[0].param("@ID_KLUCZ_OBCY").asString(), kZapis);
    // The posting's id is sent twice, as the key and as the register id, while @ID_KSIEGOWANIA_ALT
    // stays null.
    EXPECT_EQ(klucz[0].param("@ID_REJESTRU_ALT").asString(), kZapis);
    EXPECT_TRUE(klucz[0].param("@ID_KSIEGOWANIA_ALT").isNull());
    EXPECT_EQ(klucz[0].param("@MPZ").asString(), "MPZ1");
    EXPECT_EQ(klucz[0].param("@ID_FIRMY").asInt32(), 1);

    // What a later read finds: the posting in the month's document, and its key.
    EXPECT_EQ(ile("SELECT count(*) FROM ksiegowania k JOIN dok_ksieg d ON d.id_dokumentu = k.id_dokumentu"
                  " WHERE d.typ = 'BO' AND d.nr_obcy = '2026-03' AND d.opis = '2026-03' AND k.konto = '201-1'"
                  " AND k.kwota_wn = 1250000 AND k.auto = 'N' AND k.id_ksiegowania_alt = ?",
                  {Value(kZapis)}),
              1);
    EXPECT_EQ(klucze(), 1);
}

// The month's document found: call by call and parameter by parameter, no
// header, the posting and its key in the month's document.
TEST_F(BilansOtwarcia, TheJournalOfAPostingInTheMonthsDocument) {
    // A first posting under another id creates the month's document, so the second call takes the
    // path where the lookup finds it.
    ASSERT_EQ(dodaj(argumenty("{B0000001-0000-4000-8000-0000000000B1}")).wynik, 0);
    const auto dokument = control().query("SELECT id_dokumentu_alt FROM dok_ksieg WHERE typ = 'BO'").rows;
    ASSERT_EQ(dokument.size(), 1u);
    // Read from the table because the id differs from run to run; the expected calls below are
    // built around it.
    const std::string id = dokument[0][0].asString();
    // Drops the calls of the preparing posting, so the comparison covers the second one alone.
    control().clear();
    Wywolanie w = dodaj(argumenty());
    ASSERT_EQ(w.wynik, 0) << w.blad;
    // Both centre lookups have the same shape and differ in the symbol, so one builder serves the
    // profit centre and the cost centre.
    auto mpz = [](const char* symbol) {
        return WywolanieDziennika{"API_ZWROC_ID_MPZ", {{"@ID_FIRMY", "1"}, {"@MPZ", symbol}, {"@ID_MPZ", "NULL"}}};
    };
    // Values are compared as the journal prints them: 1250000 scaled appears as 125, dates as
    // year-month-day, and null as NULL. The check now receives the document's id, where a new
    // month sent null, and the posting follows it directly with no header call in between.
    porownajZDziennikiem(
        wywolaniaProcedur(control()),
        {mpz("MPZ1"),
         {"API_SPRAWDZ_DOKUMENT_SLOWNIK", {{"@TYP_DOKUMENTU", "BO"}, {"@SYMBOL_DOKUMENTU", "BO"}, {"@ID_FIRMY", "1"}}},
         mpz("MPK1"),
         {"SPRAWDZ_UTWORZ_KONTO",
          {{"@PID_FIRMY", "1"}, {"@PKONTO", "201-1"}, {"@PROK", "2026"}, {"@PMIESIAC", "3"}, {"@PID_ROK", "NULL"},
           {"@PID_KONTA", "NULL"}}},
         {"API_ZWROC_DOKUMENT_NR_OBCY",
          {{"@ID_FIRMY", "1"}, {"@ID_MPZ", "1"}, {"@SYMBOL_DOKUMENTU", "BO"}, {"@DATA_WYSTAWIENIA", "2026-03-01"},
           {"@ROK", "2026"}, {"@MIESIAC", "3"}, {"@NR_OBCY", "2026-03"}, {"@ID_DOKUMENTU_ALT", "NULL"},
           {"@ILOSC", "NULL"}}},
         {"API_SPRAWDZ_ZAPISY",
          {{"@PID_DOKUMENTU_ALT", id}, {"@PID_KSIEGOWANIA_ALT", kZapis}, {"@PKONTO", "201-1"}, {"@PMPK", "MPK1"},
           {"@PKWOTA_WN", "125"}, {"@PKWOTA_MA", "0"}, {"@PKOMENTARZ", "saldo otwarcia"}, {"@PWYROZNIK", "B"},
           {"@PTRANSAKCJA", "BO/1"}, {"@PKOREKTA", "K"}, {"@PTERMIN_ZAPLATY", "2026-04-30"},
           {"@PDATA_WYSTAWIENIA", "2026-03-15"}, {"@PNIE_ODNALEZIONO_DOKUMENTU", ""},
           {"@PNIE_ODNALEZIONO_KSIEGOWANIA", ""}, {"@PNIEZGODNE_KSIEGOWANIE", ""}}},
         {"API_DODAJ_KSIEGOWANIE_BA",
          {{"@ID_DOKUMENTU_ALT", id}, {"@ID_KSIEGOWANIA_ALT", kZapis}, {"@KONTO", "201-1"}, {"@KWOTA_WN", "125"},
           {"@KWOTA_MA", "0"}, {"@MPK", "MPK1"}, {"@KOMENTARZ", "saldo otwarcia"}, {"@WYROZNIK", "B"},
           {"@TRANSAKCJA", "BO/1"}, {"@KOREKTA", "K"}, {"@TERMIN_ZAPLATY", "2026-04-30"},
           {"@DATA_WYSTAWIENIA", "2026-03-15"}, {"@ID_KSIEGOWANIA_RK", "NULL"}, {"@ID_KLUCZ_OBCY", "NULL"},
           {"@AUTO", "N"}}},
         {"API_DODAJ_KLUCZE_OBCE",
          {{"@ID_KLUCZ_OBCY", kZapis}, {"@ID_REJESTRU_ALT", kZapis}, {"@ID_KSIEGOWANIA_ALT", "NULL"}, {"@MPZ", "MPZ1"},
           {"@ID_FIRMY", "1"}}}});
    // The account and the posting with its key, each in one transaction of its own.
    std::vector<std::string> ops;
    for (const auto& op : transakcje())
        if (op != "NONE") ops.push_back(op);
    // Two pairs instead of the three of a new month, because there is no header to commit.
    EXPECT_EQ(ops, (std::vector<std::string>{"BEGIN", "COMMIT", "BEGIN", "COMMIT"}));
    // At most two calls share a transaction, namely the posting and its key. A higher number would
    // mean that other work had been drawn into it.
    EXPECT_EQ(transakcjeDziennika(control()).najwiecejWywolan, 2);
    EXPECT_EQ(dokumentyBO(), 1);
}

TEST_F(BilansOtwarcia, TheExternalNumberGathersAMonthAndSeparatesTheNext) {
    struct Przypadek {
        const char* id;
        DateTime data;
        const char* numer;
        std::int64_t dokumenty;  // BO documents after the call
    };
    // The rounds build on each other, so their order matters: the expected count is the running
    // total 1, 1, 2, 3. 31 March still joins the March document and 1 April opens the next.
    const Przypadek przypadki[] = {
        {"{B0000001-0000-4000-8000-0000000000A1}", dzien(2026, 3, 15), "2026-03", 1},
        {"{B0000001-0000-4000-8000-0000000000A2}", dzien(2026, 3, 31), "2026-03", 1},
        {"{B0000001-0000-4000-8000-0000000000A3}", dzien(2026, 4, 1), "2026-04", 2},
        {"{B0000001-0000-4000-8000-0000000000A4}", dzien(2026, 11, 2), "2026-11", 3},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.numer);
        // Without this the lookup count below would grow with every round.
        control().clear();
        // The date is the one argument besides the id that changes. pMIESIAC still says 3 in the
        // April round, yet the expected number is 2026-04, so the number follows the posting's
        // date.
        Wywolanie w = dodaj(argumenty(p.id, p.data));
        EXPECT_EQ(w.wynik, 0) << w.blad;
        auto lookup = control().calls("API_ZWROC_DOKUMENT_NR_OBCY");
        ASSERT_EQ(lookup.size(), 1u);
        EXPECT_EQ(lookup[0].param("@NR_OBCY").asString(), p.numer);
        EXPECT_EQ(dokumentyBO(), p.dokumenty);
        // Joins the posting to its document, so a correct lookup followed by a posting in the
        // wrong month would still fail.
        EXPECT_EQ(ile("SELECT count(*) FROM ksiegowania k JOIN dok_ksieg d ON d.id_dokumentu = k.id_dokumentu"
                      " WHERE d.nr_obcy = ? AND k.id_ksiegowania_alt = ?",
                      {Value(p.numer), Value(p.id)}),
                  1);
    }
    // The edges of a year: the last day of December stays in its own year, and a one-digit month
    // is padded to two digits.
    EXPECT_EQ(documents::NumerObcyBilansu(dzien(2021, 12, 31)), "2021-12");
    EXPECT_EQ(documents::NumerObcyBilansu(dzien(2021, 1, 1)), "2021-01");
}

TEST_F(BilansOtwarcia, ABookedIdAnswers90001WhenTheSameAndIsRefusedWhenDifferent) {
    ASSERT_EQ(dodaj(argumenty()).wynik, 0);
    control().clear();
    const std::string przed = log();
    Wywolanie ten_sam = dodaj(argumenty());
    // 90001 tells the caller that this very posting is already booked, apart from 0 for a new one
    // and -1 for a refusal.
    EXPECT_EQ(ten_sam.wynik, 90001);
    EXPECT_EQ(ten_sam.blad, "");
    auto sprawdzenie = control().calls("API_SPRAWDZ_ZAPISY");
    ASSERT_EQ(sprawdzenie.size(), 1u);
    // The document exists by now, so the check gets its id, unlike the first posting of a month.
    EXPECT_FALSE(sprawdzenie[0].param("@PID_DOKUMENTU_ALT").isNull());
    EXPECT_TRUE(control().calls("API_DODAJ_KSIEGOWANIE_BA").empty());
    // Repeating a booked posting is not treated as an error: the log does not grow.
    EXPECT_EQ(log(), przed);

    struct Zmiana {
        const char* parametr;
        Value wartosc;
    };
    // An account, an amount, a text and a date, so that comparisons of different kinds are
    // covered. The amount changes from 125 to 0.0001.
    const Zmiana zmiany[] = {{"pKONTO", Value("202-1")},
                             {"pKWOTA_WN", Value(Currency::fromScaled(1))},
                             {"pKOMENTARZ", Value("inny")},
                             {"pTERMIN_ZAPLATY", Value(dzien(2026, 5, 1))}};
    for (const auto& z : zmiany) {
        SCOPED_TRACE(z.parametr);
        control().clear();
        // A fresh set in every round keeps the difference to a single argument; reusing one map
        // would pile the changes up.
        auto a = argumenty();
        a[z.parametr] = z.wartosc;
        Wywolanie w = dodaj(a);
        EXPECT_EQ(w.wynik, -1);
        // The message ends with the transaction symbol of the call, BO/1, and not with the
        // posting's id.
        EXPECT_EQ(w.blad, "Zapis o podanym identyfikatorze został już zaksięgowany, ale ma niezgodne wartości -> BO/1");
        EXPECT_TRUE(control().calls("API_DODAJ_KSIEGOWANIE_BA").empty());
    }
    // After one repeat and four refused variants, the first posting and its key are still the sole
    // ones.
    EXPECT_EQ(zapisy(), 1);
    EXPECT_EQ(klucze(), 1);
}

TEST_F(BilansOtwarcia, RefusalsAnswerTheirTextsBeforeTheDocument) {
    struct Przypadek {
        const char* nazwa;
        const char* parametr;
        const char* wartosc;
        const char* tekst;
        // Whether the refusal text is also written to the log; the unsupported-currency answers go
        // to the caller without it.
        bool logowany;
        // Marks refusals that come after the account step, when the account procedure has already
        // been called.
        bool kontoUtworzone;
    };
    // The rows follow the order of the checks. Centres and dictionary are refused before the
    // account is touched, and the currency after it, so a call refused for its currency has still
    // run SPRAWDZ_UTWORZ_KONTO. The last row shows that case counts: "pln" is turned down just
    // like "EUR".
    const Przypadek przypadki[] = {
        {"unknown profit centre", "pMPZ", "NIEMA", "Nie odnaleziono MPZ o podanym symbolu (NIEMA)", true, false},
        {"symbol not in the dictionary", "pSYMBOL_DOKUMENTU", "XX",
         "Nie odnaleziono w słowniku dokumentu o podanym symbolu -> XX", true, false},
        {"symbol of another type", "pSYMBOL_DOKUMENTU", "WZ",
         "W słowniku znaleziono dokument o podanym symbolu, ale jest niezgodny z podanym typem -> WZ,BO", true, false},
        {"unknown cost centre", "pMPK", "NIEMA", "Nie odnaleziono MPK o podanym symbolu (NIEMA)", true, false},
        {"no currency", "pSYMBOL_WALUTY", "", "Symbol waluty musi zostać podany", true, true},
        {"foreign currency", "pSYMBOL_WALUTY", "EUR", "W tej wersji waluta nie jest obsługiwana", false, true},
        {"lower-case currency", "pSYMBOL_WALUTY", "pln", "W tej wersji waluta nie jest obsługiwana", false, true},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        control().clear();
        const std::string przed = log();
        auto a = argumenty();
        a[p.parametr] = Value(p.wartosc);
        Wywolanie w = dodaj(a);
        EXPECT_EQ(w.wynik, -1);
        EXPECT_EQ(w.blad, p.tekst);
        EXPECT_EQ(control().calls("SPRAWDZ_UTWORZ_KONTO").size(), p.kontoUtworzone ? 1u : 0u);
        // Whatever the reason, the refusal comes before the month's document is looked up, so no
        // header can be left behind.
        EXPECT_TRUE(control().calls("API_ZWROC_DOKUMENT_NR_OBCY").empty());
        EXPECT_EQ(text::cp1250ToUtf8(log()).find(p.tekst, przed.size()) != std::string::npos, p.logowany);
    }
    // Checked once after the loop, because nothing deletes rows between the rounds and any
    // leftover would still be there.
    EXPECT_EQ(dokumentyBO(), 0);
    EXPECT_EQ(zapisy(), 0);
}

TEST_F(BilansOtwarcia, APostingWhoseCentreIsTheProfitCentreSkipsTheCostCentreLookup) {
    auto a = argumenty();
    // The cost centre now has the same symbol as the profit centre, so its id is already known and
    // one lookup remains instead of two.
    a["pMPK"] = Value("MPZ1");
    EXPECT_EQ(dodaj(a).wynik, 0);
    EXPECT_EQ(control().calls("API_ZWROC_ID_MPZ").size(), 1u);
}

// A failure at each write (and at the reads between them): the posting and
// its key fail together; the month's header stays only once committed.
TEST_F(BilansOtwarcia, AFailureAtEachStepLeavesNeitherThePostingNorItsKey) {
    // One place to fail and what must remain afterwards. prefiks identifies the step reported to
    // the caller, and naglowekZostaje says whether the month's header had been committed by then.
    struct Zapis {
        const char* procedura;
        int nth;  // with no procedure: the commit of that number
        const char* prefiks;
        bool naglowekZostaje;
    };
    // The rows follow the order of the writes. The account's commit is the first, the header's the
    // second and the posting's the third, so failing commit 2 loses the header, while failing
    // commit 3 keeps it and loses the posting with its key. The header call and its commit report
    // the same prefix as the document lookup.
    const Zapis zapisy_[] = {
        {"SPRAWDZ_UTWORZ_KONTO", 1, "Błąd podczas tworzenia konta brutto -> ", false},
        {"API_ZWROC_DOKUMENT_NR_OBCY", 1, "Błąd podczas odczytywania parametrów dokumentu -> ", false},
        {"API_SPRAWDZ_ZAPISY", 1, "Błąd podczas sprawdzania księgowania -> ", false},
        {"API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY", 1, "Błąd podczas odczytywania parametrów dokumentu -> ", false},
        {nullptr, 2, "Błąd podczas odczytywania parametrów dokumentu -> ", false},
        {"API_DODAJ_KSIEGOWANIE_BA", 1, "Błąd podczas dodawania ksiegowań bilansu otwarcia -> ", true},
        {"API_DODAJ_KLUCZE_OBCE", 1, "Błąd podczas dodawania ksiegowań bilansu otwarcia -> ", true},
        {nullptr, 3, "Błąd podczas dodawania ksiegowań bilansu otwarcia -> ", true},
    };
    for (const auto& z : zapisy_) {
        // The null check is needed: building a std::string from a null pointer is undefined.
        SCOPED_TRACE(std::string(z.procedura ? z.procedura : "commit") + " " + std::to_string(z.nth));
        // The retry of the round before booked a posting, its key and a document, so they are
        // removed to start from zero. Postings go before the documents they point to through
        // id_dokumentu.
        control().exec("DELETE FROM ksiegowania");
        control().exec("DELETE FROM klucze_obce");
        control().exec("DELETE FROM dok_ksieg WHERE typ = 'BO'");
        control().clear();
        // A null procedure selects a failing commit, where the calls themselves succeed and the
        // loss comes at the end of the transaction.
        if (z.procedura)
            control().injectFailure(z.procedura, z.nth, "odmowa");
        else
            control().injectCommitFailure(z.nth, "odmowa");
        const std::string przed = log();
        Wywolanie w = dodaj(argumenty());
        EXPECT_EQ(w.wynik, -1);
        // The caller gets the step's prefix joined to the database's own text, for example "Błąd
        // podczas tworzenia konta brutto -> odmowa".
        EXPECT_EQ(w.blad, std::string(z.prefiks) + "odmowa");
        EXPECT_NE(text::cp1250ToUtf8(log()).find(w.blad, przed.size()), std::string::npos);
        // Holds for the key's failure too, although the posting had been inserted by then: the
        // shared transaction takes it back.
        EXPECT_EQ(zapisy(), 0);
        EXPECT_EQ(klucze(), 0);
        EXPECT_EQ(dokumentyBO(), z.naglowekZostaje ? 1 : 0);
        // A retry finds the month's document, if it stays, and books the posting once.
        control().clear();
        // The same id answers 0 and not 90001, which confirms that the failed attempt left no
        // posting behind.
        EXPECT_EQ(dodaj(argumenty()).wynik, 0);
        EXPECT_EQ(zapisy(), 1);
        // One document in either case: a header that stayed is found again, and one that was lost
        // is created anew.
        EXPECT_EQ(dokumentyBO(), 1);
    }
}

}  // namespace
}  // namespace dravolen::testing
