// The step-by-step sales posting of a register on the embedded accounting
// database: 1 000 and 10 000 positions on a production database (what
// init-db makes) and 1 000 on a test database with its journal. Each
// reports the split of a posting between the code above the provider
// interface (the service: packets, checks, parameters, components;
// "above_provider_ms") and the embedded provider below it (its session,
// procedures and SQLite; "provider_ms"). BM_Ratios posts the three in one
// run and reports per_position_growth (time per position at 10 000 over
// time per position at 1 000; target at most 1.2) and
// test_to_production_ratio (the test database's posting, which also keeps
// its journal, over the production one; target at least 5). BM_HostCall
// posts a register of 2 and of 20 positions 1 000 times through one module
// and replays the very statements SQLite ran for them, with their values
// and in the same transactions, bare on a copy of the same database
// (host_call_ratio: the postings' time over the replay's; target at most
// 2). And the memory of a call
// with a packet of some 50 MB that is refused after loading it
// (peak_memory_ratio: the most the call held at once, as a multiple of the
// packet's characters; target at most 3), and of one over the size bound
// (refused before it is converted; target near 0).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "accountingdb/create_database.h"
#include "accountingdb/embedded_provider.h"
#include "accountingdb/sqlite.h"
#include "accountingdb/test_control.h"
#include "accountingdb/session.h"
#include "server/dostawcy.h"
#include "platform/com/guid.h"
#include "platform/registry/registry.h"
#include "platform/text/codepage.h"
#include "platform/text/oledate.h"
#include "sales/rejestr_sprzedazy_krokowo.h"
#include "service/ksiegowanie.h"
#include "service/rejestracja.h"

namespace {

// Memory counted only while a measured call runs.
std::atomic<bool> gCounting{false};
std::atomic<long long> gLive{0}, gPeak{0};

}  // namespace

void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    if (gCounting) {
        long long live = gLive += static_cast<long long>(malloc_usable_size(p));
        long long peak = gPeak.load();
        while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {
        }
    }
    return p;
}
void operator delete(void* p) noexcept {
    if (p && gCounting) gLive -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

// The statements SQLite runs, with their bound values, while gCapture is
// on: the library's calls of sqlite3_bind_* and sqlite3_step land here
// first and go on to SQLite's own.
namespace {

struct BoundValue {
    int position;
    int type;  // SQLITE_NULL, SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT or SQLITE_BLOB
    sqlite3_int64 integer = 0;
    double real = 0;
    std::string bytes;
};
struct Execution {
    std::string sql;
    std::vector<BoundValue> values;
};

std::atomic<bool> gCapture{false};
std::unordered_map<sqlite3_stmt*, std::vector<BoundValue>> gBound;
std::vector<Execution> gExecutions;

template <class F>
F sqliteOwn(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void bound(sqlite3_stmt* s, BoundValue v) {
    if (gCapture) gBound[s].push_back(std::move(v));
}

}  // namespace

extern "C" {
int sqlite3_bind_null(sqlite3_stmt* s, int i) {
    static auto own = sqliteOwn<int (*)(sqlite3_stmt*, int)>("sqlite3_bind_null");
    bound(s, {i, SQLITE_NULL, 0, 0, {}});
    return own(s, i);
}
int sqlite3_bind_int(sqlite3_stmt* s, int i, int v) {
    static auto own = sqliteOwn<int (*)(sqlite3_stmt*, int, int)>("sqlite3_bind_int");
    bound(s, {i, SQLITE_INTEGER, v, 0, {}});
    return own(s, i, v);
}
int sqlite3_bind_int64(sqlite3_stmt* s, int i, sqlite3_int64 v) {
    static auto own = sqliteOwn<int (*)(sqlite3_stmt*, int, sqlite3_int64)>("sqlite3_bind_int64");
    bound(s, {i, SQLITE_INTEGER, v, 0, {}});
    return own(s, i, v);
}
int sqlite3_bind_double(sqlite3_stmt* s, int i, double v) {
    static auto own = sqliteOwn<int (*)(sqlite3_stmt*, int, double)>("sqlite3_bind_double");
    bound(s, {i, SQLITE_FLOAT, 0, v, {}});
    return own(s, i, v);
}
int sqlite3_bind_text(sqlite3_stmt* s, int i, const char* p, int n, void (*d)(void*)) {
    static auto own = sqliteOwn<int (*)(sqlite3_stmt*, int, const char*, int, void (*)(void*))>("sqlite3_bind_text");
    if (gCapture) bound(s, {i, SQLITE_TEXT, 0, 0, n < 0 ? std::string(p) : std::string(p, static_cast<size_t>(n))});
    return own(s, i, p, n, d);
}
int sqlite3_bind_blob(sqlite3_stmt* s, int i, const void* p, int n, void (*d)(void*)) {
    static auto own = sqliteOwn<int (*)(sqlite3_stmt*, int, const void*, int, void (*)(void*))>("sqlite3_bind_blob");
    if (gCapture) bound(s, {i, SQLITE_BLOB, 0, 0, std::string(static_cast<const char*>(p), static_cast<size_t>(n))});
    return own(s, i, p, n, d);
}
int sqlite3_clear_bindings(sqlite3_stmt* s) {
    static auto own = sqliteOwn<int (*)(sqlite3_stmt*)>("sqlite3_clear_bindings");
    if (gCapture) gBound.erase(s);
    return own(s);
}
int sqlite3_step(sqlite3_stmt* s) {
    static auto own = sqliteOwn<int (*)(sqlite3_stmt*)>("sqlite3_step");
    // SQLite's own statements (reading the schema) have no text of ours.
    if (gCapture && !sqlite3_stmt_busy(s) && sqlite3_sql(s)) gExecutions.push_back({sqlite3_sql(s), gBound[s]});
    return own(s);
}
}

namespace {

using namespace dravolen;
using Clock = std::chrono::steady_clock;

Clock::duration czasBazy{};

// A session of the embedded provider that adds the time of each command
// and call to czasBazy: what is spent below the provider interface.
class MierzonaSesja : public ado::Session {
  public:
    explicit MierzonaSesja(std::unique_ptr<ado::Session> s) : s_(std::move(s)) {}
    // Closing the last connection folds the write-ahead log into the file:
    // the provider's work too.
    ~MierzonaSesja() override {
        Pomiar pomiar;
        s_.reset();
    }
    ado::RowSet executeText(const ado::TextRequest& r) override {
        Pomiar pomiar;
        return s_->executeText(r);
    }
    ado::ProcedureReply callProcedure(const ado::ProcedureRequest& r) override {
        Pomiar pomiar;
        return s_->callProcedure(r);
    }
    void close() override {
        Pomiar pomiar;
        s_->close();
    }

  private:
    struct Pomiar {
        Clock::time_point start = Clock::now();
        ~Pomiar() { czasBazy += Clock::now() - start; }
    };
    std::unique_ptr<ado::Session> s_;
};

void zapisz(const std::string& plik, const std::string& tresc) {
    std::ofstream(plik, std::ios::trunc) << tresc;
}

// Per size of BM_HostCall: the database posted to through the module, the
// one whose postings are captured, and the one the capture is replayed on.
constexpr const char* kBazyGospodarza[] = {"host_a2", "host_c2", "host_b2", "host_a20", "host_c20", "host_b20"};

std::string sekcjeGospodarza() {
    std::string sekcje;
    for (const char* nazwa : kBazyGospodarza)
        sekcje += "[" + std::string(nazwa) + "]\r\nSERWER=localhost\r\nBAZA=" + nazwa + "\r\nUZYTKOWNIK=ksiegowy\r\n";
    return sekcje;
}

struct Swiat {
    std::string folder;
    std::unique_ptr<service::TKsiegowanie> modul;

    Swiat() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "dravolen-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
        folder = pattern + "/";
        ::setenv("DRAVOLEN_REGISTRY", (folder + "registry").c_str(), 1);
        ::setenv("DRAVOLEN_CONFIG", (folder + "dravolen.conf").c_str(), 1);
        const std::string dane = folder + "data";
        zapisz(folder + "dravolen.conf",
               "[dravolen]\nPROVIDER=embedded\nDATA_FOLDER=" + dane +
                   "\nTECH_LOGIN=tech\nTECH_PASSWORD=bench-password-of-some-length\n");
        std::filesystem::permissions(
            folder + "dravolen.conf",
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        zapisz(folder + "VamFK.ini",
               "[VAMFK]\r\nZAPISAC_BLAD_DO_PLIKU=N\r\n[bench]\r\nSERWER=localhost\r\nBAZA="
               "ksiegi\r\nUZYTKOWNIK=ksiegowy\r\n[bench_test]\r\nSERWER=localhost\r\nBAZA="
               "ksiegi_test\r\nUZYTKOWNIK=ksiegowy\r\n" + sekcjeGospodarza());
        {
            registry::Registry reg(folder + "registry");
            service::ZarejestrujKlase(reg, folder + "libdravolen.so");
        }
        accountingdb::createDatabase(dane, "ksiegi", true, "tech", "bench-password-of-some-length");
        accountingdb::TestControl::createTestDatabase(dane, "ksiegi_test", true, "tech",
                                                      "bench-password-of-some-length");
        // The databases of BM_HostCall: copies of one, so that the replay
        // meets what the postings met.
        const std::string wzor =
            accountingdb::createDatabase(dane, "gospodarz", true, "tech", "bench-password-of-some-length");
        for (const char* nazwa : kBazyGospodarza)
            std::filesystem::copy_file(wzor, accountingdb::databaseFile(dane, nazwa));
        modul = std::make_unique<service::TKsiegowanie>();
        modul->MtsDataModuleCreate(folder + "libdravolen.so");
        service::ZarejestrujDostawcow(modul->UstawieniaPortu());
        ado::registerProvider("embedded-mierzony",
                              [dane](const ado::ConnectionString& v, const ado::SessionOptions& o) {
                                  const auto start = Clock::now();
                                  auto session = std::make_unique<accountingdb::EmbeddedSession>(dane, v, o);
                                  czasBazy += Clock::now() - start;
                                  return std::unique_ptr<ado::Session>(new MierzonaSesja(std::move(session)));
                              });
        modul->conn.setProvider("embedded-mierzony");
    }
    ~Swiat() {
        modul.reset();
        std::filesystem::remove_all(folder);
    }
};

std::u16string pozycje(int ile) {
    std::string xml =
        "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"KWOTA_NETTO\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>"
        "<FIELD attrname=\"KWOTA_VAT\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>"
        "<FIELD attrname=\"WALUTA_NETTO\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>"
        "<FIELD attrname=\"WALUTA_VAT\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>"
        "<FIELD attrname=\"KONTO_NETTO\" fieldtype=\"string\" WIDTH=\"25\"/>"
        "<FIELD attrname=\"KONTO_VAT\" fieldtype=\"string\" WIDTH=\"25\"/>"
        "<FIELD attrname=\"MPK_NETTO\" fieldtype=\"string\" WIDTH=\"10\"/>"
        "<FIELD attrname=\"MPK_VAT\" fieldtype=\"string\" WIDTH=\"10\"/>"
        "<FIELD attrname=\"ID_MPK_NETTO\" fieldtype=\"i4\"/><FIELD attrname=\"ID_MPK_VAT\" "
        "fieldtype=\"i4\"/>"
        "<FIELD attrname=\"SYMBOL_ST_VAT\" fieldtype=\"string\" WIDTH=\"4\"/>"
        "<FIELD attrname=\"KOMENTARZ_NETTO\" fieldtype=\"string\" WIDTH=\"30\"/>"
        "<FIELD attrname=\"KOMENTARZ_VAT\" fieldtype=\"string\" WIDTH=\"30\"/>"
        "</FIELDS><PARAMS/></METADATA><ROWDATA>";
    for (int i = 0; i < ile; ++i)
        xml +=
            "<ROW KWOTA_NETTO=\"10.00\" KWOTA_VAT=\"2.30\" WALUTA_NETTO=\"10.00\" "
            "WALUTA_VAT=\"2.30\""
            " KONTO_NETTO=\"700\" KONTO_VAT=\"221\" MPK_NETTO=\"MPK1\" MPK_VAT=\"MPZ1\" "
            "SYMBOL_ST_VAT=\"23\""
            " KOMENTARZ_NETTO=\"towar\" KOMENTARZ_VAT=\"VAT\"/>";
    return text::utf8ToUtf16(xml + "</ROWDATA></DATAPACKET>");
}

double data(int y, int m, int d) {
    text::OleDate out = 0;
    text::encodeDate({y, m, d}, out);
    return out;
}

sales::ParametryRejestruSprzedazy parametry(const std::u16string& pakiet, int ile) {
    sales::ParametryRejestruSprzedazy p;
    p.plogin = "bench";
    p.pPozycje = pakiet;
    p.pTYP_DOKUMENTU = "RS";
    p.pSYMBOL_DOKUMENTU = "FVS";
    p.pMIESIAC = 3;
    p.pROK = 2026;
    p.pDATA_WYSTAWIENIA_DOK = DateTime{data(2026, 3, 15)};
    p.pSYMBOL_REJESTRU = "RS";
    p.pMPZ = "MPZ1";
    p.pMPK = "MPK1";
    p.pID_FIRMY = 1;
    p.pTRANSAKCJA = "FV/B/2026";
    p.pKONTO = "201-1";
    p.pDATA_WYSTAWIENIA = p.pDATA_SPRZEDAZY = p.pTERMIN_ZAPLATY = DateTime{data(2026, 3, 15)};
    p.pKWOTA = Currency::fromScaled(123000LL * ile);
    p.pSYMBOL_WALUTY = "PLN";
    p.pObslugaKsiegowan = "N";
    p.pAKTUALIZUJ = "N";
    return p;
}

Swiat& swiat() {
    static Swiat s;
    return s;
}

// One posting of a register of `ile` positions into the production
// database (bench) or the test database (bench_test).
struct Posting {
    std::u16string pakiet;
    sales::ParametryRejestruSprzedazy p;
    Clock::duration total{}, provider{}, best = Clock::duration::max();
    int count = 0;

    Posting(int ile, const char* login) : pakiet(pozycje(ile)), p(parametry(pakiet, ile)) { p.plogin = login; }

    // Empty when the posting was booked, else the error text.
    std::string run() {
        p.pID_KLUCZ_OBCY = Value(com::formatGuid(com::generateGuid()));
        sales::WynikRejestruSprzedazy w;
        const Clock::duration before = czasBazy;
        const auto start = Clock::now();
        sales::DodajRejestrSprzedazyKrokowo(*swiat().modul, sales::kWersja_9_6_0, p, w);
        const Clock::duration took = Clock::now() - start;
        total += took;
        best = std::min(best, took);
        provider += czasBazy - before;
        ++count;
        return w.wynik == 0 ? std::string() : w.pblad;
    }
    double ms(Clock::duration d) const {
        return std::chrono::duration<double, std::milli>(d).count() / (count ? count : 1);
    }
    void report(benchmark::State& state, const char* prefix = "") const {
        state.counters[std::string(prefix) + "provider_ms"] = ms(provider);
        state.counters[std::string(prefix) + "above_provider_ms"] = ms(total - provider);
    }
};

void BM_Posting(benchmark::State& state, const char* login) {
    Posting posting(static_cast<int>(state.range(0)), login);
    // The first login of this process derives the password's key: not counted.
    Posting(1, login).run();
    for (auto _ : state)
        if (std::string error = posting.run(); !error.empty()) state.SkipWithError(error.c_str());
    posting.report(state);
    state.counters["positions"] = static_cast<double>(state.range(0));
}

BENCHMARK_CAPTURE(BM_Posting, production, "bench")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_Posting, test, "bench_test")->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The three postings in one run, taken in turn, so that the ratios compare
// like with like.
void BM_Ratios(benchmark::State& state) {
    Posting small(1000, "bench"), large(10000, "bench"), test(1000, "bench_test");
    // A first posting of each database, not counted: this process's first
    // login there derives the password's key.
    for (Posting* one : {&small, &test}) {
        one->run();
        *one = Posting(1000, one->p.plogin.c_str());
    }
    for (auto _ : state) {
        for (Posting* one : {&small, &large, &test})
            if (std::string error = one->run(); !error.empty()) state.SkipWithError(error.c_str());
    }
    // The ratios compare the best posting of each, the one least disturbed
    // by the rest of the machine.
    auto bestMs = [](const Posting& one) { return std::chrono::duration<double, std::milli>(one.best).count(); };
    const double perSmall = bestMs(small) / 1000, perLarge = bestMs(large) / 10000;
    state.counters["per_position_growth"] = perSmall > 0 ? perLarge / perSmall : 0;
    state.counters["test_to_production_ratio"] = bestMs(small) > 0 ? bestMs(test) / bestMs(small) : 0;
    state.counters["production_1000_ms"] = small.ms(small.total);
    state.counters["production_10000_ms"] = large.ms(large.total);
    state.counters["test_1000_ms"] = test.ms(test.total);
    small.report(state, "production_1000_");
    test.report(state, "test_1000_");
}

BENCHMARK(BM_Ratios)->Unit(benchmark::kMillisecond)->Iterations(7);

// The statements captured, replayed bare on the file: each text prepared
// once beforehand, its values bound, stepped through its rows. The first
// `untimed` executions (a posting's first login) are replayed outside the
// time. Returns the time; counts the statements SQLite refused.
Clock::duration odtworz(const std::string& plik, const std::vector<Execution>& wykonania, std::size_t untimed,
                        int& bledy) {
    accountingdb::Db db(plik, false);  // the library's settings and collation
    sqlite3* h = db.handle();
    std::unordered_map<std::string, sqlite3_stmt*> gotowe;
    for (const Execution& w : wykonania) {
        if (gotowe.count(w.sql)) continue;
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v3(h, w.sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        gotowe[w.sql] = s;
    }
    Clock::duration czas{};
    auto start = Clock::now();
    for (std::size_t i = 0; i < wykonania.size(); ++i) {
        if (i == untimed) start = Clock::now();
        const Execution& w = wykonania[i];
        sqlite3_stmt* s = gotowe[w.sql];
        if (!s) {
            ++bledy;
            continue;
        }
        for (const BoundValue& v : w.values) {
            switch (v.type) {
                case SQLITE_NULL: sqlite3_bind_null(s, v.position); break;
                case SQLITE_INTEGER: sqlite3_bind_int64(s, v.position, v.integer); break;
                case SQLITE_FLOAT: sqlite3_bind_double(s, v.position, v.real); break;
                case SQLITE_TEXT:
                    sqlite3_bind_text(s, v.position, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_STATIC);
                    break;
                default:
                    sqlite3_bind_blob(s, v.position, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_STATIC);
            }
        }
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) ++bledy;
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
    czas = Clock::now() - start;
    for (auto& [sql, s] : gotowe) sqlite3_finalize(s);
    return czas;
}

// range(0) positions, posted 1 000 times through one module (one process,
// one object) against the same statements replayed bare.
void BM_HostCall(benchmark::State& state) {
    const int ile = static_cast<int>(state.range(0));
    const std::string przez = "host_a" + std::to_string(ile), zapis = "host_c" + std::to_string(ile),
                      goly = "host_b" + std::to_string(ile);
    const std::string dane = swiat().folder + "data";
    constexpr int kRazy = 1000;
    std::string blad;
    double ratio = 0, obiektMs = 0, golyMs = 0;
    int bledy = 0;
    for (auto _ : state) {
        // The captured postings: a first one (its login derives the
        // password's key) and the 1 000.
        gExecutions.clear();
        gBound.clear();
        gCapture = true;
        Posting zapisywany(ile, zapis.c_str());
        blad += zapisywany.run();
        const std::size_t poPierwszym = gExecutions.size();
        for (int i = 0; i < kRazy && blad.empty(); ++i) blad += zapisywany.run();
        gCapture = false;
        // The postings through the module, timed.
        Posting mierzony(ile, przez.c_str());
        blad += mierzony.run();
        mierzony.total = {};
        mierzony.count = 0;
        for (int i = 0; i < kRazy && blad.empty(); ++i) blad += mierzony.run();
        const Clock::duration bare = odtworz(accountingdb::databaseFile(dane, goly), gExecutions, poPierwszym, bledy);
        obiektMs = std::chrono::duration<double, std::milli>(mierzony.total).count();
        golyMs = std::chrono::duration<double, std::milli>(bare).count();
        ratio = golyMs > 0 ? obiektMs / golyMs : 0;
        state.counters["statements_per_posting"] =
            static_cast<double>(gExecutions.size() - poPierwszym) / kRazy;
    }
    if (!blad.empty()) state.SkipWithError(blad.c_str());
    state.counters["host_call_ratio"] = ratio;
    state.counters["object_ms_per_posting"] = obiektMs / kRazy;
    state.counters["bare_ms_per_posting"] = golyMs / kRazy;
    state.counters["replay_errors"] = bledy;
    gExecutions.clear();
    gBound.clear();
}

BENCHMARK(BM_HostCall)->Arg(2)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);

// One call with a packet of about `range(0)` MB, refused at the fiscal-year
// lookup (a company the database lacks) after the packet has been read.
void BM_PamiecDuzegoPakietu(benchmark::State& state) {
    const std::size_t megabajty = static_cast<std::size_t>(state.range(0));
    const std::size_t wiersz = pozycje(2).size() - pozycje(1).size();
    const int ile = static_cast<int>((megabajty << 20) / wiersz);
    const std::u16string pakiet = pozycje(ile);
    sales::ParametryRejestruSprzedazy p = parametry(pakiet, ile);
    p.pID_FIRMY = 999;
    double ratio = 0;
    for (auto _ : state) {
        p.pID_KLUCZ_OBCY = Value(com::formatGuid(com::generateGuid()));
        sales::WynikRejestruSprzedazy w;
        gLive = 0;
        gPeak = 0;
        gCounting = true;
        bool refused = false;
        try {
            sales::DodajRejestrSprzedazyKrokowo(*swiat().modul, sales::kWersja_9_6_0, p, w);
            refused = w.wynik == -1;
        } catch (const std::exception&) {
            refused = true;  // an unreadable packet fails the call
        }
        gCounting = false;
        if (!refused) state.SkipWithError("the call was not refused");
        ratio = static_cast<double>(gPeak.load()) / static_cast<double>(pakiet.size());
    }
    state.counters["peak_memory_ratio"] = ratio;
    state.counters["packet_mb"] = static_cast<double>(pakiet.size()) / (1 << 20);
}

BENCHMARK(BM_PamiecDuzegoPakietu)->Arg(50)->Arg(280)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
