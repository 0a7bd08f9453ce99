// Warehouse documents step by step, every version: rows grouped into
// documents, the postings of a call in one transaction, the key checked,
// replaced or refused.
#include <sys/wait.h>
#include <unistd.h>

#include "tests/dokumenty/dokumenty_fixture.h"

namespace dravolen::testing {
namespace {

constexpr const char* kKlucz = "{5D7E0F03-0000-4000-8000-0000000000D1}";

// One line of the packet.
struct Linia {
    std::string lp, symbol = "WZ", data = "20260312", magazyn = "MG1", opis = "", indywidualnie = "N";
    std::string konto = "201-1", wn = "0", ma = "0", mpk = "MPK1", znt = "", zntMpk = "";
};

std::string dane(const std::vector<Linia>& linie) {
    std::string f = "<FIELD attrname=\"LP_DOKUMENTU\" fieldtype=\"i4\"/>"
                    "<FIELD attrname=\"DATA_WYSTAWIENIA_DOK\" fieldtype=\"dateTime\"/>"
                    "<FIELD attrname=\"DATA_PLATNOSCI\" fieldtype=\"dateTime\"/>"
                    "<FIELD attrname=\"DATA_WYSTAWIENIA_KS\" fieldtype=\"dateTime\"/>"
                    "<FIELD attrname=\"KWOTA_WN\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>"
                    "<FIELD attrname=\"KWOTA_MA\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>";
    for (const char* n : {"SYMBOL_DOKUMENTU", "MAGAZYN", "OPIS", "CZY_KSIEGOWAC_INDYWIDUALNIE", "KONTO", "MPK",
                          "KOMENTARZ", "WYROZNIK", "TRANSAKCJA", "ID_ZNT", "ID_ZNT_MPK", "ID_KSIEGOWANIA_ALT",
                          "ID_KLUCZ_OBCY", "ID_DOKUMENTU_ALT"})
        f += std::string("<FIELD attrname=\"") + n + "\" fieldtype=\"string\" WIDTH=\"40\"/>";
    std::string r;
    int n = 0;
    for (const auto& l : linie) {
        ++n;
        r += "<ROW LP_DOKUMENTU=\"" + l.lp + "\" DATA_WYSTAWIENIA_DOK=\"" + l.data +
             "T00:00:00000\" DATA_PLATNOSCI=\"20260412T00:00:00000\" DATA_WYSTAWIENIA_KS=\"20260313T00:00:00000\""
             " KWOTA_WN=\"" + l.wn + "\" KWOTA_MA=\"" + l.ma + "\" SYMBOL_DOKUMENTU=\"" + l.symbol + "\" MAGAZYN=\"" +
             l.magazyn + "\" OPIS=\"" + l.opis + "\" CZY_KSIEGOWAC_INDYWIDUALNIE=\"" + l.indywidualnie +
             "\" KONTO=\"" + l.konto + "\" MPK=\"" + l.mpk + "\" KOMENTARZ=\"linia " + std::to_string(n) +
             "\" WYROZNIK=\"M\" TRANSAKCJA=\"WZ/" + std::to_string(n) + "\" ID_ZNT=\"" + l.znt + "\" ID_ZNT_MPK=\"" +
             l.zntMpk + "\"/>";
    }
    return "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" + f +
           "</FIELDS><PARAMS/></METADATA><ROWDATA>" + r + "</ROWDATA></DATAPACKET>";
}

// Rows numbered 1, 1, 2, 1: three runs; the third has the first's
// document values and lands in its document.
std::vector<Linia> przyklad() {
    return {{.lp = "1", .konto = "201-1", .wn = "100.00", .znt = "K0001"},
            {.lp = "1", .konto = "700", .ma = "100.00"},
            {.lp = "2", .magazyn = "MG2", .konto = "202-1", .wn = "40.00"},
            {.lp = "1", .konto = "700", .ma = "40.00"}};
}

struct Wersja {
    const char* metoda;
    const char* postingProcedure;  // the posting's procedure
    bool chain;                    // keys chained through the posting ids
    bool seller;
    bool description;  // the document's description from the line's OPIS
};

const Wersja kWersje[] = {
    {"HurtDokumentMagazynowyDodaj", "API_DODAJ_KSIEGOWANIE", true, false, false},
    {"HurtDokumentMagazynowyDodaj_8_2_0", "API_DODAJ_KSIEGOWANIE_POWIAZANE", true, false, false},
    {"HurtDokumentMagazynowyDodaj_9_6_0", "API_DODAJ_KSIEGOWANIE_RS", false, false, false},
    {"HurtDokumentMagazynowyDodaj_10_1_0", "API_DODAJ_KSIEGOWANIE_RS", false, true, false},
    {"HurtDokumentMagazynowyDodaj_10_4_0", "API_DODAJ_KSIEGOWANIE_RS", false, true, true},
    {"HurtDokumentMagazynowyDodaj_13_3_0", "API_DODAJ_KSIEGOWANIE_RS", false, true, true},
};

class DokumentMagazynowy : public DokumentyTest {
protected:
    std::map<std::string, Value> argumenty(const Wersja& w, const std::vector<Linia>& linie,
                                           const char* aktualizuj = "N") {
        std::map<std::string, Value> a = {{"plogin", Value("test")},
                                          {"pWersjaProtokolu", Value(24)},
                                          {"Dane", Value(text::utf8ToUtf16(dane(linie)))},
                                          {"pID_FIRMY", Value(1)},
                                          {"pMPZ", Value("MPZ1")},
                                          {"pID_KLUCZ_OBCY", Value(kKlucz)},
                                          {"pAKTUALIZUJ", Value(aktualizuj)}};
        const std::string m = w.metoda;
        if (w.seller) a["pSPRZEDAWCA"] = Value("Jan Sprzedawca");
        if (m.ends_with("13_3_0")) a["pDokumentyPrzyjecia"] = Value("PZ/1, PZ/2");
        return a;
    }
    Wywolanie wyslij(const Wersja& w, const std::vector<Linia>& linie, const char* aktualizuj = "N") {
        return wywolaj(w.metoda, argumenty(w, linie, aktualizuj));
    }
    std::int64_t dokumentyDP() { return ile("SELECT count(*) FROM dok_ksieg WHERE typ = 'DP'"); }
    std::int64_t ksiegowania() { return control().count("ksiegowania"); }
    void wyczysc() {
        for (const char* t : {"klucze_obce", "ksiegowania", "dok_ksieg", "log_hurt_dm", "sprzedawcy_dm"})
            control().exec(std::string("DELETE FROM ") + t);
        control().clear();
    }
};

// The journal of the example for every version: the documents, the
// postings in one transaction, the keys, the seller.
TEST_F(DokumentMagazynowy, EveryVersionGroupsRunsAndPostsInOneTransaction) {
    for (const auto& v : kWersje) {
        SCOPED_TRACE(v.metoda);
        wyczysc();
        auto linie = przyklad();
        linie[0].opis = "Wydanie 7";
        Wywolanie w = wyslij(v, linie);
        ASSERT_EQ(w.hr, 0) << w.bladCom;
        EXPECT_EQ(w.blad, "");
        EXPECT_EQ(w.wynik, 0);

        // Three runs, two documents: the third run found the first's again.
        auto nowe = control().calls("API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY");
        ASSERT_EQ(nowe.size(), 2u);
        EXPECT_EQ(nowe[0].param("@TYP_DOKUMENTU").asString(), "DP");
        EXPECT_EQ(nowe[0].param("@NR_OBCY").asString(), "MG1");
        EXPECT_EQ(nowe[0].param("@SYMBOL_WALUTY").asString(), "PLN");
        EXPECT_EQ(nowe[0].param("@OPIS").asString(), v.description ? "Wydanie 7" : "");
        EXPECT_EQ(ile("SELECT count(*) FROM dok_ksieg WHERE opis = 'Wydanie 7'"), v.description ? 1 : 0);
        EXPECT_EQ(nowe[1].param("@NR_OBCY").asString(), "MG2");
        EXPECT_EQ(nowe[1].param("@MIESIAC").asInt(), 3);
        EXPECT_EQ(dokumentyDP(), 2);

        auto postings = control().calls(v.postingProcedure);
        ASSERT_EQ(postings.size(), 4u);
        const std::string p = std::string(v.postingProcedure) == "API_DODAJ_KSIEGOWANIE_POWIAZANE" ? "@P_" : "@";
        const std::string doc1 = postings[0].param(p + "ID_DOKUMENTU_ALT").asString();
        EXPECT_EQ(postings[1].param(p + "ID_DOKUMENTU_ALT").asString(), doc1);
        EXPECT_NE(postings[2].param(p + "ID_DOKUMENTU_ALT").asString(), doc1);
        EXPECT_EQ(postings[3].param(p + "ID_DOKUMENTU_ALT").asString(), doc1);
        EXPECT_EQ(postings[0].param(p + "KONTO").asString(), "201-1");
        EXPECT_EQ(postings[0].param(p + "KWOTA_WN").debugText(), "100");
        EXPECT_EQ(postings[1].param(p + "KWOTA_MA").debugText(), "100");
        EXPECT_EQ(postings[0].param(p + "MPK").asString(), "MPK1");
        EXPECT_EQ(postings[0].param(p + "KOMENTARZ").asString(), "linia 1");
        EXPECT_EQ(postings[0].param(p + "WYROZNIK").asString(), "M");
        EXPECT_EQ(postings[0].param(p + "TRANSAKCJA").asString(), "WZ/1");
        EXPECT_EQ(postings[0].param(p + "AUTO").asString(), "N");
        EXPECT_TRUE(postings[0].param(p + "KOREKTA").isNull());
        EXPECT_EQ(postings[0].param(p + "TERMIN_ZAPLATY").asDate().days, dzien(2026, 4, 12).days);
        // Only the first version sends the posting's own date.
        EXPECT_EQ(postings[0].param(p + "DATA_WYSTAWIENIA").isNull(), std::string(v.metoda) != kWersje[0].metoda);

        // Keys: chained through the postings, or the caller's on each.
        if (v.chain) {
            const std::string keyParam = p == "@P_" ? "" : "@ID_KLUCZ_OBCY";
            std::vector<std::string> keys;
            if (keyParam.empty())
                for (const auto& k : control().calls("API_DODAJ_KLUCZE_OBCE"))
                    keys.push_back(k.param("@ID_KLUCZ_OBCY").asString());
            else
                for (const auto& k : postings) keys.push_back(k.param(keyParam).asString());
            ASSERT_EQ(keys.size(), 4u);
            EXPECT_EQ(keys[0], kKlucz);
            for (size_t i = 1; i < 4; ++i)
                EXPECT_EQ(keys[i], postings[i - 1].param(p + "ID_KSIEGOWANIA_ALT").asString()) << i;
        } else {
            for (const auto& k : postings) EXPECT_EQ(k.param("@ID_KLUCZ_OBCY").asString(), kKlucz);
            EXPECT_EQ(postings[0].param("@MPZ").asString(), "MPZ1");
            EXPECT_TRUE(control().calls("API_DODAJ_KLUCZE_OBCE").empty());
        }
        // The counterparty of the sibling dictionary where a version asks for it.
        if (std::string(v.postingProcedure) != "API_DODAJ_KSIEGOWANIE") {
            EXPECT_EQ(postings[0].param("@P_ID_KTH_POWIAZ").asString(), "{C7A1E001-0000-4000-8000-000000000001}");
            EXPECT_TRUE(postings[1].param("@P_ID_KTH_POWIAZ").isNull());
        }
        auto seller = control().calls("API_UZUPELNIJ_SPRZEDAWCE");
        ASSERT_EQ(seller.size(), v.seller ? 1u : 0u);
        if (v.seller) {
            EXPECT_EQ(seller[0].param("@P_ID_DOKUMENTU_ALT").asString(), kKlucz);
            EXPECT_EQ(ile("SELECT count(*) FROM sprzedawcy_dm WHERE sprzedawca = 'Jan Sprzedawca'"), 1);
        }

        // The four postings and the seller between one BEGIN and its COMMIT.
        std::vector<std::string> ops;
        for (const auto& e : control().journal()) {
            if (e.kind == "command" && (e.op == "BEGIN" || e.op == "COMMIT")) ops.push_back(e.op);
            if (e.kind == "call" && (text::equalsNoCase(e.name, v.postingProcedure) ||
                                     e.name == "API_UZUPELNIJ_SPRZEDAWCE"))
                ops.push_back("write");
        }
        std::vector<std::string> tail(ops.end() - (v.seller ? 7 : 6), ops.end());
        std::vector<std::string> expected = {"BEGIN", "write", "write", "write", "write"};
        if (v.seller) expected.push_back("write");
        expected.push_back("COMMIT");
        EXPECT_EQ(tail, expected);
        EXPECT_EQ(ile("SELECT sum(kwota_wn) - sum(kwota_ma) FROM ksiegowania"), 0);
        EXPECT_EQ(ksiegowania(), 4);
        EXPECT_FALSE(modul().conn.connected());
    }
}

TEST_F(DokumentMagazynowy, ThePostedKeyIsRefusedOrReplacedWholly) {
    for (const auto& v : kWersje) {
        SCOPED_TRACE(v.metoda);
        wyczysc();
        ASSERT_EQ(wyslij(v, przyklad()).wynik, 0);
        Wywolanie odmowa = wyslij(v, przyklad());
        EXPECT_EQ(odmowa.wynik, 90001);
        EXPECT_EQ(odmowa.blad, std::string("Zapis o takim kluczu został zaksięgowany -> ") + kKlucz);
        EXPECT_EQ(ksiegowania(), 4);

        Wywolanie ponownie = wyslij(v, {{.lp = "1", .konto = "201-1", .wn = "5.00"}, {.lp = "1", .konto = "700", .ma = "5.00"}}, "T");
        EXPECT_EQ(ponownie.wynik, 90002) << ponownie.blad;
        EXPECT_EQ(ksiegowania(), 2);  // the old four are gone
        EXPECT_EQ(ile("SELECT sum(kwota_wn) FROM ksiegowania"), 50000);
        // A new key with "T" answers 0.
        auto a = argumenty(v, przyklad(), "T");
        a["pID_KLUCZ_OBCY"] = Value("{5D7E0F03-0000-4000-8000-0000000000D2}");
        EXPECT_EQ(wywolaj(v.metoda, a).wynik, 0);
    }
}

// Replacement deletes the earlier postings only after pass 1's refusals.
TEST_F(DokumentMagazynowy, ARefusedReplacementLeavesTheEarlierPostings) {
    for (const auto& v : kWersje) {
        SCOPED_TRACE(v.metoda);
        wyczysc();
        ASSERT_EQ(wyslij(v, przyklad()).wynik, 0);
        auto linie = przyklad();
        linie[2].symbol = "FVS";
        Wywolanie w = wyslij(v, linie, "T");
        EXPECT_EQ(w.wynik, -1);
        EXPECT_EQ(w.blad, "W słowniku znaleziono dokument o podanym symbolu, ale jest niezgodny z podanym typem -> FVS,DP");
        EXPECT_EQ(ksiegowania(), 4);
    }
}

// From 9_6_0 on an unknown profit centre, and a row's cost centre that is
// named but unknown, are refused with their dictionary texts, logged: no
// posting of the call is booked, and on a replacement the earlier postings
// stay. An empty MPK is no refusal.
TEST_F(DokumentMagazynowy, UnknownCentresAreRefusedFrom9_6_0On) {
    struct Przypadek {
        const char* nazwa;
        const char* mpz;
        const char* mpk;  // of the third line
        const char* blad;
    } przypadki[] = {
        {"cost centre", "MPZ1", "MPK9", "Nie odnaleziono MPK o podanym symbolu (MPK9)"},
        {"profit centre", "MPZ9", "MPK1", "Nie odnaleziono MPZ o podanym symbolu (MPZ9)"},
    };
    for (const auto& v : kWersje) {
        if (std::string(v.postingProcedure) != "API_DODAJ_KSIEGOWANIE_RS") continue;
        for (const auto& c : przypadki)
            for (const char* aktualizuj : {"N", "T"}) {
                SCOPED_TRACE(std::string(v.metoda) + " " + c.nazwa + " " + aktualizuj);
                wyczysc();
                if (std::string(aktualizuj) == "T") {
                    ASSERT_EQ(wyslij(v, przyklad()).wynik, 0);
                }
                control().clear();
                const std::int64_t przed = ksiegowania();
                auto linie = przyklad();
                linie[2].mpk = c.mpk;
                auto a = argumenty(v, linie, aktualizuj);
                a["pMPZ"] = Value(c.mpz);
                const int logPrzed = logLines(v.metoda);
                Wywolanie w = wywolaj(v.metoda, a);
                EXPECT_EQ(w.wynik, -1);
                EXPECT_EQ(w.blad, c.blad);
                EXPECT_GE(logLines(v.metoda), logPrzed + 1);
                EXPECT_EQ(ksiegowania(), przed);
                EXPECT_TRUE(control().calls("API_USUN_DM_KH_KSIEGOWANIA").empty());
                EXPECT_TRUE(control().calls("API_DODAJ_KSIEGOWANIE_RS").empty());
            }
    }
    // An empty cost centre posts as before.
    wyczysc();
    auto linie = przyklad();
    linie[2].mpk = "";
    EXPECT_EQ(wyslij(kWersje[4], linie).wynik, 0);
}

// The same call from several processes at once: each passes the key check
// before any has posted, and the database keeps one booking of the key:
// the later writers' postings are refused and rolled back, with the
// reason in pblad.
TEST_F(DokumentMagazynowy, CallersRacingOneKeyBookItOnce) {
    constexpr int kProcesy = 8;
    const Wersja& v = kWersje[4];
    const auto a = argumenty(v, przyklad());
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> procesy;
    for (int i = 0; i < kProcesy; ++i) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Exit status: 0 booked, 1 refused as posted, 2 refused by the key, 3 anything else.
            ::close(start[1]);
            auto* wlasny = new service::KsiegowanieObiekt();
            char c;
            while (::read(start[0], &c, 1) > 0) {
            }
            const Wywolanie w = testing::wywolaj(wlasny, v.metoda, a);
            wlasny->Release();
            const bool klucz =
                w.blad.rfind("Błąd podczas księgowania dokumentów magazynowych -> Violation of UNIQUE KEY", 0) == 0;
            ::_exit(w.hr != 0 ? 3 : w.wynik == 0 ? 0 : w.wynik == 90001 ? 1 : w.wynik == -1 && klucz ? 2 : 3);
        }
        procesy.push_back(pid);
    }
    ::close(start[0]);
    ::close(start[1]);  // all go
    int zaksiegowane = 0;
    for (pid_t pid : procesy) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_NE(WEXITSTATUS(status), 3);
        if (WEXITSTATUS(status) == 0) ++zaksiegowane;
    }
    EXPECT_EQ(zaksiegowane, 1);
    EXPECT_EQ(ile("SELECT count(*) FROM ksiegowania WHERE id_klucz_obcy = ?", {Value(kKlucz)}), 4);
    EXPECT_EQ(ile("SELECT sum(kwota_wn) - sum(kwota_ma) FROM ksiegowania"), 0);
}

// A caller whose key check ran before another caller booked the key (the
// check's answer forced to "not posted"): its postings meet the booking
// and are refused by the key, rolled back, in every version; the key keeps
// its one booking. (8_2_0 files its keys in key rows, not on the postings:
// the constraint does not reach it.)
TEST_F(DokumentMagazynowy, ALaterWriterOfABookedKeyIsRefusedByTheKey) {
    for (const auto& v : kWersje) {
        if (std::string(v.postingProcedure) == "API_DODAJ_KSIEGOWANIE_POWIAZANE") continue;
        SCOPED_TRACE(v.metoda);
        wyczysc();
        ASSERT_EQ(wyslij(v, przyklad()).wynik, 0);
        const std::int64_t przed = ksiegowania();
        control().clear();
        dravolen::accountingdb::ForcedAnswer nowy;
        nowy.returnValue = 0;
        control().forceAnswer(v.chain ? "API_SPRAWDZ_KLUCZE_OBCE" : "API_SPRAWDZ_DM_KH_KSIEGOWANIA", 1, nowy);
        Wywolanie w = wyslij(v, przyklad());
        EXPECT_EQ(w.wynik, -1);
        EXPECT_EQ(w.blad.rfind("Błąd podczas księgowania dokumentów magazynowych -> Violation of UNIQUE KEY "
                               "constraint 'UQ_KSIEGOWANIA_DM_KLUCZ'.", 0),
                  0u)
            << w.blad;
        EXPECT_EQ(ksiegowania(), przed);
        const std::vector<std::string> t = transakcje();
        ASSERT_FALSE(t.empty());
        EXPECT_EQ(t.back(), "ROLLBACK");
    }
}

struct Zapis {
    const char* procedura;  // nullptr: the commit of the postings
    int nth;
    const char* prefiks;
    int dokumenty;  // the documents that stay
};

// An injected failure at each write: no posting of the call stays; the
// documents made before the failure do, as each was committed on its own.
TEST_F(DokumentMagazynowy, FaultWalkLeavesNoPostingOfTheCall) {
    for (const auto& v : kWersje) {
        std::vector<Zapis> zapisy = {
            {"SPRAWDZ_UTWORZ_KONTO", 3, "Błąd podczas tworzenia konta -> ", 0},
            {"API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY", 1, "Błąd podczas odczytywania parametrów dokumentu -> ", 0},
            {"API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY", 2, "Błąd podczas odczytywania parametrów dokumentu -> ", 1},
            {v.postingProcedure, 1, "Błąd podczas księgowania dokumentów magazynowych -> ", 2},
            {v.postingProcedure, 4, "Błąd podczas księgowania dokumentów magazynowych -> ", 2},
            // Four accounts and two documents are committed before the postings.
            {nullptr, 7, "Błąd podczas księgowania dokumentów magazynowych -> ", 2},
        };
        if (std::string(v.postingProcedure) == "API_DODAJ_KSIEGOWANIE_POWIAZANE")
            zapisy.push_back({"API_DODAJ_KLUCZE_OBCE", 4, "Błąd podczas księgowania dokumentów magazynowych -> ", 2});
        if (v.seller)
            zapisy.push_back({"API_UZUPELNIJ_SPRZEDAWCE", 1, "Błąd podczas księgowania dokumentów magazynowych -> ", 2});
        for (const auto& z : zapisy) {
            SCOPED_TRACE(std::string(v.metoda) + " " + (z.procedura ? z.procedura : "commit") + " #" +
                         std::to_string(z.nth));
            wyczysc();
            if (z.procedura)
                control().injectFailure(z.procedura, z.nth, "odmowa");
            else
                control().injectCommitFailure(z.nth, "odmowa");
            Wywolanie w = wyslij(v, przyklad());
            EXPECT_EQ(w.wynik, -1);
            EXPECT_EQ(w.blad, std::string(z.prefiks) + "odmowa");
            EXPECT_EQ(ksiegowania(), 0);
            EXPECT_EQ(control().count("klucze_obce"), 0);
            EXPECT_EQ(dokumentyDP(), z.dokumenty);
            // Each of these failures is rolled back as soon as it is caught.
            const std::vector<std::string> t = transakcje();
            ASSERT_FALSE(t.empty());
            EXPECT_EQ(t.back(), "ROLLBACK");
        }
    }
}

TEST_F(DokumentMagazynowy, RefusalsBeforeAnyWrite) {
    const Wersja& v = kWersje[0];
    for (const char* flaga : {"t", ""}) {
        control().clear();
        Wywolanie w = wyslij(v, przyklad(), flaga);
        EXPECT_EQ(w.blad, "Parametr \"pAKTUALIZUJ\" może przyjmować wartości \"T\" lub \"N\"");
        EXPECT_TRUE(control().journal().empty());  // no connection at all
    }
    Wywolanie pusty = wyslij(v, {});
    EXPECT_EQ(pusty.wynik, -2);
    EXPECT_EQ(pusty.blad, "Błąd podczas wczytywania strumienia : Dataset jest pusty");
    auto linie = przyklad();
    linie[1].symbol = "XX";
    EXPECT_EQ(wyslij(v, linie).blad, "Nie odnaleziono w słowniku dokumentu o podanym symbolu -> XX");
    linie = przyklad();
    linie[3].lp = "";
    EXPECT_EQ(wyslij(v, linie).blad.rfind("Błąd podczas odczytywania parametrów dokumentu -> ", 0), 0u);
    EXPECT_EQ(ksiegowania(), 0);
}

// A first row numbered -1 still opens a document; "T" on a run's first row
// always makes a new one.
TEST_F(DokumentMagazynowy, TheFirstRowAlwaysOpensADocument) {
    auto linie = przyklad();
    for (auto& l : linie) l.lp = "-1";
    linie[0].indywidualnie = "T";
    ASSERT_EQ(wyslij(kWersje[0], linie).wynik, 0);
    EXPECT_EQ(dokumentyDP(), 1);
    EXPECT_EQ(ile("SELECT count(*) FROM ksiegowania k JOIN dok_ksieg d ON d.id_dokumentu = k.id_dokumentu"
                  " WHERE d.typ = 'DP'"),
              4);
    control().clear();
    auto a = argumenty(kWersje[0], linie);
    a["pID_KLUCZ_OBCY"] = Value("{5D7E0F03-0000-4000-8000-0000000000D3}");
    ASSERT_EQ(wywolaj(kWersje[0].metoda, a).wynik, 0);
    EXPECT_EQ(dokumentyDP(), 2);  // same symbol, date and warehouse, and yet a new one
}

// From 10_4_0 on: the sibling cost-centre code, the description, the dump
// and the database log.
TEST_F(DokumentMagazynowy, SiblingCostCentresDescriptionDumpAndLog) {
    writeIni("TESTOWANIE=t\r\nZAPISAC_LOG_DO_BAZY=N\r\n");
    object->Release();
    object = new service::KsiegowanieObiekt();
    const Wersja& v = kWersje[4];
    auto linie = przyklad();
    linie[0].zntMpk = "K17";
    linie[0].mpk = "";
    linie[0].opis = "Wydanie 7";
    Wywolanie w = wyslij(v, linie);
    ASSERT_EQ(w.wynik, 0) << w.blad;
    EXPECT_EQ(control().calls("API_DODAJ_KSIEGOWANIE_RS").at(0).param("@MPK").asString(), "MPK1");
    EXPECT_EQ(control().calls("API_ZWROC_ID_MPZ_Z_ZNTMPZ").size(), 1u);
    EXPECT_EQ(control().calls("API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY").at(0).param("@OPIS").asString(), "Wydanie 7");
    EXPECT_NE(log().find("(HurtDokumentMagazynowyDodaj_10_4_0) - PARAMETRY:\r\n    pLogin: test\r\n    pDane:<?xml"),
              std::string::npos);
    EXPECT_NE(log().find("\r\n    pID_FIRMY: 1\r\n    pMPZ: MPZ1\r\n    pID_KLUCZ_OBCY: " + std::string(kKlucz) +
                         "\r\n    pAKTUALIZUJ: N\r\n    pSPRZEDAWCA: Jan Sprzedawca\r\n"),
              std::string::npos);
    EXPECT_EQ(control().count("log_hurt_dm"), 0);  // 10_4_0 only by the setting

    // An unknown code is refused, not posted without a cost centre.
    wyczysc();
    linie[0].zntMpk = "K99";
    w = wyslij(v, linie);
    EXPECT_EQ(w.wynik, -1);
    EXPECT_EQ(w.blad, "Błąd podczas odczytywania identyfikatora MPK(ZNT) -> Nie odnaleziono MPK dla kodu K99");
    EXPECT_EQ(ksiegowania(), 0);

    // 13_3_0 logs every call and dumps after a failure.
    wyczysc();
    const int przed = logLines("HurtDokumentMagazynowyDodaj_13_3_0");
    w = wyslij(kWersje[5], linie);
    EXPECT_EQ(w.wynik, -1);
    EXPECT_EQ(control().count("log_hurt_dm"), 1);
    EXPECT_EQ(ile("SELECT count(*) FROM log_hurt_dm WHERE dokumenty_przyjecia = 'PZ/1, PZ/2' AND sprzedawca = 'Jan "
                  "Sprzedawca'"),
              1);
    // The start dump, the failure, the dump again.
    EXPECT_EQ(logLines("HurtDokumentMagazynowyDodaj_13_3_0") - przed, 3);
    const std::string l = log();
    EXPECT_LT(l.rfind(text::utf8ToCp1250("MPK(ZNT)")), l.rfind("pDokumentyPrzyjecia: PZ/1, PZ/2"));
}

// 13_3_0 dumps its parameters after a failure only: a key posted before
// (90001) is an answer, and writes no dump.
TEST_F(DokumentMagazynowy, Version13_3_0WritesNoDumpAfterAnAlreadyPostedAnswer) {
    writeIni("TESTOWANIE=N\r\nZAPISAC_LOG_DO_BAZY=N\r\n");
    object->Release();
    object = new service::KsiegowanieObiekt();
    const Wersja& v = kWersje[5];
    ASSERT_EQ(wyslij(v, przyklad()).wynik, 0);
    const int przed = logLines(v.metoda);
    Wywolanie w = wyslij(v, przyklad());
    EXPECT_EQ(w.wynik, 90001);
    EXPECT_EQ(logLines(v.metoda) - przed, 0);
    EXPECT_EQ(log().find("pDokumentyPrzyjecia"), std::string::npos);
}

}  // namespace
}  // namespace dravolen::testing
