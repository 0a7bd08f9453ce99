// The step-by-step sales posting of a register of 1 000 positions on the
// embedded accounting database: the time of the whole posting, and how much
// of it the database spent in its procedures and commands (counters
// "database_ms" and "service_ms" per posting); and the memory of a call
// with a packet of some 50 MB that is refused after loading it
// (peak_memory_ratio: the most the call held at once, as a multiple of the
// packet's characters; target at most 3), and of one over the size bound
// (refused before it is converted; target near 0).
#include <benchmark/benchmark.h>
#include <malloc.h>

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

// A session of the embedded database that adds the time of each command to czasBazy.
class MierzonaSesja : public ado::Session {
  public:
    explicit MierzonaSesja(std::unique_ptr<ado::Session> s) : s_(std::move(s)) {}
    ado::RowSet executeText(const ado::TextRequest& r) override {
        Pomiar pomiar;
        return s_->executeText(r);
    }
    ado::ProcedureReply callProcedure(const ado::ProcedureRequest& r) override {
        Pomiar pomiar;
        return s_->callProcedure(r);
    }
    void close() override { s_->close(); }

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
               "ksiegi\r\nUZYTKOWNIK=ksiegowy\r\n");
        {
            registry::Registry reg(folder + "registry");
            service::ZarejestrujKlase(reg, folder + "libdravolen.so");
        }
        accountingdb::TestControl::createTestDatabase(dane, "ksiegi", true, "tech", "bench-password-of-some-length");
        modul = std::make_unique<service::TKsiegowanie>();
        modul->MtsDataModuleCreate(folder + "libdravolen.so");
        service::ZarejestrujDostawcow(modul->UstawieniaPortu());
        ado::registerProvider("embedded-mierzony",
                              [dane](const ado::ConnectionString& v, const ado::SessionOptions& o) {
                                  return std::unique_ptr<ado::Session>(new MierzonaSesja(
                                      std::make_unique<accountingdb::EmbeddedSession>(dane, v, o)));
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

void BM_RejestrTysiacaPozycji(benchmark::State& state) {
    static Swiat swiat;
    const int ile = static_cast<int>(state.range(0));
    const std::u16string pakiet = pozycje(ile);
    sales::ParametryRejestruSprzedazy p = parametry(pakiet, ile);

    Clock::duration razem{};
    czasBazy = {};
    for (auto _ : state) {
        p.pID_KLUCZ_OBCY = Value(com::formatGuid(com::generateGuid()));
        sales::WynikRejestruSprzedazy w;
        const auto start = Clock::now();
        sales::DodajRejestrSprzedazyKrokowo(*swiat.modul, sales::kWersja_9_6_0, p, w);
        razem += Clock::now() - start;
        if (w.wynik != 0) state.SkipWithError(w.pblad.c_str());
    }
    const auto ms = [&](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count() /
               static_cast<double>(state.iterations());
    };
    state.counters["database_ms"] = ms(czasBazy);
    state.counters["service_ms"] = ms(razem - czasBazy);
    state.counters["positions"] = ile;
}

BENCHMARK(BM_RejestrTysiacaPozycji)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One call with a packet of about `range(0)` MB, refused at the fiscal-year
// lookup (a company the database lacks) after the packet has been read.
void BM_PamiecDuzegoPakietu(benchmark::State& state) {
    static Swiat swiat;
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
            sales::DodajRejestrSprzedazyKrokowo(*swiat.modul, sales::kWersja_9_6_0, p, w);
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
