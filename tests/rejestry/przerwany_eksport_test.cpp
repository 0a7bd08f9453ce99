// An export posting cut off by a crash at any of its commits is undone by
// the next posting call, and its key then posts again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/rejestry/eksport_fixture.h"
#include "tests/support/przerwane_ksiegowanie.h"

using dravolen::Value;
using dravolen::accountingdb::TestControl;
using namespace dravolen::testing;

namespace {

constexpr const char* kMetoda = "HurtRejestrEksportowyDodaj_10_1_0";

class PrzerwanyEksport : public EksportTest {
  protected:
    // A register of its own key and identifier, in a document of its own
    // day, so that the posting creates it.
    static Eksport eksport(const std::string& id, int dzien) {
        Eksport e;
        e["pID_REJESTRU_ALT"] = Value(id);
        e["pID_KLUCZ_OBCY"] = Value(id);
        e["pDATA_WYSTAWIENIA_DOK"] = Value(dzienEksportu(2026, 3, dzien));
        return e;
    }
    // The register, its positions and its key record.
    std::vector<std::int64_t> slad(const std::string& id) {
        return {ile("SELECT count(*) FROM rejestry_sprzedazy WHERE id_rejestru_alt = ?", {Value(id)}),
                ile("SELECT count(*) FROM pozycje_rejestru_sprzedazy p JOIN rejestry_sprzedazy r"
                    " ON r.id_rejestru = p.id_rejestru WHERE r.id_rejestru_alt = ?",
                    {Value(id)}),
                ile("SELECT count(*) FROM klucze_obce WHERE id_rejestru_alt = ?", {Value(id)})};
    }
};

TEST_F(PrzerwanyEksport, CrashAtEachCommitIsUndoneAtTheNextCallAndTheKeyPostsAgain) {
    const std::vector<std::int64_t> nic{0, 0, 0}, caly{1, 2, 1};
    auto db = control();
    const std::int64_t pusteNaPoczatku = pusteDokumenty(db);
    int przerwane = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE("crash at commit " + std::to_string(n));
        const std::string przerwany = kluczKroku("E5E0A001", n, 1), nastepny = kluczKroku("E5E0A001", n, 2);
        control().clear();
        control().injectCrash("COMMIT", n);
        const auto argumenty = argumentyEksportu(kMetoda, eksport(przerwany, 1 + n % 28));
        const int status = zakonczenieDziecka(ksiegujWDziecku([&](dravolen::service::KsiegowanieObiekt* own) {
            return wywolaj(own, kMetoda, argumenty).wynik;
        }));
        control().clear();
        if (status == 0) break;  // the posting has fewer commits: the walk is done
        ASSERT_EQ(status, TestControl::kCrashExitCode);
        ++przerwane;
        ASSERT_EQ(zamiaryKlucza(dir.file(kIntentFile), przerwany), 1);

        const auto inny = wyslij(kMetoda, eksport(nastepny, 1 + (n + 14) % 28));
        ASSERT_EQ(inny.wynik, 0) << inny.blad;
        EXPECT_EQ(slad(przerwany), nic);
        auto teraz = control();
        EXPECT_EQ(pusteDokumenty(teraz), pusteNaPoczatku);
        EXPECT_EQ(zamiaryKlucza(dir.file(kIntentFile), przerwany), 0);

        const auto again = wywolaj(object, kMetoda, argumenty);
        EXPECT_EQ(again.wynik, 0) << again.blad;
        EXPECT_EQ(slad(przerwany), caly);
    }
    // The log row, the accounts, the document, the header and the positions
    // were all points of the walk.
    EXPECT_GE(przerwane, 8);
}

}  // namespace
