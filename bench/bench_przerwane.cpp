// Postings cut off by a crash. BM_RecordOfAPostingInProgress: what the
// record of a posting in progress costs, a step-by-step sales posting of 20
// positions into a production embedded database with its intent record
// (begun before the first write, updated before the register, removed at
// the end) against the same posting without it (the posting's time less the
// record's own lifecycle, on the same store, timed alone in the same
// iteration); reports posting_ms, intent_ms, posting_without_intent_ms and
// overhead_percent (target at most 5).
//
// BM_KilledPostings: postings killed from outside: for each family (step-by-step sales
// 9_6_0, step-by-step purchase 8_7_0), 40 postings of 20 positions, each in
// a child process that is sent SIGKILL at a random moment of its posting.
// After each kill the parent counts the half-written registers (a register
// with fewer positions than it was sent), makes the next posting call (the
// next register) and counts them again, then posts the killed key again
// with "N". Reports killed, half_written_after_kill,
// half_written_after_next_call (target 0) and reposted_ok (the killed keys
// booked after their second posting: 0, or 90001 when the kill came late).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

#include "accountingdb/create_database.h"
#include "accountingdb/test_control.h"
#include "platform/com/guid.h"
#include "platform/registry/registry.h"
#include "platform/text/codepage.h"
#include "platform/text/oledate.h"
#include "registers/rejestr_zakupu_krokowo.h"
#include "sales/rejestr_sprzedazy_krokowo.h"
#include "server/dostawcy.h"
#include "service/ksiegowanie.h"
#include "service/ksiegowanie_w_toku.h"
#include "service/rejestracja.h"

namespace {

using namespace dravolen;
using Clock = std::chrono::steady_clock;

constexpr const char* kHaslo = "bench-password-of-some-length";
constexpr int kPozycje = 20;
constexpr int kKsiegowania = 40;

struct Swiat {
    std::string folder, baza;
    std::unique_ptr<service::TKsiegowanie> modul;

    Swiat() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "dravolen-bench-kill-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
        folder = pattern + "/";
        ::setenv("DRAVOLEN_REGISTRY", (folder + "registry").c_str(), 1);
        ::setenv("DRAVOLEN_CONFIG", (folder + "dravolen.conf").c_str(), 1);
        const std::string dane = folder + "data";
        std::ofstream(folder + "dravolen.conf")
            << "[dravolen]\nPROVIDER=embedded\nDATA_FOLDER=" << dane
            << "\nTECH_LOGIN=tech\nTECH_PASSWORD=" << kHaslo << "\n";
        std::filesystem::permissions(
            folder + "dravolen.conf",
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        std::ofstream(folder + "VamFK.ini")
            << "[VAMFK]\r\nZAPISAC_BLAD_DO_PLIKU=N\r\n[bench]\r\nSERWER=localhost\r\n"
               "BAZA=ksiegi\r\nUZYTKOWNIK=ksiegowy\r\n";
        {
            registry::Registry reg(folder + "registry");
            service::ZarejestrujKlase(reg, folder + "libdravolen.so");
        }
        baza = accountingdb::createDatabase(dane, "ksiegi", true, "tech", kHaslo);
        modul = std::make_unique<service::TKsiegowanie>();
        modul->MtsDataModuleCreate(folder + "libdravolen.so");
        service::ZarejestrujDostawcow(modul->UstawieniaPortu());
    }
    ~Swiat() {
        modul.reset();
        std::filesystem::remove_all(folder);
    }
};

Swiat& swiat() {
    static Swiat s;
    return s;
}

DateTime data(int y, int m, int d) {
    text::OleDate out = 0;
    text::encodeDate({y, m, d}, out);
    return DateTime{out};
}

std::string pakiet(const std::string& pola, const std::string& wiersz) {
    std::string xml =
        "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" +
        pola + "</FIELDS><PARAMS/></METADATA><ROWDATA>";
    for (int i = 0; i < kPozycje; ++i) xml += wiersz;
    return xml + "</ROWDATA></DATAPACKET>";
}

std::string pole(const char* nazwa, const char* typ) {
    return std::string("<FIELD attrname=\"") + nazwa + "\" " + typ + "/>";
}
constexpr const char* kKwota = "fieldtype=\"r8\" SUBTYPE=\"Money\"";
constexpr const char* kTekst = "fieldtype=\"string\" WIDTH=\"30\"";
constexpr const char* kLiczba = "fieldtype=\"i4\"";

// One family as the run sees it: a posting of a key, and its tables.
struct Rodzina {
    const char* nazwa;
    const char* rejestry;
    const char* pozycje;
    std::u16string dane;
    // Posts the key; 0 when it was booked.
    int (*ksieguj)(const Rodzina& r, const std::string& klucz);
};

int ksiegujSprzedaz(const Rodzina& r, const std::string& klucz) {
    sales::ParametryRejestruSprzedazy p;
    p.plogin = "bench";
    p.pPozycje = r.dane;
    p.pTYP_DOKUMENTU = "RS";
    p.pID_KLUCZ_OBCY = Value(klucz);
    p.pSYMBOL_DOKUMENTU = "FVS";
    p.pMIESIAC = 3;
    p.pROK = 2026;
    p.pDATA_WYSTAWIENIA_DOK = data(2026, 3, 15);
    p.pSYMBOL_REJESTRU = "RS";
    p.pMPZ = "MPZ1";
    p.pMPK = "MPK1";
    p.pID_FIRMY = 1;
    p.pTRANSAKCJA = "FV/K/2026";
    p.pKONTO = "201-1";
    p.pDATA_WYSTAWIENIA = p.pDATA_SPRZEDAZY = p.pTERMIN_ZAPLATY = data(2026, 3, 15);
    p.pKWOTA = Currency::fromScaled(123000LL * kPozycje);
    p.pSYMBOL_WALUTY = "PLN";
    p.pObslugaKsiegowan = "N";
    p.pAKTUALIZUJ = "N";
    sales::WynikRejestruSprzedazy w;
    w.pID_REJESTRU_ALT = Value(klucz);
    sales::DodajRejestrSprzedazyKrokowo(*swiat().modul, sales::kWersja_9_6_0, p, w);
    return w.wynik;
}

int ksiegujZakup(const Rodzina& r, const std::string& klucz) {
    registers::ParametryRejestruZakupu p;
    p.plogin = "bench";
    p.Dane = r.dane;
    p.pNOWY_DOKUMENT = "N";
    p.pTYP_DOKUMENTU = "RZK";
    p.pSYMBOL_DOKUMENTU = "FZK";
    p.pDATA_WYSTAWIENIA_DOK = data(2026, 3, 10);
    p.pMIESIAC = 3;
    p.pROK = 2026;
    p.pID_REJESTRU_ALT = klucz;
    p.pSYMBOL_REJESTRU = "RZ";
    p.pMPZ = "MPZ1";
    p.pMPK = "MPK1";
    p.pID_FIRMY = 1;
    p.pTRANSAKCJA = "FZ/K/2026";
    p.pKONTO = "202-1";
    p.pDATA_WYSTAWIENIA = p.pDATA_WPLYWU = p.pTERMIN_ZAPLATY = data(2026, 3, 10);
    p.pKWOTA = Currency::fromScaled(123000LL * kPozycje);
    p.pODLICZENIE_VAT = "DATA_WPLYWU";
    p.pPLATNOSC_OD_DATY = "DATA_WPLYWU";
    p.pAKTUALIZUJ = "N";
    registers::WynikRejestruZakupu w;
    registers::DodajRejestrZakupuKrokowo(*swiat().modul, registers::kZakup_8_7_0, p, w);
    return w.wynik;
}

Rodzina sprzedaz() {
    std::string pola;
    for (const char* n : {"KWOTA_NETTO", "KWOTA_VAT", "WALUTA_NETTO", "WALUTA_VAT"})
        pola += pole(n, kKwota);
    for (const char* n : {"KONTO_NETTO", "KONTO_VAT", "MPK_NETTO", "MPK_VAT", "SYMBOL_ST_VAT",
                          "KOMENTARZ_NETTO", "KOMENTARZ_VAT"})
        pola += pole(n, kTekst);
    pola += pole("ID_MPK_NETTO", kLiczba) + pole("ID_MPK_VAT", kLiczba);
    return {"sales", "rejestry_sprzedazy", "pozycje_rejestru_sprzedazy",
            text::utf8ToUtf16(pakiet(
                pola,
                "<ROW KWOTA_NETTO=\"10.00\" KWOTA_VAT=\"2.30\" WALUTA_NETTO=\"10.00\" "
                "WALUTA_VAT=\"2.30\" KONTO_NETTO=\"700\" KONTO_VAT=\"221\" MPK_NETTO=\"MPK1\" "
                "MPK_VAT=\"\" SYMBOL_ST_VAT=\"23\" KOMENTARZ_NETTO=\"t\" KOMENTARZ_VAT=\"v\"/>")),
            &ksiegujSprzedaz};
}

Rodzina zakup() {
    std::string pola = pole("KWOTA_NETTO", kKwota) + pole("KWOTA_VAT", kKwota);
    for (const char* n : {"KONTO_NETTO", "KONTO_VAT", "MPK", "MPK_VAT", "SYMBOL_ST_VAT",
                          "SRODKI_TRWALE", "WYROZNIK"})
        pola += pole(n, kTekst);
    for (const char* n : {"ID_FIRMY", "ID_MPK_NETTO", "ID_MPK_VAT"}) pola += pole(n, kLiczba);
    return {"purchase", "rejestry_zakupu", "pozycje_rejestru_zakupu",
            text::utf8ToUtf16(
                pakiet(pola,
                       "<ROW KWOTA_NETTO=\"10.00\" KWOTA_VAT=\"2.30\" KONTO_NETTO=\"402-1\" "
                       "KONTO_VAT=\"221-1\" MPK=\"MPZ1\" MPK_VAT=\"\" SYMBOL_ST_VAT=\"23\" "
                       "SRODKI_TRWALE=\"N\" WYROZNIK=\"T\" ID_FIRMY=\"1\"/>")),
            &ksiegujZakup};
}

std::int64_t polowiczne(const Rodzina& r) {
    accountingdb::TestControl db(swiat().baza);
    const std::string sql =
        std::string("SELECT count(*) FROM ") + r.rejestry + " x WHERE (SELECT count(*) FROM " +
        r.pozycje + " p WHERE p.id_rejestru = x.id_rejestru) <> " + std::to_string(kPozycje);
    return db.query(sql).rows.at(0).at(0).asInt();
}

std::string nowyKlucz() { return com::formatGuid(com::generateGuid()); }

void BM_RecordOfAPostingInProgress(benchmark::State& state) {
    const Rodzina r = sprzedaz();
    // What the engine records, recorded alone: begun, the register's
    // writes announced, removed.
    const service::RodzinaKsiegowan& rodzina = service::ZarejestrujRodzine(
        {"BenchRecordOnly",
         [](service::TKsiegowanie&, const service::ZamiarKsiegowania&, std::string&) {}, nullptr});
    auto rekord = [&] {
        service::KsiegowanieWToku wToku(*swiat().modul, rodzina);
        const service::ZamiarKsiegowania z =
            service::ZamiarRejestru("HurtRejestrSprzedazyDodaj_9_6_0", "bench", nowyKlucz(), "MPZ1",
                                    1, "RS", nowyKlucz(), 1);
        if (auto blad = wToku.Rozpocznij(z)) return *blad;
        if (auto blad = wToku.ZapisyRejestru(z, Value(nowyKlucz()), false)) return *blad;
        return std::string();
    };
    // The first login derives the password's key: not counted.
    r.ksieguj(r, nowyKlucz());
    Clock::duration czasKsiegowan{}, czasRekordow{};
    int ile = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        if (r.ksieguj(r, nowyKlucz()) != 0) state.SkipWithError("the posting failed");
        czasKsiegowan += Clock::now() - start;
        start = Clock::now();
        if (std::string blad = rekord(); !blad.empty()) state.SkipWithError(blad.c_str());
        czasRekordow += Clock::now() - start;
        ++ile;
    }
    const auto ms = [&](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count() / ile;
    };
    const double zRekordem = ms(czasKsiegowan), rekordu = ms(czasRekordow),
                 bez = zRekordem - rekordu;
    state.counters["posting_ms"] = zRekordem;
    state.counters["intent_ms"] = rekordu;
    state.counters["posting_without_intent_ms"] = bez;
    state.counters["overhead_percent"] = bez > 0 ? 100.0 * rekordu / bez : 0;
}

BENCHMARK(BM_RecordOfAPostingInProgress)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_KilledPostings(benchmark::State& state, Rodzina (*rodzina)()) {
    const Rodzina r = rodzina();
    std::mt19937 los(20261227);
    // A posting's time, for the moments of the kills; its first login
    // derives the password's key.
    r.ksieguj(r, nowyKlucz());
    const auto start = Clock::now();
    r.ksieguj(r, nowyKlucz());
    const auto czas = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    int zabite = 0, ponownie = 0;
    std::int64_t poZabiciu = 0, poNastepnym = 0;
    for (auto _ : state) {
        for (int i = 0; i < kKsiegowania; ++i) {
            const std::string klucz = nowyKlucz();
            const pid_t pid = ::fork();
            if (pid == 0) ::_exit(r.ksieguj(r, klucz) == 0 ? 0 : 1);
            std::this_thread::sleep_for(std::chrono::microseconds(
                std::uniform_int_distribution<long>(0, czas.count() * 12 / 10)(los)));
            ::kill(pid, SIGKILL);
            int status = 0;
            ::waitpid(pid, &status, 0);
            if (!WIFSIGNALED(status)) continue;  // it had finished
            ++zabite;
            poZabiciu += polowiczne(r);
            if (r.ksieguj(r, nowyKlucz()) != 0) state.SkipWithError("the next posting failed");
            poNastepnym += polowiczne(r);
            // 90001: the kill came after the posting had ended, its register whole.
            if (const int wynik = r.ksieguj(r, klucz); wynik == 0 || wynik == 90001) ++ponownie;
        }
    }
    state.counters["killed"] = zabite;
    state.counters["half_written_after_kill"] = static_cast<double>(poZabiciu);
    state.counters["half_written_after_next_call"] = static_cast<double>(poNastepnym);
    state.counters["reposted_ok"] = ponownie;
}

BENCHMARK_CAPTURE(BM_KilledPostings, sales, &sprzedaz)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KilledPostings, purchase, &zakup)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
