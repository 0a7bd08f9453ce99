// The trade system's log of documents: entries recorded with the caller's
// error text under a type code from the method name, and deleted again.
#include <gtest/gtest.h>

#include "service/log_dokumentow.h"
#include "tests/faktury/faktury_fixture.h"

namespace dravolen::testing {
namespace {

// Records entries in the document log and deletes them again through HurtDodajLog and HurtUsunLog,
// checking the answer, the procedure's parameters and the table log_dokumentow. Both calls take a
// method name and turn it into a short type code, so an entry can be deleted only under a name
// that gives the code it was stored with. The helpers dodaj and usun make the calls and return a
// Wynik; the tests then read the journal, the table and the log.
constexpr const char* kDokument = "{D0C00000-0000-4000-8000-000000000001}";
constexpr const char* kSesja = "{5E510000-0000-4000-8000-000000000001}";
constexpr const char* kDodaj = "API_KH_DODAJ_LOG";
constexpr const char* kUsun = "API_KH_USUN_LOG";

// Needs no database, so it is a plain TEST. The whole name has to match: a leading space or a
// version suffix is enough to get an empty code, which is an answer and not an error.
TEST(TypLoguDokumentu, TheFirstEqualMethodNameGivesTheCode) {
    const std::pair<const char*, const char*> typy[] = {
        {"HurtRejestrSprzedazyDodaj", "RS"},
        {"HurtKorektyCenZakupuDodaj", "KOR_CEN"},
        {"HurtDokumentMagazynowyAnuluj", "DOK_MAG_ANULUJ"},
        {"HurtDokumentMagazynowyDodaj", "DOK_MAG"},
        {"HurtZapiszFakturyDoParag", "FAKT_DO_PARAG"},
        {"HurtPotwierdzKorekteRejestruVAT", "POTW_KOR"},
        {"HurtSprawdzKontrahentow", "SPR_KTH"},
        // Letter case does not matter; a versioned or unknown name gives nothing.
        {"hurtrejestrsprzedazydodaj", "RS"},
        {"HURTWYCIAGBANKOWYDODAJ", "WB"},
        {"HurtRejestrSprzedazyDodaj_13_5_0", ""},
        {"HurtPotwierdzKorekteRejestruVAT_9_1_0", ""},
        {" HurtRejestrSprzedazyDodaj", ""},
        {"", ""},
    };
    for (const auto& [nazwa, kod] : typy) EXPECT_EQ(service::TypLoguDokumentu(nazwa), kod) << nazwa;
}

// A complete entry that is accepted as it stands; a test changes the field it is about. typ holds
// a method name, not the code that gets stored.
struct Wpis {
    std::string login = "test";
    int firma = 1;
    std::string dokument = kDokument;
    std::string typ = "HurtRejestrSprzedazyDodaj";
    std::string nazwa = "FV/1/2026";
    std::string mpz = "MPZ1";
    com::VARIANT data = com::makeDate(oleDate(2026, 3, 15));
    std::string blad = "Nie zaksięgowano: brak konta";
    std::string sesja = kSesja;
};

class LogDokumentow : public FakturyTest {
protected:
    // The error text travels both ways in one parameter: the caller's text goes in to be recorded,
    // and the method's own message comes out. After a success w.blad must therefore be empty, not
    // the text that was sent.
    Wynik dodaj(const Wpis& p) {
        InOutText blad(p.blad);
        Text login(p.login.c_str()), dokument(p.dokument.c_str()), typ(p.typ.c_str()), nazwa(p.nazwa.c_str()),
            mpz(p.mpz.c_str()), sesja(p.sesja.c_str());
        com::LONG wynik = 12345;
        Wynik w;
        const com::HRESULT hr = object->HurtDodajLog(login, p.firma, dokument, typ, nazwa, mpz, p.data, &blad, sesja, &wynik);
        zakoncz(w, hr, wynik);
        w.blad = blad.str();
        return w;
    }
    // Here the error text is output only, unlike in dodaj. The company is fixed at 1, the default
    // of Wpis.
    Wynik usun(const std::string& typ, const std::string& dokument = kDokument, const std::string& login = "test") {
        OutText blad;
        Text l(login.c_str()), d(dokument.c_str()), t(typ.c_str());
        com::LONG wynik = 12345;
        Wynik w;
        const com::HRESULT hr = object->HurtUsunLog(l, &blad, 1, d, t, &wynik);
        zakoncz(w, hr, wynik);
        w.blad = blad.str();
        return w;
    }
    std::int64_t wpisy() { return control().count("log_dokumentow"); }
};

// Follows one entry through the parameters, the stored row and the deletion. The text with Polish
// letters is compared in windows-1250, the form in which the procedure and the table hold it.
TEST_F(LogDokumentow, AnEntryIsRecordedWithTheCallersTextAndDeletedAgain) {
    Wpis p;
    Wynik w = dodaj(p);
    EXPECT_EQ(w.hr, com::S_OK);
    EXPECT_EQ(w.wynik, 0);
    EXPECT_EQ(w.blad, "");

    auto calls = control().calls(kDodaj);
    ASSERT_EQ(calls.size(), 1u);
    const auto& c = calls[0];
    EXPECT_EQ(c.param("@P_ID_FIRMY").asInt(), 1);
    EXPECT_EQ(c.param("@P_ID_DOKUMENTU"), Value(kDokument));
    EXPECT_EQ(c.param("@P_TYP"), Value("RS"));
    EXPECT_EQ(c.param("@P_NAZWA"), Value("FV/1/2026"));
    EXPECT_EQ(c.param("@P_MPZ"), Value("MPZ1"));
    EXPECT_EQ(c.param("@P_DATA_WYSTAWIENIA").asDate().days, oleDate(2026, 3, 15));
    EXPECT_EQ(c.param("@P_BLAD"), Value(text::utf8ToCp1250("Nie zaksięgowano: brak konta")));
    EXPECT_EQ(c.param("@P_ID_SESJI"), Value(kSesja));
    EXPECT_EQ(przebieg({kDodaj}), std::vector<std::string>{kDodaj});  // no transaction commands

    auto rows = control().query("SELECT id_firmy, id_dokumentu, typ, nazwa, mpz, data_wystawienia, blad, id_sesji"
                                "  FROM log_dokumentow");
    ASSERT_EQ(rows.rows.size(), 1u);
    const auto& r = rows.rows[0];
    EXPECT_EQ(r[0].asInt(), 1);
    EXPECT_EQ(r[1], Value(kDokument));
    EXPECT_EQ(r[2], Value("RS"));
    EXPECT_EQ(r[3], Value("FV/1/2026"));
    EXPECT_EQ(r[4], Value("MPZ1"));
    // The column reads back as a day number, while the parameter above was a date.
    EXPECT_EQ(r[5].asDouble(), oleDate(2026, 3, 15));
    EXPECT_EQ(r[6], Value(text::utf8ToCp1250("Nie zaksięgowano: brak konta")));
    EXPECT_EQ(r[7], Value(kSesja));
    EXPECT_FALSE(modul().conn.connected());

    // The deletion names the type by its method name too, in any case.
    control().clear();
    // Written in capitals, the name must still give RS, the code the entry was stored under;
    // otherwise the row would stay.
    w = usun("HURTREJESTRSPRZEDAZYDODAJ");
    EXPECT_EQ(w.wynik, 0);
    EXPECT_EQ(w.blad, "");
    calls = control().calls(kUsun);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].param("@P_ID_FIRMY").asInt(), 1);
    EXPECT_EQ(calls[0].param("@P_ID_DOKUMENTU"), Value(kDokument));
    EXPECT_EQ(calls[0].param("@P_TYP"), Value("RS"));
    EXPECT_EQ(przebieg({kUsun}), std::vector<std::string>{kUsun});
    EXPECT_EQ(wpisy(), 0);
    EXPECT_FALSE(modul().conn.connected());
}

// Two entries are stored, one with an empty type and one with the type of HurtRejestrZakupuDodaj.
// The count goes from 2 to 1 with the second one's name, stays at 1 for HurtRejestrSprzedazyDodaj,
// whose code RS was never stored, and falls to 0 with the empty name, which gives the empty type.
TEST_F(LogDokumentow, AVersionedNameIsRecordedWithAnEmptyTypeAndDeletedByItsType) {
    Wpis p;
    p.typ = "HurtRejestrSprzedazyDodaj_13_5_0";
    ASSERT_EQ(dodaj(p).wynik, 0);
    p.typ = "HurtRejestrZakupuDodaj";
    ASSERT_EQ(dodaj(p).wynik, 0);
    ASSERT_FALSE(control().calls(kDodaj).empty());
    EXPECT_EQ(control().calls(kDodaj)[0].param("@P_TYP"), Value(""));
    EXPECT_EQ(ile("SELECT count(*) FROM log_dokumentow WHERE typ = ''"), 1);

    // Only the entry of the named type goes.
    ASSERT_EQ(usun("HurtRejestrZakupuDodaj").wynik, 0);
    EXPECT_EQ(wpisy(), 1);
    ASSERT_EQ(usun("HurtRejestrSprzedazyDodaj").wynik, 0);
    EXPECT_EQ(wpisy(), 1);
    ASSERT_EQ(usun("").wynik, 0);
    EXPECT_EQ(wpisy(), 0);
}

// A caller without a session sends an empty identifier: the entry is kept
// without one, as it is with a Null date.
TEST_F(LogDokumentow, AnEmptySessionAndANullDateGoAsNull) {
    Wpis p;
    p.sesja = "";
    p.data = com::makeNull();
    // An empty error text stays an empty string, whereas an empty session becomes Null.
    p.blad = "";
    Wynik w = dodaj(p);
    EXPECT_EQ(w.wynik, 0) << w.blad;
    const auto c = control().calls(kDodaj).at(0);
    EXPECT_TRUE(c.param("@P_ID_SESJI").isNull());
    EXPECT_TRUE(c.param("@P_DATA_WYSTAWIENIA").isNull());
    EXPECT_EQ(c.param("@P_BLAD"), Value(""));
    EXPECT_EQ(ile("SELECT count(*) FROM log_dokumentow WHERE id_sesji IS NULL AND data_wystawienia IS NULL"), 1);
}

// Unlike the confirmations, these calls give no reason after the message, and nothing is recorded
// or deleted.
TEST_F(LogDokumentow, AFailedLoginAnswersOnlyThatTheLoginIsWrong) {
    Wpis p;
    p.login = "nieznany";
    Wynik w = dodaj(p);
    EXPECT_EQ(w.wynik, -1);
    EXPECT_EQ(w.blad, "Niepoprawny login");
    EXPECT_TRUE(control().calls(kDodaj).empty());
    EXPECT_EQ(wpisy(), 0);
    const std::string l = text::cp1250ToUtf8(log());
    EXPECT_NE(l.find("(HurtDodajLog) - Niepoprawny login\r\n"), std::string::npos) << l;
    // Searches the whole log, so any entry written in this test that contains these three letters
    // would fail it.
    EXPECT_EQ(l.find("ini"), std::string::npos) << l;

    w = usun("HurtRejestrSprzedazyDodaj", kDokument, "nieznany");
    EXPECT_EQ(w.wynik, -1);
    EXPECT_EQ(w.blad, "Niepoprawny login");
    EXPECT_TRUE(control().calls(kUsun).empty());
}

// Three failures in turn: a database error while adding, a document identifier that cannot be
// converted, and a database error while deleting. All are answered with -1 and the method's own
// prefix before the cause.
TEST_F(LogDokumentow, ADatabaseFailureIsAnsweredWithTheMethodsText) {
    control().injectFailure(kDodaj, 1, "log pelny");
    Wynik w = dodaj(Wpis{});
    EXPECT_EQ(w.hr, com::S_OK);
    EXPECT_EQ(w.wynik, -1);
    EXPECT_EQ(w.blad, "Wystąpił błąd podczas dodawania log-u -> log pelny");
    EXPECT_NE(text::cp1250ToUtf8(log()).find("(HurtDodajLog) - " + w.blad), std::string::npos);
    // The failed call must leave no entry behind.
    EXPECT_EQ(wpisy(), 0);

    Wpis zly;
    zly.dokument = "nie-guid";
    w = dodaj(zly);
    EXPECT_EQ(w.wynik, -1);
    EXPECT_EQ(w.blad, "Wystąpił błąd podczas dodawania log-u -> Conversion failed when converting from a character "
                      "string to uniqueidentifier.");

    control().injectFailure(kUsun, 1, "odmowa");
    w = usun("HurtRejestrSprzedazyDodaj");
    EXPECT_EQ(w.wynik, -1);
    EXPECT_EQ(w.blad, "Wystąpił błąd podczas usuwania log-u -> odmowa");
    // The log names the method and repeats the answered text in windows-1250, hence the conversion
    // before the search.
    EXPECT_NE(text::cp1250ToUtf8(log()).find("(HurtUsunLog) - " + w.blad), std::string::npos);
    EXPECT_FALSE(modul().conn.connected());
}

}  // namespace
}  // namespace dravolen::testing
