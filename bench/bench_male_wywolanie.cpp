// A small posting (the demo's two-position sales register) by `dravolen
// call` as a whole process, as a user runs it in a folder of its own
// (registry, settings, demo database): process start, library loading, the
// first login of the process, the posting and the exit. Each run posts into
// a fresh copy of a demo database made once by `init-db`. wall_ms and
// cpu_ms: the median of the runs (user and system time of the process);
// *_min_ms the fastest.
//
// DRAVOLEN_BASELINE_BUILD=DIR names another build's folder (its
// tools/dravolen and server/libdravolen.so, e.g. of an earlier commit):
// the two then run in turns, in folders of their own, and
// process_wall_ratio / process_cpu_ratio give this build's medians over
// the other's (process_*_ratio_min the fastest runs'). DRAVOLEN_BENCH_RUNS
// sets the number of runs of each (default 15).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Times {
    std::vector<double> wall, cpu;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double minimum(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

std::string readAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One build's folder: its library registered beside the settings, a demo
// database made once and copied fresh before each run.
class Folder {
public:
    Folder(const std::string& cli, const std::string& library) : cli_(cli) {
        std::string pattern = (std::filesystem::temp_directory_path() / "dravolen-bench-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
        std::filesystem::create_directory(file("data"));
        std::filesystem::copy_file(library, file("libdravolen.so"));
        std::ofstream(file("VamFK.ini"), std::ios::binary)
            << "[VAMFK]\r\nZAPISAC_BLAD_DO_PLIKU=T\r\n[demo]\r\nSERWER=localhost\r\nBAZA=demo\r\nUZYTKOWNIK=ksiegowy\r\n";
        ready_ = run({"register", file("libdravolen.so")}).first == 0 && run({"init-db", "demo", "--demo"}).first == 0;
        if (ready_) std::filesystem::copy_file(file("data/demo.sqlite"), file("fresh.sqlite"));
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    bool ready() const { return ready_; }

    // The posting on a fresh database, its times added to `t`; false when
    // it did not answer wynik 0.
    bool post(Times& t, std::string& answer) const {
        for (const char* f : {"data/demo.sqlite", "data/demo.sqlite-wal", "data/demo.sqlite-shm"})
            std::filesystem::remove(file(f));
        std::filesystem::copy_file(file("fresh.sqlite"), file("data/demo.sqlite"));
        const auto start = std::chrono::steady_clock::now();
        auto [status, cpu] = run(
            {"call", "HurtRejestrSprzedazyDodaj_9_6_0", "plogin=demo", "pWersjaProtokolu=24",
             std::string("pPozycje=@") + DRAVOLEN_DEMO_FOLDER + "/pozycje.xml", "pKsiegowania=",
             "pTransakcjePowiazane=", "pKsiegowaniaDoAktualizacji=", "pTYP_DOKUMENTU=RS", "pID_REJESTRU_ALT=null",
             "pID_DOKUMENTU_ALT=null", "pID_KLUCZ_OBCY={0D3E0001-0000-4000-8000-000000000001}",
             "pSYMBOL_DOKUMENTU=FVS", "pMIESIAC=3", "pROK=2026", "pDATA_WYSTAWIENIA_DOK=2026-03-15",
             "pSYMBOL_REJESTRU=RS", "pMPZ=MPZ1", "pMPK=MPK1", "pID_FIRMY=1", "pTRANSAKCJA=FV/1/2026", "pWYROZNIK=",
             "pKOREKTA=null", "pKONTO=201-1", "pKOMENTARZ=Faktura FV/1/2026", "pDATA_WYSTAWIENIA=2026-03-15",
             "pDATA_SPRZEDAZY=2026-03-14", "pDATA_OB_PODATK=null", "pDATA_POTW_KOR=null",
             "pTERMIN_ZAPLATY=2026-04-14", "pKWOTA=1770.00", "pWALUTA=1770.00", "pSYMBOL_WALUTY=PLN",
             "pOKR_DATY_OB_PODATK=", "pKURS_KSIEG=1", "pKURS_VAT=1", "pObslugaKsiegowan=N", "pWERYFIKACJA=N",
             "pAKTUALIZUJ=N", "pSYMBOL_RODZAJU_FAKTURY=", "pDATA_POTW_KOR_KLIENT=null"});
        t.wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        t.cpu.push_back(cpu);
        answer = readAll(file("out")) + readAll(file("err"));
        return status == 0 && answer.find("wynik=0\n") != std::string::npos;
    }

private:
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    // The command line run in the folder: its exit status and processor
    // time (user and system, ms).
    std::pair<int, double> run(const std::vector<std::string>& words) const {
        std::vector<std::string> all{cli_};
        all.insert(all.end(), words.begin(), words.end());
        std::vector<char*> argv;
        for (auto& w : all) argv.push_back(w.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment{"DRAVOLEN_REGISTRY=" + file("registry"),
                                             "DRAVOLEN_CONFIG=" + file("dravolen.conf"),
                                             "DRAVOLEN_PROVIDER=embedded", "DRAVOLEN_DATA_FOLDER=" + file("data")};
        if (const char* path = std::getenv("PATH")) environment.push_back(std::string("PATH=") + path);
        std::vector<char*> envp;
        for (auto& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        // Started in the folder with its outputs in files of it.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, path_.c_str());
        posix_spawn_file_actions_addopen(&actions, 1, "out", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, "err", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) return {-1, 0};
        int status = 0;
        rusage usage{};
        if (::wait4(pid, &status, 0, &usage) != pid) return {-1, 0};
        const double cpu = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, cpu};
    }

    std::string cli_, path_;
    bool ready_ = false;
};

void BM_MalaKsiegowaniaProcesem(benchmark::State& state) {
    const char* runsText = std::getenv("DRAVOLEN_BENCH_RUNS");
    const int runs = std::max(1, runsText ? std::atoi(runsText) : 15);
    const char* baselineDir = std::getenv("DRAVOLEN_BASELINE_BUILD");
    Folder ours(DRAVOLEN_CLI_FILE, DRAVOLEN_LIBRARY_FILE);
    std::unique_ptr<Folder> baseline;
    if (baselineDir)
        baseline = std::make_unique<Folder>(std::string(baselineDir) + "/tools/dravolen",
                                            std::string(baselineDir) + "/server/libdravolen.so");
    if (!ours.ready() || (baseline && !baseline->ready())) {
        state.SkipWithError("a library could not be registered or its demo database made");
        return;
    }
    Times t, b;
    std::string answer;
    for (auto _ : state) {
        for (int i = 0; i < runs; ++i) {
            // In turns, so that both builds meet the same load of the machine.
            if (!ours.post(t, answer) || (baseline && !baseline->post(b, answer))) {
                state.SkipWithError(("unexpected answer: " + answer).c_str());
                return;
            }
        }
    }
    state.counters["wall_ms"] = median(t.wall);
    state.counters["cpu_ms"] = median(t.cpu);
    state.counters["wall_min_ms"] = minimum(t.wall);
    state.counters["cpu_min_ms"] = minimum(t.cpu);
    if (baseline) {
        state.counters["baseline_wall_ms"] = median(b.wall);
        state.counters["baseline_cpu_ms"] = median(b.cpu);
        state.counters["process_wall_ratio"] = median(t.wall) / median(b.wall);
        state.counters["process_cpu_ratio"] = median(t.cpu) / median(b.cpu);
        state.counters["process_wall_ratio_min"] = minimum(t.wall) / minimum(b.wall);
        state.counters["process_cpu_ratio_min"] = minimum(t.cpu) / minimum(b.cpu);
    }
}

BENCHMARK(BM_MalaKsiegowaniaProcesem)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
