// A purchase posting cut off by a crash at any of its writes is undone by
// the next posting call, and its key then posts again.
#include <gtest/gtest.h>

#include <string>

#include "tests/rejestry/zakup_fixture.h"
#include "tests/support/przerwane_ksiegowanie.h"

using dravolen::Value;
using dravolen::accountingdb::TestControl;
using dravolen::testing::PozycjaZakupu;
using dravolen::testing::Zakup;

namespace {

constexpr const char* kMetoda = "HurtRejestrZakupuDodaj_8_7_0";

class PrzerwanyZakup : public dravolen::testing::ZakupTest {
  protected:
    // Three positions, in a document of its own day, so that the posting
    // creates it.
    static Zakup zakup(const std::string& klucz, int dzien) {
        Zakup z;
        z["pID_REJESTRU_ALT"] = Value(klucz);
        z["pDATA_WYSTAWIENIA_DOK"] = Value(dravolen::testing::dzien(2026, 3, dzien));
        z["Dane"] = Value(dravolen::testing::pakietZakupu(
            {PozycjaZakupu{}, PozycjaZakupu{"200.00", "46.00", "402-2", "", "MPK1", "MPK1"},
             PozycjaZakupu{"50.00", "11.50", "402-1", "221-1", "MPZ1", ""}}));
        z["pKWOTA"] = Value(dravolen::Currency::fromScaled(4305000));
        return z;
    }

    // The register, its positions and its key record.
    std::vector<std::int64_t> slad(const std::string& k) {
        return {ile("SELECT count(*) FROM rejestry_zakupu WHERE id_rejestru_alt = ?", {Value(k)}),
                ile("SELECT count(*) FROM pozycje_rejestru_zakupu p JOIN rejestry_zakupu r"
                    " ON r.id_rejestru = p.id_rejestru WHERE r.id_rejestru_alt = ?",
                    {Value(k)}),
                ile("SELECT count(*) FROM klucze_obce WHERE id_rejestru_alt = ?", {Value(k)})};
    }
    std::int64_t pusteDokumenty() {
        auto db = control();
        return dravolen::testing::pusteDokumenty(db);
    }
};

TEST_F(PrzerwanyZakup, CrashAtEachWriteIsUndoneAtTheNextCallAndTheKeyPostsAgain) {
    const std::vector<std::int64_t> nic{0, 0, 0}, caly{1, 3, 1};
    const std::int64_t pusteNaPoczatku = pusteDokumenty();
    int przerwane = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE("crash at commit " + std::to_string(n));
        const std::string przerwany = dravolen::testing::kluczKroku("5A3E0001", n, 1),
                          nastepny = dravolen::testing::kluczKroku("5A3E0001", n, 2);
        control().clear();
        control().injectCrash("COMMIT", n);
        const Zakup cut = zakup(przerwany, 1 + n % 28);
        const int status = dravolen::testing::zakonczenieDziecka(
            dravolen::testing::ksiegujWDziecku([&](dravolen::service::KsiegowanieObiekt* own) {
                return dravolen::testing::wywolaj(own, kMetoda, cut).wynik;
            }));
        control().clear();
        if (status == 0) break;  // the posting has fewer commits: the walk is done
        ASSERT_EQ(status, TestControl::kCrashExitCode);
        ++przerwane;
        ASSERT_EQ(dravolen::testing::zamiaryKlucza(dir.file(kIntentFile), przerwany), 1);

        const auto inny = wyslij(kMetoda, zakup(nastepny, 1 + (n + 14) % 28));
        ASSERT_EQ(inny.wynik, 0) << inny.blad;
        EXPECT_EQ(slad(przerwany), nic);
        EXPECT_EQ(pusteDokumenty(), pusteNaPoczatku);
        EXPECT_EQ(dravolen::testing::zamiaryKlucza(dir.file(kIntentFile), przerwany), 0);
        EXPECT_NE(log().find(cp("Wycofano księgowanie przerwane przez awarię (") + kMetoda +
                             cp(", klucz ") + przerwany),
                  std::string::npos);

        const auto again = wyslij(kMetoda, cut);
        EXPECT_EQ(again.wynik, 0) << again.blad;
        EXPECT_EQ(slad(przerwany), caly);
    }
    // Accounts, document, header and positions were all points of the walk.
    EXPECT_GE(przerwane, 8);
}

}  // namespace
