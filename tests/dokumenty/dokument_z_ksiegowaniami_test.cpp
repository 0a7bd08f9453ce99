// Documents with postings and purchase-price corrections: one engine, two
// methods. A new document is booked header first, then posting by posting;
// asked for an update, an existing one gets its missing postings added and
// its differing ones changed. A failed first booking leaves nothing of the
// call; a crash in the middle is undone by the next posting call.
#include "accountingdb/schema.h"
#include "platform/com/object_context.h"
#include "tests/dokumenty/dokumenty_fixture.h"
#include "tests/support/dziennik.h"
#include "tests/support/przerwane_ksiegowanie.h"

namespace dravolen::testing {
namespace {

// Each test makes real calls of the two methods and checks them from up to three sides: the result
// and its text, the journal of database procedures the call ran, and the rows left behind. One set
// of helpers builds the packet and parameters, and a second set builds the journal entries
// expected from the same default values, so the two sets must change together. The main fixture
// covers the normal paths and the refusals; the fixture derived from it runs the failure and crash
// walks once for each method. Journal, injected failures and database belong to the shared
// control(), so loops delete postings and then headers, and clear the control, before arming a
// failure.
constexpr const char* kDokument = "{D0C00000-0000-4000-8000-000000000001}";
constexpr const char* kKsiegowanie1 = "{D0C00000-0000-4000-8000-0000000000A1}";
constexpr const char* kKsiegowanie2 = "{D0C00000-0000-4000-8000-0000000000A2}";
constexpr const char* kKsiegowanie3 = "{D0C00000-0000-4000-8000-0000000000A3}";
constexpr const char* kKsiegowanie4 = "{D0C00000-0000-4000-8000-0000000000A4}";
// The ids a packet brings in its automatic closing rows.
constexpr const char* kPakietWn = "{D0C00000-0000-4000-8000-0000000000B1}";
constexpr const char* kPakietMa = "{D0C00000-0000-4000-8000-0000000000B2}";
// The cash posting and key that wiersz puts into each row. The document method hands both on to
// the posting, while a correction is expected to write NULL for them, so the same row can show
// which shape a method used.
constexpr const char* kRaport = "{D0C00000-0000-4000-8000-0000000000C1}";
constexpr const char* kKlucz = "{D0C00000-0000-4000-8000-0000000000C2}";
// These GUIDs name company 1 and profit centre 1. The test that passes them in place of the number
// or symbol expects the header to carry 1 and 1 all the same.
constexpr const char* kFirmaGuid = "{F1A00001-0000-4000-8000-000000000001}";
constexpr const char* kMpzGuid = "{3F2A0001-0000-4000-8000-000000000001}";

constexpr const char* kDokumentZK = "HurtDokumentZKsiegowaniamiDodaj";
constexpr const char* kKorekta = "HurtKorektyCenZakupuDodaj";

using Wiersz = std::map<std::string, std::string>;

// A posting row with every field the methods read; an amount of "" is left out (Null).
Wiersz wiersz(const char* id, const char* konto, const char* wn, const char* ma, const char* autoZapis = "N") {
    // The expected-journal builders repeat these defaults: MPK1, W, T/7, KOR/1, the due date of 14
    // April and the comment "opis " plus the account, so account 700 gives "opis 700". A default
    // changed here must be changed in dodanie, dodanieKorekty and zapis as well, or the journal
    // comparisons fail.
    Wiersz w{{"ID_KSIEGOWANIA_ALT", id},
             {"KONTO", konto},
             {"MPK", "MPK1"},
             {"KOMENTARZ", std::string("opis ") + konto},
             {"WYROZNIK", "W"},
             {"TRANSAKCJA", "T/7"},
             {"KOREKTA", "KOR/1"},
             {"TERMIN_ZAPLATY", "20260414T00:00:00000"},
             {"DATA_WYSTAWIENIA", "20260310T00:00:00000"},
             {"ID_KSIEGOWANIA_RK", kRaport},
             {"ID_KLUCZ_OBCY", kKlucz},
             {"AUTO", autoZapis},
             {"CZY_ANULOWANA", "N"}};
    // The first character decides, so "0" is sent as an explicit zero and only "" leaves the
    // attribute out. The difference reaches the database: the debit closing row with "23" and ""
    // is expected as 23 and NULL, an ordinary row with "123.45" and "0" as 123.45 and 0.
    if (*wn) w["KWOTA_WN"] = wn;
    if (*ma) w["KWOTA_MA"] = ma;
    return w;
}
// Takes the row by value, so the caller's row stays as it was and calls can be nested to change
// several fields. A field the row lacks is added, which is how RODZAJ_AKTUALIZACJI gets into a
// packet.
Wiersz zmieniony(Wiersz w, const std::string& pole, const std::string& wartosc) {
    w[pole] = wartosc;
    return w;
}

// Turns rows into the packet text that argumenty sends. The names listed here become the declared
// fields, including RODZAJ_AKTUALIZACJI, which wiersz never sets; a new field in a row needs its
// declaration here too. An empty list gives the packet with no rows that the preparation test has
// refused.
std::string ksiegowania(const std::vector<Wiersz>& wiersze) {
    std::string p = pakiet({"ID_KSIEGOWANIA_ALT", "KONTO", "MPK", "KOMENTARZ", "WYROZNIK", "TRANSAKCJA", "KOREKTA",
                            "ID_KSIEGOWANIA_RK", "ID_KLUCZ_OBCY", "AUTO", "CZY_ANULOWANA", "RODZAJ_AKTUALIZACJI"},
                           {"KWOTA_WN", "KWOTA_MA"}, wiersze);
    // The two date fields need the type dateTime, which neither the text list nor the amount list
    // gives them, so their declarations are spliced in by hand. "<FIELDS>" has 8 characters, hence
    // the insertion point right behind the opening tag; pakiet must therefore write that tag in
    // exactly this form.
    p.insert(p.find("<FIELDS>") + 8,
             "<FIELD attrname=\"TERMIN_ZAPLATY\" fieldtype=\"dateTime\"/>"
             "<FIELD attrname=\"DATA_WYSTAWIENIA\" fieldtype=\"dateTime\"/>");
    return p;
}

// The document of the journal tables: an ordinary posting, a cancelled one
// ("t") and the two automatic closing postings.
std::vector<Wiersz> wierszeDokumentu() {
    // The cancelled row still carries 100 on its credit side, so a booking of 0 and 0 shows that
    // the flag, and not the packet's amount, decided. Its flag is a lower-case "t" here and "T" in
    // the update test, which covers both spellings.
    return {wiersz(kKsiegowanie1, "201-1", "123.45", "0"),
            zmieniony(wiersz(kKsiegowanie2, "700", "0", "100"), "CZY_ANULOWANA", "t"),
            wiersz(kPakietWn, "221", "23", "", "TWN"), wiersz(kPakietMa, "222", "", "23", "TMA")};
}

// Extends the common document fixture with parameter builders for both methods and with small
// queries on the booked rows. The queries read the tables directly, so they show what was really
// kept, whatever the method answered.
class DokumentZKsiegowaniami : public DokumentyTest {
protected:
    // The parameters of either method; what only the document method takes
    // (its type and the cash-report values it does not read) goes to it alone.
    std::map<std::string, Value> argumenty(const std::string& metoda, const std::vector<Wiersz>& wiersze,
                                           const char* aktualizacja = "N", const char* id = kDokument) {
        // This one flag switches what differs between the methods: the packet travels as pDane or
        // Dane, and the symbol is KC or PK. The remaining values are shared, which lets the
        // failure tests run the same steps for both.
        const bool korekta = metoda == kKorekta;
        std::map<std::string, Value> a = {{"plogin", Value("test")},
                                          {"pWersjaProtokolu", Value(24)},
                                          {korekta ? "pDane" : "Dane", Value(text::utf8ToUtf16(ksiegowania(wiersze)))},
                                          {"pID_DOKUMENTU_ALT", Value(id)},
                                          {"pID_FIRMY", Value(1)},
                                          {"pMPZ", Value("MPZ1")},
                                          {"pDATA_WYSTAWIENIA", Value(dzien(2026, 3, 14))},
                                          {"pSYMBOL_DOKUMENTU", Value(korekta ? "KC" : "PK")},
                                          {"pROK", Value(2026)},
                                          {"pMIESIAC", Value(3)},
                                          {"pAKTUALIZACJA", Value(aktualizacja)}};
        // The header in the journal tables is expected with NULL for the cash report's number,
        // cash desk and closing date, although 5, K1 and 1 March are sent here. Should the method
        // start passing them on, naglowek would no longer match.
        if (!korekta)
            a.insert({{"pTYP_DOKUMENTU", Value("PK")},
                      {"pNR_RAP", Value(5)},
                      {"pSYMBOL_KASY", Value("K1")},
                      {"pDATA_ZAMKNIECIA_RK", Value(dzien(2026, 3, 1))},
                      {"pWERYFIKACJA", Value("T")}});
        return a;
    }
    std::map<std::string, Value> dokument(const std::vector<Wiersz>& wiersze, const char* aktualizacja = "N",
                                          const char* id = kDokument) {
        return argumenty(kDokumentZK, wiersze, aktualizacja, id);
    }
    std::map<std::string, Value> korekta(const std::vector<Wiersz>& wiersze, const char* aktualizacja = "N",
                                         const char* id = kDokument) {
        return argumenty(kKorekta, wiersze, aktualizacja, id);
    }

    // A one-posting call with the parameters changed, refused with its text logged.
    void odmowa(const char* metoda, const std::map<std::string, Value>& zmiany, const std::string& tekst) {
        // Clearing first leaves only this call's entries in the journal, and callers rely on that:
        // after odmowa returns they check that no procedure, or no account check, was run.
        control().clear();
        const std::string przed = log();
        auto a = argumenty(metoda, {wiersz(kKsiegowanie1, "201-1", "10", "0")});
        // The changes are laid over a complete, valid set of parameters, so each case departs from
        // a good call only in what it names. An empty Value blanks out a default such as pMPZ, and
        // a name that is not among the defaults, such as pID_MPZ, is added.
        for (const auto& [n, v] : zmiany) a[n] = v;
        Wywolanie w = wywolaj(metoda, a);
        EXPECT_EQ(w.wynik, -1);
        EXPECT_EQ(w.blad, tekst);
        // The log file is in cp1250 and the expected texts are UTF-8, so the log is converted
        // before the search; without that, texts with Polish letters would never match.
        EXPECT_NE(text::cp1250ToUtf8(log()).find(tekst, przed.size()), std::string::npos);
    }

    std::int64_t dokumenty(const char* id = kDokument) {
        return ile("SELECT count(*) FROM dok_ksieg WHERE id_dokumentu_alt = ?", {Value(id)});
    }
    // Counts postings through their header, so 0 means either that the document has no postings or
    // that there is no such document. The tests of undone bookings also ask dokumenty() to tell
    // the two apart.
    std::int64_t zapisyDokumentu(const char* id = kDokument) {
        return ile("SELECT count(*) FROM ksiegowania k JOIN dok_ksieg d ON d.id_dokumentu = k.id_dokumentu"
                   " WHERE d.id_dokumentu_alt = ?",
                   {Value(id)});
    }
    // Finds the posting with the given automatic mark anywhere in the table, so it works only
    // while a single document with closing postings is booked. With any other number of hits it
    // returns the count in brackets, for example "(0)", which equals no identifier and shows in
    // the failure message what was found.
    std::string idAutomatyczny(const char* znak) {
        auto r = control().query("SELECT id_ksiegowania_alt FROM ksiegowania WHERE auto = ?", {Value(znak)});
        return r.rows.size() == 1 ? r.rows[0][0].asString() : std::string("(" + std::to_string(r.rows.size()) + ")");
    }
    // The column is pasted into the statement because a placeholder can stand only for a value.
    // That also admits an aggregate: "count(*)" always yields one row and so gives "0" for a
    // missing posting, where a plain column would give "(0)". Pass only constants of the test as
    // kol.
    std::string kolumna(const char* id, const char* kol) {
        auto r = control().query(std::string("SELECT ") + kol + " FROM ksiegowania WHERE id_ksiegowania_alt = ?",
                                 {Value(id)});
        return r.rows.size() == 1 ? tekstDziennika(r.rows[0][0]) : "(" + std::to_string(r.rows.size()) + ")";
    }
};

// --- the journal tables

WywolanieDziennika konto(const char* k) {
    // Company 1, year 2026 and month 3 repeat what argumenty sends; only the account varies. Both
    // methods check the accounts after the document's existence check and before the first
    // booking, so these entries stand between the two in the tables.
    return {"SPRAWDZ_UTWORZ_KONTO", {{"@PID_FIRMY", "1"}, {"@PKONTO", k}, {"@PROK", "2026"}, {"@PMIESIAC", "3"},
                                     {"@PID_ROK", "NULL"}, {"@PID_KONTA", "NULL"}}};
}
WywolanieDziennika sprawdzenieDokumentu() { return {"API_SPRAWDZ_DOKUMENT", {{"@ID_DOKUMENTU_ALT", kDokument}}}; }
// The document method resolves company and centre in this one call, with NULL for whatever the
// caller did not name. A correction asks API_ZWROC_ID_MPZ instead, so its tables begin with a
// different entry.
WywolanieDziennika firmaIMpz() {
    return {"API_ZWROC_MPZ_FIRME", {{"@PID_FIRMY", "1"}, {"@PID_FIRMY_ALT", "NULL"}, {"@PMPZ", "MPZ1"},
                                    {"@PID_MPZ", "NULL"}, {"@PID_MPZ_ALT", "NULL"}}};
}
// Both methods write the same header apart from these two arguments: PK and PK for a document, KC
// and DP for a correction. The centre stands here as the number 1, the result of the lookup, and
// no longer as the symbol MPZ1.
WywolanieDziennika naglowek(const char* symbol, const char* typ) {
    return {"API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY",
            {{"@ID_DOKUMENTU_ALT", kDokument}, {"@ID_FIRMY", "1"}, {"@ID_MPZ", "1"},
             {"@DATA_WYSTAWIENIA", "2026-03-14"}, {"@SYMBOL_DOKUMENTU", symbol}, {"@TYP_DOKUMENTU", typ},
             {"@ROK", "2026"}, {"@MIESIAC", "3"}, {"@NR_RAP", "NULL"}, {"@SYMBOL_KASY", "NULL"},
             {"@DATA_ZAMKNIECIA_RK", "NULL"}, {"@SYMBOL_WALUTY", "PLN"}, {"@KURS", "0"}, {"@ID_RACHUNKU_WB", "NULL"},
             {"@NUMER_WB", "NULL"}, {"@OPIS", ""}, {"@NR_OBCY", ""}}};
}

// A posting as the document method writes it: the row's own values.
WywolanieDziennika dodanie(const std::string& id, const std::string& k, const char* wn, const char* ma,
                           const char* autoZapis = "N", const char* komentarz = nullptr) {
    // Without komentarz the text is built from the account just as wiersz builds it. The amounts
    // are the ones expected in the database, not those of the packet: a cancelled row that brought
    // 0 and 100 is described with "0" and "0", and an amount left out with "NULL".
    return {"API_DODAJ_KSIEGOWANIE",
            {{"@ID_DOKUMENTU_ALT", kDokument}, {"@ID_KSIEGOWANIA_ALT", id}, {"@KONTO", k}, {"@KWOTA_WN", wn},
             {"@KWOTA_MA", ma}, {"@MPK", "MPK1"}, {"@KOMENTARZ", komentarz ? komentarz : "opis " + k},
             {"@WYROZNIK", "W"}, {"@TRANSAKCJA", "T/7"}, {"@KOREKTA", "KOR/1"}, {"@TERMIN_ZAPLATY", "2026-04-14"},
             {"@DATA_WYSTAWIENIA", "2026-03-10"}, {"@ID_KSIEGOWANIA_RK", kRaport}, {"@ID_KLUCZ_OBCY", kKlucz},
             {"@AUTO", autoZapis}}};
}
// A posting as the correction writes it: due on the document's date, "N",
// no correction mark, issue date, cash posting or key.
WywolanieDziennika dodanieKorekty(const std::string& id, const std::string& k, const char* wn, const char* ma) {
    // The packet row behind this entry still brings KOR/1, an issue date of 10 March, a cash
    // posting and a key. The NULLs therefore show that the correction drops them, and 2026-03-14
    // shows that the due date comes from pDATA_WYSTAWIENIA and not from the row's 14 April.
    return {"API_DODAJ_KSIEGOWANIE",
            {{"@ID_DOKUMENTU_ALT", kDokument}, {"@ID_KSIEGOWANIA_ALT", id}, {"@KONTO", k}, {"@KWOTA_WN", wn},
             {"@KWOTA_MA", ma}, {"@MPK", "MPK1"}, {"@KOMENTARZ", "opis " + k}, {"@WYROZNIK", "W"},
             {"@TRANSAKCJA", "T/7"}, {"@KOREKTA", "NULL"}, {"@TERMIN_ZAPLATY", "2026-03-14"},
             {"@DATA_WYSTAWIENIA", "NULL"}, {"@ID_KSIEGOWANIA_RK", "NULL"}, {"@ID_KLUCZ_OBCY", "NULL"},
             {"@AUTO", "N"}}};
}

// The comparison (with its three flags) or the change of a posting.
struct Porownanie {
    // The id and account are owned strings because closing identifiers are read from the database
    // at run time. The amounts are journal text, so a missing one is written "NULL".
    std::string id, konto;
    const char* wn;
    const char* ma;
    // Set for a correction: zapis then expects the document's date as the due date, and NULL for
    // the correction mark and the issue date, matching dodanieKorekty.
    bool korekta = false;  // the correction's shape
    // Empty means the default comment built from the account. A test gives a text only for a row
    // whose comment it changed, such as "poprawiony".
    std::string komentarz = "";
};
// One builder serves both procedures because a change sends the same values that were compared
// before it. Using the same Porownanie for porownanie and zmiana therefore also checks that
// nothing was altered between the two steps.
WywolanieDziennika zapis(const char* procedura, const Porownanie& p) {
    WywolanieDziennika w{procedura,
                         {{"@PID_DOKUMENTU_ALT", kDokument}, {"@PID_KSIEGOWANIA_ALT", p.id}, {"@PKONTO", p.konto},
                          {"@PMPK", "MPK1"}, {"@PKWOTA_WN", p.wn}, {"@PKWOTA_MA", p.ma},
                          {"@PKOMENTARZ", p.komentarz.empty() ? "opis " + p.konto : p.komentarz}, {"@PWYROZNIK", "W"},
                          {"@PTRANSAKCJA", "T/7"}, {"@PKOREKTA", p.korekta ? "NULL" : "KOR/1"},
                          {"@PTERMIN_ZAPLATY", p.korekta ? "2026-03-14" : "2026-04-14"},
                          {"@PDATA_WYSTAWIENIA", p.korekta ? "NULL" : "2026-03-10"}}};
    // Only the comparison has the three flags, which tell a missing document, a missing posting
    // and a differing posting apart. Added to the change as well, they would make every zmiana
    // expect parameters that procedure is not called with.
    if (std::string(procedura) == "API_SPRAWDZ_ZAPISY")
        for (const char* f : {"@PNIE_ODNALEZIONO_DOKUMENTU", "@PNIE_ODNALEZIONO_KSIEGOWANIA", "@PNIEZGODNE_KSIEGOWANIE"})
            w.parametry.push_back({f, ""});
    return w;
}
WywolanieDziennika porownanie(const Porownanie& p) { return zapis("API_SPRAWDZ_ZAPISY", p); }
WywolanieDziennika zmiana(const Porownanie& p) { return zapis("API_MODYFIKUJ_KSIEGOWANIA", p); }

// Follows a first booking from start to end: company and centre, existence check, the four
// accounts, the header, then the postings in packet order. The closing rows keep their accounts
// and amounts but get new identifiers, while the ordinary rows keep the ones they were sent with.
TEST_F(DokumentZKsiegowaniami, ANewDocumentIsBookedHeaderFirstWithNewIdsForItsClosingPostings) {
    Wywolanie w = wywolaj(kDokumentZK, dokument(wierszeDokumentu()));
    ASSERT_EQ(w.hr, 0) << w.bladCom;
    ASSERT_EQ(w.wynik, 0) << w.blad;
    EXPECT_EQ(w.blad, "");
    // The new identifiers are made during the call, so the test cannot know them beforehand. It
    // reads them back by their marks, checks that they differ from the packet's and from each
    // other, and only then builds the expected journal with them.
    const std::string wn = idAutomatyczny("TWN"), ma = idAutomatyczny("TMA");
    EXPECT_NE(wn, kPakietWn);
    EXPECT_NE(ma, kPakietMa);
    EXPECT_NE(wn, ma);
    porownajZDziennikiem(wywolaniaProcedur(control()),
                         {firmaIMpz(), sprawdzenieDokumentu(), konto("201-1"), konto("700"), konto("221"),
                          konto("222"), naglowek("PK", "PK"), dodanie(kKsiegowanie1, "201-1", "123.45", "0"),
                          dodanie(kKsiegowanie2, "700", "0", "0"), dodanie(wn, "221", "23", "NULL", "TWN"),
                          dodanie(ma, "222", "NULL", "23", "TMA")});
    // Each write in a transaction of its own.
    const Transakcje t = transakcjeDziennika(control());
    // At most one call per transaction means that the header is already committed when the first
    // posting is written. A failure at a later posting therefore cannot be rolled back as a whole,
    // and the booking has to be undone by deletions, which the failure tests below check.
    EXPECT_EQ(t.najwiecejWywolan, 1);
    EXPECT_TRUE(t.wszystkieZamkniete);
    // What a later read finds.
    EXPECT_EQ(ile("SELECT count(*) FROM dok_ksieg WHERE id_dokumentu_alt = ? AND typ = 'PK' AND symbol = 'PK'"
                  " AND id_firmy = 1 AND id_mpz = 1 AND nr_rap IS NULL",
                  {Value(kDokument)}),
              1);
    EXPECT_EQ(zapisyDokumentu(), 4);
    EXPECT_EQ(kolumna(kKsiegowanie2, "kwota_ma"), "0");
    EXPECT_EQ(kolumna(wn.c_str(), "kwota_wn"), "23");
}

// Shows how each posting's fate is decided by comparison. All five rows are compared before the
// first write; then the differing ones are changed, and last the missing one is added. The closing
// rows are first matched to the identifiers the document already has, since the packet's own were
// never stored.
TEST_F(DokumentZKsiegowaniami, AnUpdateAddsChangesAndLeavesPostingsUnderTheDocumentsOwnClosingIds) {
    ASSERT_EQ(wywolaj(kDokumentZK, dokument(wierszeDokumentu())).wynik, 0);
    const std::string wn = idAutomatyczny("TWN"), ma = idAutomatyczny("TMA");
    control().clear();
    // The first posting gets another comment, the cancelled one comes
    // unchanged (carrying "INSERT" from the caller), the debit closing one
    // unchanged (carrying "UPDATE"), the credit one with another amount,
    // and a fourth posting is new.
    const std::vector<Wiersz> wiersze = {
        zmieniony(wiersz(kKsiegowanie1, "201-1", "123.45", "0"), "KOMENTARZ", "poprawiony"),
        zmieniony(zmieniony(wiersz(kKsiegowanie2, "700", "0", "100"), "CZY_ANULOWANA", "T"), "RODZAJ_AKTUALIZACJI",
                  "INSERT"),
        zmieniony(wiersz(kPakietWn, "221", "23", "", "TWN"), "RODZAJ_AKTUALIZACJI", "UPDATE"),
        wiersz(kPakietMa, "222", "", "24", "TMA"), wiersz(kKsiegowanie4, "202-1", "1", "0")};
    Wywolanie w = wywolaj(kDokumentZK, dokument(wiersze, "t"));
    ASSERT_EQ(w.wynik, 0) << w.blad;
    // The third and fourth use wn and ma, the identifiers found in the database, instead of
    // kPakietWn and kPakietMa. Only p1 with its new comment and p4 with 24 against a stored 23
    // appear again as changes; p5 was not found and becomes an addition.
    const Porownanie p1{kKsiegowanie1, "201-1", "123.45", "0", false, "poprawiony"},
        p2{kKsiegowanie2, "700", "0", "0"}, p3{wn, "221", "23", "NULL"}, p4{ma, "222", "NULL", "24"},
        p5{kKsiegowanie4, "202-1", "1", "0"};
    porownajZDziennikiem(
        wywolaniaProcedur(control()),
        {firmaIMpz(), sprawdzenieDokumentu(), konto("201-1"), konto("700"), konto("221"), konto("222"),
         konto("202-1"),
         {"API_ZWROC_ZAPISY_WN_MA",
          {{"@PID_DOKUMENTU_ALT", kDokument}, {"@PID_KSIEGOWANIA_WN", "NULL"}, {"@PID_KSIEGOWANIA_MA", "NULL"}}},
         porownanie(p1), porownanie(p2), porownanie(p3), porownanie(p4), porownanie(p5), zmiana(p1), zmiana(p4),
         dodanie(kKsiegowanie4, "202-1", "1", "0")});
    // Four postings from the first booking plus the one added. Had the closing rows been taken
    // under the packet's identifiers, they would count as missing and be added a second time.
    EXPECT_EQ(zapisyDokumentu(), 5);
    EXPECT_EQ(kolumna(kKsiegowanie1, "komentarz"), "poprawiony");
    EXPECT_EQ(kolumna(ma.c_str(), "kwota_ma"), "24");
    EXPECT_EQ(ile("SELECT count(*) FROM ksiegowania WHERE id_ksiegowania_alt IN (?, ?)",
                  {Value(kPakietWn), Value(kPakietMa)}),
              0);
}

// The second row is marked TWN and cancelled, yet it is written under the identifier it came with,
// with its 50 intact and AUTO "N". In the document method the same row would get a new identifier
// and zero amounts.
TEST_F(DokumentZKsiegowaniami, ACorrectionIsATypeDPDocumentWhosePostingsAreDueOnItsDate) {
    // A closing mark and a cancel flag mean nothing to a correction.
    const std::vector<Wiersz> wiersze = {wiersz(kKsiegowanie1, "202-1", "0", "50"),
                                         zmieniony(wiersz(kKsiegowanie2, "221", "50", "0", "TWN"), "CZY_ANULOWANA", "T")};
    Wywolanie w = wywolaj(kKorekta, korekta(wiersze));
    ASSERT_EQ(w.hr, 0) << w.bladCom;
    ASSERT_EQ(w.wynik, 0) << w.blad;
    porownajZDziennikiem(wywolaniaProcedur(control()),
                         {{"API_ZWROC_ID_MPZ", {{"@ID_FIRMY", "1"}, {"@MPZ", "MPZ1"}, {"@ID_MPZ", "NULL"}}},
                          sprawdzenieDokumentu(), konto("202-1"), konto("221"), naglowek("KC", "DP"),
                          dodanieKorekty(kKsiegowanie1, "202-1", "0", "50"),
                          dodanieKorekty(kKsiegowanie2, "221", "50", "0")});
    EXPECT_EQ(ile("SELECT count(*) FROM ksiegowania k JOIN dok_ksieg d ON d.id_dokumentu = k.id_dokumentu"
                  " WHERE d.typ = 'DP' AND d.id_dokumentu_alt = ? AND k.auto = 'N' AND k.korekta IS NULL"
                  " AND k.termin_zaplaty = d.data_wystawienia AND k.data_wystawienia IS NULL",
                  {Value(kDokument)}),
              2);
}

// The steps are those of the document's update without the search for closing identifiers, as a
// correction has none. The first posting goes from 50 to 60 and is changed, the second is equal
// and left alone, the third is missing and added, which makes three.
TEST_F(DokumentZKsiegowaniami, ACorrectionsUpdateComparesAndChangesInItsOwnShape) {
    ASSERT_EQ(wywolaj(kKorekta, korekta({wiersz(kKsiegowanie1, "202-1", "0", "50"),
                                         wiersz(kKsiegowanie2, "221", "50", "0")}))
                  .wynik,
              0);
    control().clear();
    Wywolanie w = wywolaj(kKorekta, korekta({wiersz(kKsiegowanie1, "202-1", "0", "60"),
                                             wiersz(kKsiegowanie2, "221", "50", "0"),
                                             wiersz(kKsiegowanie3, "700", "10", "0")},
                                            "T"));
    ASSERT_EQ(w.wynik, 0) << w.blad;
    const Porownanie p1{kKsiegowanie1, "202-1", "0", "60", true}, p2{kKsiegowanie2, "221", "50", "0", true},
        p3{kKsiegowanie3, "700", "10", "0", true};
    porownajZDziennikiem(wywolaniaProcedur(control()),
                         {{"API_ZWROC_ID_MPZ", {{"@ID_FIRMY", "1"}, {"@MPZ", "MPZ1"}, {"@ID_MPZ", "NULL"}}},
                          sprawdzenieDokumentu(), konto("202-1"), konto("221"), konto("700"), porownanie(p1),
                          porownanie(p2), porownanie(p3), zmiana(p1), dodanieKorekty(kKsiegowanie3, "700", "10", "0")});
    EXPECT_EQ(kolumna(kKsiegowanie1, "kwota_ma"), "60");
    EXPECT_EQ(zapisyDokumentu(), 3);
}

// --- insert or update

TEST_F(DokumentZKsiegowaniami, TheDocumentsExistenceAndTheUpdateFlagChooseThePath) {
    struct Przypadek {
        const char* metoda;
        bool istnieje;
        const char* aktualizacja;
        int wynik;
        const char* tekst;
        // Compared with the first call journalled after the account checks. For an update that is
        // a lookup or a comparison, since these precede its writes; nullptr means the call must
        // end before it checks any account.
        const char* pierwszyZapis;  // the first write after the accounts, or null
    };
    // The flag matters only once the document exists: a new one is booked in full even with "T".
    // For an existing one, "T" and "t" both ask for an update, and any other text tried here, such
    // as "x", is refused like "N".
    const Przypadek przypadki[] = {
        {kDokumentZK, false, "N", 0, "", "API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY"},
        {kDokumentZK, false, "T", 0, "", "API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY"},
        {kDokumentZK, true, "N", 90001, "Dokument o podanym identyfikatorze już istnieje -> ", nullptr},
        {kDokumentZK, true, "x", 90001, "Dokument o podanym identyfikatorze już istnieje -> ", nullptr},
        {kDokumentZK, true, "t", 0, "", "API_ZWROC_ZAPISY_WN_MA"},
        {kKorekta, false, "t", 0, "", "API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY"},
        {kKorekta, true, "N", 90001, "Dokument o podanym identyfikatorze już istnieje -> ", nullptr},
        {kKorekta, true, "T", 0, "", "API_SPRAWDZ_ZAPISY"},
    };
    const std::vector<Wiersz> wiersze = {wiersz(kKsiegowanie1, "201-1", "10", "0")};
    for (const auto& p : przypadki) {
        SCOPED_TRACE(std::string(p.metoda) + " " + (p.istnieje ? "exists " : "new ") + p.aktualizacja);
        control().exec("DELETE FROM ksiegowania");
        control().exec("DELETE FROM dok_ksieg");
        // The document is put in place by the method under test itself, with the default "N", so
        // the second call meets postings of its own shape. Without the deletions above, the cases
        // marked as new would find the document of the case before.
        if (p.istnieje) {
            ASSERT_EQ(wywolaj(p.metoda, argumenty(p.metoda, wiersze)).wynik, 0);
        }
        control().clear();
        const std::string przed = log();
        Wywolanie w = wywolaj(p.metoda, argumenty(p.metoda, wiersze, p.aktualizacja));
        EXPECT_EQ(w.wynik, p.wynik);
        EXPECT_EQ(w.blad, *p.tekst ? std::string(p.tekst) + kDokument : "");
        if (*p.tekst) {
            EXPECT_NE(text::cp1250ToUtf8(log()).find(w.blad, przed.size()), std::string::npos);
        }
        std::vector<std::string> poKontach;
        // Turns true at the first account check, and only names journalled after it are collected.
        // For a refused call it stays false, which shows that the existence check comes before any
        // account could be created.
        bool konta = false;
        for (const auto& e : wywolaniaProcedur(control())) {
            if (e.name == "SPRAWDZ_UTWORZ_KONTO") konta = true;
            else if (konta) poKontach.push_back(e.name);
        }
        if (p.pierwszyZapis) {
            ASSERT_FALSE(poKontach.empty());
            EXPECT_EQ(poKontach[0], p.pierwszyZapis);
        } else {
            EXPECT_FALSE(konta);
        }
        // The same end state is expected on every path: the refused call added nothing, and the
        // update found its one posting unchanged, so it neither doubled nor removed it.
        EXPECT_EQ(dokumenty(), 1);
        EXPECT_EQ(zapisyDokumentu(), 1);
    }
}

// --- identifiers and preparation

// A file made before companies and profit centres had GUIDs gets the
// columns when the next call opens it; its rows are found by id and symbol.
TEST_F(DokumentZKsiegowaniami, AFileOfAnEarlierSchemaTakesTheCompanyAndCentreGuids) {
    {
        // The inner block closes this handle before the call under test opens the same file. The
        // version is set back to 6 together with the columns, so that the file describes itself as
        // old; with the current number left in place, nothing would tell the opening code that
        // columns are missing.
        accountingdb::Db db(databaseFile, false);
        db.exec("DROP INDEX firmy_alt");
        db.exec("DROP INDEX mpz_alt");
        db.exec("ALTER TABLE firmy DROP COLUMN id_firmy_alt");
        db.exec("ALTER TABLE mpz DROP COLUMN id_mpz_alt");
        db.exec("UPDATE schemat SET wersja = 6");
    }
    Wywolanie w = wywolaj(kDokumentZK, dokument({wiersz(kKsiegowanie1, "201-1", "10", "0")}));
    EXPECT_EQ(w.wynik, 0) << w.blad;
    EXPECT_EQ(ile("SELECT max(wersja) FROM schemat"), accountingdb::kSchemaVersion);
    // These two queries could not run if the columns had not been added. The count of 1 also shows
    // that the company and the centre are left without a GUID, so the booking above must have
    // found them by id and symbol.
    EXPECT_EQ(ile("SELECT count(*) FROM firmy WHERE id_firmy_alt IS NULL"), 1);
    EXPECT_EQ(ile("SELECT count(*) FROM mpz WHERE id_mpz_alt IS NULL"), 1);
    EXPECT_EQ(zapisyDokumentu(), 1);
}

TEST_F(DokumentZKsiegowaniami, TheIdentifiersAreCheckedBeforeTheDatabaseIsAsked) {
    struct Przypadek {
        const char* nazwa;
        const char* metoda;
        std::map<std::string, Value> zmiany;
        const char* tekst;
    };
    // An empty Value laid over a default makes that parameter count as not given.
    const Value nic;
    const std::string za = "Jeden z identyfikatorów może być uzupełniony : ";
    // The defaults already hold pID_FIRMY and pMPZ, so adding one more identifier is enough to
    // make two. Only the case of id and GUID blanks the symbol first, to show that this pair is
    // refused without it. Naming none is refused too, with a text of its own.
    const std::vector<Przypadek> przypadki = {
        {"no document id", kDokumentZK, {{"pID_DOKUMENTU_ALT", Value("")}}, "Nie podano identyfikatora dokumentu"},
        {"no company", kDokumentZK, {{"pID_FIRMY", nic}}, "Nie podano identyfikatora firmy"},
        {"both company ids", kDokumentZK, {{"pID_FIRMY_ALT", Value(kFirmaGuid)}},
         "Jeden z identyfikatorów może być uzupełniony : \"pID_FIRMY\" lub \"pID_FIRMY_ALT\""},
        {"no profit centre", kDokumentZK, {{"pMPZ", nic}}, "Nie podano identyfikatora MPZ"},
        {"symbol and id", kDokumentZK, {{"pID_MPZ", Value(1)}},
         "Jeden z identyfikatorów może być uzupełniony : \"pMPZ\", \"pID_MPZ\" lub \"pID_MPZ_ALT\""},
        {"id and GUID", kDokumentZK, {{"pMPZ", nic}, {"pID_MPZ", Value(1)}, {"pID_MPZ_ALT", Value(kMpzGuid)}},
         "Jeden z identyfikatorów może być uzupełniony : \"pMPZ\", \"pID_MPZ\" lub \"pID_MPZ_ALT\""},
        {"all three centres", kDokumentZK, {{"pID_MPZ", Value(1)}, {"pID_MPZ_ALT", Value(kMpzGuid)}},
         "Jeden z identyfikatorów może być uzupełniony : \"pMPZ\", \"pID_MPZ\" lub \"pID_MPZ_ALT\""},
        {"correction without document id", kKorekta, {{"pID_DOKUMENTU_ALT", Value("")}},
         "Nie podano identyfikatora dokumentu"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        odmowa(p.metoda, p.zmiany, p.tekst);
        // An empty journal proves that the refusal came from the parameters alone, before a
        // company, a centre or a document was looked up.
        EXPECT_TRUE(wywolaniaProcedur(control()).empty());
    }
}

TEST_F(DokumentZKsiegowaniami, TheCompanyAndProfitCentreMayBeNamedByIdGuidOrSymbol) {
    const Value nic;
    // Every entry leaves exactly one name for the company and one for the centre, as the
    // identifier check demands; the empty map is the default pair of number and symbol. The last
    // entry writes the GUID and the symbol in lower case, so the lookup must ignore case.
    const std::vector<std::map<std::string, Value>> sposoby = {
        {},
        {{"pID_FIRMY", nic}, {"pID_FIRMY_ALT", Value(kFirmaGuid)}},
        {{"pMPZ", nic}, {"pID_MPZ", Value(1)}},
        {{"pMPZ", nic}, {"pID_MPZ_ALT", Value(kMpzGuid)}},
        {{"pID_FIRMY", nic}, {"pID_FIRMY_ALT", Value("{f1a00001-0000-4000-8000-000000000001}")}, {"pMPZ", Value("mpz1")}},
    };
    int n = 0;
    for (const auto& zmiany : sposoby) {
        SCOPED_TRACE(++n);
        control().exec("DELETE FROM ksiegowania");
        control().exec("DELETE FROM dok_ksieg");
        control().clear();
        auto a = dokument({wiersz(kKsiegowanie1, "201-1", "10", "0")});
        for (const auto& [k, v] : zmiany) a[k] = v;
        Wywolanie w = wywolaj(kDokumentZK, a);
        EXPECT_EQ(w.wynik, 0) << w.blad;
        // The header is the place where all the ways must meet: however the two were named, it has
        // to be written with the numbers 1 and 1.
        auto h = control().calls("API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY");
        ASSERT_EQ(h.size(), 1u);
        EXPECT_EQ(h[0].param("@ID_FIRMY").asInt32(), 1);
        EXPECT_EQ(h[0].param("@ID_MPZ").asInt32(), 1);
    }
}

TEST_F(DokumentZKsiegowaniami, WhatThePreparationRefusesEndsTheCallBeforeAnyWrite) {
    // Company 2 and its centre 2 must exist for the case of another company's centre. Centre 2 is
    // then a real one and is refused only because it does not belong to company 1; without these
    // rows the case would merely repeat the unknown centre.
    control().exec("INSERT INTO firmy (id_firmy, nazwa) VALUES (2, 'Inna')");
    control().exec("INSERT INTO mpz (id_mpz, id_firmy, symbol) VALUES (2, 2, 'MPZ2')");
    struct Przypadek {
        const char* nazwa;
        const char* metoda;
        std::map<std::string, Value> zmiany;
        std::string tekst;
    };
    const Value nic;
    const std::string prefiks = "Błąd podczas sprawdzania parametrów dokumentu -> ";
    // Most refusals of this stage share the prefix about checking the document's parameters. The
    // exception is the correction's unknown centre: it is looked up by a different procedure and
    // answered with the bare dictionary text.
    const std::vector<Przypadek> przypadki = {
        {"empty packet", kDokumentZK, {{"Dane", Value(text::utf8ToUtf16(ksiegowania({})))}}, prefiks + "Strumień jest pusty"},
        {"empty correction", kKorekta, {{"pDane", Value(text::utf8ToUtf16(ksiegowania({})))}},
         prefiks + "Strumień jest pusty"},
        {"unknown company", kDokumentZK, {{"pID_FIRMY", Value(9)}}, prefiks + "Nie odnaleziono firmy o identyfikatorze 9"},
        {"unknown company GUID", kDokumentZK,
         {{"pID_FIRMY", nic}, {"pID_FIRMY_ALT", Value("{F1A00001-0000-4000-8000-000000000009}")}},
         prefiks + "Nie odnaleziono firmy o identyfikatorze {F1A00001-0000-4000-8000-000000000009}"},
        {"unknown centre", kDokumentZK, {{"pMPZ", Value("NIEMA")}}, prefiks + "Nie odnaleziono MPZ NIEMA firmy 1"},
        {"another company's centre", kDokumentZK, {{"pMPZ", nic}, {"pID_MPZ", Value(2)}},
         prefiks + "Nie odnaleziono MPZ 2 firmy 1"},
        {"correction of an unknown centre", kKorekta, {{"pMPZ", Value("NIEMA")}},
         "Nie odnaleziono MPZ o podanym symbolu (NIEMA)"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        odmowa(p.metoda, p.zmiany, p.tekst);
        // Preparation comes before both the existence check and the accounts, so a refused call
        // leaves no account behind. The journal may still hold the lookup that failed, which is
        // why only these two procedures are checked.
        EXPECT_TRUE(control().calls("SPRAWDZ_UTWORZ_KONTO").empty());
        EXPECT_TRUE(control().calls("API_SPRAWDZ_DOKUMENT").empty());
        EXPECT_EQ(dokumenty(), 0);
    }
}

// --- failures

class AwarieDokumentu : public DokumentZKsiegowaniami, public ::testing::WithParamInterface<const char*> {
protected:
    // Three postings on three different accounts give a first booking of seven commits: three
    // accounts, one header, three postings. The walks below count on this number, so a row added
    // here changes their limits and their expected 7.
    std::vector<Wiersz> wiersze() {
        return {wiersz(kKsiegowanie1, "201-1", "10", "0"), wiersz(kKsiegowanie2, "700", "0", "10"),
                wiersz(kKsiegowanie3, "221", "5", "5")};
    }
};

// Every commit of the first booking fails in turn: the accounts, the
// header, each posting. Nothing of the document is left, and the text says
// which step failed; a retry books the whole document.
TEST_P(AwarieDokumentu, AFailureAtEachCommitOfAFirstBookingLeavesNothingOfTheDocument) {
    const char* metoda = GetParam();
    int walk = 0;
    // The loop has no bound of its own. It ends at the first n beyond the last commit, where the
    // injected failure is never reached and the call succeeds: with seven commits that is n = 8.
    for (int n = 1;; ++n) {
        SCOPED_TRACE("commit " + std::to_string(n));
        control().exec("DELETE FROM ksiegowania");
        control().exec("DELETE FROM dok_ksieg");
        control().clear();
        control().injectCommitFailure(n, "odmowa");
        const std::string przed = log();
        Wywolanie w = wywolaj(metoda, argumenty(metoda, wiersze()));
        if (w.wynik == 0) break;
        ++walk;
        EXPECT_EQ(w.wynik, -1);
        // Commits 1 to 3 belong to the accounts and 4 to 7 to the header and the postings, so the
        // step named in the text changes between n = 3 and n = 4.
        EXPECT_EQ(w.blad, std::string(n <= 3 ? "Błąd podczas tworzenia konta -> " : "Błąd podczas dodawania dokumentu -> ") +
                              "odmowa");
        EXPECT_NE(text::cp1250ToUtf8(log()).find(w.blad, przed.size()), std::string::npos);
        EXPECT_EQ(dokumenty(), 0);
        EXPECT_EQ(zapisyDokumentu(), 0);
        EXPECT_TRUE(transakcjeDziennika(control()).wszystkieZamkniete);
    }
    // Three accounts, the header and three postings.
    EXPECT_EQ(walk, 7);
    // The walk stops on a successful call without deleting anything, so these three postings are
    // those of the last round, booked whole after the seven failed ones.
    EXPECT_EQ(zapisyDokumentu(), 3);
}

// A failure of each call of the first booking: a check or lookup ends the
// call before any write, a write undoes what the call wrote.
TEST_P(AwarieDokumentu, AFailedCallOfAFirstBookingLeavesNothingButWhatTheTextSays) {
    const char* metoda = GetParam();
    const bool korekta = std::string(metoda) == kKorekta;
    struct Awaria {
        const char* procedura;
        int nth;
        std::string tekst;
    };
    // One failure for each stage, in the order the call passes them. The first four happen before
    // anything of the document is committed; at the first posting the header has to be deleted
    // again, and at the third the header and two postings.
    const std::vector<Awaria> awarie = {
        {korekta ? "API_ZWROC_ID_MPZ" : "API_ZWROC_MPZ_FIRME", 1,
         korekta ? "Błąd podczas odczytywania identyfikatora pMPZ -> odmowa"
                 : "Błąd podczas sprawdzania parametrów dokumentu -> odmowa"},
        {"API_SPRAWDZ_DOKUMENT", 1, "Błąd podczas sprawdzania dokumentu -> odmowa"},
        {"SPRAWDZ_UTWORZ_KONTO", 2, "Błąd podczas tworzenia konta -> odmowa"},
        {"API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY", 1, "Błąd podczas dodawania dokumentu -> odmowa"},
        {"API_DODAJ_KSIEGOWANIE", 1, "Błąd podczas dodawania dokumentu -> odmowa"},
        {"API_DODAJ_KSIEGOWANIE", 3, "Błąd podczas dodawania dokumentu -> odmowa"},
    };
    for (const auto& a : awarie) {
        SCOPED_TRACE(std::string(a.procedura) + " " + std::to_string(a.nth));
        control().exec("DELETE FROM ksiegowania");
        control().exec("DELETE FROM dok_ksieg");
        control().clear();
        control().injectFailure(a.procedura, a.nth, "odmowa");
        Wywolanie w = wywolaj(metoda, argumenty(metoda, wiersze()));
        EXPECT_EQ(w.wynik, -1);
        EXPECT_EQ(w.blad, a.tekst);
        EXPECT_EQ(dokumenty(), 0);
        EXPECT_EQ(zapisyDokumentu(), 0);
    }
}

TEST_P(AwarieDokumentu, TheCompensationsOwnFailuresAreAppendedAndWhatTheyCouldNotDeleteStays) {
    const char* metoda = GetParam();
    struct Awaria {
        const char* procedura;
        int nth;
        std::int64_t zapisy, dokumenty;  // left
    };
    // The third posting fails, so two postings and the header are committed when the undoing
    // starts. It lists the postings, deletes them one by one and removes the header last, stopping
    // at its first failure: a failed list or first deletion leaves 2 and 1, a failed second
    // deletion 1 and 1, a refused header deletion 0 and 1.
    const Awaria awarie[] = {
        {"API_ZWROC_KSIEGOWANIA", 1, 2, 1},
        {"USUN_KSIEGOWANIE", 1, 2, 1},
        {"USUN_KSIEGOWANIE", 2, 1, 1},
        {"API_USUN_PUSTY_DOKUMENT", 1, 0, 1},
    };
    for (const auto& a : awarie) {
        SCOPED_TRACE(std::string(a.procedura) + " " + std::to_string(a.nth));
        control().exec("DELETE FROM ksiegowania");
        control().exec("DELETE FROM dok_ksieg");
        control().clear();
        control().injectFailure("API_DODAJ_KSIEGOWANIE", 3, "odmowa");
        control().injectFailure(a.procedura, a.nth, "usuwanie zablokowane");
        const std::string przed = log();
        Wywolanie w = wywolaj(metoda, argumenty(metoda, wiersze()));
        EXPECT_EQ(w.wynik, -1);
        // The second text follows the first with no separator. The caller learns only from this
        // answer that part of the document stayed, because the log records the booking's failure
        // alone.
        EXPECT_EQ(w.blad, "Błąd podczas dodawania dokumentu -> odmowausuwanie zablokowane");
        // The log holds the posting's failure alone.
        const std::string dopisane = text::cp1250ToUtf8(log()).substr(przed.size());
        EXPECT_NE(dopisane.find("Błąd podczas dodawania dokumentu -> odmowa"), std::string::npos);
        EXPECT_EQ(dopisane.find("usuwanie zablokowane"), std::string::npos);
        EXPECT_EQ(zapisyDokumentu(), a.zapisy);
        EXPECT_EQ(dokumenty(), a.dokumenty);
    }
}

// The update path keeps what it wrote before a failure; a retry completes it.
TEST_P(AwarieDokumentu, AFailedUpdateKeepsTheWritesBeforeItAndARetryCompletesIt) {
    const char* metoda = GetParam();
    // One changed row, one unchanged and one new. The posting kKsiegowanie3 is left out on
    // purpose: an update does not delete what the packet fails to mention, so the completed update
    // ends with 3 + 1 = 4 postings.
    const std::vector<Wiersz> zmiany = {zmieniony(wiersze()[0], "KOMENTARZ", "poprawiony"), wiersze()[1],
                                        wiersz(kKsiegowanie4, "202-1", "7", "0")};
    struct Awaria {
        const char* procedura;
        int nth;
        bool zmieniony, dodany;
    };
    // The flags say what is left in the database after the failure. Comparisons all precede the
    // writes, so a failed second comparison leaves no trace; changes precede additions, so when
    // the addition fails the changed comment is already committed and stays.
    std::vector<Awaria> awarie = {{"API_SPRAWDZ_ZAPISY", 2, false, false},
                                  {"API_MODYFIKUJ_KSIEGOWANIA", 1, false, false},
                                  {"API_DODAJ_KSIEGOWANIE", 1, true, false}};
    // Only the document method looks up closing postings, so for a correction this failure would
    // never be reached and the update would succeed.
    if (std::string(metoda) == kDokumentZK) awarie.push_back({"API_ZWROC_ZAPISY_WN_MA", 1, false, false});
    for (const auto& a : awarie) {
        SCOPED_TRACE(std::string(a.procedura) + " " + std::to_string(a.nth));
        control().exec("DELETE FROM ksiegowania");
        control().exec("DELETE FROM dok_ksieg");
        ASSERT_EQ(wywolaj(metoda, argumenty(metoda, wiersze())).wynik, 0);
        control().clear();
        control().injectFailure(a.procedura, a.nth, "odmowa");
        Wywolanie w = wywolaj(metoda, argumenty(metoda, zmiany, "T"));
        EXPECT_EQ(w.wynik, -1);
        EXPECT_EQ(w.blad, "Błąd podczas aktualizacji dokumentu -> odmowa");
        EXPECT_EQ(kolumna(kKsiegowanie1, "komentarz"), a.zmieniony ? "poprawiony" : "opis 201-1");
        EXPECT_EQ(kolumna(kKsiegowanie4, "count(*)"), a.dodany ? "1" : "0");
        EXPECT_EQ(zapisyDokumentu(), 3);
        control().clear();
        // The same packet can simply be sent again because the update compares anew: a comment
        // changed before the failure now counts as equal, and only what is still missing is
        // written.
        EXPECT_EQ(wywolaj(metoda, argumenty(metoda, zmiany, "T")).wynik, 0);
        EXPECT_EQ(kolumna(kKsiegowanie1, "komentarz"), "poprawiony");
        EXPECT_EQ(zapisyDokumentu(), 4);
    }
}

// A header refused because the document exists belongs to another call:
// its postings are not this call's to delete.
TEST_P(AwarieDokumentu, AHeaderRefusedBecauseTheDocumentExistsDeletesNothing) {
    const char* metoda = GetParam();
    ASSERT_EQ(wywolaj(metoda, argumenty(metoda, wiersze())).wynik, 0);
    control().clear();
    // Booked by another call between this call's existence check and its header.
    control().forceAnswer("API_SPRAWDZ_DOKUMENT", 1, {.returnValue = 0, .outputs = {}, .rows = {}});
    // The forced answer 0 says that the document does not exist, so the call goes on to its
    // header, and there the database refuses the duplicate.
    Wywolanie w = wywolaj(metoda, argumenty(metoda, {wiersz(kKsiegowanie4, "201-1", "1", "0")}));
    EXPECT_EQ(w.wynik, -1);
    EXPECT_EQ(w.blad, std::string("Błąd podczas dodawania dokumentu -> Dokument księgowy o identyfikatorze ") +
                          kDokument + " już istnieje");
    // The undoing starts from the document's identifier, which here leads to the other call's
    // postings. It must not run at all, since even one deletion would hit a booking that was
    // already answered with success.
    EXPECT_TRUE(control().calls("API_ZWROC_KSIEGOWANIA").empty());
    EXPECT_TRUE(control().calls("USUN_KSIEGOWANIE").empty());
    EXPECT_EQ(dokumenty(), 1);
    EXPECT_EQ(zapisyDokumentu(), 3);
}

// A first booking cut off by a crash at any of its commits is undone by the
// next posting call, and the document then books again.
TEST_P(AwarieDokumentu, ACrashAtEachCommitIsUndoneAtTheNextCallAndTheDocumentBooksAgain) {
    const char* metoda = GetParam();
    // Builds one step's packet from identifiers alone. The accounts are taken by position from a
    // list of three, so no more than three postings may be passed.
    auto argumentyKroku = [&](const std::string& id, const std::vector<std::string>& zapisy) {
        std::vector<Wiersz> w;
        const char* konta[] = {"201-1", "700", "221"};
        for (std::size_t i = 0; i < zapisy.size(); ++i) w.push_back(wiersz(zapisy[i].c_str(), konta[i], "1", "0"));
        return argumenty(metoda, w, "N", id.c_str());
    };
    int przerwane = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE("crash at commit " + std::to_string(n));
        // Nothing is deleted between the rounds, so documents and postings get identifiers made
        // from n. Fixed ones would meet the bookings of the round before and be refused as
        // existing.
        const std::string przerwany = kluczKroku("D0C10000", n, 1), nastepny = kluczKroku("D0C10000", n, 2);
        const std::vector<std::string> zapisyPrzerwanego = {kluczKroku("D0C20000", n, 1), kluczKroku("D0C20000", n, 2),
                                                            kluczKroku("D0C20000", n, 3)};
        // Kept for the retry below, which has to send exactly what the crashed call sent, with the
        // same posting identifiers. That succeeds only if the undoing really removed the postings.
        const auto cut = argumentyKroku(przerwany, zapisyPrzerwanego);
        control().clear();
        // The booking runs in a child process because the crash ends the process it happens in.
        // The child's exit status then tells the outcomes apart: kCrashExitCode for the crash, 0
        // for a finished booking.
        control().injectCrash("COMMIT", n);
        const int status = zakonczenieDziecka(ksiegujWDziecku([&](service::KsiegowanieObiekt* own) {
            return testing::wywolaj(own, metoda, cut).wynik;
        }));
        // Comes before the calls this process makes itself; a crash still armed there would end
        // the test run.
        control().clear();
        if (status == 0) break;  // the booking has fewer commits: the walk is done
        ASSERT_EQ(status, accountingdb::TestControl::kCrashExitCode);
        ++przerwane;
        // The intent written for the key outlives the process. It is the trace by which the next
        // call can tell that this booking was begun and never finished.
        ASSERT_EQ(zamiaryKlucza(dir.file(kIntentFile), przerwany), 1);

        // A call for an unrelated document is enough to start the undoing, so the interrupted one
        // need not be sent again to be removed. This call must also succeed in its own right.
        const Wywolanie inny = wywolaj(metoda, argumentyKroku(nastepny, {kluczKroku("D0C30000", n, 1)}));
        ASSERT_EQ(inny.wynik, 0) << inny.blad;
        EXPECT_EQ(dokumenty(przerwany.c_str()), 0);
        EXPECT_EQ(zapisyDokumentu(przerwany.c_str()), 0);
        // The intent has to go with the booking. Left in the file, it would mark the document as
        // interrupted even after the retry below has booked it.
        EXPECT_EQ(zamiaryKlucza(dir.file(kIntentFile), przerwany), 0);
        EXPECT_NE(text::cp1250ToUtf8(log()).find(std::string("Wycofano księgowanie przerwane przez awarię (") + metoda +
                                                 ", klucz " + przerwany),
                  std::string::npos);

        const Wywolanie again = wywolaj(metoda, cut);
        EXPECT_EQ(again.wynik, 0) << again.blad;
        EXPECT_EQ(zapisyDokumentu(przerwany.c_str()), 3);
    }
    // Three accounts, the header and three postings.
    EXPECT_EQ(przerwane, 7);
}

// The name generator compares pointers, not texts. This works because Values holds the very
// pointers kDokumentZK and kKorekta; a parameter given as a separate literal would be named as the
// document method.
INSTANTIATE_TEST_SUITE_P(OneEngine, AwarieDokumentu, ::testing::Values(kDokumentZK, kKorekta),
                         [](const auto& info) { return std::string(info.param == kKorekta ? "KorektaCenZakupu" : "DokumentZKsiegowaniami"); });

// --- the vote on the caller's transaction

TEST_F(DokumentZKsiegowaniami, OnlyADocumentThatWasNotBookedVotesToAbortAndNeverACorrection) {
    // The argument true stands for a caller's transaction, and the scoped object makes this
    // context the current one for the calls that follow. The votes are never reset, so each
    // expected number includes the earlier ones: 0, 0, 1, 2, 4 and again 4.
    com::ObjectContext kontekst(true);
    com::ScopedObjectContext zakres(kontekst);
    const std::vector<Wiersz> wiersze = {wiersz(kKsiegowanie1, "201-1", "10", "0"),
                                         wiersz(kKsiegowanie2, "700", "0", "10")};
    ASSERT_EQ(wywolaj(kDokumentZK, dokument(wiersze)).wynik, 0);
    EXPECT_EQ(kontekst.abortVotes(), 0);
    ASSERT_EQ(wywolaj(kDokumentZK, dokument(wiersze, "T")).wynik, 0);
    EXPECT_EQ(kontekst.abortVotes(), 0);
    // The document was booked above and no update is asked for, so the call answers 90001. That
    // counts as not booked and brings the first vote; the empty identifier below brings the
    // second.
    EXPECT_EQ(wywolaj(kDokumentZK, dokument(wiersze)).wynik, 90001);
    EXPECT_EQ(kontekst.abortVotes(), 1);
    EXPECT_EQ(wywolaj(kDokumentZK, dokument(wiersze, "N", "")).wynik, -1);
    EXPECT_EQ(kontekst.abortVotes(), 2);
    // A compensation whose deletion fails votes there, and the end once more.
    const char* inny = "{D0C00000-0000-4000-8000-000000000002}";
    control().clear();
    // The second posting is refused and the deletion of the first one fails too. This single call
    // therefore adds two votes and takes the count from 2 to 4.
    control().injectFailure("API_DODAJ_KSIEGOWANIE", 2, "odmowa");
    control().injectFailure("USUN_KSIEGOWANIE", 1, "zablokowane");
    EXPECT_EQ(wywolaj(kDokumentZK, dokument({wiersz(kKsiegowanie3, "201-1", "1", "0"),
                                             wiersz(kKsiegowanie4, "700", "0", "1")},
                                            "N", inny))
                  .wynik,
              -1);
    EXPECT_EQ(kontekst.abortVotes(), 4);
    // The correction never votes.
    control().clear();
    // Tried at both ends of a correction: refused for its parameters here, and below failing in
    // the middle of its writes. The count has to stay at 4 after both.
    EXPECT_EQ(wywolaj(kKorekta, korekta(wiersze, "N", "")).wynik, -1);
    control().injectFailure("API_DODAJ_KSIEGOWANIE", 1, "odmowa");
    EXPECT_EQ(wywolaj(kKorekta, korekta(wiersze, "N", "{D0C00000-0000-4000-8000-000000000004}")).wynik, -1);
    EXPECT_EQ(kontekst.abortVotes(), 4);
    // Outside a transaction there is nothing to vote on.
    com::ObjectContext bezTransakcji(false);
    // Set while the outer context is still in place, so the next call must see this inner one; its
    // own counter is the one checked.
    com::ScopedObjectContext zakresBez(bezTransakcji);
    EXPECT_EQ(wywolaj(kDokumentZK, dokument(wiersze, "N", "")).wynik, -1);
    EXPECT_EQ(bezTransakcji.abortVotes(), 0);
}

// --- what the embedded database refuses of an update

TEST_F(DokumentZKsiegowaniami, AnUpdateOfAPostingBookedElsewhereOrInAClosedMonthIsRefused) {
    // A second document whose only posting is then named in an update of the first. The identifier
    // exists in the database, but not under that document.
    const char* inny = "{D0C00000-0000-4000-8000-000000000003}";
    ASSERT_EQ(wywolaj(kDokumentZK, dokument({wiersz(kKsiegowanie1, "201-1", "10", "0")})).wynik, 0);
    ASSERT_EQ(wywolaj(kDokumentZK, dokument({wiersz(kKsiegowanie2, "201-1", "10", "0")}, "N", inny)).wynik, 0);
    // The second document's posting named under the first document differs: its change is refused.
    Wywolanie w = wywolaj(kDokumentZK, dokument({wiersz(kKsiegowanie2, "201-1", "10", "0")}, "T"));
    // The refusal must come from the database, as the posting is neither moved to the first
    // document nor added to it a second time. The text names both the posting and the document it
    // was looked for in.
    EXPECT_EQ(w.wynik, -1);
    EXPECT_EQ(w.blad, std::string("Błąd podczas aktualizacji dokumentu -> Nie odnaleziono księgowania ") +
                          kKsiegowanie2 + " w dokumencie " + kDokument);
    control().exec("UPDATE rok_miesiace SET zamkniety = 1 WHERE id_rok = 1 AND miesiac = 3");
    // The comment has to differ, since an equal posting is never sent to the change procedure and
    // a closed month would go unnoticed. Month 3 of year 1 is the one the posting was booked in.
    w = wywolaj(kDokumentZK, dokument({zmieniony(wiersz(kKsiegowanie1, "201-1", "10", "0"), "KOMENTARZ", "inny")}, "T"));
    EXPECT_EQ(w.wynik, -1);
    EXPECT_EQ(w.blad, std::string("Błąd podczas aktualizacji dokumentu -> Księgowanie ") + kKsiegowanie1 +
                          " należy do zamkniętego miesiąca i nie może zostać zmienione");
    EXPECT_EQ(kolumna(kKsiegowanie1, "komentarz"), "opis 201-1");
}

}  // namespace
}  // namespace dravolen::testing
