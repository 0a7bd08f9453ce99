// An internal register posting cut off by a crash at any of its writes is
// undone by the next posting call, and its key then posts again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/rejestry/wewnetrzny_fixture.h"
#include "tests/support/przerwane_ksiegowanie.h"

using dravolen::Value;
using dravolen::accountingdb::TestControl;
using namespace dravolen::testing;

namespace {

class PrzerwanyWewnetrzny : public WewnetrznyTest {
  protected:
    // A register and key of their own, in a document of its own day, so
    // that the posting creates it.
    static std::map<std::string, Value> rejestr(const std::string& id, int dzien) {
        auto p = rejestrWewnetrzny(kWew_13_4_0);
        p["pID_REJESTRU_ALT"] = Value(id);
        p["pID_KLUCZ_OBCY"] = Value(id);
        p["pDATA_WYSTAWIENIA_DOK"] = Value(dravolen::testing::dzien(2026, 3, dzien));
        return p;
    }
    // The register, its positions and its key record.
    std::vector<std::int64_t> slad(const std::string& id) {
        return {ile("SELECT count(*) FROM rejestry_wewnetrzne WHERE id_rejestru_alt = ?", {Value(id)}),
                ile("SELECT count(*) FROM pozycje_rejestru_wewnetrznego p JOIN rejestry_wewnetrzne r"
                    " ON r.id_rejestru = p.id_rejestru WHERE r.id_rejestru_alt = ?",
                    {Value(id)}),
                ile("SELECT count(*) FROM klucze_obce WHERE id_rejestru_alt = ?", {Value(id)})};
    }
    // Accounting documents that hold no internal register.
    std::int64_t pusteDokumenty() {
        return ile("SELECT count(*) FROM dok_ksieg d WHERE NOT EXISTS (SELECT 1 FROM rejestry_wewnetrzne r"
                   " WHERE r.id_dokumentu_alt = d.id_dokumentu_alt)");
    }
};

TEST_F(PrzerwanyWewnetrzny, CrashAtEachWriteIsUndoneAtTheNextCallAndTheKeyPostsAgain) {
    const std::vector<std::int64_t> nic{0, 0, 0}, caly{1, 2, 1};
    int przerwane = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE("crash at commit " + std::to_string(n));
        const std::string przerwany = kluczKroku("7E500000", n, 1), nastepny = kluczKroku("7E500000", n, 2);
        control().clear();
        control().injectCrash("COMMIT", n);
        const auto cut = rejestr(przerwany, 1 + n % 28);
        const int status = zakonczenieDziecka(ksiegujWDziecku([&](dravolen::service::KsiegowanieObiekt* own) {
            return wywolaj(own, kWew_13_4_0, cut).wynik;
        }));
        control().clear();
        if (status == 0) break;  // the posting has fewer commits: the walk is done
        ASSERT_EQ(status, TestControl::kCrashExitCode);
        ++przerwane;
        ASSERT_EQ(zamiaryKlucza(dir.file(kIntentFile), przerwany), 1);

        const Wywolanie inny = wyslij(kWew_13_4_0, rejestr(nastepny, 1 + (n + 14) % 28));
        ASSERT_EQ(inny.wynik, 0) << inny.blad;
        EXPECT_EQ(slad(przerwany), nic);
        EXPECT_EQ(pusteDokumenty(), 0);
        EXPECT_EQ(zamiaryKlucza(dir.file(kIntentFile), przerwany), 0);
        EXPECT_NE(log().find(cp("Wycofano księgowanie przerwane przez awarię (") + kWew_13_4_0 + cp(", klucz ") +
                             przerwany),
                  std::string::npos);

        const Wywolanie again = wyslij(kWew_13_4_0, cut);
        EXPECT_EQ(again.wynik, 0) << again.blad;
        EXPECT_EQ(slad(przerwany), caly);
    }
    // Accounts, the document, the header with its key and both positions
    // were points of the walk.
    EXPECT_GE(przerwane, 6);
}

}  // namespace
