// Bank statements: booked from their postings with closing postings per
// operation or per statement, or by the extended handling with their
// operations; written whole or not at all.
#include "tests/dokumenty/dokumenty_fixture.h"

namespace dravolen::testing {
namespace {

constexpr const char* kWyciag = "{3B5C0D02-0000-4000-8000-0000000000B1}";
// A and B are operations; A1, A2 and B1 are postings whose identifiers differ from their
// operation's in the last digit alone. The closing posting of an operation is booked under the
// operation's own identifier, so kA and kB also turn up as posting identifiers below.
constexpr const char* kA = "{3B5C0D02-0000-4000-8000-00000000A000}";
constexpr const char* kB = "{3B5C0D02-0000-4000-8000-00000000B000}";
constexpr const char* kA1 = "{3B5C0D02-0000-4000-8000-00000000A001}";
constexpr const char* kA2 = "{3B5C0D02-0000-4000-8000-00000000A002}";
constexpr const char* kB1 = "{3B5C0D02-0000-4000-8000-00000000B001}";
constexpr const char* kRachunek = "61109010140000071219812874";

// One posting of the statement's packet.
struct Wiersz {
    // Filled by position in braces, so the order of the members matters: identifier, operation,
    // account, cost centre, debit, credit, cancelled. What is left out at the end keeps its
    // default, a zero amount or "N".
    std::string id, operacja, konto, mpk, wn = "0", ma = "0", anulowany = "N";
};

// Builds the packet from typed fields. ID_KONTA and ID_MPK are declared although no row gives them
// a value: the call fills them in its dataset, and the first test reads them there afterwards.
std::string ksiegowania(const std::vector<Wiersz>& wiersze) {
    std::string f;
    for (const char* n : {"ID_KSIEGOWANIA_ALT", "ID_OPERACJI_ALT", "KONTO", "MPK", "ANULOWANY", "KOMENTARZ",
                          "WYROZNIK", "TRANSAKCJA"})
        f += std::string("<FIELD attrname=\"") + n + "\" fieldtype=\"string\" WIDTH=\"40\"/>";
    f += "<FIELD attrname=\"KWOTA_WN\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>"
         "<FIELD attrname=\"KWOTA_MA\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>"
         "<FIELD attrname=\"TERMIN_ZAPLATY\" fieldtype=\"dateTime\"/>"
         "<FIELD attrname=\"ID_KONTA\" fieldtype=\"i4\"/><FIELD attrname=\"ID_MPK\" fieldtype=\"i4\"/>";
    std::string r;
    // substr(34, 3) takes the last three digits before the closing brace, "001" for kA1 and for
    // kB1, "002" for kA2, which gives comments such as "wyciąg 001" and transactions such as
    // "FV/001". An identifier must therefore be written in full with its braces; one shorter than
    // 34 characters would make substr throw.
    for (const auto& w : wiersze)
        r += "<ROW ID_KSIEGOWANIA_ALT=\"" + w.id + "\" ID_OPERACJI_ALT=\"" + w.operacja + "\" KONTO=\"" + w.konto +
             "\" MPK=\"" + w.mpk + "\" ANULOWANY=\"" + w.anulowany + "\" KOMENTARZ=\"wyciąg " + w.id.substr(34, 3) +
             "\" WYROZNIK=\"W\" TRANSAKCJA=\"FV/" + w.id.substr(34, 3) + "\" KWOTA_WN=\"" + w.wn +
             "\" KWOTA_MA=\"" + w.ma + "\" TERMIN_ZAPLATY=\"20260420T00:00:00000\"/>";
    return "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" + f +
           "</FIELDS><PARAMS/></METADATA><ROWDATA>" + r + "</ROWDATA></DATAPACKET>";
}

// Operation A: a1 debit 100 and a2 credit 30; operation B: b1 credit 50.
std::vector<Wiersz> przyklad() {
    return {{kA1, kA, "202-1", "MPK1", "100.00", "0"},
            {kA2, kA, "201-1", "", "0", "30.00"},
            {kB1, kB, "201-1", "", "0", "50.00"}};
}

class WyciagBankowy : public DokumentyTest {
protected:
    // kazdaOperacja chooses the closing: "T" gives one closing posting for each operation, "N" two
    // for the whole statement. Either way they go to account 130.
    std::map<std::string, Value> argumenty(const std::vector<Wiersz>& wiersze, const char* kazdaOperacja = "T") {
        return {{"plogin", Value("test")},
                {"pKsiegowania", Value(text::utf8ToUtf16(ksiegowania(wiersze)))},
                {"pID_FIRMY", Value(1)},
                {"pMPZ", Value("MPZ1")},
                {"pID_DOKUMENTU_ALT", Value(kWyciag)},
                {"pSYMBOL_DOKUMENTU", Value("WB")},
                {"pMIESIAC", Value(4)},
                {"pROK", Value(2026)},
                {"pDATA_WYSTAWIENIA", Value(dzien(2026, 4, 10))},
                {"pAKTUALIZUJ", Value("N")},
                {"pRACHUNEK_BANKOWY", Value(kRachunek)},
                {"pNUMER_WYCIAGU", Value("12/2026")},
                {"pSYMBOL_WALUTY", Value("PLN")},
                {"pZAMYKAC_KAZDA_OPERACJE", Value(kazdaOperacja)},
                {"pKONTO_ZAMYKAJACE", Value("130")}};
    }

    // What the database holds of the statement.
    std::int64_t dokumenty() { return ile("SELECT count(*) FROM dok_ksieg WHERE id_dokumentu_alt = ?", {Value(kWyciag)}); }
    // Counts what hangs on the statement's document, closing postings and bank sides included, so
    // the example gives 5 and not 3.
    std::int64_t ksiegowaniaWyciagu() {
        return ile("SELECT count(*) FROM ksiegowania k JOIN dok_ksieg d ON d.id_dokumentu = k.id_dokumentu"
                   " WHERE d.id_dokumentu_alt = ?",
                   {Value(kWyciag)});
    }
    // The writes of the call, in order: procedure and identifier.
    std::vector<std::string> zapisy() {
        std::vector<std::string> z;
        for (const auto& e : control().journal()) {
            if (e.kind == "command" && (e.op == "BEGIN" || e.op == "COMMIT" || e.op == "ROLLBACK")) z.push_back(e.op);
            if (e.kind != "call") continue;
            if (e.name == "API_DODAJ_KSIEGOWANIE") z.push_back("posting " + e.param("@ID_KSIEGOWANIA_ALT").asString());
            if (e.name == "API_POWIAZANIA_WB") z.push_back("link " + e.param("@ID_KSIEGOWANIA_ALT").asString());
            if (e.name == "API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY") z.push_back("header");
            if (e.name == "USUN_KSIEGOWANIA_Z_DOKUMENTU") z.push_back("empty");
            if (e.name == "DODAJ_WYCIAG_BANKOWY") z.push_back("operation " + e.param("@P_ID_POZYCJI_ALT").asString());
        }
        return z;
    }
};

// --- from postings

// The journal, call by call and parameter by parameter.
TEST_F(WyciagBankowy, PerOperationTheExampleIsBookedWithItsLinksAndClosingPostings) {
    Wywolanie w = wywolaj("DodajWyciagBankowy_3_0_0", argumenty(przyklad()));
    ASSERT_EQ(w.hr, 0) << w.bladCom;
    EXPECT_EQ(w.blad, "");
    EXPECT_EQ(w.wynik, 0);

    // Accounts in transactions of their own, then the statement in one.
    std::vector<std::string> z = zapisy();
    // Four pairs come first: the closing account and one for each posting, although 201-1 is named
    // twice. Then each operation is closed after its last posting. A has two postings and both are
    // linked to it; B has one and gets no link.
    const std::vector<std::string> kolejnosc = {
        "BEGIN",         "COMMIT",        "BEGIN",          "COMMIT",        "BEGIN",
        "COMMIT",        "BEGIN",         "COMMIT",         "BEGIN",         "header",
        std::string("posting ") + kA1, std::string("link ") + kA1, std::string("posting ") + kA2,
        std::string("link ") + kA2, std::string("posting ") + kA, std::string("posting ") + kB1,
        std::string("posting ") + kB, "COMMIT"};
    EXPECT_EQ(z, kolejnosc);

    auto header = control().calls("API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY").at(0);
    // Values are compared as debugText, where a null reads "Null" and differs from an empty text:
    // the cash-report fields are null, the description and foreign number are empty. The profit
    // centre and the bank account go as the identifiers found for MPZ1 and kRachunek.
    const std::vector<std::pair<const char*, std::string>> naglowek = {
        {"@ID_DOKUMENTU_ALT", kWyciag}, {"@ID_FIRMY", "1"},          {"@ID_MPZ", "1"},
        {"@SYMBOL_DOKUMENTU", "WB"},    {"@TYP_DOKUMENTU", "WB"},    {"@ROK", "2026"},
        {"@MIESIAC", "4"},              {"@NR_RAP", "Null"},         {"@SYMBOL_KASY", "Null"},
        {"@DATA_ZAMKNIECIA_RK", "Null"}, {"@SYMBOL_WALUTY", "PLN"},  {"@KURS", "0"},
        {"@ID_RACHUNKU_WB", "{B0A7C001-0000-4000-8000-000000000001}"}, {"@NUMER_WB", "12/2026"},
        {"@OPIS", ""},                  {"@NR_OBCY", ""}};
    for (const auto& [name, value] : naglowek) EXPECT_EQ(header.param(name).debugText(), value) << name;
    EXPECT_EQ(header.param("@DATA_WYSTAWIENIA").asDate().days, dzien(2026, 4, 10).days);

    auto postings = control().calls("API_DODAJ_KSIEGOWANIE");
    ASSERT_EQ(postings.size(), 5u);
    // Rows 2 and 4 are the closing postings. They carry their operation's sums with the sides
    // swapped: A has 100 debit and 30 credit, so its closing posting has 30 debit and 100 credit.
    // It also has MPK1, the cost centre of a1, though a2 after it has none.
    struct Oczekiwane {
        size_t i;
        std::string id, konto, wn, ma, mpk, komentarz, wyroznik, transakcja, termin;
    } oczekiwane[] = {
        {0, kA1, "202-1", "100", "0", "MPK1", "wyciąg 001", "W", "FV/001", "2026-04-20"},
        {1, kA2, "201-1", "0", "30", "", "wyciąg 002", "W", "FV/002", "2026-04-20"},
        {2, kA, "130", "30", "100", "MPK1", "", "Null", "", "Null"},
        {3, kB1, "201-1", "0", "50", "", "wyciąg 001", "W", "FV/001", "2026-04-20"},
        {4, kB, "130", "50", "0", "", "", "Null", "", "Null"},
    };
    for (const auto& o : oczekiwane) {
        SCOPED_TRACE(o.i);
        const auto& c = postings[o.i];
        EXPECT_EQ(c.param("@ID_DOKUMENTU_ALT").asString(), kWyciag);
        EXPECT_EQ(c.param("@ID_KSIEGOWANIA_ALT").asString(), o.id);
        EXPECT_EQ(c.param("@KONTO").asString(), o.konto);
        EXPECT_EQ(c.param("@KWOTA_WN").debugText(), o.wn);
        EXPECT_EQ(c.param("@KWOTA_MA").debugText(), o.ma);
        EXPECT_EQ(text::cp1250ToUtf8(c.param("@MPK").asString()), o.mpk);
        EXPECT_EQ(text::cp1250ToUtf8(c.param("@KOMENTARZ").debugText()), o.komentarz);
        EXPECT_EQ(c.param("@WYROZNIK").debugText(), o.wyroznik);
        EXPECT_EQ(c.param("@TRANSAKCJA").debugText(), o.transakcja);
        // Cuts the text to the length of the expected one, so a date is compared without its time
        // of day and a missing one by the word "Null".
        EXPECT_EQ(c.param("@TERMIN_ZAPLATY").debugText().substr(0, o.termin.size()), o.termin);
        for (const char* pusty : {"@KOREKTA", "@DATA_WYSTAWIENIA", "@ID_KSIEGOWANIA_RK", "@ID_KLUCZ_OBCY"})
            EXPECT_TRUE(c.param(pusty).isNull()) << pusty;
        EXPECT_EQ(c.param("@AUTO").asString(), "N");
    }
    auto links = control().calls("API_POWIAZANIA_WB");
    // Both links belong to A. A link for b1 would raise the count to 3, since an operation of a
    // single posting is not linked.
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[1].param("@ID_KSIEGOWANIA_ALT").asString(), kA2);
    EXPECT_EQ(links[1].param("@ID_OPERACJI_ALT").asString(), kA);

    // What the database holds: the WB document, five postings balancing to
    // zero, two links.
    EXPECT_EQ(ile("SELECT count(*) FROM dok_ksieg WHERE id_dokumentu_alt = ? AND typ = 'WB' AND numer_wb = '12/2026'",
                  {Value(kWyciag)}),
              1);
    EXPECT_EQ(ksiegowaniaWyciagu(), 5);
    // Debits are 100 + 30 + 50 and credits 30 + 100 + 50, both 180: the closing postings bring the
    // statement to zero.
    EXPECT_EQ(ile("SELECT sum(kwota_wn) - sum(kwota_ma) FROM ksiegowania"), 0);
    EXPECT_EQ(control().count("powiazania_wb"), 2);
    // The module outlives the call, so neither the closing list nor the connection may be left
    // behind for the next one.
    EXPECT_FALSE(modul().ListaZamykaniaWB);
    EXPECT_FALSE(modul().conn.connected());
    // The rows in the shared dataset carry their account and cost-centre ids.
    modul().cds.First();
    EXPECT_FALSE(modul().cds.FieldByName("ID_KONTA").isNull());
    EXPECT_EQ(modul().cds.FieldByName("ID_MPK").asInt(), 1);
}

TEST_F(WyciagBankowy, PerStatementTheTotalsCloseItUnderNewIdentifiers) {
    auto wiersze = przyklad();
    // The 999.00 makes a leak easy to see: were the cancelled posting counted, the debit total
    // below would be 1079 and not 80.
    wiersze.push_back({"{3B5C0D02-0000-4000-8000-00000000B002}", kB, "201-1", "", "0", "999.00", "T"});
    Wywolanie w = wywolaj("DodajWyciagBankowy_3_0_0", argumenty(wiersze, "N"));
    ASSERT_EQ(w.wynik, 0) << w.blad;
    auto postings = control().calls("API_DODAJ_KSIEGOWANIE");
    ASSERT_EQ(postings.size(), 6u);
    // The cancelled posting goes with both amounts 0.
    EXPECT_EQ(postings[3].param("@KWOTA_MA").debugText(), "0");
    // The two totals are posted apart and swapped like the closing of an operation: credits of 30
    // + 50 become 80 debit marked TWN, the debit of 100 becomes 100 credit marked TMA. Both carry
    // the profit centre as MPK, and their identifiers are new because no single operation could
    // lend one.
    EXPECT_EQ(postings[4].param("@AUTO").asString(), "TWN");
    EXPECT_EQ(postings[4].param("@KWOTA_WN").debugText(), "80");
    EXPECT_EQ(postings[4].param("@KWOTA_MA").debugText(), "0");
    EXPECT_EQ(postings[4].param("@MPK").asString(), "MPZ1");
    EXPECT_EQ(postings[5].param("@AUTO").asString(), "TMA");
    EXPECT_EQ(postings[5].param("@KWOTA_MA").debugText(), "100");
    EXPECT_NE(postings[4].param("@ID_KSIEGOWANIA_ALT").asString(), postings[5].param("@ID_KSIEGOWANIA_ALT").asString());
    // The cancelled one counts for operation B: b1 is linked now.
    EXPECT_EQ(control().calls("API_POWIAZANIA_WB").size(), 4u);
    EXPECT_EQ(ile("SELECT sum(kwota_wn) - sum(kwota_ma) FROM ksiegowania"), 0);
}

TEST_F(WyciagBankowy, AnUpdateReplacesThePostingsAndKeepsTheHeader) {
    ASSERT_EQ(wywolaj("DodajWyciagBankowy_3_0_0", argumenty(przyklad())).wynik, 0);
    // The number the document got when it was first booked. Reading it again after the update
    // shows that the header is the same row, not one removed and written anew.
    const auto numer = ile("SELECT numer FROM dok_ksieg WHERE id_dokumentu_alt = ?", {Value(kWyciag)});

    // Without the update flag an existing identifier is refused with 90001, so sending a statement
    // twice cannot double it.
    Wywolanie odmowa = wywolaj("DodajWyciagBankowy_3_0_0", argumenty(przyklad()));
    EXPECT_EQ(odmowa.wynik, 90001);
    EXPECT_EQ(odmowa.blad, std::string("Dokument o podanym identyfikatorze już istnieje -> ") + kWyciag);

    control().clear();
    // One posting in place of three, so what is left of the first booking would show in the
    // counts: the result must be a1 with its closing posting, 2 in all. With one posting in the
    // operation there is no link either, and the two old ones are gone.
    auto a = argumenty({{kA1, kA, "202-1", "MPK1", "40.00", "0"}});
    a["pAKTUALIZUJ"] = Value("T");
    Wywolanie w = wywolaj("DodajWyciagBankowy_3_0_0", a);
    EXPECT_EQ(w.wynik, 0) << w.blad;
    EXPECT_TRUE(control().calls("API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY").empty());
    EXPECT_EQ(control().calls("USUN_KSIEGOWANIA_Z_DOKUMENTU").size(), 1u);
    EXPECT_EQ(dokumenty(), 1);
    EXPECT_EQ(ile("SELECT numer FROM dok_ksieg WHERE id_dokumentu_alt = ?", {Value(kWyciag)}), numer);
    // a1 and its operation's closing posting; nothing of the first posting.
    EXPECT_EQ(ksiegowaniaWyciagu(), 2);
    EXPECT_EQ(control().count("powiazania_wb"), 0);
}

// Refusals before anything of the statement is written.
TEST_F(WyciagBankowy, RefusalsEndTheCallWithTheirTexts) {
    // zmiany is laid over the arguments of the example, so each case differs from a good call in
    // one value. zalogowany tells whether the refusal writes a line under the method's name; the
    // empty packet, answered with -2, does not.
    struct Przypadek {
        const char* opis;
        std::map<std::string, Value> zmiany;
        int wynik;
        std::string blad;
        bool zalogowany;
    } przypadki[] = {
        {"a lower-case update flag", {{"pAKTUALIZUJ", Value("t")}}, -1,
         "Parametr \"pAKTUALIZUJ\" może przyjmować wartości \"T\" lub \"N\"", true},
        {"no profit centre", {{"pMPZ", Value("")}}, -1,
         "Parametry \"pMPZ\", \"pID_DOKUMENTU_ALT\", \"pSYMBOL_DOKUMENTU\" nie mogą być puste", true},
        {"an account number of the wrong length", {{"pRACHUNEK_BANKOWY", Value("123")}}, -1,
         "Podany rachunek bankowy nie jest poprawny!Błędna długość numeru konta bankowego w standardzie "
         "IBAN!\rOczekiwano: 26 (wraz z liczbą kontrolną)!",
         true},
        {"a wrong check digit", {{"pRACHUNEK_BANKOWY", Value("62109010140000071219812874")}}, -1,
         "Podany rachunek bankowy nie jest poprawny!", true},
        {"an empty packet", {{"pKsiegowania", Value(text::utf8ToUtf16(ksiegowania({})))}}, -2,
         "Błąd podczas wczytywania strumienia : Dataset jest pusty", false},
        {"a symbol not in the dictionary", {{"pSYMBOL_DOKUMENTU", Value("XX")}}, -1,
         "Nie odnaleziono w słowniku dokumentu o podanym symbolu -> XX", true},
        {"a symbol of another type", {{"pSYMBOL_DOKUMENTU", Value("FVS")}}, -1,
         "W słowniku znaleziono dokument o podanym symbolu, ale jest niezgodny z podanym typem -> FVS,WB", true},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.opis);
        control().clear();
        // The log grows from case to case, so the lines are counted before and after the call and
        // the difference is compared.
        const int przed = logLines("DodajWyciagBankowy_3_0_0");
        auto a = argumenty(przyklad());
        for (const auto& [k, v] : p.zmiany) a[k] = v;
        Wywolanie w = wywolaj("DodajWyciagBankowy_3_0_0", a);
        EXPECT_EQ(w.wynik, p.wynik);
        EXPECT_EQ(w.blad, p.blad);
        EXPECT_EQ(logLines("DodajWyciagBankowy_3_0_0") - przed, p.zalogowany ? 1 : 0);
        EXPECT_TRUE(control().calls("API_DODAJ_KSIEGOWANIE").empty());
        EXPECT_EQ(dokumenty(), 0);
        // The refusals come at different depths of the call, before and after the login, and each
        // must leave the connection closed.
        EXPECT_FALSE(modul().conn.connected());
    }
}

// A posting without an operation would reset the sums gathered so far: it
// ends the call before anything of the statement is written.
TEST_F(WyciagBankowy, APostingWithoutAnOperationEndsTheCallBeforeAnyWrite) {
    auto wiersze = przyklad();
    // Put between a1 and a2, while the sums of operation A are still being gathered; at the end of
    // the packet it would not show that they can be lost.
    wiersze.insert(wiersze.begin() + 1, {"{3B5C0D02-0000-4000-8000-00000000C001}", "", "201-1", "", "5.00", "0"});
    Wywolanie w = wywolaj("DodajWyciagBankowy_3_0_0", argumenty(wiersze));
    EXPECT_EQ(w.wynik, -1);
    EXPECT_EQ(w.blad, "Błąd podczas dodawania wyciągu bankowego [2]-> Księgowanie "
                      "{3B5C0D02-0000-4000-8000-00000000C001} nie należy do żadnej operacji bankowej");
    // The header is the first write of the statement, so its absence shows that the postings are
    // checked before the statement is begun.
    EXPECT_TRUE(control().calls("API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY").empty());
    EXPECT_EQ(dokumenty(), 0);
}

// One step of a failure walk. nth counts the calls of procedura within one service call; a null
// procedura stands for a commit, and nth is then the number of that commit. prefiks is the text
// expected in front of the injected "odmowa".
struct Zapis {
    const char* procedura;
    int nth;
    const char* prefiks;
};

// An injected failure at each write of the statement leaves nothing of it,
// a new one or an updated one: the old postings stay when the update fails.
TEST_F(WyciagBankowy, FaultWalkLeavesTheWholeStatementOrNothingOfTheCall) {
    // Follows the order of the writes. Account 1 is the closing account, with a text of its own,
    // and account 3 is that of the second posting. Postings 1 and 2 each have a link after them, 3
    // closes operation A, 4 is b1 and 5 closes B.
    const Zapis zapisy[] = {
        {"SPRAWDZ_UTWORZ_KONTO", 1, "Błąd podczas tworzenia konta zamykającego WB-> "},
        {"SPRAWDZ_UTWORZ_KONTO", 3, "Błąd podczas tworzenia konta -> "},
        {"API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY", 1, "Błąd podczas dodawania dokumentu -> "},
        {"USUN_KSIEGOWANIA_Z_DOKUMENTU", 1, "Wystąpił błąd podczas usuwania dokumentu -> "},
        {"API_DODAJ_KSIEGOWANIE", 1, "Błąd podczas księgowania wyciągów bankowych -> "},
        {"API_POWIAZANIA_WB", 1, "Błąd podczas księgowania wyciągów bankowych -> "},
        {"API_DODAJ_KSIEGOWANIE", 2, "Błąd podczas księgowania wyciągów bankowych -> "},
        {"API_POWIAZANIA_WB", 2, "Błąd podczas księgowania wyciągów bankowych -> "},
        {"API_DODAJ_KSIEGOWANIE", 3, "Błąd podczas księgowania wyciągów bankowych -> "},
        {"API_DODAJ_KSIEGOWANIE", 4, "Błąd podczas księgowania wyciągów bankowych -> "},
        {"API_DODAJ_KSIEGOWANIE", 5, "Błąd podczas księgowania wyciągów bankowych -> "},
        {nullptr, 5, "Błąd podczas księgowania wyciągów bankowych -> "},  // the statement's commit
    };
    for (const bool aktualizacja : {false, true}) {
        for (const auto& z : zapisy) {
            const bool usuwanie = z.procedura && std::string(z.procedura) == "USUN_KSIEGOWANIA_Z_DOKUMENTU";
            const bool naglowek = z.procedura && std::string(z.procedura) == "API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY";
            // Leaves out the steps that do not occur: the removal of postings when the statement
            // is new, and the header when it is an update. For the removal with aktualizacja false
            // the two flags differ, so it is skipped; with true they agree and it runs. For the
            // header it is the other way round.
            if (usuwanie != aktualizacja && (usuwanie || naglowek)) continue;
            SCOPED_TRACE(std::string(z.procedura ? z.procedura : "commit") + " #" + std::to_string(z.nth) +
                         (aktualizacja ? " (update)" : ""));
            control().exec("DELETE FROM powiazania_wb");
            control().exec("DELETE FROM ksiegowania");
            control().exec("DELETE FROM dok_ksieg");
            // The earlier booking is made before the failure is set up, so it goes through and the
            // failure meets the update that follows.
            if (aktualizacja) {
                ASSERT_EQ(wywolaj("DodajWyciagBankowy_3_0_0", argumenty(przyklad())).wynik, 0);
            }
            control().clear();
            // Four accounts are made before the statement: the commit of the
            // statement is the fifth.
            if (z.procedura)
                control().injectFailure(z.procedura, z.nth, "odmowa");
            else
                control().injectCommitFailure(z.nth, "odmowa");
            auto a = argumenty(przyklad());
            if (aktualizacja) a["pAKTUALIZUJ"] = Value("T");
            Wywolanie w = wywolaj("DodajWyciagBankowy_3_0_0", a);
            EXPECT_EQ(w.wynik, -1);
            EXPECT_EQ(w.blad, std::string(z.prefiks) + "odmowa");
            // After a failed update the counts are those of the earlier booking: 1 document, 3
            // postings with 2 closing ones, 2 links. A statement emptied and not filled again
            // would show fewer.
            EXPECT_EQ(dokumenty(), aktualizacja ? 1 : 0);
            EXPECT_EQ(ksiegowaniaWyciagu(), aktualizacja ? 5 : 0);
            EXPECT_EQ(control().count("powiazania_wb"), aktualizacja ? 2 : 0);
            const std::vector<std::string> t = transakcje();
            ASSERT_FALSE(t.empty());
            // The failed call has to end with its transaction undone, whichever write was refused,
            // the account transactions included.
            EXPECT_EQ(t.back(), "ROLLBACK");
            EXPECT_FALSE(modul().ListaZamykaniaWB);
        }
    }
}

// --- by handling kind

class WyciagRozszerzony : public WyciagBankowy {
protected:
    void SetUp() override {
        WyciagBankowy::SetUp();
        control().exec("UPDATE ustawienia SET wartosc = 'ROZSZERZONY' WHERE nazwa = 'RODZAJ_OBSLUGI_WB'");
    }
    // Operations A and B and a cancelled C; the postings of the example
    // and one of C.
    std::map<std::string, Value> rozszerzone(std::vector<Wiersz> wiersze = przyklad()) {
        auto a = argumenty(wiersze);
        std::string f;
        for (const char* n : {"ANULOWANA", "ID_OPERACJI_ALT", "KOMENTARZ", "NAZWA", "TRANSAKCJA"})
            f += std::string("<FIELD attrname=\"") + n + "\" fieldtype=\"string\" WIDTH=\"40\"/>";
        f += "<FIELD attrname=\"LP\" fieldtype=\"i4\"/><FIELD attrname=\"BANK_WYDA\" fieldtype=\"r8\" "
             "SUBTYPE=\"Money\"/><FIELD attrname=\"BANK_PRZYJMIE\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>"
             "<FIELD attrname=\"DATA_ZAPLATY\" fieldtype=\"dateTime\"/>";
        // The payment date is 9 April while the statement is dated 10 April, so a test can tell
        // which of the two an operation is booked with.
        auto op = [](const char* id, const char* lp, const char* anulowana, const char* wyda, const char* przyjmie) {
            return std::string("<ROW ANULOWANA=\"") + anulowana + "\" ID_OPERACJI_ALT=\"" + id + "\" LP=\"" + lp +
                   "\" KOMENTARZ=\"op " + lp + "\" NAZWA=\"Kontrahent " + lp + "\" TRANSAKCJA=\"T/" + lp +
                   "\" BANK_WYDA=\"" + wyda + "\" BANK_PRZYJMIE=\"" + przyjmie +
                   "\" DATA_ZAPLATY=\"20260409T00:00:00000\"/>";
        };
        // The bank amounts match the postings: A takes in 70.00, which is 100 less 30, and B pays
        // out 50.00. C is marked cancelled, and its 10.00 must not be booked anywhere.
        const std::string rows = op(kA, "1", "N", "0", "70.00") + op(kB, "2", "N", "50.00", "0") +
                                 op(kC, "3", "T", "0", "10.00");
        a["pPozycje"] = Value(text::utf8ToUtf16(
            "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" + f +
            "</FIELDS><PARAMS/></METADATA><ROWDATA>" + rows + "</ROWDATA></DATAPACKET>"));
        a["pWersjaProtokolu"] = Value(24);
        return a;
    }
    static constexpr const char* kC = "{3B5C0D02-0000-4000-8000-00000000C000}";
    static constexpr const char* kC1 = "{3B5C0D02-0000-4000-8000-00000000C001}";
    std::vector<Wiersz> zAnulowana() {
        auto w = przyklad();
        w.push_back({kC1, kC, "201-1", "", "0", "10.00"});
        return w;
    }
};

TEST_F(WyciagRozszerzony, OperationsAreBookedWithTheirPostingsAndACancelledOneIsSkipped) {
    Wywolanie w = wywolaj("HurtWyciagBankowyDodaj", rozszerzone(zAnulowana()));
    ASSERT_EQ(w.hr, 0) << w.bladCom;
    EXPECT_EQ(w.blad, "");
    EXPECT_EQ(w.wynik, 0);
    // Five pairs for accounts, the closing one and four postings, then the statement in one
    // transaction. Each operation is written before its postings, and there are neither links nor
    // closing postings: the bank side is booked with the operation.
    const std::vector<std::string> kolejnosc = {
        "BEGIN", "COMMIT", "BEGIN", "COMMIT", "BEGIN", "COMMIT", "BEGIN", "COMMIT", "BEGIN", "COMMIT",
        "BEGIN", "header", std::string("operation ") + kA, std::string("posting ") + kA1,
        std::string("posting ") + kA2, std::string("operation ") + kB, std::string("posting ") + kB1, "COMMIT"};
    EXPECT_EQ(zapisy(), kolejnosc);

    auto op = control().calls("DODAJ_WYCIAG_BANKOWY").at(0);
    // BANK_PRZYJMIE goes to the debit amount and BANK_WYDA to the credit one, so A has 70 and 0.
    // KONTO stays empty, the closing account travels as @P_KONTO_RACHUNKU, and the date checked
    // after the loop is the operation's own.
    const std::vector<std::pair<const char*, std::string>> operacja = {
        {"@P_ID_POZYCJI_ALT", kA},    {"@P_ID_DOKUMENTU_ALT", kWyciag}, {"@P_LP", "1"},
        {"@P_KOMENTARZ", "op 1"},     {"@P_NAZWA", "Kontrahent 1"},     {"@P_KWOTA_MA", "0"},
        {"@P_KWOTA_WN", "70"},        {"@P_KONTO", ""},                 {"@P_KURS", "0"},
        {"@P_ID_MPK", "1"},           {"@P_ID_MPK_BANK", "1"},          {"@P_TRANSAKCJA", "T/1"},
        {"@P_PROCEDURA", ""},         {"@P_ID_WPISU_MWO", "Null"},      {"@P_IMPORT_PRZELEWOW", "N"},
        {"@P_KONTO_RACHUNKU", "130"}};
    for (const auto& [name, value] : operacja) EXPECT_EQ(op.param(name).debugText(), value) << name;
    EXPECT_EQ(op.param("@P_DATA_WYSTAWIENIA").asDate().days, dzien(2026, 4, 9).days);

    auto postings = control().calls("API_DODAJ_KSIEGOWANIE");
    ASSERT_EQ(postings.size(), 3u);
    // In this handling a posting names its operation in @ID_KSIEGOWANIA_RK, which the handling
    // from postings leaves null.
    EXPECT_EQ(postings[1].param("@ID_KSIEGOWANIA_RK").asString(), kA);
    EXPECT_EQ(postings[1].param("@KWOTA_MA").debugText(), "30");
    EXPECT_EQ(postings[2].param("@ID_KSIEGOWANIA_RK").asString(), kB);
    EXPECT_EQ(postings[2].param("@AUTO").asString(), "N");
    EXPECT_TRUE(postings[2].param("@KOREKTA").isNull());
    // The database books each operation's bank side on the named account;
    // nothing of the cancelled one.
    EXPECT_EQ(control().count("operacje_wb"), 2);
    // Looks for C from both sides: its posting by that posting's identifier, and anything else
    // booked for it by the operation's.
    EXPECT_EQ(ile("SELECT count(*) FROM ksiegowania WHERE id_ksiegowania_alt = ? OR id_ksiegowania_rk = ?",
                  {Value(kC1), Value(kC)}),
              0);
    // Its posting's account was made all the same (the fifth account).
    EXPECT_EQ(control().calls("SPRAWDZ_UTWORZ_KONTO").size(), 5u);
}

// The extended handling skips cancelled operations only: a posting marked
// cancelled inside an operation that is not is booked with its amounts.
TEST_F(WyciagRozszerzony, APostingMarkedCancelledInALiveOperationIsBookedWithItsAmounts) {
    std::vector<Wiersz> wiersze = przyklad();
    // Marks a2. In the handling from postings the same mark sends both amounts as 0; here the
    // 30.00 must stay and is stored as 300000.
    wiersze[1].anulowany = "T";
    Wywolanie w = wywolaj("HurtWyciagBankowyDodaj", rozszerzone(wiersze));
    ASSERT_EQ(w.hr, 0) << w.bladCom;
    ASSERT_EQ(w.wynik, 0) << w.blad;
    auto postings = control().calls("API_DODAJ_KSIEGOWANIE");
    ASSERT_EQ(postings.size(), 3u);
    EXPECT_EQ(postings[1].param("@ID_KSIEGOWANIA_ALT").asString(), kA2);
    EXPECT_EQ(postings[1].param("@KWOTA_MA").debugText(), "30");
    EXPECT_EQ(ile("SELECT count(*) FROM ksiegowania WHERE id_ksiegowania_alt = ? AND kwota_ma = 300000",
                  {Value(kA2)}),
              1);
}

// Each operation's postings follow it in packet order, found by the
// operation however its identifier is spelt: an operation whose postings
// another's split, and one named in small letters without braces.
TEST_F(WyciagRozszerzony, EachOperationTakesItsPostingsInPacketOrderWhateverTheirSpelling) {
    // Takes the 36 characters between the braces and puts them in small letters. The cast to
    // unsigned char is needed because tolower is undefined for negative values other than EOF.
    std::string b = std::string(kB).substr(1, 36);
    for (char& c : b) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::vector<Wiersz> wiersze = przyklad();
    // The spelling is changed while b1 is still at index 2. The swap then puts it between a1 and
    // a2, so the postings of A no longer stand together.
    wiersze[2].operacja = b;
    std::swap(wiersze[1], wiersze[2]);  // a1, b1, a2
    Wywolanie w = wywolaj("HurtWyciagBankowyDodaj", rozszerzone(wiersze));
    ASSERT_EQ(w.hr, 0) << w.bladCom;
    ASSERT_EQ(w.wynik, 0) << w.blad;
    const std::vector<std::string> z = zapisy();
    ASSERT_GE(z.size(), 7u);
    // The last seven entries run from the header to the COMMIT. The size check before it keeps
    // end() - 7 inside the vector when a call wrote less.
    const std::vector<std::string> zapisyOperacji(z.end() - 7, z.end());
    const std::vector<std::string> kolejnosc = {"header",
                                                std::string("operation ") + kA,
                                                std::string("posting ") + kA1,
                                                std::string("posting ") + kA2,
                                                std::string("operation ") + kB,
                                                std::string("posting ") + kB1,
                                                "COMMIT"};
    EXPECT_EQ(zapisyOperacji, kolejnosc);
    auto postings = control().calls("API_DODAJ_KSIEGOWANIE");
    ASSERT_EQ(postings.size(), 3u);
    EXPECT_EQ(postings[2].param("@ID_KSIEGOWANIA_ALT").asString(), kB1);
    // The posting is sent with the operation's identifier as the operations packet spells it, not
    // in the small letters of its own row.
    EXPECT_EQ(postings[2].param("@ID_KSIEGOWANIA_RK").asString(), kB);
}

// The answer is 90002 both times, for a new statement and for a replaced one, so it does not tell
// the caller whether anything was there before. The handling from postings answers 0 to a
// successful update.
TEST_F(WyciagRozszerzony, WithTheUpdateFlagANewStatementAnswers90002) {
    auto a = rozszerzone();
    a["pAKTUALIZUJ"] = Value("T");
    Wywolanie w = wywolaj("HurtWyciagBankowyDodaj", a);
    EXPECT_EQ(w.wynik, 90002) << w.blad;
    EXPECT_EQ(dokumenty(), 1);
    // Again: the old postings and operations go, the header stays.
    control().clear();
    w = wywolaj("HurtWyciagBankowyDodaj", a);
    EXPECT_EQ(w.wynik, 90002) << w.blad;
    EXPECT_EQ(control().calls("USUN_KSIEGOWANIA_Z_DOKUMENTU").size(), 1u);
    EXPECT_EQ(control().count("operacje_wb"), 2);
    EXPECT_EQ(ksiegowaniaWyciagu(), 5);  // three postings and two bank sides
}

// Every posting names an operation of the statement, and no operation
// comes twice; otherwise nothing is written.
TEST_F(WyciagRozszerzony, APostingOfNoOperationIsRefusedBeforeAnyWrite) {
    auto wiersze = przyklad();
    wiersze.push_back({"{3B5C0D02-0000-4000-8000-00000000D001}", "{3B5C0D02-0000-4000-8000-00000000D000}", "201-1",
                       "", "0", "1.00"});
    Wywolanie w = wywolaj("HurtWyciagBankowyDodaj", rozszerzone(wiersze));
    EXPECT_EQ(w.wynik, -1);
    EXPECT_EQ(w.blad, "Księgowanie {3B5C0D02-0000-4000-8000-00000000D001} "
                      "nie należy do żadnej operacji wyciągu ({3B5C0D02-0000-4000-8000-00000000D000})");
    // No account was made either: the match between postings and operations is checked before the
    // first write of any kind.
    EXPECT_TRUE(control().calls("SPRAWDZ_UTWORZ_KONTO").empty());
    EXPECT_EQ(dokumenty(), 0);

    auto powtorzona = rozszerzone();
    const std::string pozycje = text::utf16ToUtf8(powtorzona["pPozycje"].asWString());
    // Cuts the row of operation B out of the packet, up to and including its "/>", and puts it in
    // again behind the last row. The text is cut before </ROWDATA>, so both closing tags have to
    // be written anew.
    const std::string drugaB = pozycje.substr(pozycje.find("<ROW ANULOWANA=\"N\" ID_OPERACJI_ALT=\"" + std::string(kB)));
    powtorzona["pPozycje"] = Value(text::utf8ToUtf16(pozycje.substr(0, pozycje.find("</ROWDATA>")) +
                                                     drugaB.substr(0, drugaB.find("/>") + 2) + "</ROWDATA></DATAPACKET>"));
    w = wywolaj("HurtWyciagBankowyDodaj", powtorzona);
    EXPECT_EQ(w.wynik, -1);
    EXPECT_EQ(w.blad, std::string("Operacja ") + kB + " występuje w wyciągu więcej niż raz");
    EXPECT_EQ(dokumenty(), 0);
}

TEST_F(WyciagRozszerzony, ChecksComeInTheirOrderAndPacketsMustHaveRows) {
    auto a = rozszerzone();
    // Two wrong values at once: the answer names the currency, so that check comes before the one
    // of the update flag.
    a["pSYMBOL_WALUTY"] = Value("EUR");
    a["pAKTUALIZUJ"] = Value("x");
    EXPECT_EQ(wywolaj("HurtWyciagBankowyDodaj", a).blad, "Waluta tylko PLN");
    a = rozszerzone();
    a["pPozycje"] = Value(text::utf8ToUtf16(pakiet({"ID_OPERACJI_ALT"}, {}, {})));
    Wywolanie w = wywolaj("HurtWyciagBankowyDodaj", a);
    EXPECT_EQ(w.wynik, -2);
    EXPECT_EQ(w.blad, "Błąd podczas wczytywania strumienia : Brak pozycji raportu kasowego");
    // The braces make an empty list of postings and not the default example, so the operations
    // packet has rows and the postings packet has none. The case before it is the reverse.
    a = rozszerzone({});
    w = wywolaj("HurtWyciagBankowyDodaj", a);
    EXPECT_EQ(w.wynik, -2);
    EXPECT_EQ(w.blad, "Błąd podczas wczytywania strumienia : Brak księgowań");
}

TEST_F(WyciagRozszerzony, FaultWalkLeavesNothingOfTheStatement) {
    // Account 2 is that of the first posting, since the closing account comes first and names
    // itself in its text. Postings 1 and 2 belong to A, and the third follows operation B. The
    // default example needs four accounts, so the statement's commit is again the fifth.
    const Zapis zapisy[] = {
        {"SPRAWDZ_UTWORZ_KONTO", 1, "Błąd podczas tworzenia konta zamykającego WB (Konto zamykające:130) -> "},
        {"SPRAWDZ_UTWORZ_KONTO", 2, "Błąd podczas tworzenia konta -> "},
        {"API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY", 1, "Błąd podczas dodawania dokumentu -> "},
        {"DODAJ_WYCIAG_BANKOWY", 1, "Błąd podczas księgowania wyciągów bankowych -> "},
        {"API_DODAJ_KSIEGOWANIE", 1, "Błąd podczas księgowania wyciągów bankowych -> "},
        {"API_DODAJ_KSIEGOWANIE", 2, "Błąd podczas księgowania wyciągów bankowych -> "},
        {"DODAJ_WYCIAG_BANKOWY", 2, "Błąd podczas księgowania wyciągów bankowych -> "},
        {"API_DODAJ_KSIEGOWANIE", 3, "Błąd podczas księgowania wyciągów bankowych -> "},
        {nullptr, 5, "Błąd podczas księgowania wyciągów bankowych -> "},
    };
    for (const auto& z : zapisy) {
        SCOPED_TRACE(std::string(z.procedura ? z.procedura : "commit") + " #" + std::to_string(z.nth));
        // No rows are deleted between the rounds: each one must leave the tables empty, so
        // anything left by a failed round would also show in the next.
        control().clear();
        if (z.procedura)
            control().injectFailure(z.procedura, z.nth, "odmowa");
        else
            control().injectCommitFailure(z.nth, "odmowa");
        Wywolanie w = wywolaj("HurtWyciagBankowyDodaj", rozszerzone());
        EXPECT_EQ(w.wynik, -1);
        EXPECT_EQ(w.blad, std::string(z.prefiks) + "odmowa");
        EXPECT_EQ(dokumenty(), 0);
        EXPECT_EQ(control().count("ksiegowania"), 0);
        EXPECT_EQ(control().count("operacje_wb"), 0);
    }
}

// The standard handling is the posting from postings: its answer, texts
// and writes; the operations packet is not read.
TEST_F(WyciagBankowy, TheStandardHandlingBooksFromThePostingsAlone) {
    auto a = argumenty(przyklad());
    a["pPozycje"] = Value(u"");
    a["pWersjaProtokolu"] = Value(24);
    Wywolanie w = wywolaj("HurtWyciagBankowyDodaj", a);
    EXPECT_EQ(w.wynik, 0) << w.blad;
    EXPECT_EQ(control().calls("API_DODAJ_KSIEGOWANIE").size(), 5u);
    EXPECT_TRUE(control().calls("DODAJ_WYCIAG_BANKOWY").empty());
    // The first call booked the statement, so the same one again is refused. That refusal gives
    // the single log line, and the line stands under DodajWyciagBankowy_3_0_0 although the caller
    // used the other method.
    EXPECT_EQ(wywolaj("HurtWyciagBankowyDodaj", a).wynik, 90001);
    EXPECT_EQ(logLines("DodajWyciagBankowy_3_0_0"), 1);
    EXPECT_FALSE(modul().conn.connected());
}

TEST_F(WyciagBankowy, OnlyExactlyStandardSelectsTheStandardHandling) {
    for (const char* rodzaj : {"standardowy", "", "ROZSZERZONY"}) {
        SCOPED_TRACE(rodzaj);
        control().exec("UPDATE ustawienia SET wartosc = ? WHERE nazwa = 'RODZAJ_OBSLUGI_WB'", {Value(rodzaj)});
        control().clear();
        auto a = argumenty(przyklad());
        // A packet with fields and no rows tells the two handlings apart: the extended one reads
        // it and answers that there are no positions, while the standard one would not look at it.
        a["pPozycje"] = Value(text::utf8ToUtf16(pakiet({"ID_OPERACJI_ALT"}, {}, {})));
        EXPECT_EQ(wywolaj("HurtWyciagBankowyDodaj", a).blad,
                  "Błąd podczas wczytywania strumienia : Brak pozycji raportu kasowego");
    }
}

TEST_F(WyciagBankowy, TheDumpListsThePacketsRightAfterTheLogin) {
    writeIni("TESTOWANIE=t\r\n");
    object->Release();
    object = new service::KsiegowanieObiekt();
    auto a = argumenty(przyklad());
    a["pPozycje"] = Value(u"P");
    // A single letter cannot be read as a packet, and the answer of the call is not looked at: the
    // dump must be in the log whatever becomes of the call after the login.
    a["pKsiegowania"] = Value(u"K");
    a["pMPZ"] = Value("");
    wywolaj("HurtWyciagBankowyDodaj", a);
    // Unlike the dump of the cash report, this one carries the method's name in brackets. The
    // match is exact, so a label with a changed blank or a changed place in the order fails the
    // test.
    const std::string oczekiwany =
        "(HurtWyciagBankowyDodaj) - PARAMETRY:\r\n    pLogin: test\r\n    pPozycje:P\r\n    pKsiegowania:K\r\n"
        "    pID_FIRMY: 1\r\n    pMPZ: \r\n    pID_DOKUMENTU_ALT:" +
        std::string(kWyciag) + "\r\n    pSYMBOL_DOKUMENTU:WB\r\n    pMIESIAC: 4\r\n    pROK: 2026\r\n"
        "    pDATA_WYSTAWIENIA: 2026-04-10 00:00:00\r\n    pAKTUALIZUJ: N\r\n    pRACHUNEK_BANKOWY: " +
        kRachunek + "\r\n    pNUMER_WYCIAGU: 12/2026\r\n    pSYMBOL_WALUTY: PLN\r\n"
        "    pZAMYKAC_KAZDA_OPERACJE: T\r\n    pKONTO_ZAMYKAJACE: 130\r\n";
    EXPECT_NE(log().find(oczekiwany), std::string::npos) << log();
}

}  // namespace
}  // namespace dravolen::testing
