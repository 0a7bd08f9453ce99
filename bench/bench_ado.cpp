// The cost of one catalogue call (ZWROC_UZYTKOWNIKA through a
// stored-procedure component on the embedded provider) against the bare
// SQLite statement doing the same work: the same lookup, prepared once,
// under the same collation. The call is measured on a production database
// (what init-db makes) and on a test database, which also journals it.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "accountingdb/create_database.h"
#include "accountingdb/embedded_provider.h"
#include "accountingdb/sqlite.h"
#include "accountingdb/test_control.h"
#include "platform/ado/connection.h"
#include "platform/ado/param_values.h"
#include "platform/ado/stored_proc.h"

namespace {

using namespace dravolen;

constexpr const char* kProduction = "bench";
constexpr const char* kTest = "bench_test";

struct Fixture {
    std::string folder;
    std::string production, test;
    Fixture() {
        std::string pattern = (std::filesystem::temp_directory_path() / "dravolen-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
        folder = pattern;
        accountingdb::registerEmbeddedProvider(folder);
        production = accountingdb::createDatabase(folder, kProduction, true, "tech", "bench-password");
        test = accountingdb::TestControl::createTestDatabase(folder, kTest, true, "tech", "bench-password");
    }
    ~Fixture() { std::filesystem::remove_all(folder); }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

struct ComponentCall {
    ado::Connection conn;
    ado::TRADOStoredProc proc{conn, "spZwrocUzytkownika", "ZWROC_UZYTKOWNIKA;1",
                              ado::parseParamList("@UZYTKOWNIK str(255), @ID_UZYTKOWNIKA dec(10) out, @HASLO str(255) out")};
    explicit ComponentCall(const std::string& database) {
        conn.setConnectionString("User ID=tech;PWD=bench-password;Initial Catalog=" + database +
                                 ";Application Name=0:b:Dravolcom");
        conn.open();
    }
    std::int64_t run() {
        proc.setParam("@UZYTKOWNIK", "ksiegowy");
        proc.execProc();
        return proc.param("@ID_UZYTKOWNIKA").asInt();
    }
};

// The procedure's own statement on a connection of its own with the
// database's text rules (the column compares under PL_CI).
struct BareCall {
    accountingdb::Db db;
    sqlite3_stmt* stmt = nullptr;
    explicit BareCall(const std::string& file) : db(file, false) {
        sqlite3_prepare_v3(db.handle(), "SELECT id_uzytkownika FROM uzytkownicy WHERE nazwa = ?", -1,
                           SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    }
    ~BareCall() { sqlite3_finalize(stmt); }
    std::int64_t run() {
        sqlite3_bind_text(stmt, 1, "ksiegowy", -1, SQLITE_STATIC);
        std::int64_t id = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
        sqlite3_reset(stmt);
        return id;
    }
};

void BM_CatalogueCallProduction(benchmark::State& state) {
    ComponentCall call(kProduction);
    for (auto _ : state) benchmark::DoNotOptimize(call.run());
}
BENCHMARK(BM_CatalogueCallProduction);

void BM_CatalogueCallTest(benchmark::State& state) {
    ComponentCall call(kTest);
    for (auto _ : state) benchmark::DoNotOptimize(call.run());
}
BENCHMARK(BM_CatalogueCallTest);

void BM_BareStatement(benchmark::State& state) {
    BareCall call(fixture().production);
    for (auto _ : state) benchmark::DoNotOptimize(call.run());
}
BENCHMARK(BM_BareStatement);

// The three in one run, alternating, so that the ratios compare like with
// like: call_to_bare_ratio for the production database, test_to_bare_ratio
// for the test database with its journal.
void BM_CallToBare(benchmark::State& state) {
    ComponentCall production(kProduction), test(kTest);
    BareCall bare(fixture().production);
    using clock = std::chrono::steady_clock;
    clock::duration productionTime{}, testTime{}, bareTime{};
    for (auto _ : state) {
        auto t0 = clock::now();
        benchmark::DoNotOptimize(production.run());
        auto t1 = clock::now();
        benchmark::DoNotOptimize(bare.run());
        auto t2 = clock::now();
        benchmark::DoNotOptimize(test.run());
        auto t3 = clock::now();
        productionTime += t1 - t0;
        bareTime += t2 - t1;
        testTime += t3 - t2;
    }
    auto us = [](clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
    double p = us(productionTime), b = us(bareTime), t = us(testTime);
    state.counters["call_us"] = benchmark::Counter(p, benchmark::Counter::kAvgIterations);
    state.counters["test_call_us"] = benchmark::Counter(t, benchmark::Counter::kAvgIterations);
    state.counters["bare_us"] = benchmark::Counter(b, benchmark::Counter::kAvgIterations);
    state.counters["call_to_bare_ratio"] = b > 0 ? p / b : 0;
    state.counters["test_to_bare_ratio"] = b > 0 ? t / b : 0;
}
BENCHMARK(BM_CallToBare);

}  // namespace

int main(int argc, char** argv) {
    fixture();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
