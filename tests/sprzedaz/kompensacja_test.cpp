// A posting that fails at any write of steps 17 to 23 leaves nothing of its
// register behind, except what pblad reports as a deletion that failed.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/sprzedaz/sprzedaz_fixture.h"

using dravolen::Value;
using dravolen::testing::Odpowiedz;
using dravolen::testing::Pozycja;
using dravolen::testing::Rejestr;

namespace {

// Proves that posting a sales register that fails part-way is undone. The tests arm a failure on
// the nth call of a database procedure through control(), send a register with wyslij(), then
// compare the answer, the table counts, the import-error rows and the call journal with what was
// expected. One suite walks the writes in call order for each protocol version, a second makes a
// compensating deletion fail too, and a third checks the order of the clean-up. Two single tests
// cover a header refused as a duplicate and one refused during a replacement. control().clear()
// comes before arming, because nth counts from there; table rows survive it.
constexpr const char* kUpdated1 = "{C0000000-0000-4000-8000-0000000000C1}";
constexpr const char* kUpdated2 = "{C0000000-0000-4000-8000-0000000000C2}";
constexpr const char* kOtherDocument = "{D0000000-0000-4000-8000-0000000000FF}";

// Base of the suites here. It seeds a document that no test register owns, so a clean-up that
// deletes too much shows up as well as one that deletes too little.
class Kompensacja : public dravolen::testing::SprzedazTest {
  protected:
    void SetUp() override {
        SprzedazTest::SetUp();
        // Two postings of another document, for the posting updates.
        control().exec(
            "INSERT INTO dok_ksieg (id_dokumentu, id_dokumentu_alt, id_firmy, id_mpz, typ, symbol, "
            "rok, miesiac,"
            " symbol_waluty) VALUES (90, ?, 1, 1, 'KP', 'FV', 2026, 3, 'PLN')",
            {Value(kOtherDocument)});
        // Both rows hang on document 90 inserted just above and start with transaction WZ/1. An
        // applied update gives them FV/1/2026, which is how the end of the walk tells an updated
        // row from an untouched one.
        for (const char* id : {kUpdated1, kUpdated2})
            control().exec(
                "INSERT INTO ksiegowania (id_ksiegowania_alt, id_dokumentu, id_klucz_obcy, mpz, "
                "konto, kwota_wn,"
                " transakcja) VALUES (?, 90, '{E0000000-0000-4000-8000-0000000000E1}', 'MPZ1', "
                "'201-1', 100000, 'WZ/1')",
                {Value(id)});
    }

    // Three positions, three postings, two posting updates.
    Rejestr pelny() {
        // The number of positions and postings fixes the nth values in the tables below: adding a
        // position, for example, adds two account calls and one API_ZWROC_ID_MPZ call and shifts
        // the entries after them.
        Rejestr r;
        Pozycja p;
        r.pozycje = dravolen::testing::pozycje({p, p, p});
        // In ten-thousandths, so 3690000 is 369.00. The postings balance against it: 369 on one
        // side, 300 + 69 = 369 on the other.
        r.kwota = 3690000;
        r.obslugaKsiegowan = "T";
        r.ksiegowania = dravolen::testing::ksiegowania(
            {{"{A0000000-0000-4000-8000-000000000011}", "201-1", "369", "0"},
             {"{A0000000-0000-4000-8000-000000000012}", "700", "0", "300"},
             {"{A0000000-0000-4000-8000-000000000013}", "221", "0", "69"}});
        // Set whatever the method, including the two versions without posting updates; for those
        // the walk expects both rows to stay unchanged.
        r.doAktualizacji = dravolen::testing::aktualizacje({kUpdated1, kUpdated2});
        return r;
    }

    // A snapshot of row counts. Tests take one before and one after a call and look at the
    // differences, so rows seeded in SetUp cancel out.
    struct Stan {
        std::int64_t rejestry, pozycje, ksiegowania, klucze, dokumenty, bledy;
    };
    // Postings and keys are counted for the given key only, the other four over the whole table.
    // The two seeded postings carry a key of their own, which is why the walk has to check them
    // separately.
    Stan stan(const Value& klucz) {
        return {control().count("rejestry_sprzedazy"),
                control().count("pozycje_rejestru_sprzedazy"),
                ile("SELECT count(*) FROM ksiegowania WHERE id_klucz_obcy = ?", {klucz}),
                ile("SELECT count(*) FROM klucze_obce WHERE id_klucz_obcy = ?", {klucz}),
                control().count("dok_ksieg"),
                control().count("log_import_bledy")};
    }
    // The import-error rows written since `od`, as UTF-8.
    std::vector<std::string> bledyOd(std::int64_t od) {
        // `od` is a row count taken earlier, not an id: with 5 rows before and 6 now, OFFSET 5
        // returns just the new one. The negative LIMIT means no limit. An empty result means that
        // nothing was logged since.
        std::vector<std::string> out;
        for (const auto& row :
             control()
                 .query("SELECT blad FROM log_import_bledy ORDER BY id LIMIT -1 OFFSET ?",
                        {Value(od)})
                 .rows)
            out.push_back(dravolen::text::cp1250ToUtf8(row[0].asString()));
        return out;
    }
};

// One procedure call of steps 17 to 23 and what its failure answers.
struct Zapis {
    const char* procedure;
    // One-based, counting the calls of this procedure within a single posting, including calls
    // that have no entry in the table.
    int nth;
    const char* prefix;  // pblad before the message, UTF-8
    const char* code;    // of the import-error row; "" for none
};

// Entries stand in the order in which a posting makes the calls. Account call 1 is the gross
// account, position k then uses calls 2k and 2k+1 (position 2: 4 and 5), and calls 8 to 10 serve
// the three postings. API_ZWROC_ID_MPZ starts at 3 because two calls come before those of the
// positions, so position k is call k+2.
const Zapis kZapisy[] = {
    {"LOG_IMPORT_REJESTRY_SPRZEDAZY", 1, "Błąd podczas zapisywania rejestru (log)-> ", ""},
    {"SPRAWDZ_UTWORZ_KONTO", 1, "Błąd podczas tworzenia konta brutto -> ", "[2]"},
    {"SPRAWDZ_UTWORZ_KONTO", 2, "Błąd podczas tworzenia konta netto -> ", "[3]"},
    {"SPRAWDZ_UTWORZ_KONTO", 3, "Błąd podczas tworzenia konta vat -> ", "[4]"},
    {"API_ZWROC_ID_MPZ", 3, "Błąd podczas odczytywania identyfikatora MPK -> ", ""},
    {"SPRAWDZ_UTWORZ_KONTO", 4, "Błąd podczas tworzenia konta netto -> ", "[3]"},
    {"SPRAWDZ_UTWORZ_KONTO", 5, "Błąd podczas tworzenia konta vat -> ", "[4]"},
    {"API_ZWROC_ID_MPZ", 4, "Błąd podczas odczytywania identyfikatora MPK -> ", ""},
    {"SPRAWDZ_UTWORZ_KONTO", 6, "Błąd podczas tworzenia konta netto -> ", "[3]"},
    {"SPRAWDZ_UTWORZ_KONTO", 7, "Błąd podczas tworzenia konta vat -> ", "[4]"},
    {"API_ZWROC_ID_MPZ", 5, "Błąd podczas odczytywania identyfikatora MPK -> ", ""},
    {"SPRAWDZ_UTWORZ_KONTO", 8, "Błąd podczas tworzenia konta -> ", ""},
    {"SPRAWDZ_UTWORZ_KONTO", 9, "Błąd podczas tworzenia konta -> ", ""},
    {"SPRAWDZ_UTWORZ_KONTO", 10, "Błąd podczas tworzenia konta -> ", ""},
    {"API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY", 1, "Błąd podczas odczytywania parametrów dokumentu -> ",
     ""},
    {"DODAJ_REJESTR_SPRZEDAZY", 1, "Błąd podczas dodawania rejestru sprzedaży -> ", "[5]"},
    {"API_DODAJ_KLUCZE_OBCE", 1, "Błąd podczas dodawania rejestru sprzedaży -> ", "[5]"},
    {"DODAJ_POZYCJE_REJESTRU_SPRZEDAZY", 1, "Błąd podczas dodawania rejestru sprzedaży -> ", "[5]"},
    {"DODAJ_POZYCJE_REJESTRU_SPRZEDAZY", 2, "Błąd podczas dodawania rejestru sprzedaży -> ", "[5]"},
    {"DODAJ_POZYCJE_REJESTRU_SPRZEDAZY", 3, "Błąd podczas dodawania rejestru sprzedaży -> ", "[5]"},
    {"API_DODAJ_KSIEGOWANIE_RS", 1,
     "Błąd podczas dodawania ksiegowań do faktury rozliczeniowej -> ", "[6]"},
    {"API_DODAJ_KSIEGOWANIE_RS", 2,
     "Błąd podczas dodawania ksiegowań do faktury rozliczeniowej -> ", "[6]"},
    {"API_DODAJ_KSIEGOWANIE_RS", 3,
     "Błąd podczas dodawania ksiegowań do faktury rozliczeniowej -> ", "[6]"},
    {"API_AKTUALIZUJ_TRANSAKCJE_RS", 1, "Błąd podczas aktualizowania transakcji -> ", "[7]"},
    {"API_AKTUALIZUJ_TRANSAKCJE_RS", 2, "Błąd podczas aktualizowania transakcji -> ", "[7]"},
};

// A protocol version as the walk sees it: its RS header procedure, whether
// it has posting updates, whether its header transaction holds the seller.
struct WersjaZapisow {
    const char* metoda;
    const char* naglowek;
    bool aktualizacje;
    bool sprzedawca;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// the type. Failure output then shows the method name instead of the raw bytes of the struct.
void PrintTo(const WersjaZapisow& c, std::ostream* os) { *os << c.metoda; }

const WersjaZapisow kWersjeZapisow[] = {
    {"HurtRejestrSprzedazyDodaj", "DODAJ_REJESTR_SPRZEDAZY", false, false},
    {"HurtRejestrSprzedazyDodaj_8_2_0", "DODAJ_REJESTR_SPRZEDAZY", false, false},
    {"HurtRejestrSprzedazyDodaj_8_7_0", "DODAJ_REJESTR_SPRZEDAZY", true, false},
    {"HurtRejestrSprzedazyDodaj_9_1_0", "DODAJ_REJESTR_SPRZEDAZY", true, false},
    {"HurtRejestrSprzedazyDodaj_9_6_0", "DODAJ_REJESTR_SPRZEDAZY", true, false},
    {"HurtRejestrSprzedazyDodaj_10_1_0", "DODAJ_REJESTR_SPRZEDAZY", true, true},
    {"HurtRejestrSprzedazyDodaj_11_5_0", "DODAJ_REJESTR_SPRZEDAZY", true, true},
    {"HurtRejestrSprzedazyDodaj_12_1_0", "DODAJ__REJESTR_SPRZEDAZY", true, true},
};

std::string nazwaWersji(const char* metoda) {
    const std::string n = metoda;
    // The bare method name has 25 characters and the underscore after it is index 25, so
    // substr(26) starts at the version: HurtRejestrSprzedazyDodaj_8_2_0 becomes v8_2_0. The result
    // goes into test names, which must be unique and limited to letters, digits and underscores.
    return n == "HurtRejestrSprzedazyDodaj" ? std::string("v1") : "v" + n.substr(26);
}

// The writes of the walk in one version's order.
Zapis wWersji(Zapis z, const WersjaZapisow& v) {
    // The tables use the common header name; the version's own name replaces it here. Only 12_1_0
    // differs, with a double underscore. Without the swap the failure would be armed on a
    // procedure which that version does not call for its header.
    if (std::string(z.procedure) == "DODAJ_REJESTR_SPRZEDAZY") z.procedure = v.naglowek;
    return z;
}
std::vector<Zapis> zapisyWersji(const WersjaZapisow& v) {
    std::vector<Zapis> out;
    for (const Zapis& z : kZapisy) {
        // A write the version never makes must be left out: its armed failure would not fire, and
        // the posting would succeed where the walk expects -1.
        if (!v.aktualizacje && std::string(z.procedure) == "API_AKTUALIZUJ_TRANSAKCJE_RS") continue;
        out.push_back(wWersji(z, v));
        // The seller is written right after the key and before the first position, within the
        // header transaction, so its failure answers with the same prefix and code as the header.
        if (v.sprzedawca && std::string(z.procedure) == "API_DODAJ_KLUCZE_OBCE")
            out.push_back({"API_UZUPELNIJ_SPRZEDAWCE", 1, "Błąd podczas dodawania rejestru sprzedaży -> ", "[5]"});
    }
    return out;
}

// WithParamInterface rather than TestWithParam, because Kompensacja already derives from the
// GoogleTest base class and a second copy of it would make the test ambiguous.
class ZapisyWersji : public Kompensacja, public ::testing::WithParamInterface<WersjaZapisow> {};

TEST_P(ZapisyWersji, EveryFailedWriteLeavesNothingOfTheRegister) {
    const WersjaZapisow& v = GetParam();
    Rejestr r = pelny();
    r.metoda = v.metoda;
    // Taken once, before the whole walk. Each entry is measured against this same state, so
    // something left by an earlier failure also fails the entries after it.
    const Stan przed = stan(r.klucz);
    for (const Zapis& z : zapisyWersji(v)) {
        SCOPED_TRACE(std::string(z.procedure) + " #" + std::to_string(z.nth));
        control().clear();
        // The text names the procedure and the call, for example "odmowa API_DODAJ_KSIEGOWANIE_RS
        // 2", so a match in pblad proves that this failure was reported and not another one.
        const std::string message =
            std::string("odmowa ") + z.procedure + " " + std::to_string(z.nth);
        control().injectFailure(z.procedure, z.nth, message);
        // Read anew for each entry, unlike the snapshot above, because import-error rows are not
        // compensated and pile up during the walk.
        const std::int64_t bledy = control().count("log_import_bledy");
        Odpowiedz o = wyslij(r);
        // A refused posting is still a successful COM call: hr stays 0 and the refusal is reported
        // through wynik and pblad.
        ASSERT_EQ(o.hr, 0) << o.bladCom;
        EXPECT_EQ(o.wynik, -1);
        // Exactly nth calls means that the armed call was reached and that the procedure was not
        // called again after it. A change in the number or order of calls stops the walk here,
        // before the later checks could mislead.
        ASSERT_EQ(control().calls(z.procedure).size(), static_cast<size_t>(z.nth))
            << "the walk is out of step";
        // Full equality also shows that the compensation itself succeeded, since a failed deletion
        // would append its own text to pblad.
        EXPECT_EQ(o.blad, z.prefix + message);
        const Stan po = stan(r.klucz);
        EXPECT_EQ(po.rejestry, przed.rejestry);
        EXPECT_EQ(po.pozycje, przed.pozycje);
        EXPECT_EQ(po.ksiegowania, przed.ksiegowania);
        EXPECT_EQ(po.klucze, przed.klucze);
        EXPECT_EQ(po.dokumenty, przed.dokumenty);  // the document this call created is gone again
        // These postings belong to another document, and the clean-up must not take them along
        // even when the failing write was an update of one of them.
        EXPECT_EQ(ile("SELECT count(*) FROM ksiegowania WHERE id_ksiegowania_alt IN (?, ?)",
                      {Value(kUpdated1), Value(kUpdated2)}),
                  2);
        auto rows = bledyOd(bledy);
        // With a code, exactly one row is expected, holding pblad followed directly by the code,
        // such as "...odmowa DODAJ_POZYCJE_REJESTRU_SPRZEDAZY 2[5]". An empty code means that this
        // step records no row.
        if (*z.code) {
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0], o.blad + z.code);
        } else {
            EXPECT_TRUE(rows.empty());
        }
        EXPECT_NE(log().find(cp(("(" + std::string(v.metoda) + ") - " + o.blad).c_str())),
                  std::string::npos);
        // A failed posting must not leave the module's database connection open.
        EXPECT_FALSE(modul().conn.connected());
    }
    // The walk ends with the complete posting.
    control().clear();
    // Sends the very register that was refused at each step before, which shows that those
    // failures do not block a later resend.
    EXPECT_EQ(wyslij(r).wynik, 0);
    EXPECT_EQ(ile("SELECT count(*) FROM ksiegowania WHERE transakcja = 'FV/1/2026' AND "
                  "id_ksiegowania_alt IN (?, ?)",
                  {Value(kUpdated1), Value(kUpdated2)}),
              v.aktualizacje ? 2 : 0);
}

INSTANTIATE_TEST_SUITE_P(Wersje, ZapisyWersji, ::testing::ValuesIn(kWersjeZapisow),
                         [](const auto& info) { return nazwaWersji(info.param.metoda); });

// A failed write whose compensating deletion fails as well: pblad names the
// deletion's failure, and exactly that is left behind.
struct Pozostalosc {
    const char* name;
    Zapis zapis;
    const char* deletion;  // the deletion procedure that fails the first time
    // How many rows more than before the call are expected to remain, not totals.
    std::int64_t rejestry, pozycje, ksiegowania, klucze;
};

void PrintTo(const Pozostalosc& c, std::ostream* os) { *os << c.name; }

class NieudanaKompensacja
    : public Kompensacja,
      public ::testing::WithParamInterface<std::tuple<Pozostalosc, WersjaZapisow>> {};

// Runs as the product of four cases and eight versions, 32 tests, of which the update case is
// skipped for the two versions without updates.
TEST_P(NieudanaKompensacja, NamesWhatWasLeft) {
    // A copy, because the header name is rewritten for the version and the test parameter itself
    // is const.
    Pozostalosc c = std::get<0>(GetParam());
    const WersjaZapisow& v = std::get<1>(GetParam());
    if (!v.aktualizacje && std::string(c.zapis.procedure) == "API_AKTUALIZUJ_TRANSAKCJE_RS")
        GTEST_SKIP() << "the version has no posting updates";
    c.zapis = wWersji(c.zapis, v);
    Rejestr r = pelny();
    r.metoda = v.metoda;
    const Stan przed = stan(r.klucz);
    control().clear();
    const std::string message = "odmowa zapisu";
    const std::string deletion = "odmowa usuwania";
    // Both failures are armed before the one call: the first breaks the posting, the second hits
    // the first deletion that the compensation tries with that procedure.
    control().injectFailure(c.zapis.procedure, c.zapis.nth, message);
    control().injectFailure(c.deletion, 1, deletion);
    Odpowiedz o = wyslij(r);
    EXPECT_EQ(o.wynik, -1);
    const std::string failure = c.zapis.prefix + message;
    // rfind with position 0 can match only at the start, so this is a prefix test: the write's
    // failure comes first and the deletion's follows without a separator. The equality further
    // down also rules out any text after them.
    ASSERT_EQ(o.blad.rfind(failure + deletion, 0), 0u) << o.blad;
    const Stan po = stan(r.klucz);
    EXPECT_EQ(po.rejestry - przed.rejestry, c.rejestry);
    EXPECT_EQ(po.pozycje - przed.pozycje, c.pozycje);
    EXPECT_EQ(po.ksiegowania - przed.ksiegowania, c.ksiegowania);
    EXPECT_EQ(po.klucze - przed.klucze, c.klucze);
    // The new document stays: either its deletion failed, or it still holds what was left, which
    // the database keeps without a word; pblad names only the failed deletion.
    EXPECT_EQ(po.dokumenty - przed.dokumenty, 1);
    EXPECT_EQ(o.blad, failure + deletion);
    // The import-error row carries the text before any deletion text.
    const std::vector<std::string> bledy = bledyOd(przed.bledy);
    // back() on an empty vector is undefined, so the test has to stop here if no row was written.
    ASSERT_FALSE(bledy.empty());
    EXPECT_EQ(bledy.back(), failure + c.zapis.code);
}

// The counts follow from what was stored before the failure. When position 2 fails, the register,
// its key and position 1 exist and stay. When posting 3 fails, postings 1 and 2 both stay although
// only one deletion was refused, while the register is still removed. When update 2 fails, the
// postings are deleted, but the register stays with its key and all three positions.
INSTANTIATE_TEST_SUITE_P(
    KompensacjaDeletions, NieudanaKompensacja,
    ::testing::Combine(::testing::Values(Pozostalosc{"RegisterOfAFailedPosition",
                                  {"DODAJ_POZYCJE_REJESTRU_SPRZEDAZY", 2,
                                   "Błąd podczas dodawania rejestru sprzedaży -> ", "[5]"},
                                  "USUN_REJESTR_SPRZEDAZY",
                                  1,
                                  1,
                                  0,
                                  1},
                      Pozostalosc{"DocumentOfARefusedHeader",
                                  {"DODAJ_REJESTR_SPRZEDAZY", 1,
                                   "Błąd podczas dodawania rejestru sprzedaży -> ", "[5]"},
                                  "API_USUN_PUSTY_DOKUMENT",
                                  0,
                                  0,
                                  0,
                                  0},
                      Pozostalosc{
                          "PostingsOfAFailedPosting",
                          {"API_DODAJ_KSIEGOWANIE_RS", 3,
                           "Błąd podczas dodawania ksiegowań do faktury rozliczeniowej -> ", "[6]"},
                          "USUN_KSIEGOWANIE",
                          0,
                          0,
                          2,
                          0},
                      Pozostalosc{"RegisterOfAFailedUpdate",
                                  {"API_AKTUALIZUJ_TRANSAKCJE_RS", 2,
                                   "Błąd podczas aktualizowania transakcji -> ", "[7]"},
                                  "USUN_REJESTR_SPRZEDAZY",
                                  1,
                                  3,
                                  0,
                                  1}),
                       ::testing::ValuesIn(kWersjeZapisow)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + nazwaWersji(std::get<1>(info.param).metoda);
    });

// What the database sees after a failed write, in order: the rollback, the
// import-error row, then the compensating deletions (the postings of the
// key first, then the register, then the empty document).
struct Kolejnosc {
    const char* name;
    Zapis zapis;
    std::vector<std::string> after;  // calls and effective rollbacks after the failed call
};

void PrintTo(const Kolejnosc& c, std::ostream* os) { *os << c.name; }

class KolejnoscKompensacji : public Kompensacja, public ::testing::WithParamInterface<Kolejnosc> {};

TEST_P(KolejnoscKompensacji, RollsBackRecordsAndDeletesInOrder) {
    const Kolejnosc& c = GetParam();
    Rejestr r = pelny();
    control().clear();
    control().injectFailure(c.zapis.procedure, c.zapis.nth, "odmowa");
    Odpowiedz o = wyslij(r);
    // pblad without any further text shows that the deletions in the expected list succeeded.
    ASSERT_EQ(o.blad, std::string(c.zapis.prefix) + "odmowa");
    std::vector<std::string> after;
    int seen = 0;
    for (const auto& e : control().journal()) {
        // Skips the journal up to and including the failing call. With nth 2 the second matching
        // entry raises seen to 2 and is itself skipped; collecting starts at the entry after it.
        if (seen < c.zapis.nth) {
            if (e.kind == "call" && e.name == c.zapis.procedure) ++seen;
            continue;
        }
        if (e.kind == "call") after.push_back(e.name);
        if (e.op == "ROLLBACK") after.push_back("ROLLBACK");
    }
    EXPECT_EQ(after, c.after);
}

// The clean-up grows with the progress made. A refused header has no register to delete; a failed
// position has one but no postings to look up. From the postings on, they are listed first and
// deleted one by one: two when the third was refused, three when an update failed.
INSTANTIATE_TEST_SUITE_P(
    KompensacjaABC, KolejnoscKompensacji,
    ::testing::Values(
        Kolejnosc{
            "RefusedHeader",
            {"DODAJ_REJESTR_SPRZEDAZY", 1, "Błąd podczas dodawania rejestru sprzedaży -> ", "[5]"},
            {"ROLLBACK", "LOG_IMPORT_RS_ZAPISZ_BLAD", "API_USUN_PUSTY_DOKUMENT"}},
        Kolejnosc{"SecondPosition",
                  {"DODAJ_POZYCJE_REJESTRU_SPRZEDAZY", 2,
                   "Błąd podczas dodawania rejestru sprzedaży -> ", "[5]"},
                  {"ROLLBACK", "LOG_IMPORT_RS_ZAPISZ_BLAD", "USUN_REJESTR_SPRZEDAZY",
                   "API_USUN_PUSTY_DOKUMENT"}},
        Kolejnosc{"ThirdPosting",
                  {"API_DODAJ_KSIEGOWANIE_RS", 3,
                   "Błąd podczas dodawania ksiegowań do faktury rozliczeniowej -> ", "[6]"},
                  {"ROLLBACK", "LOG_IMPORT_RS_ZAPISZ_BLAD", "API_ZWROC_KSIEGOWANIA_REJESTRU",
                   "USUN_KSIEGOWANIE", "USUN_KSIEGOWANIE", "USUN_REJESTR_SPRZEDAZY",
                   "API_USUN_PUSTY_DOKUMENT"}},
        Kolejnosc{"FirstUpdate",
                  {"API_AKTUALIZUJ_TRANSAKCJE_RS", 1, "Błąd podczas aktualizowania transakcji -> ",
                   "[7]"},
                  {"ROLLBACK", "LOG_IMPORT_RS_ZAPISZ_BLAD", "API_ZWROC_KSIEGOWANIA_REJESTRU",
                   "USUN_KSIEGOWANIE", "USUN_KSIEGOWANIE", "USUN_KSIEGOWANIE",
                   "USUN_REJESTR_SPRZEDAZY", "API_USUN_PUSTY_DOKUMENT"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Another caller books a register under the same identifier between the
// comparison and the header: the refused header deletes nothing of it.
TEST_F(Kompensacja, RefusedHeaderLeavesTheOtherCallersRegister) {
    // Both registers share the identifier but differ in transaction, FV/1/2026 against FV/2/2026,
    // so the query at the end can tell whose register survived.
    Rejestr other;
    other.idRejestru = "{B0000000-0000-4000-8000-0000000000B7}";
    other.klucz = "{6B1D2C3A-0000-4000-8000-0000000000A7}";
    Odpowiedz first = wyslij(other);
    ASSERT_EQ(first.wynik, 0);
    Rejestr r;
    r.idRejestru = other.idRejestru;
    r.transakcja = "FV/2/2026";
    control().clear();
    dravolen::accountingdb::ForcedAnswer notPosted;
    // Return value 0 makes the comparison report the register as not posted although it is there.
    // That imitates the other caller booking it just after the check, and the posting runs on into
    // the duplicate header.
    notPosted.returnValue = 0;
    control().forceAnswer("API_SPRAWDZ_REJESTR_SPRZ", 1, notPosted);
    Odpowiedz o = wyslij(r);
    EXPECT_EQ(o.wynik, -1);
    // The document offered for deletion is the other register's: the database
    // finds it holding a register and keeps it without a word.
    EXPECT_EQ(o.blad, "Błąd podczas dodawania rejestru sprzedaży -> Rejestr o identyfikatorze " +
                          other.idRejestru.asString() + " już istnieje");
    // The refused header created no register, so a deletion by this identifier would hit the other
    // caller's.
    EXPECT_TRUE(control().calls("USUN_REJESTR_SPRZEDAZY").empty());
    auto offered = control().calls("API_USUN_PUSTY_DOKUMENT");
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].param("@ID_DOKUMENTU_ALT").asString(), first.idDokumentu.asString());
    EXPECT_EQ(ile("SELECT count(*) FROM rejestry_sprzedazy WHERE id_rejestru_alt = ? AND "
                  "transakcja = 'FV/1/2026'",
                  {other.idRejestru}),
              1);
    EXPECT_EQ(ile("SELECT count(*) FROM klucze_obce WHERE id_klucz_obcy = ?", {other.klucz}), 1);
    // One position is what the first posting stored; neither a loss nor an addition by the refused
    // call would pass.
    EXPECT_EQ(control().count("pozycje_rejestru_sprzedazy"), 1);
    EXPECT_EQ(ile("SELECT count(*) FROM dok_ksieg WHERE id_dokumentu_alt = ?", {first.idDokumentu}),
              1);
}

// A replacement deletes the earlier register before the document lookup and reuses its
// document; when the new header is then refused, that document is empty and
// goes as well, so the key is left with nothing.
TEST_F(Kompensacja, RefusedHeaderOfAReplacementLeavesNoEmptyDocument) {
    Rejestr r;
    Odpowiedz first = wyslij(r);
    ASSERT_EQ(first.wynik, 0);
    Rejestr again = r;
    again.aktualizuj = "T";
    // The replacement names the register by the identifier returned from the first posting.
    again.idRejestru = first.idRejestru;
    control().clear();
    control().injectFailure("DODAJ_REJESTR_SPRZEDAZY_NUMER", 1, "odmowa naglowka");
    Odpowiedz o = wyslij(again);
    EXPECT_EQ(o.wynik, -1);
    EXPECT_EQ(o.blad, "Błąd podczas dodawania rejestru sprzedaży -> odmowa naglowka");
    auto offered = control().calls("API_USUN_PUSTY_DOKUMENT");
    ASSERT_EQ(offered.size(), 1u);
    // The offered document is the one from the first posting, which proves that the replacement
    // reused it and did not create another.
    EXPECT_EQ(offered[0].param("@ID_DOKUMENTU_ALT").asString(), first.idDokumentu.asString());
    // The earlier register is not restored: its deletion stands even though the replacement
    // failed.
    EXPECT_EQ(control().count("rejestry_sprzedazy"), 0);
    EXPECT_EQ(control().count("pozycje_rejestru_sprzedazy"), 0);
    EXPECT_EQ(ile("SELECT count(*) FROM klucze_obce WHERE id_klucz_obcy = ?", {r.klucz}), 0);
    // Counted by identifier and not over the table, because the document seeded in SetUp is still
    // there.
    EXPECT_EQ(ile("SELECT count(*) FROM dok_ksieg WHERE id_dokumentu_alt = ?", {first.idDokumentu}),
              0);
}

}  // namespace
