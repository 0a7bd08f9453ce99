// The packet methods on posted invoices: cancellation and e-invoice binding
// (a transaction per row, each row's outcome written back into the packet)
// and the invoices issued to receipts (stopping at the first failure).
#include <gtest/gtest.h>

#include "tests/faktury/faktury_fixture.h"

namespace dravolen::testing {
namespace {

// Which of these keys is posted is up to each test, through zaksieguj, so the same key stands for
// a known invoice in one test and an unknown one in another.
constexpr const char* kK1 = "{6B1D2C3A-0000-4000-8000-0000000000E1}";
constexpr const char* kK2 = "{6B1D2C3A-0000-4000-8000-0000000000E2}";
constexpr const char* kK3 = "{6B1D2C3A-0000-4000-8000-0000000000E3}";
// The procedure names serve twice: to aim an injected failure or forced answer at a call, and to
// pick that procedure's calls out of what the control recorded.
constexpr const char* kAnuluj = "API_ANULUJ_FA";
constexpr const char* kEFaktura = "API_KH_SPRAWDZ_EFAKTURE";
constexpr const char* kParagon = "API_FAKTURA_DO_PARAGONU";

// A packet of rows, each given by its attributes.
std::string pakietZ(const std::string& pola, const std::vector<std::string>& atrybuty) {
    // Each string is pasted into its ROW unescaped, so attribute values must already be fit for
    // XML.
    std::string rows;
    for (const auto& a : atrybuty) rows += "<ROW " + a + "/>";
    return packet(pola, rows);
}

// NUMER counts the rows from 1 in packet order, so a test can tell by number which row it got
// back: {kK1, kK2, kK3} gives 1, 2, 3. With zBledem false the BLAD field is not declared at all,
// which leaves the method no place to write a row's outcome.
std::string anulowania(const std::vector<std::string>& klucze, bool zBledem = true) {
    std::vector<std::string> rows;
    int nr = 0;
    for (const auto& k : klucze) rows.push_back("ID_KLUCZ_OBCY=\"" + k + "\" NUMER=\"" + std::to_string(++nr) + "\"");
    return pakietZ(field("ID_KLUCZ_OBCY", kGuid) + field("NUMER", "fieldtype=\"i4\"") +
                       (zBledem ? field("BLAD", "fieldtype=\"string\" WIDTH=\"255\"") : ""),
                   rows);
}

// Wraps each packet method in a call that gathers the HRESULT, the result number, the error text
// and, where the method returns one, the packet into one Wynik. The tests then compare that with
// the database and with the calls recorded by the control.
class PakietyFaktur : public FakturyTest {
protected:
    Wynik anuluj(const std::string& pakiet, const std::string& login = "test") {
        OutText blad;
        InOutText dane(pakiet);
        Text l(login.c_str());
        // Starts at a value that no test expects, so a method that leaves its result unwritten is
        // not taken for a 0 or a -1.
        com::LONG wynik = 12345;
        Wynik w;
        const com::HRESULT hr = object->HurtRejestrSprzedazyAnuluj(l, &blad, 24, &dane, &wynik);
        zakoncz(w, hr, wynik);
        w.blad = blad.str();
        w.dane = dane.str();
        return w;
    }
    // The packet goes in and comes back through the same argument, as in anuluj, so w.dane shows
    // the rows with their marks, or the text as sent when the method gave up on it.
    Wynik wiaz(const std::string& pakiet, int firma = 1) {
        OutText blad;
        InOutText dane(pakiet);
        Text l("test");
        com::LONG wynik = 12345;
        Wynik w;
        const com::HRESULT hr = object->HurtWiazanieEFaktur(l, &blad, &dane, firma, &wynik);
        zakoncz(w, hr, wynik);
        w.blad = blad.str();
        w.dane = dane.str();
        return w;
    }
    // Here the packet is input only and w.dane is not filled. What became of the rows has to be
    // read from the database and the recorded calls.
    Wynik paragony(const std::string& pakiet) {
        OutText blad;
        Text l("test"), dane(pakiet.c_str());
        com::LONG wynik = 12345;
        Wynik w;
        const com::HRESULT hr = object->HurtZapiszFakturyDoParag(l, &blad, 24, dane, &wynik);
        zakoncz(w, hr, wynik);
        w.blad = blad.str();
        return w;
    }
    // Reads the flag straight from the register, independent of what the packet claims: 1 for a
    // cancelled invoice, 0 for one that is posted and still valid.
    std::int64_t anulowany(const char* klucz) {
        return ile("SELECT anulowany FROM rejestry_sprzedazy WHERE id_klucz_obcy = ?", {Value(klucz)});
    }
    // The settings are written first and the object is made anew after that, so they are in place
    // when it is constructed. Call this before the method whose log is examined.
    void testowanie() {
        writeIni("ZAPISAC_BLAD_DO_PLIKU=T\r\nTESTOWANIE=t\r\n");
        object->Release();
        object = new service::KsiegowanieObiekt();
    }
};

// --- cancellation

TEST_F(PakietyFaktur, EachInvoiceIsCancelledInItsOwnTransactionAndAFailedOneIsMarked) {
    for (const char* k : {kK1, kK2, kK3}) zaksieguj(k);
    // Drops the record of the three postings, so that the trace compared below begins with the
    // first cancellation.
    control().clear();
    // Hits the second cancellation call, which is the row of kK2; the rows of kK1 and kK3 go
    // through.
    control().injectFailure(kAnuluj, 2, "odmowa anulowania");
    const std::string bladWiersza = "Wystąpił błąd podczas anulowania pozycji -> odmowa anulowania";
    Wynik w = anuluj(anulowania({kK1, kK2, kK3}));
    EXPECT_EQ(w.hr, com::S_OK);
    // A failed row does not fail the call: the result stays 0, and only blad and the row's own
    // BLAD tell of it.
    EXPECT_EQ(w.wynik, 0);
    EXPECT_EQ(w.blad, bladWiersza);

    Wiersze r = czytaj(w.dane);
    ASSERT_EQ(r.wiersze.size(), 3u);
    EXPECT_EQ(r.pole(0, "BLAD"), Value("OK"));
    // Texts inside the packet are in code page 1250 while the literals here are UTF-8, hence the
    // conversion before comparing.
    EXPECT_EQ(r.pole(1, "BLAD"), Value(text::utf8ToCp1250(bladWiersza)));
    EXPECT_EQ(r.pole(2, "BLAD"), Value("OK"));
    // The other fields come back as they went, and the packet carries the
    // change log of the three edits.
    EXPECT_EQ(r.pole(2, "NUMER").asInt(), 3);
    EXPECT_EQ(r.pole(1, "ID_KLUCZ_OBCY"), Value(kK2));
    // Three triples, one per edited row. The middle numbers 1, 2, 3 are the rows, and the first
    // numbers 4, 5, 6 count on from the three rows already in the packet.
    EXPECT_NE(w.dane.find("CHANGE_LOG=\"4 1 8 5 2 8 6 3 8\""), std::string::npos) << w.dane;

    EXPECT_EQ(anulowany(kK1), 1);
    EXPECT_EQ(anulowany(kK2), 0);
    EXPECT_EQ(anulowany(kK3), 1);
    // Four steps for each row. The ROLLBACK closes the second row's transaction alone, and the
    // third row still opens its own.
    const std::vector<std::string> przebiegOczekiwany = {"NONE", "BEGIN", kAnuluj, "COMMIT",   "NONE", "BEGIN",
                                                         kAnuluj, "ROLLBACK", "NONE", "BEGIN", kAnuluj, "COMMIT"};
    EXPECT_EQ(przebieg({kAnuluj}), przebiegOczekiwany);
    auto calls = control().calls(kAnuluj);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].param("@ID_KLUCZ_OBCY"), Value(kK3));
    // Null although this row ended as OK: the recorded parameters are those sent, not those
    // answered.
    EXPECT_TRUE(calls[2].param("@STATUS").isNull());
    EXPECT_NE(text::cp1250ToUtf8(log()).find("(HurtRejestrSprzedazyAnuluj) - " + bladWiersza), std::string::npos);
    // The method must let go of its connection even when one of the rows failed.
    EXPECT_FALSE(modul().conn.connected());
}

// A commit that fails leaves its row's cancellation undone and marked.
TEST_F(PakietyFaktur, AFailedCommitUndoesOnlyItsRow) {
    for (const char* k : {kK1, kK2}) zaksieguj(k);
    control().clear();
    // Placed after the postings and the clear, so the first commit to come is that of the row of
    // kK1.
    control().injectCommitFailure(1, "commit odrzucony");
    Wynik w = anuluj(anulowania({kK1, kK2}));
    EXPECT_EQ(w.wynik, 0);
    // A refused commit gets the same prefix as a refused procedure, so a caller cannot tell the
    // two apart by the opening of the text.
    EXPECT_EQ(w.blad, "Wystąpił błąd podczas anulowania pozycji -> commit odrzucony");
    Wiersze r = czytaj(w.dane);
    EXPECT_EQ(r.pole(0, "BLAD"), Value(text::utf8ToCp1250(w.blad)));
    EXPECT_EQ(r.pole(1, "BLAD"), Value("OK"));
    // The procedure itself had succeeded for this row, so the 0 proves that its change was undone
    // along with the failed commit.
    EXPECT_EQ(anulowany(kK1), 0);
    EXPECT_EQ(anulowany(kK2), 1);
}

TEST_F(PakietyFaktur, TheProceduresStatusIsPassedThroughAndNullGivesAnEmptyText) {
    zaksieguj(kK1);
    // Cancels kK1 once beforehand, so that the packet below asks for it a second time.
    ASSERT_EQ(anuluj(anulowania({kK1})).wynik, 0);
    control().clear();
    accountingdb::ForcedAnswer bezStatusu;
    // The answer is left as constructed, with no status set, and is tied to the third call, the
    // row of kK3. The clear above keeps the earlier cancellation out of the count.
    control().forceAnswer(kAnuluj, 3, bezStatusu);
    // Cancelled before, never posted, and a status left Null.
    Wynik w = anuluj(anulowania({kK1, kK2, kK3}));
    EXPECT_EQ(w.wynik, 0);
    EXPECT_EQ(w.blad, "");
    Wiersze r = czytaj(w.dane);
    ASSERT_EQ(r.wiersze.size(), 3u);
    // None of these statuses counts as a failure: the result is 0 and blad is empty, so only the
    // row itself says that an invoice was already cancelled or not found.
    EXPECT_EQ(r.pole(0, "BLAD"), Value("ANUL"));
    EXPECT_EQ(r.pole(1, "BLAD"), Value("BRAK"));
    // An empty text and not Null, so the row can still be told from one that was never processed.
    EXPECT_EQ(r.pole(2, "BLAD"), Value(""));
}

TEST_F(PakietyFaktur, AnEmptyCancellationPacketCallsNothing) {
    // The fields are declared but there are no rows, so this is a readable packet and not a broken
    // one.
    const std::string pusty = anulowania({});
    const std::string przed = log();
    Wynik w = anuluj(pusty);
    EXPECT_EQ(w.wynik, -1);
    EXPECT_EQ(w.blad, "Strumień jest pusty");
    EXPECT_EQ(w.dane, pusty);
    EXPECT_TRUE(control().calls(kAnuluj).empty());
    // An empty packet is reported to the caller only; the log must not grow by it.
    EXPECT_EQ(log(), przed);
    EXPECT_FALSE(modul().conn.connected());
}

// A row whose error cannot be written fails outside the rows: the packet
// goes back as it came, and what was cancelled before stays cancelled.
TEST_F(PakietyFaktur, AFailureOutsideTheRowsKeepsThePacketAndTheEarlierRows) {
    zaksieguj(kK1);
    zaksieguj(kK2);
    // Without BLAD, neither the OK of the first row nor the error text about it can be stored, so
    // the failure leaves the loop over the rows and the row of kK2 is never reached.
    const std::string bezBledu = anulowania({kK1, kK2}, false);
    Wynik w = anuluj(bezBledu);
    EXPECT_EQ(w.hr, com::S_OK);
    EXPECT_EQ(w.wynik, -1);
    // The 2 belongs to the wording and is not a row number: the failure arises at the first row,
    // and the text that is no packet gets the same 2 below.
    EXPECT_EQ(w.blad, "Wystąpił błąd podczas anulowania pozycji 2-> cds: Field 'BLAD' not found");
    EXPECT_EQ(w.dane, bezBledu);
    // The cancellation survives although its outcome could not be written, so a row is committed
    // before its BLAD is filled in. A caller that gets -1 cannot assume that nothing was
    // cancelled.
    EXPECT_EQ(anulowany(kK1), 1);
    EXPECT_EQ(anulowany(kK2), 0);
    EXPECT_NE(text::cp1250ToUtf8(log()).find(w.blad), std::string::npos);

    // A text that is no packet fails there too.
    w = anuluj("nie pakiet");
    EXPECT_EQ(w.wynik, -1);
    // rfind with position 0 matches only at the very start, which makes it a prefix test. The rest
    // of the message comes from the failed parsing and is left open.
    EXPECT_EQ(w.blad.rfind("Wystąpił błąd podczas anulowania pozycji 2-> ", 0), 0u) << w.blad;
    EXPECT_EQ(w.dane, "nie pakiet");
}

// The key is not posted, which does not matter here: the login is refused before any row is looked
// at, and the procedure is not called.
TEST_F(PakietyFaktur, ALoginFailureEndsTheCancellation) {
    Wynik w = anuluj(anulowania({kK1}), "nieznany");
    EXPECT_EQ(w.wynik, -1);
    EXPECT_EQ(w.blad.rfind("Wystąpił błąd podczas logowania -> ", 0), 0u) << w.blad;
    EXPECT_TRUE(control().calls(kAnuluj).empty());
}

TEST_F(PakietyFaktur, TestowanieDumpsTheCancellationPacket) {
    testowanie();
    const std::string pakiet = anulowania({kK1});
    // The invoice was never posted, yet the result is 0, because an unknown key is a row status
    // and not an error.
    ASSERT_EQ(anuluj(pakiet).wynik, 0);
    // The dump must hold the packet exactly as it was sent, before the outcomes are written into
    // it. There is no space after "pDane:" here, unlike in the e-invoice dump.
    EXPECT_NE(text::cp1250ToUtf8(log()).find("(HurtRejestrSprzedazyAnuluj) - PARAMETRY:\r\n    pLogin: test\r\n    pDane:" +
                                              pakiet + "\r\n"),
              std::string::npos)
        << log();
}

// --- e-invoices

std::string efaktury(const std::vector<std::string>& atrybuty) {
    std::string f = field("ID_FAKTURY", kGuid) + field("ID_EFAKTURY", kGuid) + field("TRANSAKCJA", kText) +
                    field("ZNT", kText) + field("WARTOSC_BRUTTO", kMoney) +
                    field("DATA_WYSTAWIENIA", "fieldtype=\"dateTime\"") + field("SYMBOL_REJESTRU", kText) +
                    field("NR_W_REJESTRZE", "fieldtype=\"i4\"") + field("ZNALEZIONO", kText) +
                    field("BLAD", "fieldtype=\"string\" WIDTH=\"255\"");
    return pakietZ(f, atrybuty);
}

// An empty faktura leaves the ID_FAKTURY attribute out altogether, so the row carries no key
// instead of an empty one. Further attributes, such as the register number, are passed ready-made
// in dalej and must not repeat those set here.
std::string efaktura(const std::string& faktura, const std::string& efakt, const std::string& dalej = "") {
    return (faktura.empty() ? "" : "ID_FAKTURY=\"" + faktura + "\" ") + "ID_EFAKTURY=\"" + efakt +
           "\" TRANSAKCJA=\"FV/1/2026\" ZNT=\"ZNT-77\" WARTOSC_BRUTTO=\"123.45\" "
           "DATA_WYSTAWIENIA=\"20260315T00:00:00000\" SYMBOL_REJESTRU=\"RS\" " +
           dalej;
}

constexpr const char* kE1 = "{EF000000-0000-4000-8000-000000000001}";
constexpr const char* kE2 = "{EF000000-0000-4000-8000-000000000002}";
constexpr const char* kE3 = "{EF000000-0000-4000-8000-000000000003}";

TEST_F(PakietyFaktur, OnlyTheFoundEInvoiceIsMarkedAndBound) {
    // Only kK2 is posted, so of the three rows below only the middle one has an invoice to be
    // bound to.
    const Value rejestr = zaksieguj(kK2);
    control().clear();
    Wynik w = wiaz(efaktury({efaktura(kK1, kE1), efaktura(kK2, kE2, "NR_W_REJESTRZE=\"7\""),
                             efaktura(kK3, kE3, "ZNALEZIONO=\"T\"")}));
    EXPECT_EQ(w.hr, com::S_OK);
    EXPECT_EQ(w.wynik, 0);
    EXPECT_EQ(w.blad, "");
    Wiersze r = czytaj(w.dane);
    ASSERT_EQ(r.wiersze.size(), 3u);
    // A row that is not found is left as it came: Null stays Null, and the T sent with the third
    // row stays T. A T in the returned packet is therefore proof of a match only if the flag was
    // sent empty.
    EXPECT_TRUE(r.pole(0, "ZNALEZIONO").isNull());
    EXPECT_EQ(r.pole(1, "ZNALEZIONO"), Value("T"));
    EXPECT_EQ(r.pole(2, "ZNALEZIONO"), Value("T"));  // not found now, and kept
    // A single triple, whose middle number 2 is the found row. Writing to the other two rows as
    // well would make the log longer.
    EXPECT_NE(w.dane.find("CHANGE_LOG=\"4 2 8\""), std::string::npos) << w.dane;

    // Every field of the row reaches its parameter; the found flag goes false.
    auto calls = control().calls(kEFaktura);
    ASSERT_EQ(calls.size(), 3u);
    const auto& c = calls[1];
    EXPECT_EQ(c.param("@P_ID_FIRMY").asInt(), 1);
    EXPECT_EQ(c.param("@P_ID_FAKTURY"), Value(kK2));
    EXPECT_EQ(c.param("@P_ID_EFAKTURY"), Value(kE2));
    EXPECT_EQ(c.param("@P_TRANSAKCJA"), Value("FV/1/2026"));
    EXPECT_EQ(c.param("@P_ZNT"), Value("ZNT-77"));
    // Currency is scaled by 10000, so 123.45 is 1234500.
    EXPECT_EQ(c.param("@P_WARTOSC_BRUTTO").asCurrency(), Currency::fromScaled(1234500));
    EXPECT_EQ(c.param("@P_DATA_WYSTAWIENIA").asDate().days, oleDate(2026, 3, 15));
    EXPECT_EQ(c.param("@P_ZNALEZIONO"), Value(false));
    EXPECT_EQ(c.param("@P_SYMBOL_REJESTRU"), Value("RS"));
    EXPECT_EQ(c.param("@P_NUMER_REJESTRU").asInt(), 7);
    // A missing register number is sent as Null and not as 0, which could be taken for a number to
    // search by.
    EXPECT_TRUE(calls[0].param("@P_NUMER_REJESTRU").isNull());
    // Finding nothing is not an error, so the first and third rows end in COMMIT as well.
    const std::vector<std::string> jedenWiersz = {"NONE", "BEGIN", kEFaktura, "COMMIT"};
    std::vector<std::string> oczekiwany;
    for (int i = 0; i < 3; ++i) oczekiwany.insert(oczekiwany.end(), jedenWiersz.begin(), jedenWiersz.end());
    EXPECT_EQ(przebieg({kEFaktura}), oczekiwany);

    // The binding is in the database.
    EXPECT_EQ(ile("SELECT count(*) FROM efaktury"), 1);
    EXPECT_EQ(ile("SELECT count(*) FROM efaktury WHERE id_efaktury = ? AND id_rejestru_alt = ? AND znt = 'ZNT-77'",
                  {Value(kE2), rejestr}),
              1);
    EXPECT_FALSE(modul().conn.connected());
}

TEST_F(PakietyFaktur, AnEInvoiceWithoutItsInvoiceKeyIsFoundByRegisterSymbolAndNumber) {
    const Value rejestr = zaksieguj(kK1);
    // The posting assigns the number, so it is read back instead of assumed.
    const Value numer = jedna("SELECT numer FROM rejestry_sprzedazy WHERE id_rejestru_alt = ?", {rejestr});
    // Both rows lack the invoice key and share symbol, amount and date. What decides the match is
    // the register number: the one just read is found, 999 is not.
    Wynik w = wiaz(efaktury({efaktura("", kE1, "NR_W_REJESTRZE=\"" + std::to_string(numer.asInt()) + "\""),
                             efaktura("", kE2, "NR_W_REJESTRZE=\"999\"")}));
    ASSERT_EQ(w.wynik, 0) << w.blad;
    Wiersze r = czytaj(w.dane);
    EXPECT_EQ(r.pole(0, "ZNALEZIONO"), Value("T"));
    EXPECT_TRUE(r.pole(1, "ZNALEZIONO").isNull());
    EXPECT_EQ(ile("SELECT count(*) FROM efaktury WHERE id_efaktury = ? AND id_rejestru_alt = ?", {Value(kE1), rejestr}),
              1);
}

TEST_F(PakietyFaktur, AFailedEInvoiceRowIsRolledBackAndMarked) {
    zaksieguj(kK1);
    zaksieguj(kK2);
    control().clear();
    // The second call is the row of kK2. Its invoice is posted and would have been found, so the
    // missing mark and binding come from the failure alone.
    control().injectFailure(kEFaktura, 2, "brak dostepu");
    const std::string bladWiersza = "Wystąpił błąd podczas wyszukiwania faktury: brak dostepu";
    Wynik w = wiaz(efaktury({efaktura(kK1, kE1), efaktura(kK2, kE2)}));
    EXPECT_EQ(w.wynik, 0);
    EXPECT_EQ(w.blad, bladWiersza);
    Wiersze r = czytaj(w.dane);
    EXPECT_EQ(r.pole(0, "ZNALEZIONO"), Value("T"));
    // A failed row has the same Null flag as one that was not found; BLAD is what tells them
    // apart.
    EXPECT_TRUE(r.pole(1, "ZNALEZIONO").isNull());
    EXPECT_EQ(r.pole(1, "BLAD"), Value(text::utf8ToCp1250(bladWiersza)));
    // The failed row leaves no binding behind, while the one made before it stays.
    EXPECT_EQ(ile("SELECT count(*) FROM efaktury WHERE id_efaktury = ?", {Value(kE2)}), 0);
    EXPECT_EQ(ile("SELECT count(*) FROM efaktury WHERE id_efaktury = ?", {Value(kE1)}), 1);
    EXPECT_NE(text::cp1250ToUtf8(log()).find("(HurtWiazanieEFaktur) - " + bladWiersza), std::string::npos);
}

TEST_F(PakietyFaktur, EInvoiceFailuresBeforeTheRows) {
    const std::string pusty = efaktury({});
    Wynik w = wiaz(pusty);
    EXPECT_EQ(w.wynik, -1);
    EXPECT_EQ(w.blad, "Strumień jest pusty");
    EXPECT_EQ(w.dane, pusty);
    // As with cancellations, an empty packet is not worth a log entry.
    EXPECT_EQ(log(), "");

    // A tag cut off in the middle cannot be parsed. The text is handed back untouched and no row
    // reaches the procedure.
    w = wiaz("<DATAPACKET");
    EXPECT_EQ(w.wynik, -1);
    EXPECT_EQ(w.blad.rfind("Wystąpił błąd podczas wykonywania metody: ", 0), 0u) << w.blad;
    EXPECT_EQ(w.dane, "<DATAPACKET");
    EXPECT_TRUE(control().calls(kEFaktura).empty());
}

TEST_F(PakietyFaktur, TestowanieDumpsTheEInvoicePacketInAndOut) {
    testowanie();
    const std::string pakiet = efaktury({efaktura(kK1, kE1)});
    // Company 3 differs from the default of wiaz, so the number in the dump must come from the
    // argument.
    Wynik w = wiaz(pakiet, 3);
    ASSERT_EQ(w.wynik, 0);
    const std::string l = text::cp1250ToUtf8(log());
    const std::string we =
        "(HurtWiazanieEFaktur) - PARAMETRY:\r\n    pLogin: test\r\n    pID_FIRMY: 3\r\n    pDane: " + pakiet + "\r\n";
    // The second dump holds the packet as returned, so it is built from w.dane and not from what
    // was sent.
    const std::string wy = "(HurtWiazanieEFaktur) - PARAMETRYout:\r\n    pDane: " + w.dane + "\r\n";
    EXPECT_NE(l.find(we), std::string::npos) << l;
    EXPECT_NE(l.find(wy), std::string::npos) << l;
}

// --- invoices issued to receipts

std::string doParagonow(int ile) {
    std::string f = field("ID_KLUCZ_OBCY", kGuid) + field("TRANSAKCJA", kText) + field("NIP", kText) +
                    field("NAZWA_KTH", kText) + field("DATA_WYSTAWIENIA_PARAGONU", "fieldtype=\"dateTime\"") +
                    field("DATA_WYSTAWIENIA_FAKTURY", "fieldtype=\"dateTime\"") + field("WARTOSC_FAKTURY", kMoney);
    std::vector<std::string> rows;
    for (int i = 1; i <= ile; ++i)
        rows.push_back("ID_KLUCZ_OBCY=\"{6B1D2C3A-0000-4000-8000-00000000010" + std::to_string(i) +
                       "}\" TRANSAKCJA=\"PAR/" + std::to_string(i) +
                       "\" NIP=\"5260001122\" NAZWA_KTH=\"Żabka Sp. z o.o.\" "
                       "DATA_WYSTAWIENIA_PARAGONU=\"20260310T00:00:00000\" "
                       "DATA_WYSTAWIENIA_FAKTURY=\"20260312T00:00:00000\" WARTOSC_FAKTURY=\"" +
                       std::to_string(i) + "0.50\"");
    return pakietZ(f, rows);
}

TEST_F(PakietyFaktur, InvoicesToReceiptsAreStoredRowByRowWithoutTransactions) {
    Wynik w = paragony(doParagonow(5));
    EXPECT_EQ(w.hr, com::S_OK);
    EXPECT_EQ(w.wynik, 0);
    EXPECT_EQ(w.blad, "");
    auto calls = control().calls(kParagon);
    ASSERT_EQ(calls.size(), 5u);
    // The fourth row is examined because its own number appears in key, transaction and amount, so
    // values taken from another row would show.
    const auto& c = calls[3];
    // One parameter for each of the seven fields and no status among them: a row either succeeds
    // or raises an error.
    EXPECT_EQ(c.params.size(), 7u);
    EXPECT_EQ(c.param("@ID_KLUCZ_OBCY"), Value("{6B1D2C3A-0000-4000-8000-000000000104}"));
    EXPECT_EQ(c.param("@TRANSAKCJA"), Value("PAR/4"));
    EXPECT_EQ(c.param("@NIP"), Value("5260001122"));
    EXPECT_EQ(c.param("@NAZWA_KTH"), Value(text::utf8ToCp1250("Żabka Sp. z o.o.")));
    EXPECT_EQ(c.param("@DATA_WYSTAWIENIA_PARAGONU").asDate().days, oleDate(2026, 3, 10));
    EXPECT_EQ(c.param("@DATA_WYSTAWIENIA_FAKTURY").asDate().days, oleDate(2026, 3, 12));
    // 40.50 scaled by 10000.
    EXPECT_EQ(c.param("@WARTOSC_FAKTURY").asCurrency(), Currency::fromScaled(405000));
    // The bare procedure name five times over: no BEGIN or COMMIT stands between the rows, in
    // contrast to the other two methods.
    EXPECT_EQ(przebieg({kParagon}), std::vector<std::string>(5, kParagon));
    EXPECT_EQ(control().count("faktury_do_paragonow"), 5);
    EXPECT_EQ(jedna("SELECT nazwa_kth FROM faktury_do_paragonow WHERE transakcja = 'PAR/2'"),
              Value(text::utf8ToCp1250("Żabka Sp. z o.o.")));
    EXPECT_FALSE(modul().conn.connected());
}

TEST_F(PakietyFaktur, AFailingReceiptRowStopsTheRestAndKeepsTheEarlierOnes) {
    // Rows 1 and 2 are stored, row 3 is refused, and rows 4 and 5 must not be tried.
    control().injectFailure(kParagon, 3, "zapis odrzucony");
    Wynik w = paragony(doParagonow(5));
    EXPECT_EQ(w.wynik, -4);
    EXPECT_EQ(w.blad, "Błąd podczas zapisywania faktur do paragonów : zapis odrzucony");
    EXPECT_EQ(control().calls(kParagon).size(), 3u);
    // With no transaction around the rows there is nothing to undo the first two. A caller that
    // sends the whole packet again after -4 sends stored rows a second time.
    EXPECT_EQ(control().count("faktury_do_paragonow"), 2);
    EXPECT_EQ(ile("SELECT count(*) FROM faktury_do_paragonow WHERE transakcja IN ('PAR/1', 'PAR/2')"), 2);
    EXPECT_NE(text::cp1250ToUtf8(log()).find("(HurtZapiszFakturyDoParag) - " + w.blad), std::string::npos);
    EXPECT_FALSE(modul().conn.connected());
}

TEST_F(PakietyFaktur, AnUnreadableReceiptPacketIsAStreamErrorAndAnEmptyOneIsDone) {
    Wynik w = paragony("<DATAPACKET");
    // An unreadable packet has its own result, -2, apart from the -4 of a row that could not be
    // stored, so the caller can tell that no row was tried.
    EXPECT_EQ(w.wynik, -2);
    EXPECT_EQ(w.blad.rfind("Błąd podczas wczytywania strumienia : ", 0), 0u) << w.blad;
    EXPECT_EQ(log(), "");

    // Unlike the other two methods, this one takes a packet without rows as finished work: 0 and
    // no error text.
    w = paragony(doParagonow(0));
    EXPECT_EQ(w.wynik, 0);
    EXPECT_EQ(w.blad, "");
    EXPECT_TRUE(control().calls(kParagon).empty());
}

}  // namespace
}  // namespace dravolen::testing
