// A sales posting cut off by a crash: the next posting call undoes what it
// wrote, so that the same key posts again; a posting that still runs in
// another process is left alone; an undoing that fails keeps its record and
// refuses only its own key.
#include "tests/support/przerwane_ksiegowanie.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "tests/sprzedaz/sprzedaz_fixture.h"

using dravolen::Value;
using dravolen::accountingdb::TestControl;
using dravolen::testing::Pozycja;
using dravolen::testing::Rejestr;

namespace {

class PrzerwaneKsiegowanie : public dravolen::testing::SprzedazTest {
  protected:
    static std::string klucz(int n, int ktory) {
        return dravolen::testing::kluczKroku("6B1D2C3A", n, ktory);
    }

    // Three positions and three postings under the key, in a document of
    // its own day (the n-th of March), so that the posting creates it.
    static Rejestr rejestr(const std::string& kluczRejestru, int dzien) {
        Rejestr r;
        Pozycja a, b, c;
        b.netto = "50.00";
        b.vat = "11.50";
        c.kontoVat = "";
        c.vat = "0.00";
        r.pozycje = dravolen::testing::pozycje({a, b, c});
        r.kwota = 2845000;
        r.klucz = Value(kluczRejestru);
        r.idRejestru = Value(kluczRejestru);
        r.dataDokumentu = dravolen::testing::oleDate(2026, 3, dzien);
        r.obslugaKsiegowan = "T";
        // The postings' identifiers: the key's with a first group of their own.
        auto id = [&](char c) {
            return std::string("{A000000") + c + "-" + kluczRejestru.substr(10);
        };
        r.ksiegowania = dravolen::testing::ksiegowania({{id('1'), "201-1", "284.50", "0"},
                                                        {id('2'), "700", "0", "250"},
                                                        {id('3'), "221", "0", "34.50"}});
        return r;
    }

    static pid_t wyslijWDziecku(const Rejestr& r) {
        return dravolen::testing::ksiegujWDziecku([&](dravolen::service::KsiegowanieObiekt* own) {
            return dravolen::testing::wyslij(own, r).wynik;
        });
    }
    static int zakonczenie(pid_t pid) { return dravolen::testing::zakonczenieDziecka(pid); }

    // What is left of a register under its key.
    struct Slad {
        std::int64_t rejestry, pozycje, ksiegowania, klucze;
        bool operator==(const Slad&) const = default;
    };
    Slad slad(const std::string& k) {
        return {
            ile("SELECT count(*) FROM rejestry_sprzedazy WHERE id_rejestru_alt = ?", {Value(k)}),
            ile("SELECT count(*) FROM pozycje_rejestru_sprzedazy p JOIN rejestry_sprzedazy r"
                " ON r.id_rejestru = p.id_rejestru WHERE r.id_rejestru_alt = ?",
                {Value(k)}),
            ile("SELECT count(*) FROM ksiegowania WHERE id_klucz_obcy = ?", {Value(k)}),
            ile("SELECT count(*) FROM klucze_obce WHERE id_klucz_obcy = ?", {Value(k)})};
    }
    // Documents without any record.
    std::int64_t pusteDokumenty() {
        auto db = control();
        return dravolen::testing::pusteDokumenty(db);
    }

    std::int64_t zamiary(const std::string& k) {
        return dravolen::testing::zamiaryKlucza(dir.file(kIntentFile), k);
    }

    static constexpr Slad kNic{0, 0, 0, 0};
    static constexpr Slad kCaly{1, 3, 3, 1};
};

// The child is ended at each commit of the posting in turn; the parent's
// next posting (another key) undoes what it left, and the cut key then
// books with "N".
TEST_F(PrzerwaneKsiegowanie, CrashAtEachWriteIsUndoneAtTheNextCallAndTheKeyPostsAgain) {
    const std::int64_t pusteNaPoczatku = pusteDokumenty();
    int przerwane = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE("crash at commit " + std::to_string(n));
        const std::string przerwany = klucz(n, 1), nastepny = klucz(n, 2);
        control().clear();
        control().injectCrash("COMMIT", n);
        const int status = zakonczenie(wyslijWDziecku(rejestr(przerwany, 1 + n % 28)));
        control().clear();
        if (status == 0) break;  // the posting has fewer commits: the walk is done
        ASSERT_EQ(status, TestControl::kCrashExitCode);
        ++przerwane;
        ASSERT_EQ(zamiary(przerwany), 1);

        ASSERT_EQ(wyslij(rejestr(nastepny, 1 + (n + 14) % 28)).wynik, 0);
        EXPECT_EQ(slad(przerwany), kNic);
        EXPECT_EQ(pusteDokumenty(), pusteNaPoczatku);
        EXPECT_EQ(zamiary(przerwany), 0);
        EXPECT_NE(log().find(cp("Wycofano księgowanie przerwane przez awarię "
                                "(HurtRejestrSprzedazyDodaj_9_6_0, klucz ") +
                             przerwany),
                  std::string::npos);

        const auto again = wyslij(rejestr(przerwany, 1 + n % 28));
        EXPECT_EQ(again.wynik, 0) << again.blad;
        EXPECT_EQ(slad(przerwany), kCaly);
    }
    // Log row, accounts, document, header, positions and postings: every
    // one of them was a point of the walk.
    EXPECT_GE(przerwane, 12);
    EXPECT_EQ(zamiary(klucz(przerwane + 1, 1)), 0);
}

// The child is held after its first writes (the import-log row, the gross
// account), at the cost-centre lookup of its first position, where it holds
// no transaction; the parent's posting of another key leaves its intent
// alone, and the child then finishes its register.
TEST_F(PrzerwaneKsiegowanie, LivePostingOfAnotherProcessIsNotTouched) {
    const std::string k = klucz(1, 1);
    control().injectStop("API_ZWROC_ID_MPZ", 3);
    const pid_t dziecko = wyslijWDziecku(rejestr(k, 2));
    int status = 0;
    ASSERT_EQ(::waitpid(dziecko, &status, WUNTRACED), dziecko);
    ASSERT_TRUE(WIFSTOPPED(status));
    ASSERT_EQ(zamiary(k), 1);
    control().clear();

    const auto odpowiedz = wyslij(rejestr(klucz(1, 2), 5));
    EXPECT_EQ(odpowiedz.wynik, 0) << odpowiedz.blad;
    EXPECT_EQ(zamiary(k), 1);
    EXPECT_EQ(log().find(cp("przerwane przez awarię")), std::string::npos);

    ::kill(dziecko, SIGCONT);
    EXPECT_EQ(zakonczenie(dziecko), 0);
    EXPECT_EQ(slad(k), kCaly);
    EXPECT_EQ(zamiary(k), 0);
}

// The register deletion refused: the intent stays, the same key is refused
// with the text naming the cut posting, another key books; once the
// deletion goes through, the key books too.
TEST_F(PrzerwaneKsiegowanie, FailedUndoingKeepsItsIntentAndRefusesOnlyItsKey) {
    const std::string przerwany = klucz(1, 1), inny = klucz(1, 2);
    control().injectCrash("DODAJ_POZYCJE_REJESTRU_SPRZEDAZY", 2);
    ASSERT_EQ(zakonczenie(wyslijWDziecku(rejestr(przerwany, 3))), TestControl::kCrashExitCode);
    control().clear();
    for (int nth = 1; nth <= 2; ++nth)
        control().injectFailure("USUN_REJESTR_SPRZEDAZY", nth, "Baza odmawia usuniecia");

    const auto innego = wyslij(rejestr(inny, 4));
    EXPECT_EQ(innego.wynik, 0) << innego.blad;
    EXPECT_EQ(slad(inny), kCaly);
    EXPECT_EQ(zamiary(przerwany), 1);
    EXPECT_NE(log().find(cp("Nie udało się wycofać księgowania przerwanego przez awarię "
                            "(HurtRejestrSprzedazyDodaj_9_6_0, klucz ") +
                         przerwany),
              std::string::npos);

    const auto tegoSamego = wyslij(rejestr(przerwany, 3));
    EXPECT_EQ(tegoSamego.wynik, -1);
    EXPECT_EQ(tegoSamego.blad.rfind(
                  "Nie można zaksięgować zapisu o kluczu " + przerwany +
                      ": wcześniejsze księgowanie tego klucza (HurtRejestrSprzedazyDodaj_9_6_0, ",
                  0),
              0u)
        << tegoSamego.blad;
    EXPECT_NE(tegoSamego.blad.find("nie udało się go wycofać -> "), std::string::npos);
    EXPECT_NE(tegoSamego.blad.find("Baza odmawia usuniecia"), std::string::npos);
    EXPECT_EQ(slad(przerwany).rejestry, 1);  // the half register waits for its undoing

    control().clear();
    const auto poNaprawie = wyslij(rejestr(przerwany, 3));
    EXPECT_EQ(poNaprawie.wynik, 0) << poNaprawie.blad;
    EXPECT_EQ(slad(przerwany), kCaly);
    EXPECT_EQ(zamiary(przerwany), 0);
}

// The store's connection lives as long as its process, so no close folds
// its write-ahead log back into the file, and every process that opens the
// store reads the log whole: processes posting one after another keep it
// short instead of growing it by each posting's records.
TEST_F(PrzerwaneKsiegowanie, StoreLogStaysShortAcrossProcesses) {
    // The parent's login first: the children find it verified.
    ASSERT_EQ(wyslij(rejestr(klucz(0, 3), 1)).wynik, 0);
    for (int n = 1; n <= 40; ++n) ASSERT_EQ(zakonczenie(wyslijWDziecku(rejestr(klucz(n, 3), 1 + n % 28))), 0) << n;
    for (int n = 0; n <= 40; ++n) EXPECT_EQ(slad(klucz(n, 3)), kCaly) << n;
    const std::string log = dir.file(kIntentFile) + "-wal";
    ASSERT_TRUE(std::filesystem::exists(log));
    // A header and at most a hundred frames of a 4 KiB page.
    EXPECT_LE(std::filesystem::file_size(log), 32 + 100 * (24 + 4096));
}

}  // namespace
