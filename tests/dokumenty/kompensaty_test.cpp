// Compensations: a DP document of postings, each linked to the booked
// invoice it compensates; its existence chooses between adding, refusing
// and cancelling; a failed posting deletes the whole document again.
#include "accountingdb/schema.h"
#include "accountingdb/sqlite.h"
#include "accountingdb/test_control.h"
#include "documents/kompensaty.h"
#include "tests/dokumenty/dokumenty_fixture.h"
#include "tests/support/dziennik.h"
#include "tests/support/przerwane_ksiegowanie.h"

namespace dravolen::testing {
namespace {

constexpr const char* kMetoda = "HurtKompensatyDodaj";
constexpr const char* kDokument = "{C0A00001-0000-4000-8000-000000000001}";
constexpr const char* kFaktura1 = "{C0A00002-0000-4000-8000-000000000001}";
constexpr const char* kFaktura2 = "{C0A00002-0000-4000-8000-000000000002}";
constexpr const char* kFaktura3 = "{C0A00002-0000-4000-8000-000000000003}";
constexpr const char* kZapis1 = "{C0A00003-0000-4000-8000-000000000001}";
constexpr const char* kZapis2 = "{C0A00003-0000-4000-8000-000000000002}";
constexpr const char* kZapis3 = "{C0A00003-0000-4000-8000-000000000003}";

using Wiersz = std::map<std::string, std::string>;

Wiersz wiersz(const char* id, const char* konto, const char* wn, const char* ma, const char* faktura,
              const char* transakcja, const char* mpk = "MPK1") {
    return {{"ID_KSIEGOWANIA_ALT", id}, {"KONTO", konto}, {"KWOTA_WN", wn},         {"KWOTA_MA", ma},
            {"MPK", mpk},               {"KOMENTARZ", "Kompensata"}, {"TRANSAKCJA", transakcja},
            {"ID_KLUCZ_OBCY", faktura}};
}

// The packet of the rows; the first row has a due date, the others none.
std::string kompensata(const std::vector<Wiersz>& wiersze) {
    std::string p = pakiet({"ID_KSIEGOWANIA_ALT", "KONTO", "MPK", "KOMENTARZ", "TRANSAKCJA", "ID_KLUCZ_OBCY"},
                           {"KWOTA_WN", "KWOTA_MA"}, wiersze);
    p.insert(p.find("<FIELDS>") + 8, "<FIELD attrname=\"TERMIN_ZAPLATY\" fieldtype=\"dateTime\"/>");
    if (p.find("<ROW ") != std::string::npos)
        p.insert(p.find("<ROW ") + 4, " TERMIN_ZAPLATY=\"20260430T00:00:00000\"");
    return p;
}

// A receivable of invoice 1 netted against a payable of invoice 2.
std::string dwieFaktury() {
    return kompensata({wiersz(kZapis1, "202-1", "250.75", "0", kFaktura1, "FZ/1/2026"),
                       wiersz(kZapis2, "201-1", "0", "250.75", kFaktura2, "FV/7/2026")});
}

class Kompensaty : public DokumentyTest {
protected:
    void SetUp() override {
        DokumentyTest::SetUp();
        // The invoices booked before, as their registers record their keys.
        for (const char* f : {kFaktura1, kFaktura2, kFaktura3})
            control().exec("INSERT INTO klucze_obce (id_klucz_obcy, id_rejestru_alt, mpz, id_firmy)"
                           " VALUES (?, ?, 'MPZ1', 1)",
                           {Value(f), Value(f)});
        control().clear();
    }
    std::map<std::string, Value> argumenty(const std::string& dane, const char* anulowana = "N") {
        return {{"plogin", Value("test")},
                {"pWersjaProtokolu", Value(24)},
                {"Dane", Value(text::utf8ToUtf16(dane))},
                {"pID_DOKUMENTU_ALT", Value(kDokument)},
                {"pID_FIRMY", Value(1)},
                {"pMPZ", Value("MPZ1")},
                {"pDATA_WYSTAWIENIA", Value(dzien(2026, 3, 18))},
                {"pSYMBOL_DOKUMENTU", Value("WZ")},
                {"pROK", Value(2026)},
                {"pMIESIAC", Value(3)},
                {"pWERYFIKACJA", Value("N")},
                {"pAKTUALIZUJ", Value("N")},
                {"pNUMER_KOMPENSATY", Value("KOMP/3/2026")},
                {"pANULOWANA", Value(anulowana)}};
    }
    Wywolanie dodaj(const std::string& dane, const char* anulowana = "N") {
        return wywolaj(kMetoda, argumenty(dane, anulowana));
    }
    std::int64_t dokument(const std::string& id = kDokument) {
        return ile("SELECT count(*) FROM dok_ksieg WHERE id_dokumentu_alt = ?", {Value(id)});
    }
    std::int64_t ksiegowania(const std::string& id = kDokument) {
        return ile("SELECT count(*) FROM ksiegowania k JOIN dok_ksieg d ON d.id_dokumentu = k.id_dokumentu"
                   " WHERE d.id_dokumentu_alt = ?",
                   {Value(id)});
    }
    std::int64_t powiazania(const std::string& id = kDokument) {
        return ile("SELECT count(*) FROM powiazania_kompensat WHERE id_dokumentu_alt = ?", {Value(id)});
    }
    // The document, its postings and its links.
    std::vector<std::int64_t> slad(const std::string& id = kDokument) {
        return {dokument(id), ksiegowania(id), powiazania(id)};
    }
    // How many times the text was logged after the log held `przed`.
    int razyZalogowano(const std::string& przed, const std::string& tekst) {
        const std::string teraz = text::cp1250ToUtf8(log());
        int n = 0;
        for (auto at = teraz.find(tekst, text::cp1250ToUtf8(przed).size()); at != std::string::npos;
             at = teraz.find(tekst, at + 1))
            ++n;
        return n;
    }
    bool zalogowano(const std::string& przed, const std::string& tekst) { return razyZalogowano(przed, tekst) > 0; }
};

TEST_F(Kompensaty, TheJournalFollowsTheDocumentRowByRow) {
    Wywolanie w = dodaj(dwieFaktury());
    ASSERT_EQ(w.hr, 0) << w.bladCom;
    EXPECT_EQ(w.wynik, 0) << w.blad;
    EXPECT_EQ(w.blad, "");

    auto mpz = [](const char* symbol) {
        return WywolanieDziennika{"API_ZWROC_ID_MPZ", {{"@ID_FIRMY", "1"}, {"@MPZ", symbol}, {"@ID_MPZ", "NULL"}}};
    };
    auto konto = [](const char* k) {
        return WywolanieDziennika{"SPRAWDZ_UTWORZ_KONTO",
                                  {{"@PID_FIRMY", "1"}, {"@PKONTO", k}, {"@PROK", "2026"}, {"@PMIESIAC", "3"},
                                   {"@PID_ROK", "NULL"}, {"@PID_KONTA", "NULL"}}};
    };
    auto faktura = [](const char* klucz) {
        return WywolanieDziennika{"API_SPRAWDZ_KLUCZE_OBCE", {{"@ID_KLUCZ_OBCY", klucz}, {"@MPZ", "MPZ1"}, {"@ID_FIRMY", "1"}}};
    };
    auto zapis = [](const char* id, const char* k, const char* wn, const char* ma, const char* transakcja,
                    const char* termin) {
        return WywolanieDziennika{"API_DODAJ_KSIEGOWANIE_BA",
                                  {{"@ID_DOKUMENTU_ALT", kDokument}, {"@ID_KSIEGOWANIA_ALT", id}, {"@KONTO", k},
                                   {"@KWOTA_WN", wn}, {"@KWOTA_MA", ma}, {"@MPK", "MPK1"}, {"@KOMENTARZ", "Kompensata"},
                                   {"@WYROZNIK", "KOMPE"}, {"@TRANSAKCJA", transakcja}, {"@KOREKTA", ""},
                                   {"@TERMIN_ZAPLATY", termin}, {"@DATA_WYSTAWIENIA", "NULL"},
                                   {"@ID_KSIEGOWANIA_RK", "NULL"}, {"@ID_KLUCZ_OBCY", "NULL"}, {"@AUTO", "R"}}};
    };
    auto powiazanie = [](const char* id, const char* klucz) {
        return WywolanieDziennika{"API_POWIAZANIA_KOMPENSAT",
                                  {{"@ID_KOMPENSATY", id}, {"@ID_KLUCZ_OBCY", klucz}, {"@ID_DOKUMENTU_ALT", kDokument},
                                   {"@ID_OPERACJI", kDokument}}};
    };
    porownajZDziennikiem(
        wywolaniaProcedur(control()),
        {
            {"API_SPRAWDZ_DOKUMENT", {{"@ID_DOKUMENTU_ALT", kDokument}}},
            {"API_SPRAWDZ_DOKUMENT_SLOWNIK", {{"@TYP_DOKUMENTU", "DP"}, {"@SYMBOL_DOKUMENTU", "WZ"}, {"@ID_FIRMY", "1"}}},
            mpz("MPZ1"),
            // every row's cost centre before the first write
            mpz("MPK1"),
            mpz("MPK1"),
            konto("202-1"),
            faktura(kFaktura1),
            konto("201-1"),
            faktura(kFaktura2),
            {"API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY",
             {{"@ID_DOKUMENTU_ALT", kDokument}, {"@ID_FIRMY", "1"}, {"@ID_MPZ", "1"},
              {"@DATA_WYSTAWIENIA", "2026-03-18"}, {"@SYMBOL_DOKUMENTU", "WZ"}, {"@TYP_DOKUMENTU", "DP"},
              {"@ROK", "2026"}, {"@MIESIAC", "3"}, {"@NR_RAP", "NULL"}, {"@SYMBOL_KASY", "NULL"},
              {"@DATA_ZAMKNIECIA_RK", "NULL"}, {"@SYMBOL_WALUTY", "PLN"}, {"@KURS", "0"}, {"@ID_RACHUNKU_WB", "NULL"},
              {"@NUMER_WB", "NULL"}, {"@OPIS", "KOMP/3/2026"}, {"@NR_OBCY", ""}}},
            zapis(kZapis1, "202-1", "250.75", "0", "FZ/1/2026", "2026-04-30"),
            powiazanie(kZapis1, kFaktura1),
            zapis(kZapis2, "201-1", "0", "250.75", "FV/7/2026", "NULL"),
            powiazanie(kZapis2, kFaktura2),
        });

    // Two accounts, the header and two rows, each in a transaction of its
    // own; a row's posting and its link share theirs.
    std::vector<std::string> ops;
    for (const auto& op : transakcje())
        if (op != "NONE") ops.push_back(op);
    ASSERT_GE(ops.size(), 10u);
    EXPECT_EQ(std::vector<std::string>(ops.end() - 10, ops.end()),
              (std::vector<std::string>{"BEGIN", "COMMIT", "BEGIN", "COMMIT", "BEGIN", "COMMIT", "BEGIN", "COMMIT",
                                        "BEGIN", "COMMIT"}));
    const Transakcje t = transakcjeDziennika(control());
    EXPECT_EQ(t.najwiecejWywolan, 2);
    EXPECT_TRUE(t.wszystkieZamkniete);

    // What a later read finds.
    EXPECT_EQ(ile("SELECT count(*) FROM dok_ksieg WHERE id_dokumentu_alt = ? AND typ = 'DP' AND symbol = 'WZ'"
                  " AND opis = 'KOMP/3/2026' AND rok = 2026 AND miesiac = 3 AND id_mpz = 1",
                  {Value(kDokument)}),
              1);
    EXPECT_EQ(ile("SELECT count(*) FROM ksiegowania WHERE id_ksiegowania_alt = ? AND konto = '202-1'"
                  " AND kwota_wn = 2507500 AND kwota_ma = 0 AND auto = 'R' AND wyroznik = 'KOMPE'"
                  " AND transakcja = 'FZ/1/2026' AND termin_zaplaty IS NOT NULL",
                  {Value(kZapis1)}),
              1);
    EXPECT_EQ(ile("SELECT count(*) FROM ksiegowania WHERE id_ksiegowania_alt = ? AND konto = '201-1'"
                  " AND kwota_wn = 0 AND kwota_ma = 2507500 AND termin_zaplaty IS NULL",
                  {Value(kZapis2)}),
              1);
    for (const auto& [zapis, faktura] : {std::pair{kZapis1, kFaktura1}, std::pair{kZapis2, kFaktura2}})
        EXPECT_EQ(ile("SELECT count(*) FROM powiazania_kompensat WHERE id_kompensaty = ?1 AND id_klucz_obcy = ?2"
                      " AND id_dokumentu_alt = ?3 AND id_operacji = ?3",
                      {Value(zapis), Value(faktura), Value(kDokument)}),
                  1)
            << zapis;
    EXPECT_EQ(logLines(kMetoda), 0);
    EXPECT_FALSE(modul().conn.connected());
    // The rows stay in the object's shared dataset, without a change log.
    EXPECT_EQ(modul().cds.RecordCount(), 2);
    EXPECT_FALSE(modul().cds.LogChanges());
}

// Whether the document exists, and exactly "T", choose the path; the
// cancellation never reads the packet.
TEST_F(Kompensaty, ExistenceAndTheCancelFlagChooseThePath) {
    struct Przypadek {
        const char* nazwa;
        bool istnieje;
        const char* anulowana;
        const char* dane;  // nullptr: the compensation of two invoices
        int wynik;
        const char* blad;
        bool logowany;
        std::int64_t kwoty;  // sum of the document's amounts after the call (scaled)
    };
    const std::string juz = std::string("Dokument o podanym identyfikatorze już istnieje -> ") + kDokument;
    const Przypadek przypadki[] = {
        {"add", false, "N", nullptr, 0, "", false, 2 * 2507500},
        {"add again", true, "N", nullptr, 90001, juz.c_str(), true, 2 * 2507500},
        {"lower-case t adds", true, "t", nullptr, 90001, juz.c_str(), true, 2 * 2507500},
        {"empty flag adds", true, "", nullptr, 90001, juz.c_str(), true, 2 * 2507500},
        {"cancel without a packet", true, "T", "nie jest pakietem", 0, "", false, 0},
        {"cancel again", true, "T", "", 0, "", false, 0},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        ASSERT_EQ(dokument(), p.istnieje ? 1 : 0);
        control().clear();
        const std::string przed = log();
        Wywolanie w = dodaj(p.dane ? p.dane : dwieFaktury(), p.anulowana);
        EXPECT_EQ(w.wynik, p.wynik);
        EXPECT_EQ(w.blad, p.blad);
        EXPECT_EQ(text::cp1250ToUtf8(log()).size() > text::cp1250ToUtf8(przed).size(), p.logowany);
        if (p.logowany) {
            EXPECT_TRUE(zalogowano(przed, p.blad));
        }
        EXPECT_EQ(ile("SELECT coalesce(sum(k.kwota_wn + k.kwota_ma), 0) FROM ksiegowania k JOIN dok_ksieg d"
                      " ON d.id_dokumentu = k.id_dokumentu WHERE d.id_dokumentu_alt = ?",
                      {Value(kDokument)}),
                  p.kwoty);
        EXPECT_EQ(control().calls("SPRAWDZ_UTWORZ_KONTO").size(), p.wynik == 0 && p.kwoty ? 2u : 0u);
    }
    // A cancelled compensation keeps its postings at 0 and compensates nothing.
    EXPECT_EQ(ksiegowania(), 2);
    EXPECT_EQ(powiazania(), 0);
    auto zerowanie = control().calls("API_ZERUJ_DOKUMENT");
    ASSERT_EQ(zerowanie.size(), 1u);
    EXPECT_EQ(zerowanie[0].param("@P_ID_DOKUMENTU_ALT").asString(), kDokument);
}

TEST_F(Kompensaty, NothingToCancelAnswers90003WithoutTextOrLog) {
    const std::string przed = log();
    Wywolanie w = dodaj("<zly pakiet", "T");
    EXPECT_EQ(w.wynik, 90003);
    EXPECT_EQ(w.blad, "");
    EXPECT_EQ(log(), przed);
    EXPECT_EQ(wywolaniaProcedur(control()).size(), 1u);  // API_SPRAWDZ_DOKUMENT alone
    EXPECT_EQ(dokument(), 0);
}

// Every refusal of the checks: its text, whether it is logged, the accounts
// created before it, and nothing of the document.
TEST_F(Kompensaty, RefusalsOfTheChecksWriteNoDocument) {
    struct Przypadek {
        const char* nazwa;
        std::string dane;
        const char* symbol;
        int wynik;
        std::string blad;
        bool logowany;
        std::size_t konta;
    };
    const Przypadek przypadki[] = {
        {"unknown cost centre of the second row",
         kompensata({wiersz(kZapis1, "202-1", "10", "0", kFaktura1, "FZ/1/2026"),
                     wiersz(kZapis2, "201-1", "0", "10", kFaktura2, "FV/7/2026", "NIEMA")}),
         "WZ", -1, "Nie odnaleziono MPK o podanym symbolu (NIEMA)", true, 0},
        {"invoice of the third row not booked",
         kompensata({wiersz(kZapis1, "202-1", "10", "0", kFaktura1, "FZ/1/2026"),
                     wiersz(kZapis2, "201-1", "0", "5", kFaktura2, "FV/7/2026"),
                     wiersz(kZapis3, "201-1", "0", "5", "{C0A00002-0000-4000-8000-0000000000FF}", "FV/9/2026")}),
         "WZ", -1,
         "Faktura nie została zaksięgowana -> FV/9/2026. Przed księgowaniem kompensaty należy zaksięgować faktury.",
         false, 3},
        {"invoice booked under another profit centre",
         kompensata({wiersz(kZapis1, "202-1", "10", "0", "{C0A00002-0000-4000-8000-0000000000FE}", "FZ/2/2026")}),
         "WZ", -1,
         "Faktura nie została zaksięgowana -> FZ/2/2026. Przed księgowaniem kompensaty należy zaksięgować faktury.",
         false, 1},
        {"symbol not in the dictionary", dwieFaktury(), "XX", -1,
         "Nie odnaleziono w słowniku dokumentu o podanym symbolu -> XX", true, 0},
        {"symbol of another type", dwieFaktury(), "FV", -1,
         "W słowniku znaleziono dokument o podanym symbolu, ale jest niezgodny z podanym typem -> FV,DP", true, 0},
        {"empty packet", kompensata({}), "WZ", -2, "Błąd podczas wczytywania strumienia : Dataset jest pusty", true, 0},
        {"no packet", "nie jest pakietem", "WZ", -2, "Błąd podczas wczytywania strumienia : ", true, 0},
        {"row without its invoice key", pakiet({"ID_KSIEGOWANIA_ALT", "KONTO", "MPK"}, {}, {{{"KONTO", "202-1"}}}),
         "WZ", -1, "Błąd podczas sprawdzania parametrów kompensat -> ", true, 1},
    };
    control().exec("INSERT INTO mpz (id_mpz, id_firmy, symbol, nazwa) VALUES (2, 1, 'MPZ2', 'Oddział')");
    control().exec("INSERT INTO klucze_obce (id_klucz_obcy, id_rejestru_alt, mpz, id_firmy)"
                   " VALUES ('{C0A00002-0000-4000-8000-0000000000FE}', NULL, 'MPZ2', 1)");
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        control().clear();
        const std::string przed = log();
        auto a = argumenty(p.dane);
        a["pSYMBOL_DOKUMENTU"] = Value(p.symbol);
        Wywolanie w = wywolaj(kMetoda, a);
        EXPECT_EQ(w.wynik, p.wynik);
        EXPECT_EQ(w.blad.substr(0, p.blad.size()), p.blad);
        EXPECT_EQ(zalogowano(przed, p.blad), p.logowany);
        EXPECT_EQ(control().calls("SPRAWDZ_UTWORZ_KONTO").size(), p.konta);
        EXPECT_TRUE(control().calls("API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY").empty());
        EXPECT_EQ(slad(), (std::vector<std::int64_t>{0, 0, 0}));
    }
}

// An empty cost centre is no centre to look up in vain: the posting goes without one.
TEST_F(Kompensaty, ARowWithoutACostCentreIsBooked) {
    Wywolanie w = dodaj(kompensata({wiersz(kZapis1, "202-1", "10", "0", kFaktura1, "FZ/1/2026", "")}));
    EXPECT_EQ(w.wynik, 0) << w.blad;
    EXPECT_EQ(ile("SELECT count(*) FROM ksiegowania WHERE id_ksiegowania_alt = ? AND coalesce(mpk, '') = ''",
                  {Value(kZapis1)}),
              1);
}

// An injected failure at each write, and at the reads between them:
// nothing of the document is left, or, when its deletion fails too, what
// pblad reports. Accounts created before the failure stay, as they may.
TEST_F(Kompensaty, AFailureAtEachStepLeavesNothingButWhatPbladReports) {
    struct Blad {
        const char* procedura;  // nullptr: the commit of that number
        int nth;
        const char* tekst;
        bool zapisaneWiersze;  // whether the posting step was reached (USUN_DOKUMENT runs)
    };
    const Blad bledy[] = {
        {"API_SPRAWDZ_DOKUMENT", 1, "Błąd podczas sprawdzania dokumentu -> odmowa", false},
        {"API_SPRAWDZ_DOKUMENT_SLOWNIK", 1, "Błąd podczas sprawdzania symbolu dokumentu -> odmowa", false},
        {"API_ZWROC_ID_MPZ", 1, "Błąd podczas odczytywania identyfikatora MPZ -> odmowa", false},
        {"API_ZWROC_ID_MPZ", 3, "Błąd podczas odczytywania identyfikatora MPK -> odmowa", false},
        {"SPRAWDZ_UTWORZ_KONTO", 1, "Błąd podczas tworzenia konta -> odmowa", false},
        {"SPRAWDZ_UTWORZ_KONTO", 2, "Błąd podczas tworzenia konta -> odmowa", false},
        {nullptr, 2, "Błąd podczas tworzenia konta -> odmowa", false},
        {"API_SPRAWDZ_KLUCZE_OBCE", 2, "Błąd podczas sprawdzania kluczy obcych -> odmowa", false},
        {"API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY", 1, "Błąd podczas odczytywania parametrów dokumentu -> odmowa", false},
        {nullptr, 3, "Błąd podczas odczytywania parametrów dokumentu -> odmowa", false},
        {"API_DODAJ_KSIEGOWANIE_BA", 1, "Błąd podczas księgowania -> odmowa", true},
        {"API_POWIAZANIA_KOMPENSAT", 1, "Błąd podczas księgowania -> odmowa", true},
        {"API_DODAJ_KSIEGOWANIE_BA", 2, "Błąd podczas księgowania -> odmowa", true},
        {"API_POWIAZANIA_KOMPENSAT", 2, "Błąd podczas księgowania -> odmowa", true},
        {nullptr, 5, "Błąd podczas księgowania -> odmowa", true},
    };
    for (const auto& b : bledy) {
        SCOPED_TRACE(std::string(b.procedura ? b.procedura : "commit") + " " + std::to_string(b.nth));
        control().clear();
        if (b.procedura)
            control().injectFailure(b.procedura, b.nth, "odmowa");
        else
            control().injectCommitFailure(b.nth, "odmowa");
        const std::string przed = log();
        Wywolanie w = dodaj(dwieFaktury());
        EXPECT_EQ(w.wynik, -1);
        EXPECT_EQ(w.blad, b.tekst);
        EXPECT_TRUE(zalogowano(przed, std::string("(") + kMetoda + ") - " + b.tekst));
        EXPECT_EQ(slad(), (std::vector<std::int64_t>{0, 0, 0}));
        EXPECT_EQ(control().calls("USUN_DOKUMENT").size(), b.zapisaneWiersze ? 1u : 0u);
        EXPECT_TRUE(transakcjeDziennika(control()).wszystkieZamkniete);
        // A retry books the whole compensation.
        control().clear();
        ASSERT_EQ(dodaj(dwieFaktury()).wynik, 0);
        EXPECT_EQ(slad(), (std::vector<std::int64_t>{1, 2, 2}));
        control().exec("DELETE FROM powiazania_kompensat");
        control().exec("DELETE FROM ksiegowania");
        control().exec("DELETE FROM dok_ksieg");
    }
}

// When the deletion of a failed compensation fails as well, pblad says so
// (both texts without a separator, logged again) and the document stays
// with what the earlier rows booked; the next call finds it.
TEST_F(Kompensaty, AFailedDeletionIsReportedAndLeavesTheDocument) {
    control().injectFailure("API_DODAJ_KSIEGOWANIE_BA", 2, "odmowa");
    control().injectFailure("USUN_DOKUMENT", 1, "blokada");
    const std::string przed = log();
    Wywolanie w = dodaj(dwieFaktury());
    EXPECT_EQ(w.wynik, -1);
    EXPECT_EQ(w.blad, "Błąd podczas księgowania -> odmowablokada");
    // Logged before the deletion, and again with its text.
    EXPECT_EQ(razyZalogowano(przed, "Błąd podczas księgowania -> odmowa"), 2);
    EXPECT_EQ(razyZalogowano(przed, "Błąd podczas księgowania -> odmowablokada"), 1);
    auto usuniecie = control().calls("USUN_DOKUMENT");
    ASSERT_EQ(usuniecie.size(), 1u);
    EXPECT_EQ(usuniecie[0].param("@ID_DOKUMENTU_ALT").asString(), kDokument);
    EXPECT_EQ(slad(), (std::vector<std::int64_t>{1, 1, 1}));
    EXPECT_EQ(dodaj(dwieFaktury()).wynik, 90001);
}

TEST_F(Kompensaty, AFailedCancellationRollsBackAndChangesNothing) {
    ASSERT_EQ(dodaj(dwieFaktury()).wynik, 0);
    control().clear();
    control().injectFailure("API_ZERUJ_DOKUMENT", 1, "odmowa");
    const std::string przed = log();
    Wywolanie w = dodaj("", "T");
    EXPECT_EQ(w.wynik, -1);
    EXPECT_EQ(w.blad, "Błąd podczas anulowania -> odmowa");
    EXPECT_TRUE(zalogowano(przed, w.blad));
    EXPECT_TRUE(wycofanoTransakcje());
    EXPECT_EQ(slad(), (std::vector<std::int64_t>{1, 2, 2}));
}

// The embedded procedures refuse a compensation document of a closed month
// and any document that is not DP, whether cancelled or deleted.
TEST_F(Kompensaty, TheDatabaseRefusesAClosedMonthAndADocumentThatIsNotDP) {
    ASSERT_EQ(dodaj(dwieFaktury()).wynik, 0);
    control().exec("UPDATE rok_miesiace SET zamkniety = 1 WHERE id_rok = 1 AND miesiac = 3");
    control().clear();
    Wywolanie w = dodaj("", "T");
    EXPECT_EQ(w.wynik, -1);
    EXPECT_EQ(w.blad, std::string("Błąd podczas anulowania -> Dokument księgowy ") + kDokument +
                          " należy do zamkniętego miesiąca i nie może zostać wyzerowany");
    EXPECT_EQ(ile("SELECT sum(kwota_wn) FROM ksiegowania"), 2507500);
    control().exec("UPDATE rok_miesiace SET zamkniety = 0");

    // The same id as a document of another type: SprawdzDokument finds it.
    control().exec("UPDATE dok_ksieg SET typ = 'BO' WHERE id_dokumentu_alt = ?", {Value(kDokument)});
    control().clear();
    w = dodaj("", "T");
    EXPECT_EQ(w.wynik, -1);
    EXPECT_EQ(w.blad, std::string("Błąd podczas anulowania -> Dokument księgowy ") + kDokument +
                          " nie jest dokumentem typu DP (BO) i nie może zostać wyzerowany");
    EXPECT_EQ(ile("SELECT sum(kwota_wn) FROM ksiegowania"), 2507500);
}

// A compensation cut off by a crash at any of its commits is undone by the
// next posting call: its document goes with what it holds, and the same
// compensation then books instead of finding a half document (90001).
TEST_F(Kompensaty, CrashAtEachCommitIsUndoneAtTheNextCallAndTheCompensationBooksAgain) {
    const std::vector<std::int64_t> nic{0, 0, 0}, cala{1, 2, 2};
    // A compensation of two invoices under its own document and posting ids.
    auto argumentyKroku = [&](int n, int ktory) {
        const std::string z1 = kluczKroku("C0A10003", n, 2 * ktory), z2 = kluczKroku("C0A10003", n, 2 * ktory + 1);
        auto a = argumenty(kompensata({wiersz(z1.c_str(), "202-1", "40.00", "0", kFaktura1, "FZ/1"),
                                       wiersz(z2.c_str(), "201-1", "0", "40.00", kFaktura2, "FV/1")}));
        a["pID_DOKUMENTU_ALT"] = Value(kluczKroku("C0A10001", n, ktory));
        return a;
    };
    int przerwane = 0, zPolowaDokumentu = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE("crash at commit " + std::to_string(n));
        const std::string przerwany = kluczKroku("C0A10001", n, 1), nastepny = kluczKroku("C0A10001", n, 2);
        control().clear();
        control().injectCrash("COMMIT", n);
        const auto a = argumentyKroku(n, 1);
        const int status = zakonczenieDziecka(ksiegujWDziecku(
            [&](service::KsiegowanieObiekt* own) { return testing::wywolaj(own, kMetoda, a).wynik; }));
        control().clear();
        if (status == 0) break;  // the compensation has fewer commits: the walk is done
        ASSERT_EQ(status, accountingdb::TestControl::kCrashExitCode);
        ++przerwane;
        ASSERT_EQ(zamiaryKlucza(dir.file(kIntentFile), przerwany), 1);
        if (dokument(przerwany) == 1) ++zPolowaDokumentu;

        // Another compensation undoes the cut-off one first.
        const auto inny = wywolaj(kMetoda, argumentyKroku(n, 2));
        ASSERT_EQ(inny.wynik, 0) << inny.blad;
        EXPECT_EQ(slad(nastepny), cala);
        EXPECT_EQ(slad(przerwany), nic);
        EXPECT_EQ(zamiaryKlucza(dir.file(kIntentFile), przerwany), 0);

        const auto again = wywolaj(kMetoda, a);
        EXPECT_EQ(again.wynik, 0) << again.blad;
        EXPECT_EQ(slad(przerwany), cala);
    }
    // Two accounts, the header and two rows; the rows' crashes left the header.
    EXPECT_EQ(przerwane, 5);
    EXPECT_EQ(zPolowaDokumentu, 2);
}

// A database file of the schema before the compensations' links gets
// their table when it is opened, and then books a compensation.
TEST_F(Kompensaty, AFileOfTheEarlierSchemaTakesTheLinks) {
    {
        accountingdb::Db db(databaseFile, false);
        db.exec("DROP TABLE powiazania_kompensat");
        db.exec("UPDATE schemat SET wersja = 5");
    }
    Wywolanie w = dodaj(dwieFaktury());
    EXPECT_EQ(w.wynik, 0) << w.blad;
    EXPECT_EQ(slad(), (std::vector<std::int64_t>{1, 2, 2}));
    EXPECT_EQ(ile("SELECT max(wersja) FROM schemat"), accountingdb::kSchemaVersion);
}

}  // namespace
}  // namespace dravolen::testing
