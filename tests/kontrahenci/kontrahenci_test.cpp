// HurtSprawdzKontrahentow with the contractor library registered as a
// caller registers it: the contractors checked and saved in the accounting
// database on the service's own session, the row texts of the three kinds
// of failure, and the failures that stop the call.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/com/inproc_server.h"
#include "platform/com/object.h"
#include "service/pakiety.h"
#include "service/polaczenie_bazy.h"
#include "tests/support/service_fixture.h"
#include "zntu/interfejs_zntu.h"

using namespace dravolen;
using dravolen::testing::ServiceTest;
using dravolen::testing::Text;

namespace {

// One contractor row of the packet; a field set to Null is left out of the
// ROW, a field named in `bezPol` is left out of the packet altogether.
struct Wiersz {
    // Rows are written in key order, not in the order of kPola, so a reader has to match
    // attributes by name.
    std::map<std::string, std::string> pola;
    // A name listed here wins over `pola`: the value stays in the map but pakiet() writes no
    // attribute for it, and the field reads as Null. An empty string in `pola` is different, as it
    // is written as an empty attribute.
    std::vector<std::string> puste;  // attributes left out (Null)

    // A complete row of a Polish customer that the tests then spoil one field at a time. The id
    // needs at least one character, because everything after the first is used to vary the other
    // fields: "K2" gives the nip 725-000-00-2, the regon 470002 and the address line "lok. 2".
    static Wiersz kontrahent(const std::string& id) {
        Wiersz w;
        w.pola = {{"id_kontrahenta", id},
                  {"nazwa_pelna_1", "Hurtownia Łódzka " + id},
                  {"nazwa_pelna_2", "Spółka jawna"},
                  {"nazwa_skr", "HŁ " + id},
                  {"nip", "725-000-00-" + id.substr(1)},
                  {"regon", "47000" + id.substr(1)},
                  {"dostawca", "T"},
                  {"odbiorca", "N"},
                  {"kontrahent", "T"},
                  {"wspolpracownik", "N"},
                  {"filia", "3"},
                  {"zagraniczny", "N"},
                  {"ID_TYP_ADRESU", "2"},
                  {"KOD_POCZT", "90-001"},
                  {"miasto", "Łódź"},
                  {"Panstwo", "Polska"},
                  {"Adres_1", "ul. Piotrkowska 1"},
                  {"Adres_2", "lok. " + id.substr(1)},
                  {"blad", ""}};
        return w;
    }
};

// Field name and type of each column. The type text is spliced between the quotes of
// fieldtype="...", so it carries its own closing quote and the opening of WIDTH: the first entry
// comes out as fieldtype="string" WIDTH="40".
const std::vector<std::pair<std::string, std::string>> kPola = {
    {"id_kontrahenta", "string\" WIDTH=\"40"}, {"nazwa_pelna_1", "string\" WIDTH=\"120"},
    {"nazwa_pelna_2", "string\" WIDTH=\"120"}, {"nazwa_skr", "string\" WIDTH=\"60"},
    {"nip", "string\" WIDTH=\"30"},            {"regon", "string\" WIDTH=\"20"},
    {"dostawca", "string\" WIDTH=\"1"},        {"odbiorca", "string\" WIDTH=\"1"},
    {"kontrahent", "string\" WIDTH=\"1"},      {"wspolpracownik", "string\" WIDTH=\"1"},
    {"filia", "i4"},                           {"zagraniczny", "string\" WIDTH=\"1"},
    {"ID_TYP_ADRESU", "i4"},                   {"KOD_POCZT", "string\" WIDTH=\"10"},
    {"miasto", "string\" WIDTH=\"50"},         {"Panstwo", "string\" WIDTH=\"50"},
    {"Adres_1", "string\" WIDTH=\"100"},       {"Adres_2", "string\" WIDTH=\"100"},
    {"blad", "string\" WIDTH=\"255"},
};

// Builds the packet by plain concatenation. Values are not escaped, so a test must not put quotes,
// ampersands or angle brackets in them. An empty list of rows still gives a packet with its full
// field list.
std::string pakiet(const std::vector<Wiersz>& wiersze, const std::vector<std::string>& bezPol = {}) {
    std::string p = "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
    for (const auto& [nazwa, typ] : kPola)
        if (std::find(bezPol.begin(), bezPol.end(), nazwa) == bezPol.end())
            p += "<FIELD attrname=\"" + nazwa + "\" fieldtype=\"" + typ + "\"/>";
    p += "</FIELDS><PARAMS/></METADATA><ROWDATA>";
    for (const auto& w : wiersze) {
        p += "<ROW";
        for (const auto& [nazwa, wartosc] : w.pola) {
            // A field dropped from the metadata has to vanish from the rows too, or a row would
            // carry an attribute that no FIELD declares.
            if (std::find(bezPol.begin(), bezPol.end(), nazwa) != bezPol.end()) continue;
            if (std::find(w.puste.begin(), w.puste.end(), nazwa) != w.puste.end()) continue;
            p += " " + nazwa + "=\"" + wartosc + "\"";
        }
        p += "/>";
    }
    return p + "</ROWDATA></DATAPACKET>";
}

// Keeps its own handle on the contractor library beside the one the service opens. Through it the
// fixture registers the library before each test and asks it after each call whether its objects
// are gone.
class Contractors : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        // The handle is held for the whole test, so the library stays loaded between calls and its
        // count of live objects can still be asked after the service has let go of it.
        biblioteka = dlopen(DRAVOLEN_ZNTU_FILE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(biblioteka, nullptr) << dlerror();
        registerSibling(true);
    }
    void TearDown() override {
        // googletest runs TearDown even when an ASSERT stopped SetUp, so the handle may still be
        // null here.
        if (biblioteka) dlclose(biblioteka);
        ServiceTest::TearDown();
    }

    // The contractor library's own registration into the fixture's registry.
    void registerSibling(bool on) {
        // The entry points are looked up by name at run time, as a registering program would do.
        // The asserts below leave only this helper: a test that calls it goes on after a failure.
        auto entry = reinterpret_cast<com::HRESULT (*)()>(dlsym(biblioteka, on ? "DllRegisterServer" : "DllUnregisterServer"));
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(entry(), com::S_OK);
    }
    // No object of the contractor library is alive.
    bool siblingReleased() {
        // A library without the export counts as not released, so a wrong build fails the check
        // instead of passing it.
        auto canUnload = reinterpret_cast<com::HRESULT (*)()>(dlsym(biblioteka, "DllCanUnloadNow"));
        return canUnload && canUnload() == com::S_OK;
    }

    // What the caller gets back, with both texts turned into UTF-8 so that they compare directly
    // with the literals of the tests.
    struct Answer {
        long wynik;
        std::string blad;
        std::string dane;  // UTF-8
    };
    // Makes one call as a client would and checks what must hold however it ends: the service's
    // connection is closed and the contractor library has no live object. The packet is an in-out
    // BSTR that the method may replace, so the pointer is read and freed only after the call.
    Answer call(const std::string& dane, const char* login = kLogin) {
        com::BSTR d = com::allocBstr(text::utf8ToUtf16(dane));
        dravolen::testing::OutText blad;
        // A value no test expects, so a method that never writes its result is noticed: the tests
        // expect 0 or -1.
        com::LONG wynik = 77;
        // The HRESULT is S_OK even for calls that fail; the failure is reported in the result and
        // the error text.
        EXPECT_EQ(object->HurtSprawdzKontrahentow(Text(login), &blad, 24, &d, &wynik), com::S_OK);
        Answer a{wynik, blad.str(), text::utf16ToUtf8(com::bstrView(d))};
        com::SysFreeString(d);
        EXPECT_FALSE(modul().conn.connected());
        EXPECT_TRUE(siblingReleased());
        return a;
    }
    // The blad field of each row of a returned packet.
    std::vector<std::string> rowErrors(const std::string& dane) {
        // The answer is parsed again by a fresh dataset, so the returned text must itself be a
        // valid packet. It must also declare `blad`, which is why the test without that field
        // compares the raw text instead.
        datasets::TClientDataSet cds("wynik");
        service::WczytajPakiet(cds, text::utf8ToUtf16(dane));
        std::vector<std::string> bledy;
        for (cds.First(); !cds.Eof(); cds.Next()) bledy.push_back(text::cp1250ToUtf8(cds.FieldByName("blad").asString()));
        return bledy;
    }
    // Puts a contractor straight into the table, past the procedures, with the id doubling as the
    // short name.
    void addContractor(const std::string& id) {
        control().exec("INSERT INTO kontrahenci (id_kontrahenta, nazwa_skr) VALUES (?, ?)", {Value(id), Value(id)});
    }
    std::int64_t contractors() { return control().count("kontrahenci"); }
    // The log holds code page 1250 bytes, so the wanted text is converted before the search. The
    // method's name is part of it: the same text logged under another context does not count.
    bool logged(const std::string& utf8) {
        return log().find(text::utf8ToCp1250("(HurtSprawdzKontrahentow) - " + utf8)) != std::string::npos;
    }

    void* biblioteka = nullptr;
};

TEST_F(Contractors, AllExistingComeBackAsTheyCame) {
    addContractor("K1");
    addContractor("k2");  // identifiers compare without regard to case
    Wiersz k1 = Wiersz::kontrahent("K1"), k2 = Wiersz::kontrahent("K2");
    // A leftover text in a row whose contractor exists has to come back unchanged, which shows
    // that such a row is not edited, not even to clear its error.
    k2.pola["blad"] = "z poprzedniego razu";
    control().clear();
    Answer a = call(pakiet({k1, k2}));
    EXPECT_EQ(a.wynik, 0);
    EXPECT_EQ(a.blad, "");
    EXPECT_EQ(rowErrors(a.dane), (std::vector<std::string>{"", "z poprzedniego razu"}));
    auto checks = control().calls("ZNTU_SPRAWDZ_KONTRAHENTA");
    // One check per row, in packet order. The id is sent as the packet spells it, K2, although the
    // table holds k2.
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_EQ(checks[0].param("@ID_KONTRAHENTA").asString(), "K1");
    EXPECT_EQ(checks[1].param("@ID_KONTRAHENTA").asString(), "K2");
    EXPECT_TRUE(control().calls("ZNTU_ZAPISZ_KONTRAHENTA").empty());
    EXPECT_EQ(contractors(), 2);
}

TEST_F(Contractors, MissingOnesAreSavedFieldByFieldOnTheServicesSession) {
    addContractor("K1");
    control().clear();
    // The connection lent to the contractor library is an object of this module, so a reference
    // the library failed to release would leave the count higher after the call.
    const long before = com::module::liveObjects();
    Wiersz k2 = Wiersz::kontrahent("K2");
    Answer a = call(pakiet({Wiersz::kontrahent("K1"), k2}));
    EXPECT_EQ(a.wynik, 0);
    EXPECT_EQ(a.blad, "");
    EXPECT_EQ(rowErrors(a.dane), (std::vector<std::string>{"", ""}));
    // The lent connection is gone with the sibling.
    EXPECT_EQ(com::module::liveObjects(), before);

    // What reached the database, parameter by parameter.
    auto saves = control().calls("ZNTU_ZAPISZ_KONTRAHENTA");
    // K1 is already in the table, so the only save is K2's and saves[0] can be compared with its
    // fields.
    ASSERT_EQ(saves.size(), 1u);
    // Each field travels in the parameter of the same name in capitals, nazwa_skr as @NAZWA_SKR.
    // `blad` is skipped because it only carries the answer. The branch arrives as a number; the
    // rest, the address type among them, arrives as text.
    for (const auto& [pole, wartosc] : k2.pola) {
        if (pole == "blad") continue;
        std::string parametr = "@" + text::upperAscii(pole);
        if (pole == "filia") {
            EXPECT_EQ(saves[0].param(parametr).asInt32(), 3);
        } else {
            EXPECT_EQ(text::cp1250ToUtf8(saves[0].param(parametr).asString()), wartosc) << pole;
        }
    }
    auto saved = control().query(
        "SELECT nazwa_pelna_1, miasto, filia, id_typ_adresu, adres_2, id_uzytkownika FROM kontrahenci "
        "WHERE id_kontrahenta = 'K2'");
    ASSERT_EQ(saved.rows.size(), 1u);
    EXPECT_EQ(text::cp1250ToUtf8(saved.rows[0][0].asString()), "Hurtownia Łódzka K2");
    EXPECT_EQ(text::cp1250ToUtf8(saved.rows[0][1].asString()), "Łódź");
    EXPECT_EQ(saved.rows[0][2].asInt32(), 3);
    // The address type is an i4 in the packet but is kept as text in the table, unlike the branch
    // above.
    EXPECT_EQ(saved.rows[0][3].asString(), "2");
    EXPECT_EQ(saved.rows[0][4].asString(), "lok. 2");
    // Saved under the service's login: the accounting user of its session.
    EXPECT_EQ(saved.rows[0][5].asInt32(), 7);

    // The sibling opened no session of its own: after the service's two
    // login phases every call runs under the service's application name.
    auto journal = control().journal();
    // Filled from the journal as it is walked in order, so each ZNTU_ call is compared with the
    // name set before it. If the name were never set, it would stay empty and the last check of
    // the test would fail.
    std::string application;
    int logins = 0;
    for (const auto& e : journal) {
        if (e.kind == "login") ++logins;
        if (e.name == "CONTEXT_INFO_USTAW") application = e.application;
        if (e.name.rfind("ZNTU_", 0) == 0) {
            EXPECT_EQ(e.application, application) << e.name;
        }
    }
    EXPECT_EQ(logins, 2);
    // rfind with position 0 tests for a prefix. The 7 is the same user number that the saved row
    // carries above.
    EXPECT_EQ(application.rfind("7:", 0), 0u) << application;
}

// Seven rows, six of which fail for different reasons, in one packet: each failure must stay in
// its own row and let the loop go on to the next.
TEST_F(Contractors, TheThreeKindsOfRowFailure) {
    // (1) the check fails; (2) the save is refused; (3) a call cannot be made.
    Wiersz zablokowany = Wiersz::kontrahent("K1");
    Wiersz bezNazwy = Wiersz::kontrahent("K2");
    bezNazwy.pola["nazwa_skr"] = "";
    Wiersz zaDlugi = Wiersz::kontrahent("K3");
    // 21 characters against the limit of 20. The packet declares a width of 30 for nip, so the
    // value gets through the dataset and is refused only at the save.
    zaDlugi.pola["nip"] = std::string(21, '1');
    Wiersz bezTypuAdresu = Wiersz::kontrahent("K4");
    // The id and the other fields are fine, so this row passes its check and fails only when the
    // Null is converted for the setter.
    bezTypuAdresu.puste = {"ID_TYP_ADRESU"};
    Wiersz bezId = Wiersz::kontrahent("K5");
    bezId.pola["id_kontrahenta"] = "";
    Wiersz dobry = Wiersz::kontrahent("K6");
    Wiersz odrzucony = Wiersz::kontrahent("K7");
    control().injectFailure("ZNTU_SPRAWDZ_KONTRAHENTA", 1, text::utf8ToCp1250("słownik zablokowany"));
    // The number says which call of the procedure fails, counted from the start of the test. The
    // save of K6 is the first and that of K7 the second, which holds only as long as K2, K3 and K4
    // are stopped before their saves reach the database.
    control().injectFailure("ZNTU_ZAPISZ_KONTRAHENTA", 2, "brak miejsca");

    Answer a = call(pakiet({zablokowany, bezNazwy, zaDlugi, bezTypuAdresu, bezId, dobry, odrzucony}));
    const std::string jeden = "Wystąpił błąd podczas dodawania kontrahenta (1) -> ";
    const std::string dwa = "Wystąpił błąd podczas dodawania kontrahenta (2) -> ";
    const std::string trzy = "Wystąpił błąd podczas dodawania kontrahenta (3) -> ";
    // Failed rows do not fail the call: the result is 0 although only K6 went through.
    EXPECT_EQ(a.wynik, 0);
    EXPECT_EQ(rowErrors(a.dane), (std::vector<std::string>{
                                     jeden + "słownik zablokowany",
                                     dwa + "Brak nazwy skróconej kontrahenta K2",
                                     dwa + "Pole nip jest dłuższe niż 20 znaków",
                                     trzy + "Could not convert variant of type (Null) into type (OleStr)",
                                     jeden + "Pusty identyfikator kontrahenta",
                                     "",
                                     dwa + "brak miejsca",
                                 }));
    // The method's text is the last (1) or (3) text; (2) texts are neither
    // in it nor in the log.
    EXPECT_EQ(a.blad, jeden + "Pusty identyfikator kontrahenta");
    EXPECT_TRUE(logged(jeden + "słownik zablokowany"));
    EXPECT_TRUE(logged(trzy + "Could not convert variant of type (Null) into type (OleStr)"));
    EXPECT_TRUE(logged(jeden + "Pusty identyfikator kontrahenta"));
    EXPECT_EQ(log().find("(2)"), std::string::npos) << log();
    // Only the good one was saved; the refused one left nothing.
    const auto saved = control().query("SELECT id_kontrahenta FROM kontrahenci");
    ASSERT_EQ(saved.rows.size(), 1u);
    EXPECT_EQ(saved.rows[0][0].asString(), "K6");
}

// The branch is read as an integer field of the packet: an empty one is 0,
// not a failure of the row (unlike the address type, which is converted).
TEST_F(Contractors, AnEmptyBranchIsSavedAsZero) {
    Wiersz bezFilii = Wiersz::kontrahent("K1");
    // The field is still declared in the packet and only the row lacks its value. A field missing
    // from the metadata is another case, tested next.
    bezFilii.puste = {"filia"};
    Answer a = call(pakiet({bezFilii}));
    EXPECT_EQ(a.wynik, 0);
    EXPECT_EQ(a.blad, "");
    EXPECT_EQ(rowErrors(a.dane), (std::vector<std::string>{""}));
    auto saves = control().calls("ZNTU_ZAPISZ_KONTRAHENTA");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].param("@FILIA").asInt32(), 0);
    EXPECT_EQ(contractors(), 1);
}

// With `regon` undeclared, the lookup by name throws for each row. The text lands in the `blad`
// field of that row and the loop continues, so both rows carry it and the result stays 0.
TEST_F(Contractors, AMissingFieldFailsItsRowOnly) {
    Answer a = call(pakiet({Wiersz::kontrahent("K1"), Wiersz::kontrahent("K2")}, {"regon"}));
    const std::string tekst = "Wystąpił błąd podczas dodawania kontrahenta (3) -> cds: Field 'regon' not found";
    EXPECT_EQ(a.wynik, 0);
    EXPECT_EQ(rowErrors(a.dane), (std::vector<std::string>{tekst, tekst}));
    EXPECT_EQ(a.blad, tekst);
    EXPECT_EQ(contractors(), 0);
}

// A row's error needs the `blad` field to be written to. Without it the failure of K2 raises a
// second one outside the handling of the row, which ends the whole call with -1.
TEST_F(Contractors, WithoutTheBladFieldTheFirstFailingRowStopsTheCall) {
    Wiersz bezNazwy = Wiersz::kontrahent("K2");
    bezNazwy.pola["nazwa_skr"] = "";
    const std::string dane = pakiet({Wiersz::kontrahent("K1"), bezNazwy, Wiersz::kontrahent("K3")}, {"blad"});
    Answer a = call(dane);
    EXPECT_EQ(a.wynik, -1);
    EXPECT_EQ(a.blad, "Wystąpił błąd podczas wykonywania metody ZNTU: cds: Field 'blad' not found");
    EXPECT_TRUE(logged(a.blad));
    // The caller gets the packet back as sent, so nothing in it tells that K1 has already been
    // saved.
    EXPECT_EQ(a.dane, dane);
    // The row before was saved by the sibling; the loop stopped at K2.
    EXPECT_EQ(contractors(), 1);
    // The checks of K1 and K2; K3 was never reached.
    EXPECT_EQ(control().calls("ZNTU_SPRAWDZ_KONTRAHENTA").size(), 2u);
}

TEST_F(Contractors, EmptyPacketNeverCreatesTheSibling) {
    // With the library unregistered, an attempt to create its object would end in "Class not
    // registered". Getting the text about the empty stream instead shows that the rows are counted
    // first.
    registerSibling(false);
    const std::string dane = pakiet({});
    Answer a = call(dane);
    EXPECT_EQ(a.wynik, -1);
    EXPECT_EQ(a.blad, "Strumień jest pusty");
    EXPECT_EQ(a.dane, dane);
    EXPECT_FALSE(logged("Strumień jest pusty"));
}

TEST_F(Contractors, UnregisteredSiblingAndOtherStops) {
    registerSibling(false);
    const std::string dane = pakiet({Wiersz::kontrahent("K1")});
    Answer a = call(dane);
    EXPECT_EQ(a.wynik, -1);
    EXPECT_EQ(a.blad, "Wystąpił błąd podczas powoływania com-a ZNTUClass not registered");
    EXPECT_TRUE(logged(a.blad));
    EXPECT_EQ(a.dane, dane);

    // A text that is no packet.
    a = call("to nie jest pakiet");
    // The library is still unregistered here, yet the error is about the packet: the packet is
    // read before the object is created.
    EXPECT_EQ(a.wynik, -1);
    EXPECT_EQ(a.blad.rfind("Wystąpił błąd podczas wykonywania metody ZNTU: ", 0), 0u) << a.blad;
    EXPECT_EQ(a.dane, "to nie jest pakiet");

    // A login that fails.
    a = call(dane, "nieznany");
    EXPECT_EQ(a.wynik, -1);
    // Only the start of the text is compared, since the rest comes from the failed login.
    EXPECT_EQ(a.blad.rfind("Wystąpił błąd podczas logowania -> ", 0), 0u) << a.blad;
    EXPECT_EQ(a.dane, dane);
}

}  // namespace

namespace {

// The module's connection as the contractor service sees it.
class LentConnection : public ServiceTest {
protected:
    // Runs one procedure through the lent connection. The values are passed in place, so output
    // parameters come back in the caller's vector, and `error` is overwritten by each run. The
    // returned number is checked only after success, where it must have changed from 77 to 0.
    com::HRESULT run(service::PolaczenieBazy& p, const char16_t* procedure, const char16_t* declaration,
                     std::vector<com::VARIANT>& values, std::string& error) {
        com::Bstr name(procedure), decl(declaration), blad;
        com::LONG returned = 77;
        com::HRESULT hr =
            p.WykonajProcedure(name.get(), decl.get(), values.data(), static_cast<com::ULONG>(values.size()), &returned,
                               blad.out());
        error = text::utf16ToUtf8(blad.view());
        if (com::succeeded(hr)) {
            EXPECT_EQ(returned, 0);
        }
        return hr;
    }
};

TEST_F(LentConnection, RunsOnTheOpenSessionUntilDetached) {
    modul().ZalogujUzytkownika(kLogin);
    control().exec("INSERT INTO kontrahenci (id_kontrahenta, nazwa_skr) VALUES ('K1', 'K1')");
    com::ComPtr<service::PolaczenieBazy> p(new service::PolaczenieBazy(modul().conn));
    // One entry per value, in the same order. The second is marked as output: it goes in as Null
    // and comes back as a VT_I4.
    const char16_t* declaration = u"@ID_KONTRAHENTA str(36), @ISTNIEJE int out";
    std::vector<com::VARIANT> values = {com::makeBstr(u"k1"), com::makeNull()};
    std::string error;
    ASSERT_EQ(run(*p.get(), u"ZNTU_SPRAWDZ_KONTRAHENTA", declaration, values, error), com::S_OK) << error;
    EXPECT_EQ(values[1].vt, com::VT_I4);
    EXPECT_EQ(values[1].lVal, 1);
    EXPECT_EQ(control().calls("ZNTU_SPRAWDZ_KONTRAHENTA").size(), 1u);

    // Refused before anything reaches the database.
    EXPECT_EQ(run(*p.get(), u"ZNTU_SPRAWDZ_KONTRAHENTA; DROP TABLE kontrahenci", declaration, values, error),
              com::E_INVALIDARG);
    EXPECT_EQ(error, "Invalid procedure name 'ZNTU_SPRAWDZ_KONTRAHENTA; DROP TABLE kontrahenci'");
    // One value for two declared parameters.
    std::vector<com::VARIANT> one = {com::makeBstr(u"K1")};
    EXPECT_EQ(run(*p.get(), u"ZNTU_SPRAWDZ_KONTRAHENTA", declaration, one, error), com::E_INVALIDARG);
    // An unknown type word in the declaration gives E_FAIL, while a bad name or a wrong number of
    // values gives E_INVALIDARG.
    EXPECT_EQ(run(*p.get(), u"ZNTU_SPRAWDZ_KONTRAHENTA", u"@ID_KONTRAHENTA bogus, @X int", values, error),
              com::E_FAIL);
    // Still only the first run: the three refused ones left no trace in the journal.
    EXPECT_EQ(control().calls("ZNTU_SPRAWDZ_KONTRAHENTA").size(), 1u);

    // The database's own failure comes back as its message.
    control().injectFailure("ZNTU_SPRAWDZ_KONTRAHENTA", 2, "odmowa");
    // Fails as the second call of the procedure in this test; the refused runs do not count.
    EXPECT_EQ(run(*p.get(), u"ZNTU_SPRAWDZ_KONTRAHENTA", declaration, values, error), com::E_FAIL);
    EXPECT_EQ(error, "odmowa");

    // Detached, or with the connection closed, nothing runs.
    p->Odlacz();
    EXPECT_EQ(run(*p.get(), u"ZNTU_SPRAWDZ_KONTRAHENTA", declaration, values, error), com::E_UNEXPECTED);
    EXPECT_EQ(error, "Połączenie z bazą nie jest już dostępne");
    // Created while the connection is open and never detached, so the refusal below comes from the
    // closed connection itself and not from Odlacz.
    com::ComPtr<service::PolaczenieBazy> closed(new service::PolaczenieBazy(modul().conn));
    modul().ZamknijPolaczenie();
    EXPECT_EQ(run(*closed.get(), u"ZNTU_SPRAWDZ_KONTRAHENTA", declaration, values, error), com::E_UNEXPECTED);
    // The successful run and the one with the injected failure, which is recorded as a call too.
    EXPECT_EQ(control().calls("ZNTU_SPRAWDZ_KONTRAHENTA").size(), 2u);
    // The BSTRs belong to these plain structures, so they have to be released by hand.
    for (auto& v : values) com::VariantClear(&v);
    for (auto& v : one) com::VariantClear(&v);
}

}  // namespace

namespace {

// The contractor service on its own, created as the posting service creates
// it; its refusals reach the caller through its own error object.
class SiblingService : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        // Writes the one registry value needed to find the library, instead of running its own
        // registration as the tests above do.
        registry::Registry reg(dir.file("registry"));
        reg.writeString("CLSID\\" + com::formatGuid(zntu::CLSID_COMObslugaZNTU) + "\\InprocServer32", "",
                        DRAVOLEN_ZNTU_FILE);
        sibling = com::createRegistered<zntu::IObslugaZNTU2>(reg, zntu::CLSID_COMObslugaZNTU, &library);
        ASSERT_TRUE(sibling);
    }
    void TearDown() override {
        // The object goes first, while the library and the base fixture it may depend on still
        // exist.
        sibling.reset();
        ServiceTest::TearDown();
    }
    // The message kept by the contractor object itself, a separate channel from the error object
    // that is read through `library`.
    std::string lastError() {
        com::Bstr text;
        EXPECT_EQ(sibling->ZwrocBlad(text.out()), com::S_OK);
        return text::utf16ToUtf8(text.view());
    }

    // Declared before `sibling` so that it is destroyed after it: the code of the object lives in
    // this library.
    com::InprocServer library;
    com::ComPtr<zntu::IObslugaZNTU2> sibling;
};

TEST_F(SiblingService, RefusalsCarryTheirMessageInTheLibrarysErrorObject) {
    // The calls are made while the array is being filled, from top to bottom; the loop below only
    // compares. The last one is UstawPolaczenie, so its message is the one left in the error
    // object.
    struct Case {
        com::HRESULT got;
        com::HRESULT code;
        const char* message;
    } cases[] = {
        {sibling->UstawStan(5), com::E_INVALIDARG, "Nieobsługiwany stan kontrahenta: 5"},
        {sibling->UstawTryb(2), com::E_INVALIDARG, "Nieobsługiwany tryb: 2"},
        {sibling->UstawAplikacje(nullptr), com::E_POINTER, "Nie podano obiektu aplikacji"},
        {sibling->UstawPolaczenie(nullptr), com::E_POINTER, "Nie podano połączenia z bazą"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.code) << c.message;
    // Each refusal replaced the error object of the one before.
    EXPECT_EQ(text::cp1250ToUtf8(library.failureMessage(com::E_POINTER)), "Nie podano połączenia z bazą");
    // Reading the message above used it up. With no description left, failureMessage falls back to
    // the general text of the code, as the next check shows.
    EXPECT_EQ(library.takeErrorDescription(), u"");
    EXPECT_EQ(library.failureMessage(com::E_FAIL), "Unspecified error");

    // Without a connection nothing can be checked or saved.
    com::LONG istnieje = 9;
    com::VARIANT_BOOL ok = com::VARIANT_TRUE;
    com::Bstr id(u"K1");
    EXPECT_EQ(sibling->SprawdzKontrahenta(id.get(), &istnieje, &ok), com::E_UNEXPECTED);
    EXPECT_EQ(text::cp1250ToUtf8(library.failureMessage(com::E_UNEXPECTED)), "Nie ustawiono połączenia z bazą");
    EXPECT_EQ(sibling->ZapiszKontrahenta(&ok), com::E_UNEXPECTED);
    EXPECT_EQ(lastError(), "Nie ustawiono połączenia z bazą");
}

TEST_F(SiblingService, SavesOnlyInAddingModeAndServesOnlyItsNewInterface) {
    modul().ZalogujUzytkownika(kLogin);
    com::ComPtr<service::PolaczenieBazy> connection(new service::PolaczenieBazy(modul().conn));
    ASSERT_EQ(sibling->UstawPolaczenie(connection.get()), com::S_OK);
    com::Bstr id(u"K9"), name(u"K9");
    ASSERT_EQ(sibling->Ustaw_id_kontrahenta(id.get()), com::S_OK);
    ASSERT_EQ(sibling->Ustaw_nazwa_skr(name.get()), com::S_OK);
    // Starts as true, so the false expected below must have been written by the call.
    com::VARIANT_BOOL ok = com::VARIANT_TRUE;
    // A refused save is still S_OK: the refusal is told by `ok` and the text from ZwrocBlad.
    // Failure codes are left for misuse such as a missing connection.
    EXPECT_EQ(sibling->ZapiszKontrahenta(&ok), com::S_OK);
    EXPECT_EQ(ok, com::VARIANT_FALSE);
    EXPECT_EQ(lastError(), "Nie wybrano trybu dodawania kontrahenta");
    ASSERT_EQ(sibling->UstawTryb(1), com::S_OK);
    EXPECT_EQ(sibling->ZapiszKontrahenta(&ok), com::S_OK);
    EXPECT_EQ(ok, com::VARIANT_TRUE);
    EXPECT_EQ(control().count("kontrahenci"), 1);
    // A second save of the same contractor is the database's refusal.
    EXPECT_EQ(sibling->ZapiszKontrahenta(&ok), com::S_OK);
    EXPECT_EQ(ok, com::VARIANT_FALSE);
    EXPECT_EQ(lastError(), "Kontrahent K9 jest już w słowniku");
    // A new contractor starts empty.
    ASSERT_EQ(sibling->UstawStan(0), com::S_OK);
    EXPECT_EQ(lastError(), "");
    ASSERT_EQ(sibling->UstawTryb(1), com::S_OK);
    // The id K9 set earlier is gone after UstawStan, so the save is refused for an empty id and
    // not for a duplicate.
    EXPECT_EQ(sibling->ZapiszKontrahenta(&ok), com::S_OK);
    EXPECT_EQ(lastError(), "Pusty identyfikator kontrahenta");
    // The contractor object was given this connection and lives until TearDown, so it is cut off
    // from the session before the fixture goes away.
    connection->Odlacz();

    // Starts as a non-null pointer to show that a failed createInstance clears it, as COM requires
    // of an output pointer.
    void* old = reinterpret_cast<void*>(1);
    EXPECT_EQ(library.createInstance(zntu::CLSID_COMObslugaZNTU, zntu::IID_IObslugaZNTU, &old), com::E_NOINTERFACE);
    EXPECT_EQ(old, nullptr);
}

}  // namespace
