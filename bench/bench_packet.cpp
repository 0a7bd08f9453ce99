// Loading and walking a 10 000-row data packet, beside pugixml's own parse
// of the same bytes. Counters of BM_LoadAndWalk: throughput_ratio, the
// loader's throughput (load and walk of every row and field, read by name
// in the declared order) over the parser's, both timed in turns in the
// same run (target at least 0.5); shuffled_throughput_ratio the same with
// the fields of each row read in another order, as callers read them in
// their own (target at least 0.5); and
// the loader's memory as a multiple of the packet's size: peak_memory_ratio
// while loading, after_load_memory_ratio what the loaded and walked dataset
// keeps (targets at most 3).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "platform/datasets/client_dataset.h"

namespace {

// Memory is counted only in the one load that measures it, so that the
// timed loads run on the plain allocator.
std::atomic<bool> gCounting{false};
std::atomic<long long> gLive{0}, gPeak{0};

void* counted(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    if (!gCounting) return p;
    long long live = gLive += static_cast<long long>(malloc_usable_size(p));
    long long peak = gPeak.load();
    while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {
    }
    return p;
}

void uncounted(void* p) {
    if (!p) return;
    if (gCounting) gLive -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}

void* pugiAllocate(std::size_t n) {
    try {
        return counted(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// A packet of sales positions: identifiers, Polish names, amounts, dates.
const std::string& packet() {
    static const std::string p = [] {
        std::string s =
            "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
            "<FIELD attrname=\"ID_POZYCJI\" fieldtype=\"i4\"/>"
            "<FIELD attrname=\"ID_POZYCJI_ALT\" fieldtype=\"string\" WIDTH=\"38\" SUBTYPE=\"Guid\"/>"
            "<FIELD attrname=\"NAZWA\" fieldtype=\"string\" WIDTH=\"60\"/>"
            "<FIELD attrname=\"KWOTA_NETTO\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>"
            "<FIELD attrname=\"KWOTA_VAT\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>"
            "<FIELD attrname=\"STAWKA\" fieldtype=\"string\" WIDTH=\"4\"/>"
            "<FIELD attrname=\"DATA\" fieldtype=\"dateTime\"/>"
            "<FIELD attrname=\"ID_MPK_NETTO\" fieldtype=\"i4\"/>"
            "<FIELD attrname=\"BLAD\" fieldtype=\"string\" WIDTH=\"256\"/>"
            "</FIELDS><PARAMS/></METADATA><ROWDATA>";
        for (int i = 1; i <= 10000; ++i) {
            char row[512];
            std::snprintf(row, sizeof row,
                          "<ROW ID_POZYCJI=\"%d\" ID_POZYCJI_ALT=\"{%08X-1A2B-4C3D-8E9F-%012X}\" "
                          "NAZWA=\"Us\xB3uga transportowa \xBF\xF3\xB3ty nr %d\" KWOTA_NETTO=\"%d.%02d\" "
                          "KWOTA_VAT=\"%d.%02d\" STAWKA=\"23\" DATA=\"20240115T10:20:30000\" BLAD=\"\"/>",
                          i, i * 7919, i, i, i * 13 % 100000, i % 100, i * 3 % 23000, i * 7 % 100);
            s += row;
        }
        s += "</ROWDATA></DATAPACKET>";
        return s;
    }();
    return p;
}

// As callers name them: literals, whose lengths are known where they are written.
constexpr std::string_view kColumns[] = {"ID_POZYCJI", "ID_POZYCJI_ALT", "NAZWA", "KWOTA_NETTO", "KWOTA_VAT",
                                "STAWKA", "DATA", "ID_MPK_NETTO", "BLAD"};

// The same names in an order of their own.
constexpr std::string_view kShuffled[] = {"BLAD", "DATA", "ID_POZYCJI", "KWOTA_VAT", "NAZWA",
                                          "ID_MPK_NETTO", "STAWKA", "ID_POZYCJI_ALT", "KWOTA_NETTO"};

void pugixmlParse(const std::string& p) {
    pugi::xml_document doc;
    benchmark::DoNotOptimize(doc.load_buffer(p.data(), p.size(), pugi::parse_default, pugi::encoding_utf8));
}

void BM_PugixmlParse(benchmark::State& state) {
    const std::string& p = packet();
    for (auto _ : state) pugixmlParse(p);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.size()));
}
BENCHMARK(BM_PugixmlParse)->Unit(benchmark::kMillisecond);

void BM_LoadAndWalk(benchmark::State& state) {
    const std::string& p = packet();
    auto walkIn = [&](dravolen::datasets::TClientDataSet& ds, const auto& columns) {
        ds.LoadFromXml(p);
        std::int64_t sum = 0;
        for (ds.First(); !ds.Eof(); ds.Next())
            for (std::string_view c : columns) sum += !ds.FieldByName(c).isNull();
        benchmark::DoNotOptimize(sum);
    };
    auto loadAndWalk = [&](dravolen::datasets::TClientDataSet& ds) { walkIn(ds, kColumns); };
    for (auto _ : state) {
        dravolen::datasets::TClientDataSet ds("cds");
        loadAndWalk(ds);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.size()));

    // The parser and the two walks in turns, so that all meet the same
    // state of the machine; the best time of each stands for it.
    using Clock = std::chrono::steady_clock;
    double parserBest = 1e30, loaderBest = 1e30, shuffledBest = 1e30;
    for (int round = 0; round < 30; ++round) {
        auto t0 = Clock::now();
        pugixmlParse(p);
        auto t1 = Clock::now();
        {
            dravolen::datasets::TClientDataSet ds("cds");
            loadAndWalk(ds);
        }
        auto t2 = Clock::now();
        {
            dravolen::datasets::TClientDataSet ds("cds");
            walkIn(ds, kShuffled);
        }
        auto t3 = Clock::now();
        parserBest = std::min(parserBest, std::chrono::duration<double>(t1 - t0).count());
        loaderBest = std::min(loaderBest, std::chrono::duration<double>(t2 - t1).count());
        shuffledBest = std::min(shuffledBest, std::chrono::duration<double>(t3 - t2).count());
    }

    gLive = 0;
    gPeak = 0;
    gCounting = true;
    double keptRatio;
    {
        dravolen::datasets::TClientDataSet ds("cds");
        loadAndWalk(ds);
        keptRatio = static_cast<double>(gLive.load()) / static_cast<double>(p.size());
    }
    gCounting = false;
    double peakRatio = static_cast<double>(gPeak.load()) / static_cast<double>(p.size());
    state.counters["packet_bytes"] = static_cast<double>(p.size());
    state.counters["peak_memory_ratio"] = peakRatio;
    state.counters["after_load_memory_ratio"] = keptRatio;
    state.counters["throughput_ratio"] = parserBest / loaderBest;
    state.counters["shuffled_throughput_ratio"] = parserBest / shuffledBest;
}
BENCHMARK(BM_LoadAndWalk)->Unit(benchmark::kMillisecond);

}  // namespace

void* operator new(std::size_t n) { return counted(n); }
void* operator new[](std::size_t n) { return counted(n); }
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { uncounted(p); }

int main(int argc, char** argv) {
    // Keep freed memory in the process between iterations, so that both
    // measurements count parsing rather than the kernel's page clearing.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    pugi::set_memory_management_functions(pugiAllocate, uncounted);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
