// Confirming the VAT correction of a posted register and listing the
// confirmed corrections, in both protocol versions of each.
#include <gtest/gtest.h>

#include "tests/faktury/faktury_fixture.h"

namespace dravolen::testing {
namespace {

// Runs the confirmation and the list calls in both protocol versions and checks what the caller
// gets back against what the journal, the register and the log show. A test mostly posts a
// register under kKlucz, sends a Potwierdzenie through potwierdz, then reads the result with
// kolumna or lista. The journal keeps growing until control().clear(), so tests that count calls
// or compare przebieg clear it after their setup or at the start of a round. Texts are compared as
// UTF-8, while the log is in windows-1250 and is converted wherever Polish letters matter.
constexpr const char* kKlucz = "{6B1D2C3A-0000-4000-8000-0000000000C1}";
constexpr const char* kInnyKlucz = "{6B1D2C3A-0000-4000-8000-0000000000C2}";
constexpr const char* kProcedura = "API_POTWIERDZ_KOREKTE_REJESTRU_VAT";
constexpr const char* kLista = "API_LISTA_POTWIERDZONYCH_KOREKT_XML";

// Chooses which COM method potwierdz and lista call. The two differ in more than their parameters:
// the transaction, the dump in the log and the way a failed list is reported differ too.
enum class Wersja { Pierwsza, W9_1_0 };

// The arguments of one confirmation. Untouched, it confirms kKlucz with a good login and three
// Null dates, so a test sets just what it is about. potwKorKlient has no place in the first
// version's signature and is dropped there by potwierdz.
struct Potwierdzenie {
    Wersja wersja = Wersja::W9_1_0;
    std::string login = "test";
    std::string klucz = kKlucz;
    com::VARIANT obPodatk = com::makeNull();
    com::VARIANT potwKor = com::makeNull();
    com::VARIANT potwKorKlient = com::makeNull();
};

com::VARIANT data(double d) { return com::makeDate(d); }

class Korekty : public FakturyTest {
protected:
    // Calls the method of p.wersja and gathers its COM result, wynik and error text in one Wynik.
    // Nothing is asserted here, so the same helper serves both successes and failures.
    Wynik potwierdz(const Potwierdzenie& p) {
        OutText blad;
        Text login(p.login.c_str()), klucz(p.klucz.c_str());
        // Neither 0 nor -1, the two results the tests expect, so a method that returns without
        // writing its result is noticed.
        com::LONG wynik = 12345;
        com::HRESULT hr =
            p.wersja == Wersja::Pierwsza
                ? object->HurtPotwierdzKorekteRejestruVAT(login, &blad, 24, klucz, p.obPodatk, p.potwKor, &wynik)
                : object->HurtPotwierdzKorekteRejestruVAT_9_1_0(login, &blad, 24, klucz, p.obPodatk, p.potwKor,
                                                                 p.potwKorKlient, &wynik);
        Wynik w;
        zakoncz(w, hr, wynik);
        w.blad = blad.str();
        return w;
    }

    // Sends pakiet and reads the answer from the same in/out text. When the method leaves the
    // packet alone, dane equals what was sent, which the tests of refused and failed lists rely
    // on.
    Wynik lista(Wersja wersja, const std::string& pakiet, int firma = 1) {
        OutText blad;
        InOutText dane(pakiet);
        Text login("test");
        com::LONG wynik = 12345;
        com::HRESULT hr = wersja == Wersja::Pierwsza
                              ? object->HurtListaPotwierdzonychKorekt(login, &blad, firma, &dane, &wynik)
                              : object->HurtListaPotwierdzonychKorekt_9_1_0(login, &blad, firma, &dane, &wynik);
        Wynik w;
        zakoncz(w, hr, wynik);
        w.blad = blad.str();
        w.dane = dane.str();
        return w;
    }

    // Reads one column of the register with the given key. The column name is joined into the SQL
    // because a placeholder cannot stand for an identifier, so pass literals there; the key is
    // bound as a parameter.
    Value kolumna(const char* nazwa, const std::string& klucz = kKlucz) {
        return jedna(std::string("SELECT ") + nazwa + " FROM rejestry_sprzedazy WHERE id_klucz_obcy = ?",
                     {Value(klucz)});
    }
};

// --- confirmations

struct DatyPotwierdzenia {
    // Also becomes the last part of the GoogleTest name, so it must be unique within the suite and
    // made of letters, digits and underscores.
    const char* nazwa;
    Wersja wersja;
    // Null stands for a date not given. potwKorKlient must stay Null in a first version case:
    // potwierdz does not pass it on, yet the test compares it with the stored column.
    Value obPodatk, potwKor, potwKorKlient;  // the caller's dates
    // What reaches the procedure (Null for a parameter the version has not):
    // the caller's confirmation date goes to @DATA_POTW_KOR in the first
    // version and to @P_DATA_POTW_KOR_KLIENT in 9_1_0, whose customer's date
    // goes to @DATA_POTW_KOR. The register stores each date under its name.
    Value doPotwKor, doPotwKorKlient;
    // The expected commands and procedure calls, in order, as the fixture's przebieg returns them.
    std::vector<std::string> przebieg;
};

// GoogleTest finds this by argument-dependent lookup and so prints the case's name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const DatyPotwierdzenia& c, std::ostream* os) { *os << c.nazwa; }

class DatyKorekty : public Korekty, public ::testing::WithParamInterface<DatyPotwierdzenia> {};

// Follows each date along its whole way: from the caller, through the procedure's parameters, into
// the register's columns. The parameters and the columns are checked apart because in 9_1_0 the
// names cross over between them.
TEST_P(DatyKorekty, EachDateReachesItsParameterAndTheRegister) {
    const DatyPotwierdzenia& c = GetParam();
    zaksieguj(kKlucz);
    // Posting the register leaves its own entries in the journal; without this they would turn up
    // in przebieg.
    control().clear();
    Potwierdzenie p;
    p.wersja = c.wersja;
    p.obPodatk = com::variantFromValue(c.obPodatk);
    p.potwKor = com::variantFromValue(c.potwKor);
    p.potwKorKlient = com::variantFromValue(c.potwKorKlient);
    Wynik w = potwierdz(p);
    EXPECT_EQ(w.hr, com::S_OK);
    EXPECT_EQ(w.wynik, 0);
    EXPECT_EQ(w.blad, "");

    auto calls = control().calls(kProcedura);
    ASSERT_EQ(calls.size(), 1u);
    const auto& call = calls[0];
    EXPECT_EQ(call.param("@ID_KLUCZ_OBCY"), Value(kKlucz));
    EXPECT_EQ(call.param("@DATA_OB_PODATK"), c.obPodatk);
    // In the case W9_1_0 the caller sends 21 March as potwKor and 22 March 10:30 as potwKorKlient.
    // This parameter must then hold the 22nd and @P_DATA_POTW_KOR_KLIENT the 21st, yet the columns
    // read further down hold the 21st in data_potw_kor and the 22nd in data_potw_kor_klient.
    EXPECT_EQ(call.param("@DATA_POTW_KOR"), c.doPotwKor);
    // The first version must not send the parameter at all; sending it as Null would fail here.
    if (c.wersja == Wersja::Pierwsza)
        EXPECT_FALSE(call.hasParam("@P_DATA_POTW_KOR_KLIENT"));
    else
        EXPECT_EQ(call.param("@P_DATA_POTW_KOR_KLIENT"), c.doPotwKorKlient);
    EXPECT_EQ(przebieg({kProcedura}), c.przebieg);

    // The column reads back as a plain day number, not as a DateTime, so the expected date is
    // reduced to its days. The fraction is the time of day: 10:30 adds 0.4375. Null stays Null.
    auto zapisana = [](const Value& v) { return v.isNull() ? v : Value(v.asDate().days); };
    EXPECT_EQ(kolumna("data_ob_podatk"), zapisana(c.obPodatk));
    EXPECT_EQ(kolumna("data_potw_kor"), zapisana(c.potwKor));
    EXPECT_EQ(kolumna("data_potw_kor_klient"), zapisana(c.potwKorKlient));
    // The module must not keep its database connection open once the call has returned.
    EXPECT_FALSE(modul().conn.connected());
}

// Three different days, so that two swapped dates cannot pass as equal. The customer's date also
// has a time, which would expose a cut to the whole day.
const DateTime kObPodatk{oleDate(2026, 3, 20)}, kPotwKor{oleDate(2026, 3, 21)},
    kKlient{oleDate(2026, 3, 22, 10, 30)};
const std::vector<std::string> kBezTransakcji = {kProcedura};
// Version 9_1_0 wraps the procedure in a transaction, while the first version issues no command of
// its own around it.
const std::vector<std::string> kWTransakcji = {"NONE", "BEGIN", kProcedura, "COMMIT"};

// Each version runs with its dates and with none. W9_1_0BezDatyKlienta adds the mixed case:
// @DATA_POTW_KOR gets Null although the caller gave a confirmation date, because that date goes to
// the other parameter.
INSTANTIATE_TEST_SUITE_P(
    Wersje, DatyKorekty,
    ::testing::Values(
        DatyPotwierdzenia{"Pierwsza", Wersja::Pierwsza, kObPodatk, kPotwKor, Value(), kPotwKor, Value(),
                          kBezTransakcji},
        DatyPotwierdzenia{"PierwszaBezDat", Wersja::Pierwsza, Value(), Value(), Value(), Value(), Value(),
                          kBezTransakcji},
        DatyPotwierdzenia{"W9_1_0", Wersja::W9_1_0, kObPodatk, kPotwKor, kKlient, kKlient, kPotwKor, kWTransakcji},
        DatyPotwierdzenia{"W9_1_0BezDatyKlienta", Wersja::W9_1_0, kObPodatk, kPotwKor, Value(), Value(), kPotwKor,
                          kWTransakcji},
        DatyPotwierdzenia{"W9_1_0BezDat", Wersja::W9_1_0, Value(), Value(), Value(), Value(), Value(),
                          kWTransakcji}),
    [](const auto& info) { return std::string(info.param.nazwa); });

// The dump belongs to successful calls too, not just to failed ones.
TEST_F(Korekty, TheDumpOfVersion9_1_0IsWrittenOnEveryCallInItsOwnForm) {
    zaksieguj(kKlucz);
    Potwierdzenie p;
    p.obPodatk = data(oleDate(2026, 3, 20));
    p.potwKor = data(oleDate(2026, 3, 21, 8, 5));
    ASSERT_EQ(potwierdz(p).wynik, 0);
    // Shows the three forms of a date in the dump: a date at midnight is written without a time,
    // 8:05 gives 08:05:00 with seconds, and Null gives [NULL]. The expected text is plain ASCII,
    // so the log is searched without conversion.
    EXPECT_NE(log().find("(HurtPotwierdzKorekteRejestruVAT_9_1_0) - \r\nPARAMETRY:\r\npLogin: test\r\n"
                         "pID_KLUCZ_OBCY: {6B1D2C3A-0000-4000-8000-0000000000C1}\r\n"
                         "pDATA_OB_PODATK:2026-03-20\r\npDATA_POTW_KOR:2026-03-21 08:05:00\r\n"
                         "pDATA_POTW_KOR_KLIENT:[NULL]\r\n"),
              std::string::npos)
        << log();
    // The first version writes none.
    const std::string przed = log();
    p.wersja = Wersja::Pierwsza;
    ASSERT_EQ(potwierdz(p).wynik, 0);
    // The whole log is compared, so the first version may add no entry of any kind on success.
    EXPECT_EQ(log(), przed);
}

// Covers two points of failure. The key "abc" fails on conversion before the procedure is
// recorded, so przebieg lacks its name; kInnyKlucz is a proper identifier without a register and
// fails in the procedure itself. In 9_1_0 both must end in ROLLBACK.
TEST_F(Korekty, AFailedConfirmationAnswersItsTextAndVersion9_1_0AddsTheDumpAndRollsBack) {
    zaksieguj(kKlucz);
    const std::string prefiks = "Wystąpił błąd podczas potwierdzania korekty-> ";
    const std::string nieGuid = "Conversion failed when converting from a character string to uniqueidentifier.";
    const std::string brak = std::string("Nie odnaleziono rejestru VAT o kluczu ") + kInnyKlucz;
    struct Przypadek {
        Wersja wersja;
        std::string klucz;
        std::string blad;
        std::vector<std::string> przebieg;
    } przypadki[] = {
        {Wersja::Pierwsza, "abc", prefiks + nieGuid, {}},
        {Wersja::W9_1_0, "abc",
         prefiks + nieGuid +
             "\r\nPARAMETRY:\r\npLogin: test\r\npID_KLUCZ_OBCY: abc\r\npDATA_OB_PODATK:2026-03-20\r\n"
             "pDATA_POTW_KOR:[NULL]\r\npDATA_POTW_KOR_KLIENT:[NULL]",
         {"NONE", "BEGIN", "ROLLBACK"}},
        {Wersja::Pierwsza, kInnyKlucz, prefiks + brak, {kProcedura}},
        {Wersja::W9_1_0, kInnyKlucz,
         prefiks + brak + "\r\nPARAMETRY:\r\npLogin: test\r\npID_KLUCZ_OBCY: " + kInnyKlucz +
             "\r\npDATA_OB_PODATK:2026-03-20\r\npDATA_POTW_KOR:[NULL]\r\npDATA_POTW_KOR_KLIENT:[NULL]",
         {"NONE", "BEGIN", kProcedura, "ROLLBACK"}},
    };
    // The order of the cases matters for the log check: the first version's text is also the
    // beginning of the 9_1_0 text for the same key. Run the other way round, the earlier 9_1_0
    // entry would satisfy the search for it.
    for (const auto& c : przypadki) {
        SCOPED_TRACE(c.klucz);
        control().clear();
        Potwierdzenie p;
        p.wersja = c.wersja;
        p.klucz = c.klucz;
        p.obPodatk = data(oleDate(2026, 3, 20));
        Wynik w = potwierdz(p);
        EXPECT_EQ(w.hr, com::S_OK);
        // A failed confirmation is still a successful COM call: S_OK with -1 and a text, in both
        // versions.
        EXPECT_EQ(w.wynik, -1);
        EXPECT_EQ(w.blad, c.blad);
        EXPECT_NE(text::cp1250ToUtf8(log()).find(c.blad), std::string::npos);
        EXPECT_EQ(przebieg({kProcedura}), c.przebieg);
        // Looks at the register under kKlucz, not at the key of the case. The caller sent 20
        // March, so a date here would mean that the failed call had changed another register.
        EXPECT_TRUE(kolumna("data_ob_podatk").isNull());
        EXPECT_FALSE(modul().conn.connected());
    }
}

// No register is posted, since the call has to end before it needs one.
TEST_F(Korekty, AFailedLoginEndsTheCallBeforeTheProcedure) {
    for (Wersja wersja : {Wersja::Pierwsza, Wersja::W9_1_0}) {
        control().clear();
        Potwierdzenie p;
        p.wersja = wersja;
        p.login = "nieznany";
        Wynik w = potwierdz(p);
        EXPECT_EQ(w.wynik, -1);
        // Just the beginning of the text is fixed; what follows the arrow is left open and is
        // printed when the check fails.
        EXPECT_EQ(w.blad.rfind("Wystąpił błąd podczas logowania -> ", 0), 0u) << w.blad;
        EXPECT_TRUE(control().calls(kProcedura).empty());
        // Even 9_1_0 writes no parameter dump when the login fails.
        EXPECT_EQ(log().find("PARAMETRY:"), std::string::npos);
    }
}

// The procedure is made to return 2, and the caller must still get 0 with an empty text. The count
// of one call shows that the value does not cause a second attempt either.
TEST_F(Korekty, TheProceduresReturnValueDoesNotChangeTheAnswer) {
    zaksieguj(kKlucz);
    for (Wersja wersja : {Wersja::Pierwsza, Wersja::W9_1_0}) {
        control().clear();
        accountingdb::ForcedAnswer dwa;
        dwa.returnValue = 2;
        control().forceAnswer(kProcedura, 1, dwa);
        Potwierdzenie p;
        p.wersja = wersja;
        Wynik w = potwierdz(p);
        EXPECT_EQ(w.wynik, 0);
        EXPECT_EQ(w.blad, "");
        EXPECT_EQ(control().calls(kProcedura).size(), 1u);
    }
}

// An omitted argument has no text form: the dump cannot be built, its text
// stays in pblad, and the procedure takes the date as Null.
TEST_F(Korekty, ADumpThatCannotBeBuiltIsReportedAndTheConfirmationGoesOn) {
    zaksieguj(kKlucz);
    const std::string konwersja = "Błąd konwersji parametrów -> Could not convert variant of type (Error) into type (String)";
    Potwierdzenie p;
    // COM marks an omitted optional argument with this error code. It is not the same as a Null
    // variant, which the dump can write as [NULL].
    p.obPodatk = com::makeError(com::DISP_E_PARAMNOTFOUND);
    p.potwKor = data(oleDate(2026, 3, 21));
    Wynik w = potwierdz(p);
    EXPECT_EQ(w.wynik, 0);
    // The result is 0 although the error text is not empty, so it is wynik that tells whether the
    // confirmation succeeded, not the text.
    EXPECT_EQ(w.blad, konwersja);
    EXPECT_NE(text::cp1250ToUtf8(log()).find("(HurtPotwierdzKorekteRejestruVAT_9_1_0) - " + konwersja), std::string::npos);
    EXPECT_EQ(log().find("PARAMETRY:"), std::string::npos);
    auto calls = control().calls(kProcedura);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].param("@DATA_OB_PODATK").isNull());
    EXPECT_EQ(kolumna("data_potw_kor"), Value(oleDate(2026, 3, 21)));

    // A confirmation that then fails answers its own failure, without a dump.
    p.klucz = "abc";
    // The same p is sent again, still with the omitted date. The text of the new failure replaces
    // the conversion text and is not joined to it.
    w = potwierdz(p);
    EXPECT_EQ(w.wynik, -1);
    EXPECT_EQ(w.blad, "Wystąpił błąd podczas potwierdzania korekty-> Conversion failed when converting from a "
                      "character string to uniqueidentifier.");
}

// --- lists

std::string listaFaktur(const std::vector<std::string>& klucze, const std::string& deklaracja =
                                                                    "<?xml version=\"1.0\" standalone=\"yes\"?>") {
    // Builds a packet with one row per key, all with the same ID_FIRMY. No keys give a packet that
    // has its fields but no rows. The keys go into the XML as they are, without escaping, so they
    // must not contain quotes or markup.
    std::string rows;
    for (const auto& k : klucze)
        rows += "<ROW ID_FAKTURY=\"" + k + "\" ID_FIRMY=\"{F0000000-0000-4000-8000-000000000001}\"/>";
    return deklaracja + "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" + field("ID_FAKTURY", kGuid) +
           field("ID_FIRMY", kGuid) + "</FIELDS><PARAMS/></METADATA><ROWDATA>" + rows + "</ROWDATA></DATAPACKET>";
}

// The seven fields of the first version's answer, in the order the packet must have them, since
// the whole vector is compared. Version 9_1_0 has DATA_POTW_KOR_KLIENT after them.
const std::vector<std::string> kPolaListy = {"ID_FAKTURY",       "DATA_OB_PODATK", "DATA_POTW_KOR", "NAZWA_FAKTURY",
                                             "DATA_WYSTAWIENIA", "ID_FIRMY",       "ZNALEZIONO"};

// A confirmation of either version followed by the list answers each date
// under its own name.
TEST_F(Korekty, AConfirmationThenTheListAnswersEachDateUnderItsName) {
    zaksieguj(kKlucz);
    for (Wersja wersja : {Wersja::Pierwsza, Wersja::W9_1_0}) {
        SCOPED_TRACE(wersja == Wersja::Pierwsza ? "Pierwsza" : "W9_1_0");
        Potwierdzenie p;
        p.wersja = wersja;
        // Both rounds confirm the same register, so the days differ: 11 March first, then 21
        // March. With equal days the second round could pass on the date left by the first.
        p.potwKor = data(oleDate(2026, 3, wersja == Wersja::Pierwsza ? 11 : 21));
        p.potwKorKlient = data(oleDate(2026, 3, 22));
        ASSERT_EQ(potwierdz(p).wynik, 0);
        Wynik w = lista(wersja, listaFaktur({kKlucz}));
        ASSERT_EQ(w.wynik, 0) << w.blad;
        Wiersze r = czytaj(w.dane);
        ASSERT_EQ(r.wiersze.size(), 1u);
        EXPECT_EQ(r.pole(0, "DATA_POTW_KOR"), Value(DateTime{oleDate(2026, 3, wersja == Wersja::Pierwsza ? 11 : 21)}));
        if (wersja == Wersja::W9_1_0) {
            EXPECT_EQ(r.pole(0, "DATA_POTW_KOR_KLIENT"), Value(DateTime{oleDate(2026, 3, 22)}));
        }
    }
}

// Asks for a posted and an unknown key in one packet. Both must come back as rows in the order
// sent, told apart by ZNALEZIONO: "T" with the register's data, "N" with the key and a Null date.
TEST_F(Korekty, TheListAnswersTheProceduresRowsWithTheFieldsOfItsVersion) {
    zaksieguj(kKlucz);
    Potwierdzenie p;
    p.potwKor = data(oleDate(2026, 3, 21));
    p.potwKorKlient = data(oleDate(2026, 3, 22));
    ASSERT_EQ(potwierdz(p).wynik, 0);
    for (Wersja wersja : {Wersja::Pierwsza, Wersja::W9_1_0}) {
        control().clear();
        const std::string pakiet = listaFaktur({kKlucz, kInnyKlucz});
        Wynik w = lista(wersja, pakiet);
        EXPECT_EQ(w.hr, com::S_OK);
        ASSERT_EQ(w.wynik, 0) << w.blad;
        EXPECT_EQ(w.blad, "");
        Wiersze r = czytaj(w.dane);
        std::vector<std::string> pola = kPolaListy;
        if (wersja == Wersja::W9_1_0) pola.push_back("DATA_POTW_KOR_KLIENT");
        EXPECT_EQ(r.pola, pola);
        ASSERT_EQ(r.wiersze.size(), 2u);
        EXPECT_EQ(r.pole(0, "ID_FAKTURY"), Value(kKlucz));
        EXPECT_EQ(r.pole(0, "ZNALEZIONO"), Value("T"));
        EXPECT_EQ(r.pole(0, "NAZWA_FAKTURY"), Value("FV/1/2026"));
        // This date and the invoice name are not set here; they come from the register that
        // zaksieguj posts with its defaults.
        EXPECT_EQ(r.pole(0, "DATA_WYSTAWIENIA"), Value(DateTime{oleDate(2026, 3, 15)}));
        EXPECT_EQ(r.pole(0, "DATA_POTW_KOR"), Value(DateTime{oleDate(2026, 3, 21)}));
        EXPECT_EQ(r.pole(0, "ID_FIRMY"), Value("{F0000000-0000-4000-8000-000000000001}"));
        if (wersja == Wersja::W9_1_0) {
            EXPECT_EQ(r.pole(0, "DATA_POTW_KOR_KLIENT"), Value(DateTime{oleDate(2026, 3, 22)}));
        }
        EXPECT_EQ(r.pole(1, "ID_FAKTURY"), Value(kInnyKlucz));
        EXPECT_EQ(r.pole(1, "ZNALEZIONO"), Value("N"));
        EXPECT_TRUE(r.pole(1, "DATA_POTW_KOR").isNull());

        // The procedure got the company and the caller's packet as XML
        // whose declaration names the encoding.
        auto calls = control().calls(kLista);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].param("@P_ID_FIRMY").asInt(), 1);
        const std::string xml = calls[0].param("@P_XML").asString();
        // The caller's declaration named no encoding, so it was added on the way. The two spaces
        // before standalone are part of the expected text; tidying them here breaks the
        // comparison.
        EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"windows-1250\"  standalone=\"yes\"?>", 0), 0u) << xml;
        EXPECT_NE(xml.find(kInnyKlucz), std::string::npos);
        // The list runs without a transaction in both versions, unlike the confirmation in 9_1_0.
        EXPECT_EQ(przebieg({kLista}), std::vector<std::string>{kLista});
        EXPECT_FALSE(modul().conn.connected());
    }
}

// XML is case sensitive, so a declaration in capitals would not be a valid one. The procedure must
// receive it in lower case with the encoding added; the check ends there and leaves the rest open.
// No register is posted, as an unknown key still gives a result of 0.
TEST_F(Korekty, APacketDeclaredInCapitalsStillReachesTheProcedureWithTheEncoding) {
    Wynik w = lista(Wersja::W9_1_0, listaFaktur({kKlucz}, "<?XML VERSION=\"1.0\" STANDALONE=\"yes\"?>"));
    ASSERT_EQ(w.wynik, 0) << w.blad;
    auto calls = control().calls(kLista);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].param("@P_XML").asString().rfind("<?xml version=\"1.0\" encoding=\"windows-1250\" ", 0), 0u);
}

// A well-formed packet with no rows is refused before the procedure. Apart from the -1 and its
// text the call leaves no trace: the log does not grow and the caller's packet comes back
// unchanged.
TEST_F(Korekty, AListWithoutRowsIsRefusedUnloggedAndKeepsThePacket) {
    const std::string pusta = listaFaktur({});
    for (Wersja wersja : {Wersja::Pierwsza, Wersja::W9_1_0}) {
        control().clear();
        const std::string przed = log();
        Wynik w = lista(wersja, pusta);
        EXPECT_EQ(w.hr, com::S_OK);
        EXPECT_EQ(w.wynik, -1);
        EXPECT_EQ(w.blad, "Strumień jest pusty");
        EXPECT_EQ(w.dane, pusta);
        EXPECT_EQ(log(), przed);
        EXPECT_TRUE(control().calls(kLista).empty());
    }
}

// Makes a result set to stand in for the procedure's answer. Passing false for zDataKlienta leaves
// out the customer's date and bez leaves out one named column. Rows given here must have as many
// values as the fields that remain.
ado::RowSet wynikProcedury(bool zDataKlienta, std::vector<std::vector<Value>> wiersze, const char* bez = nullptr) {
    using ado::FieldType;
    ado::RowSet rows;
    const ado::FieldSpec pola[] = {{"ID_FAKTURY", FieldType::Guid, 38},        {"DATA_OB_PODATK", FieldType::DateTime, 0},
                                   {"DATA_POTW_KOR", FieldType::DateTime, 0},  {"NAZWA_FAKTURY", FieldType::String, 20},
                                   {"DATA_WYSTAWIENIA", FieldType::DateTime, 0}, {"ID_FIRMY", FieldType::Guid, 38},
                                   {"ZNALEZIONO", FieldType::String, 1},       {"DATA_POTW_KOR_KLIENT", FieldType::DateTime, 0}};
    // Keeps the columns in the order of the table above. bez is tested for null first, because a
    // string cannot be compared with a null pointer.
    for (const auto& f : pola)
        if ((zDataKlienta || f.name != "DATA_POTW_KOR_KLIENT") && (!bez || f.name != bez)) rows.fields.push_back(f);
    rows.rows = std::move(wiersze);
    return rows;
}

TEST_F(Korekty, AProcedureWithoutRowsGivesAnEmptyListWithItsFields) {
    for (Wersja wersja : {Wersja::Pierwsza, Wersja::W9_1_0}) {
        control().clear();
        accountingdb::ForcedAnswer bezWierszy;
        bezWierszy.rows = wynikProcedury(true, {});
        control().forceAnswer(kLista, 1, bezWierszy);
        Wynik w = lista(wersja, listaFaktur({kKlucz}));
        ASSERT_EQ(w.wynik, 0) << w.blad << w.bladCom;
        Wiersze r = czytaj(w.dane);
        // The forced result has eight columns for both versions, so the first version must drop
        // the customer's date and answer seven fields.
        EXPECT_EQ(r.pola.size(), wersja == Wersja::W9_1_0 ? 8u : 7u);
        EXPECT_TRUE(r.wiersze.empty());
    }
}

// A result set without a column of the version's row is a failure: the
// first version fails the call with the message, 9_1_0 answers it.
TEST_F(Korekty, AResultWithoutAnExpectedColumnFailsTheList) {
    // The last two cases use the same result without the customer's date: 9_1_0 fails on it, while
    // the first version, which does not need that column, succeeds.
    struct Przypadek {
        Wersja wersja;
        bool zDataKlienta;
        const char* bez;
        const char* pole;  // the field named in the failure; nullptr: no failure
    } przypadki[] = {
        {Wersja::Pierwsza, true, "ZNALEZIONO", "ZNALEZIONO"},
        {Wersja::W9_1_0, true, "NAZWA_FAKTURY", "NAZWA_FAKTURY"},
        {Wersja::W9_1_0, false, nullptr, "DATA_POTW_KOR_KLIENT"},
        {Wersja::Pierwsza, false, nullptr, nullptr},
    };
    for (const auto& c : przypadki) {
        SCOPED_TRACE(c.pole ? c.pole : "seven columns");
        control().clear();
        accountingdb::ForcedAnswer odpowiedz;
        odpowiedz.rows = wynikProcedury(c.zDataKlienta, {}, c.bez);
        // One row of default values, as wide as the fields that were kept; it must be added after
        // the fields are set. The case without a failure expects this row back.
        odpowiedz.rows->rows.push_back(std::vector<Value>(odpowiedz.rows->fields.size()));
        control().forceAnswer(kLista, 1, odpowiedz);
        const std::string pakiet = listaFaktur({kKlucz});
        const std::string przed = log();
        Wynik w = lista(c.wersja, pakiet);
        if (!c.pole) {
            EXPECT_EQ(w.wynik, 0) << w.blad;
            EXPECT_EQ(czytaj(w.dane).wiersze.size(), 1u);
            continue;
        }
        const std::string brak = std::string("Field '") + c.pole + "' not found";
        // In both versions a failed list leaves the caller's packet as it was sent.
        EXPECT_EQ(w.dane, pakiet);
        // The versions report the same failure differently. The first fails the COM call, puts the
        // message in the error object and leaves pblad and the log untouched; 9_1_0 returns S_OK
        // with -1, a prefixed text, and the same text in the log.
        if (c.wersja == Wersja::Pierwsza) {
            EXPECT_EQ(w.hr, com::E_UNEXPECTED);
            EXPECT_NE(w.bladCom.find(brak), std::string::npos) << w.bladCom;
            EXPECT_EQ(w.blad, "");
            EXPECT_EQ(log(), przed);
        } else {
            EXPECT_EQ(w.hr, com::S_OK);
            EXPECT_EQ(w.wynik, -1);
            EXPECT_EQ(w.blad.rfind("Wystąpił błąd podczas wykonywania metody ", 0), 0u) << w.blad;
            EXPECT_NE(w.blad.find(brak), std::string::npos) << w.blad;
            EXPECT_NE(text::cp1250ToUtf8(log()).find(w.blad), std::string::npos);
        }
        EXPECT_FALSE(modul().conn.connected());
    }
}

// An error raised by the database takes the same two ways as a missing column. Here the texts are
// compared in full: bare in the first version's error object, behind the method's prefix in 9_1_0.
TEST_F(Korekty, ADatabaseErrorFailsTheFirstListAndIsAnsweredBy9_1_0) {
    for (Wersja wersja : {Wersja::Pierwsza, Wersja::W9_1_0}) {
        control().clear();
        control().injectFailure(kLista, 1, "Blad serwera listy");
        Wynik w = lista(wersja, listaFaktur({kKlucz}));
        if (wersja == Wersja::Pierwsza) {
            EXPECT_EQ(w.hr, com::E_UNEXPECTED);
            EXPECT_EQ(w.bladCom, "Blad serwera listy");
            EXPECT_EQ(w.blad, "");
        } else {
            EXPECT_EQ(w.hr, com::S_OK);
            EXPECT_EQ(w.wynik, -1);
            EXPECT_EQ(w.blad, "Wystąpił błąd podczas wykonywania metody Blad serwera listy");
        }
        // Holds for the first version as well, where the error leaves the method as a failed COM
        // result.
        EXPECT_FALSE(modul().conn.connected());
    }
}

// The flag counts as set for "t" and "T" but not for "TAK", so the whole value decides and not its
// first letter. The first version ignores it.
TEST_F(Korekty, TestowanieMakesVersion9_1_0DumpItsPacketInAndOut) {
    const std::string pakiet = listaFaktur({kKlucz});
    struct Przypadek {
        const char* flaga;
        Wersja wersja;
        bool zrzuty;
    } przypadki[] = {{"t", Wersja::W9_1_0, true},
                     {"T", Wersja::W9_1_0, true},
                     {"TAK", Wersja::W9_1_0, false},
                     {"N", Wersja::W9_1_0, false},
                     {"T", Wersja::Pierwsza, false}};
    for (const auto& c : przypadki) {
        SCOPED_TRACE(c.flaga);
        // The file is written before the new object is made, so the call runs on an object created
        // under this flag. The other setting is T in all cases, so TESTOWANIE alone makes the
        // difference.
        writeIni(std::string("ZAPISAC_BLAD_DO_PLIKU=T\r\nTESTOWANIE=") + c.flaga + "\r\n");
        object->Release();
        object = new service::KsiegowanieObiekt();
        // Taken after the new object exists, so that the part cut off below holds just what the
        // list call wrote.
        const std::string przed = log();
        Wynik w = lista(c.wersja, pakiet);
        ASSERT_EQ(w.wynik, 0) << w.blad;
        const std::string dopisane = text::cp1250ToUtf8(log().substr(przed.size()));
        if (!c.zrzuty) {
            // Without dumps a successful list must add nothing at all to the log.
            EXPECT_EQ(dopisane, "");
            continue;
        }
        const std::string we = "(HurtListaPotwierdzonychKorekt_9_1_0) - PARAMETRY:\r\n    pLogin: test\r\n    pDane: " + pakiet;
        const std::string wy =
            "(HurtListaPotwierdzonychKorekt_9_1_0) - PARAMETRY:\r\n    pLogin: test\r\n    pDane out: " + w.dane;
        EXPECT_NE(dopisane.find(we), std::string::npos) << dopisane;
        EXPECT_NE(dopisane.find(wy), std::string::npos) << dopisane;
        // The packet received must be logged before the answer; the two entries differ in "pDane"
        // and "pDane out".
        EXPECT_LT(dopisane.find(we), dopisane.find(wy));
    }
}

}  // namespace
}  // namespace dravolen::testing
