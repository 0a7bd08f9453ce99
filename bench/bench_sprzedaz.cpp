// The step-by-step sales posting of a register on the embedded accounting
// database: 1 000 and 10 000 positions on a production database (what
// init-db makes) and 1 000 on a test database with its journal. Each
// reports the split of a posting between the code above the provider
// interface (the service: packets, checks, parameters, components;
// "above_provider_ms") and the embedded provider below it (its session,
// procedures and SQLite; "provider_ms"). BM_Ratios posts the three in one
// run and reports per_position_growth (time per position at 10 000 over
// time per position at 1 000; target at most 1.2) and production_speedup
// (the test database's posting over the production one; target at least
// 5). And the memory of a call
// with a packet of some 50 MB that is refused after loading it
// (peak_memory_ratio: the most the call held at once, as a multiple of the
// packet's characters; target at most 3), and of one over the size bound
// (refused before it is converted; target near 0).
#include <benchmark/benchmark.h>
#include <malloc.h>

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

#include "accountingdb/create_database.h"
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
               "ksiegi_test\r\nUZYTKOWNIK=ksiegowy\r\n");
        {
            registry::Registry reg(folder + "registry");
            service::ZarejestrujKlase(reg, folder + "libdravolen.so");
        }
        accountingdb::createDatabase(dane, "ksiegi", true, "tech", "bench-password-of-some-length");
        accountingdb::TestControl::createTestDatabase(dane, "ksiegi_test", true, "tech",
                                                      "bench-password-of-some-length");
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
    state.counters["production_speedup"] = bestMs(small) > 0 ? bestMs(test) / bestMs(small) : 0;
    state.counters["production_1000_ms"] = small.ms(small.total);
    state.counters["production_10000_ms"] = large.ms(large.total);
    state.counters["test_1000_ms"] = test.ms(test.total);
    small.report(state, "production_1000_");
    test.report(state, "test_1000_");
}

BENCHMARK(BM_Ratios)->Unit(benchmark::kMillisecond)->Iterations(7);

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
