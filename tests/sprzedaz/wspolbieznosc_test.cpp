// Several processes posting registers into one production database at the
// same time: each waits for the others' locks, and every register is booked
// whole.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "accountingdb/create_database.h"
#include "tests/sprzedaz/sprzedaz_fixture.h"

using dravolen::Value;
using dravolen::testing::Pozycja;
using dravolen::testing::Rejestr;

namespace {

constexpr int kProcesses = 4;
constexpr int kRegisters = 5;

class Wspolbieznosc : public dravolen::testing::SprzedazTest {
  protected:
    void SetUp() override {
        SprzedazTest::SetUp();
        production = dravolen::accountingdb::createDatabase(dir.file("data"), "produkcja", true, kTechLogin,
                                                            kTechPassword);
        writeIni("ZAPISAC_BLAD_DO_PLIKU=T\r\nTESTOWANIE=N\r\n",
                 "SERWER=localhost\r\nBAZA=produkcja\r\nUZYTKOWNIK=ksiegowy\r\n");
    }

    // In a child process: posts its registers with an object of its own;
    // the exit status is the number of registers not booked.
    [[noreturn]] static void postInChild(int process) {
        int failed = 0;
        auto* own = new dravolen::service::KsiegowanieObiekt();
        for (int i = 0; i < kRegisters; ++i) {
            Rejestr r;
            char key[40];
            std::snprintf(key, sizeof key, "{6B1D2C3A-0000-4000-8000-%06d%06d}", process, i);
            r.klucz = Value(std::string(key));
            Pozycja a, b;
            b.netto = "50.00";
            b.vat = "11.50";
            r.pozycje = dravolen::testing::pozycje({a, b});
            r.kwota = 1845000;
            if (dravolen::testing::wyslij(own, r).wynik != 0) ++failed;
        }
        own->Release();
        ::_exit(failed);
    }

    std::string production;
};

TEST_F(Wspolbieznosc, ProcessesPostingAtOnceBookEveryRegisterWhole) {
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) postInChild(p);
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "registers not booked by process " << pid;
    }
    dravolen::accountingdb::TestControl db(production);
    EXPECT_EQ(db.count("rejestry_sprzedazy"), kProcesses * kRegisters);
    EXPECT_EQ(db.count("pozycje_rejestru_sprzedazy"), 2 * kProcesses * kRegisters);
    EXPECT_EQ(db.count("klucze_obce"), kProcesses * kRegisters);
    // Nothing half-written: every register has both positions, and its
    // totals are theirs.
    auto whole = db.query(
        "SELECT count(*) FROM rejestry_sprzedazy r WHERE kwota_netto = 1500000 AND kwota_vat = 345000"
        " AND (SELECT count(*) FROM pozycje_rejestru_sprzedazy p WHERE p.id_rejestru = r.id_rejestru) = 2");
    EXPECT_EQ(whole.rows.at(0).at(0), Value(std::int64_t{kProcesses * kRegisters}));
}

}  // namespace
