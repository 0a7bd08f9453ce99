// The postings of a settlement invoice: the document found or created, the
// key refused when booked already, and a failed posting undone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/dokumenty/dokumenty_fixture.h"

using dravolen::Value;
using namespace dravolen::testing;

namespace {

// The two keys and the document identifier tie the tests together. kKlucz is the key whose
// postings are counted after a call, kInnyKlucz puts an earlier posting into the same document
// without making the later call a repeat, and kDokument is the identifier proposed for a document
// that does not exist yet.
constexpr const char* kMetoda = "HurtKsiegowaniaFaktRozlDodaj";
constexpr const char* kKlucz = "{FA000001-0000-4000-8000-000000000001}";
constexpr const char* kInnyKlucz = "{FA000001-0000-4000-8000-000000000002}";
constexpr const char* kDokument = "{FA000002-0000-4000-8000-000000000001}";

// Journal values are compared as text. Null becomes the word NULL, which keeps it apart from an
// empty string such as the one expected for @NR_OBCY, and the rest is turned from code page 1250
// to UTF-8 to match the literals of this source.
std::string tekst(const Value& v) { return v.isNull() ? "NULL" : dravolen::text::cp1250ToUtf8(v.debugText()); }

// One posting of the packet: its identifier, account and amounts.
std::map<std::string, std::string> ksiegowanie(const std::string& id, const std::string& konto, const char* wn,
                                                const char* ma) {
    return {{"ID_KSIEGOWANIA_ALT", id}, {"KONTO", konto}, {"KWOTA_WN", wn}, {"KWOTA_MA", ma},
            {"MPK", "MPK1"}, {"KOMENTARZ", "Rozliczenie FR/3"}, {"WYROZNIK", "FR"}, {"TRANSAKCJA", "FR/3/2026"},
            {"AUTO", "N"}};
}

// Rows are numbered from 1: odd ones put 123.45 in KWOTA_WN on 201-1, even ones put it in KWOTA_MA
// on 700-3. Two rows balance, while three carry 246.90 against 123.45. The prefix lacks just the
// last digit and the closing brace of the identifier, so more than nine rows would make it too
// long.
std::string ksiegowania(int ile, const std::string& prefiks = "{FA000003-0000-4000-8000-00000000000") {
    std::vector<std::map<std::string, std::string>> wiersze;
    for (int i = 1; i <= ile; ++i)
        wiersze.push_back(ksiegowanie(prefiks + std::to_string(i) + "}", i % 2 ? "201-1" : "700-3",
                                      i % 2 ? "123.45" : "0", i % 2 ? "0" : "123.45"));
    // KOREKTA, TERMIN_ZAPLATY, DATA_WYSTAWIENIA and ID_KSIEGOWANIA_RK are declared although no row
    // fills them, so they read as Null and must reach the procedure as NULL.
    return pakiet({"ID_KSIEGOWANIA_ALT", "KONTO", "MPK", "KOMENTARZ", "WYROZNIK", "TRANSAKCJA", "KOREKTA",
                   "TERMIN_ZAPLATY", "DATA_WYSTAWIENIA", "ID_KSIEGOWANIA_RK", "AUTO"},
                  {"KWOTA_WN", "KWOTA_MA"}, wiersze);
}

class FakturaRozliczeniowa : public DokumentyTest {
  protected:
    // A complete set of arguments that posts successfully; a test copies it and replaces single
    // entries. The default of three postings uses the accounts 201-1, 700-3 and 201-1 again, so
    // one account comes up twice.
    std::map<std::string, Value> argumenty(int pozycji = 3) {
        return {{"plogin", Value("test")},
                {"pWersjaProtokolu", Value(24)},
                {"pKsiegowania", Value(ksiegowania(pozycji))},
                {"pID_KLUCZ_OBCY", Value(kKlucz)},
                {"pID_DOKUMENTU_ALT", Value(kDokument)},
                {"pID_FIRMY", Value(1)},
                {"pMPZ", Value("MPZ1")},
                {"pDATA_WYSTAWIENIA", Value(dzien(2026, 3, 20))},
                {"pSYMBOL_DOKUMENTU", Value("FVS")},
                {"pTYP_DOKUMENTU", Value("FR")},
                {"pROK", Value(2026)},
                {"pMIESIAC", Value(3)}};
    }
    // Counting goes by key and profit centre and not by document, so a posting left behind is
    // noticed even when its document has been removed.
    std::int64_t ksiegowaniaKlucza(const char* klucz = kKlucz) {
        return ile("SELECT count(*) FROM ksiegowania WHERE id_klucz_obcy = ? AND mpz = 'MPZ1'", {Value(klucz)});
    }
};

// The journal is compared as a whole, so a call or parameter that is added, dropped or moved fails
// the test, even if the booked rows stay the same.
TEST_F(FakturaRozliczeniowa, NewDocumentReceivesEveryPostingCallByCall) {
    auto o = wywolaj(kMetoda, argumenty(2));
    ASSERT_EQ(o.hr, 0) << o.bladCom;
    EXPECT_EQ(o.blad, "");
    EXPECT_EQ(o.wynik, 0);
    EXPECT_EQ(o.wyjscia["pID_DOKUMENTU_ALT"].asString(), kDokument);

    using Oczekiwane = std::vector<std::pair<const char*, std::string>>;
    // An account is checked once per posting, and all of them before the document is looked for.
    // The year and account identifiers are expected as NULL.
    auto konto = [](const char* k) {
        return std::pair<const char*, Oczekiwane>{
            "SPRAWDZ_UTWORZ_KONTO",
            {{"@PID_FIRMY", "1"}, {"@PKONTO", k}, {"@PROK", "2026"}, {"@PMIESIAC", "3"}, {"@PID_ROK", "NULL"},
             {"@PID_KONTA", "NULL"}}};
    };
    // The key travels twice, as @ID_KLUCZ_OBCY and again as @P_ID_POWIAZANIA.
    auto posting = [](const char* id, const char* konto, const char* wn, const char* ma) {
        return std::pair<const char*, Oczekiwane>{
            "API_DODAJ_KSIEGOWANIE_RS",
            {{"@ID_DOKUMENTU_ALT", kDokument}, {"@ID_KSIEGOWANIA_ALT", id}, {"@ID_KLUCZ_OBCY", kKlucz},
             {"@MPZ", "MPZ1"}, {"@KONTO", konto}, {"@KWOTA_WN", wn}, {"@KWOTA_MA", ma}, {"@MPK", "MPK1"},
             {"@KOMENTARZ", "Rozliczenie FR/3"}, {"@WYROZNIK", "FR"}, {"@TRANSAKCJA", "FR/3/2026"},
             {"@KOREKTA", "NULL"}, {"@TERMIN_ZAPLATY", "NULL"}, {"@DATA_WYSTAWIENIA", "NULL"},
             {"@ID_KSIEGOWANIA_RK", "NULL"}, {"@AUTO", "N"}, {"@P_ID_POWIAZANIA", kKlucz},
             {"@P_ID_KTH_POWIAZ", "NULL"}}};
    };
    // The order matters: the key, the dictionary and the profit centre are checked before the
    // first account can be created, which is what lets a refusal leave the tables as they were.
    // The caller passes FR, yet both the dictionary and the new document get RS. The profit
    // centre's identifier goes out as NULL in its own lookup and as 1 from then on.
    const std::vector<std::pair<const char*, Oczekiwane>> oczekiwane = {
        {"API_SPRAWDZ_KSIEG_KH_FAKT_ROZL", {{"@ID_KLUCZ_OBCY", kKlucz}, {"@MPZ", "MPZ1"}}},
        {"API_SPRAWDZ_DOKUMENT_SLOWNIK", {{"@TYP_DOKUMENTU", "RS"}, {"@SYMBOL_DOKUMENTU", "FVS"}, {"@ID_FIRMY", "1"}}},
        {"API_ZWROC_ID_MPZ", {{"@ID_FIRMY", "1"}, {"@MPZ", "MPZ1"}, {"@ID_MPZ", "NULL"}}},
        konto("201-1"),
        konto("700-3"),
        {"API_ZWROC_DOKUMENT_NR_OBCY",
         {{"@ID_FIRMY", "1"}, {"@ID_MPZ", "1"}, {"@SYMBOL_DOKUMENTU", "FVS"}, {"@DATA_WYSTAWIENIA", "2026-03-20"},
          {"@ROK", "2026"}, {"@MIESIAC", "3"}, {"@NR_OBCY", ""}, {"@ID_DOKUMENTU_ALT", kDokument},
          {"@ILOSC", "NULL"}}},
        {"API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY",
         {{"@ID_DOKUMENTU_ALT", kDokument}, {"@ID_FIRMY", "1"}, {"@ID_MPZ", "1"}, {"@DATA_WYSTAWIENIA", "2026-03-20"},
          {"@SYMBOL_DOKUMENTU", "FVS"}, {"@TYP_DOKUMENTU", "RS"}, {"@ROK", "2026"}, {"@MIESIAC", "3"},
          {"@NR_RAP", "NULL"}, {"@SYMBOL_KASY", "NULL"}, {"@DATA_ZAMKNIECIA_RK", "NULL"}, {"@SYMBOL_WALUTY", "PLN"},
          {"@KURS", "0"}, {"@ID_RACHUNKU_WB", "NULL"}, {"@NUMER_WB", "NULL"}, {"@OPIS", ""}, {"@NR_OBCY", ""}}},
        posting("{FA000003-0000-4000-8000-000000000001}", "201-1", "123.45", "0"),
        posting("{FA000003-0000-4000-8000-000000000002}", "700-3", "0", "123.45"),
    };
    std::vector<dravolen::accountingdb::JournalEntry> calls;
    // The journal also holds transaction commands, and the two procedures skipped here are called
    // besides the posting itself; neither belongs to the expected list.
    for (const auto& c : control().journal())
        if (c.kind == "call" && c.name != "ZWROC_UZYTKOWNIKA" && c.name != "CONTEXT_INFO_USTAW") calls.push_back(c);
    // The sizes are asserted and not merely expected, because the loops index both lists with one
    // counter and would run past the shorter one.
    ASSERT_EQ(calls.size(), oczekiwane.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(std::to_string(i) + " " + oczekiwane[i].first);
        ASSERT_EQ(calls[i].name, oczekiwane[i].first);
        ASSERT_EQ(calls[i].params.size(), oczekiwane[i].second.size());
        for (std::size_t j = 0; j < calls[i].params.size(); ++j) {
            // Names are compared by position, so the order of the parameters counts as well.
            EXPECT_EQ(calls[i].params[j].first, oczekiwane[i].second[j].first);
            EXPECT_EQ(tekst(calls[i].params[j].second), oczekiwane[i].second[j].second) << calls[i].params[j].first;
        }
    }
    EXPECT_EQ(ksiegowaniaKlucza(), 2);
    EXPECT_EQ(ile("SELECT count(*) FROM dok_ksieg WHERE id_dokumentu_alt = ? AND typ = 'RS'", {Value(kDokument)}), 1);
    // A successful call writes no line under the method's name and leaves the connection closed.
    EXPECT_EQ(logLines(kMetoda), 0);
    EXPECT_FALSE(modul().conn.connected());
}

// With no identifier proposed, the answer must be the one really stored: the default three
// postings are counted through the document that carries the returned value.
TEST_F(FakturaRozliczeniowa, NullIdentifierGivesTheNewDocumentANewGuid) {
    auto a = argumenty();
    a["pID_DOKUMENTU_ALT"] = Value();
    auto o = wywolaj(kMetoda, a);
    ASSERT_EQ(o.wynik, 0) << o.blad;
    const Value id = o.wyjscia["pID_DOKUMENTU_ALT"];
    ASSERT_FALSE(id.isNull());
    EXPECT_EQ(ile("SELECT count(*) FROM ksiegowania k JOIN dok_ksieg d ON d.id_dokumentu = k.id_dokumentu"
                  " WHERE d.id_dokumentu_alt = ?",
                  {id}),
              3);
}

// A document found for the symbol and period takes the postings, whatever
// identifier the caller proposed.
TEST_F(FakturaRozliczeniowa, FoundDocumentTakesThePostings) {
    auto a = argumenty();
    // Another key and other posting identifiers keep the second call from being refused as a
    // repeat; the two calls share just the symbol, period and profit centre that the document is
    // found by.
    a["pID_KLUCZ_OBCY"] = Value(kInnyKlucz);
    a["pKsiegowania"] = Value(ksiegowania(1, "{FA000004-0000-4000-8000-00000000000"));
    ASSERT_EQ(wywolaj(kMetoda, a).wynik, 0);
    const auto dokumenty = control().count("dok_ksieg");
    auto b = argumenty();
    // The proposed identifier ends in 99, but the answer has to be kDokument, the identifier of
    // the document made by the first call.
    b["pID_DOKUMENTU_ALT"] = Value("{FA000002-0000-4000-8000-000000000099}");
    auto o = wywolaj(kMetoda, b);
    ASSERT_EQ(o.wynik, 0) << o.blad;
    EXPECT_EQ(o.wyjscia["pID_DOKUMENTU_ALT"].asString(), kDokument);
    EXPECT_EQ(control().count("dok_ksieg"), dokumenty);
    // The journal is not cleared between the calls, so a single creation in it belongs to the
    // first one.
    EXPECT_TRUE(control().calls("API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY").size() == 1u);
}

TEST_F(FakturaRozliczeniowa, BookedKeyAnswers90001AndWritesNothing) {
    ASSERT_EQ(wywolaj(kMetoda, argumenty()).wynik, 0);
    auto a = argumenty();
    // The repeated key comes with different content, including an account the first call did not
    // use. If accounts were created before the key is checked, the count of konta could grow.
    a["pKsiegowania"] = Value(pakiet({"ID_KSIEGOWANIA_ALT", "KONTO"}, {"KWOTA_WN", "KWOTA_MA"},
                                     {{{"ID_KSIEGOWANIA_ALT", "{FA000005-0000-4000-8000-000000000001}"},
                                       {"KONTO", "799-9"}, {"KWOTA_WN", "1"}, {"KWOTA_MA", "0"}}}));
    const auto konta = control().count("konta"), wszystkie = control().count("ksiegowania");
    auto o = wywolaj(kMetoda, a);
    // The repeat has its own code, apart from the -1 of a failure, and it is not logged.
    EXPECT_EQ(o.wynik, 90001);
    EXPECT_EQ(o.blad, std::string("Zapis o takim kluczu został zaksięgowany -> ") + kKlucz);
    EXPECT_EQ(control().count("konta"), konta);
    EXPECT_EQ(control().count("ksiegowania"), wszystkie);
    EXPECT_EQ(logLines(kMetoda), 0);
}

// A failure at posting n: no posting of the key and profit centre is left,
// and the document this call created goes again, empty.
class FailedPosting : public FakturaRozliczeniowa, public ::testing::WithParamInterface<int> {};

// The undo works posting by posting: with n = 3 two postings are in when the third is refused, so
// USUN_KSIEGOWANIE is called twice; with n = 1 there is nothing to take back and it is not called.
TEST_P(FailedPosting, LeavesNoPostingOfTheKeyAndNoEmptyDocument) {
    const int n = GetParam();
    const auto dokumenty = control().count("dok_ksieg");
    control().injectFailure("API_DODAJ_KSIEGOWANIE_RS", n, "odmowa");
    auto o = wywolaj(kMetoda, argumenty());
    EXPECT_EQ(o.wynik, -1);
    EXPECT_EQ(o.blad, "Błąd podczas dodawania ksiegowań do faktury rozliczeniowej -> odmowa");
    EXPECT_EQ(ksiegowaniaKlucza(), 0);
    EXPECT_EQ(control().calls("USUN_KSIEGOWANIE").size(), static_cast<std::size_t>(n - 1));
    // The count was taken before the call, so equality means that the document created on the way
    // is gone too.
    EXPECT_EQ(control().count("dok_ksieg"), dokumenty);
    EXPECT_EQ(logLines(kMetoda), 1);
    EXPECT_FALSE(modul().conn.connected());
}

// The values are the first, middle and last of the three default postings; a larger one would
// never reach its failure.
INSTANTIATE_TEST_SUITE_P(Pozycje, FailedPosting, ::testing::Values(1, 2, 3));

// A found document holding other postings stays when a posting fails.
TEST_F(FakturaRozliczeniowa, FoundDocumentStaysWhenAPostingFails) {
    auto a = argumenty();
    a["pID_KLUCZ_OBCY"] = Value(kInnyKlucz);
    // This posting under the other key creates kDokument, so the failing call below finds the
    // document and does not create it.
    a["pKsiegowania"] = Value(ksiegowania(1, "{FA000004-0000-4000-8000-00000000000"));
    ASSERT_EQ(wywolaj(kMetoda, a).wynik, 0);
    control().clear();
    control().injectFailure("API_DODAJ_KSIEGOWANIE_RS", 2, "odmowa");
    auto o = wywolaj(kMetoda, argumenty());
    EXPECT_EQ(o.wynik, -1);
    // A search from position 0 that yields 0 means "starts with"; whatever may follow the refusal
    // is left open here.
    EXPECT_EQ(o.blad.rfind("Błąd podczas dodawania ksiegowań do faktury rozliczeniowej -> odmowa", 0), 0u) << o.blad;
    EXPECT_EQ(ksiegowaniaKlucza(), 0);
    // The undo is bound to the key: the first posting of the failing call goes, while the one
    // under kInnyKlucz stays and so does the document that holds it.
    EXPECT_EQ(ksiegowaniaKlucza(kInnyKlucz), 1);
    EXPECT_EQ(ile("SELECT count(*) FROM dok_ksieg WHERE id_dokumentu_alt = ?", {Value(kDokument)}), 1);
}

// Every write fails in turn; what stays is what pblad reports: the
// accounts created before the failure.
TEST_F(FakturaRozliczeniowa, FaultWalkOverEveryWrite) {
    // A case names the procedure, which of its calls fails counted from 1, and the beginning of
    // the message expected.
    struct Zapis {
        const char* procedura;
        int nr;
        const char* prefiks;
    };
    // The third account check exists because the repeated 201-1 is checked again. It fails after
    // two accounts were handled, and those are not compared here, as they may stay.
    const Zapis zapisy[] = {
        {"SPRAWDZ_UTWORZ_KONTO", 1, "Błąd podczas tworzenia konta -> "},
        {"SPRAWDZ_UTWORZ_KONTO", 3, "Błąd podczas tworzenia konta -> "},
        {"API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY", 1, "Błąd podczas odczytywania parametrów dokumentu -> "},
        {"API_DODAJ_KSIEGOWANIE_RS", 1, "Błąd podczas dodawania ksiegowań do faktury rozliczeniowej -> "},
        {"API_DODAJ_KSIEGOWANIE_RS", 3, "Błąd podczas dodawania ksiegowań do faktury rozliczeniowej -> "},
    };
    // One count serves the whole walk, since each failed call has to leave as many documents as it
    // found. The cases share a database: a posting left under kKlucz would make the next call a
    // repeat.
    const auto dokumenty = control().count("dok_ksieg");
    for (const auto& z : zapisy) {
        SCOPED_TRACE(std::string(z.procedura) + " #" + std::to_string(z.nr));
        control().clear();
        // Putting the procedure's name in the refusal shows that the message answered comes from
        // the failure of this very case.
        const std::string komunikat = std::string("odmowa ") + z.procedura;
        control().injectFailure(z.procedura, z.nr, komunikat);
        const int linie = logLines(kMetoda);
        auto o = wywolaj(kMetoda, argumenty());
        ASSERT_EQ(o.hr, 0) << o.bladCom;
        EXPECT_EQ(o.wynik, -1);
        // Exactly nr calls means that the failure was reached and that the method did not go on
        // calling the procedure after it.
        ASSERT_EQ(control().calls(z.procedura).size(), static_cast<std::size_t>(z.nr));
        EXPECT_EQ(o.blad, z.prefiks + komunikat);
        EXPECT_EQ(ksiegowaniaKlucza(), 0);
        EXPECT_EQ(control().count("dok_ksieg"), dokumenty);
        EXPECT_EQ(logLines(kMetoda), linie + 1);
        // A BEGIN adds one, and a COMMIT or ROLLBACK sets the count to zero. BEGIN, COMMIT, BEGIN
        // would end at 1, a transaction left open on the failure path.
        int otwarte = 0;
        for (const auto& e : control().journal()) {
            if (e.op == "BEGIN") ++otwarte;
            if (e.op == "COMMIT" || e.op == "ROLLBACK") otwarte = 0;
        }
        EXPECT_EQ(otwarte, 0);
        EXPECT_FALSE(modul().conn.connected());
    }
}

TEST_F(FakturaRozliczeniowa, RefusalsBeforeAnyWrite) {
    // A case replaces one argument of the valid set; log tells whether the refusal adds a line to
    // the log.
    struct Przypadek {
        const char* nazwa;
        const char* parametr;
        Value wartosc;
        const char* blad;
        bool log;
    };
    // The empty packet declares its fields but has no row, and it is the one refusal here that is
    // not logged. XX is not in the dictionary, while FV is there under a type other than RS.
    const Przypadek przypadki[] = {
        {"EmptyPacket", "pKsiegowania", Value(pakiet({"ID_KSIEGOWANIA_ALT", "KONTO"}, {}, {})),
         "Błąd podczas ksiegowania faktur rozliczeniowych -> Ksiegowania nie zawierają pozycji", false},
        {"UnknownSymbol", "pSYMBOL_DOKUMENTU", Value("XX"),
         "Nie odnaleziono w słowniku dokumentu o podanym symbolu -> XX", true},
        // The dictionary is asked for RS; pTYP_DOKUMENTU only names the mismatch.
        {"SymbolOfAnotherType", "pSYMBOL_DOKUMENTU", Value("FV"),
         "W słowniku znaleziono dokument o podanym symbolu, ale jest niezgodny z podanym typem -> FV,FR", true},
        {"UnknownProfitCentre", "pMPZ", Value("MPZ9"), "Nie odnaleziono MPZ o podanym symbolu (MPZ9)", true},
    };
    const auto konta = control().count("konta"), dokumenty = control().count("dok_ksieg");
    for (const auto& c : przypadki) {
        SCOPED_TRACE(c.nazwa);
        control().clear();
        auto a = argumenty();
        a[c.parametr] = c.wartosc;
        const int linie = logLines(kMetoda);
        auto o = wywolaj(kMetoda, a);
        EXPECT_EQ(o.wynik, -1);
        EXPECT_EQ(o.blad, c.blad);
        EXPECT_EQ(logLines(kMetoda), linie + (c.log ? 1 : 0));
        EXPECT_EQ(control().count("konta"), konta);
        EXPECT_EQ(control().count("dok_ksieg"), dokumenty);
        // Nothing is booked earlier in this test, so the whole table must be empty, not just the
        // rows of the key.
        EXPECT_EQ(control().count("ksiegowania"), 0);
        // A case refused before the dictionary is asked has no such call, and the loop then checks
        // nothing.
        for (const auto& d : control().calls("API_SPRAWDZ_DOKUMENT_SLOWNIK"))
            EXPECT_EQ(d.param("@TYP_DOKUMENTU").asString(), "RS");
    }
}

}  // namespace
