// The cost of one catalogue-style call (ZWROC_UZYTKOWNIKA through a
// stored-procedure component on the embedded provider) against a bare
// SQLite statement doing the same lookup, and their ratio.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "accountingdb/create_database.h"
#include "accountingdb/test_control.h"
#include "accountingdb/embedded_provider.h"
#include "platform/ado/connection.h"
#include "platform/ado/param_values.h"
#include "platform/ado/stored_proc.h"

namespace {

using namespace dravolen;

struct Fixture {
    std::string folder;
    std::string file;
    Fixture() {
        std::string pattern = (std::filesystem::temp_directory_path() / "dravolen-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
        folder = pattern;
        accountingdb::registerEmbeddedProvider(folder);
        file = accountingdb::TestControl::createTestDatabase(folder, "bench", true, "tech", "bench-password");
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
    ComponentCall() {
        conn.setConnectionString("User ID=tech;PWD=bench-password;Initial Catalog=bench;Application Name=0:b:Dravolcom");
        conn.open();
    }
    std::int64_t run() {
        proc.setParam("@UZYTKOWNIK", "ksiegowy");
        proc.execProc();
        return proc.param("@ID_UZYTKOWNIKA").asInt();
    }
};

struct BareCall {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    explicit BareCall(const std::string& file) {
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_prepare_v2(db, "SELECT id_uzytkownika FROM uzytkownicy WHERE nazwa = ? COLLATE NOCASE", -1, &stmt,
                           nullptr);
    }
    ~BareCall() {
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    std::int64_t run() {
        sqlite3_reset(stmt);
        sqlite3_bind_text(stmt, 1, "ksiegowy", -1, SQLITE_STATIC);
        std::int64_t id = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
        sqlite3_reset(stmt);
        return id;
    }
};

void BM_ComponentCall(benchmark::State& state) {
    ComponentCall call;
    for (auto _ : state) benchmark::DoNotOptimize(call.run());
}
BENCHMARK(BM_ComponentCall);

void BM_BareStatement(benchmark::State& state) {
    BareCall call(fixture().file);
    for (auto _ : state) benchmark::DoNotOptimize(call.run());
}
BENCHMARK(BM_BareStatement);

// Both in one run, alternating, so the ratio compares like with like.
void BM_ComponentOverBareRatio(benchmark::State& state) {
    ComponentCall component;
    BareCall bare(fixture().file);
    using clock = std::chrono::steady_clock;
    clock::duration componentTime{}, bareTime{};
    for (auto _ : state) {
        auto t0 = clock::now();
        benchmark::DoNotOptimize(component.run());
        auto t1 = clock::now();
        benchmark::DoNotOptimize(bare.run());
        auto t2 = clock::now();
        componentTime += t1 - t0;
        bareTime += t2 - t1;
    }
    double c = std::chrono::duration<double, std::micro>(componentTime).count();
    double b = std::chrono::duration<double, std::micro>(bareTime).count();
    state.counters["component_us"] = benchmark::Counter(c, benchmark::Counter::kAvgIterations);
    state.counters["bare_us"] = benchmark::Counter(b, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = b > 0 ? c / b : 0;
}
BENCHMARK(BM_ComponentOverBareRatio);

}  // namespace

int main(int argc, char** argv) {
    fixture();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
