// The memory of one posting call per family that takes a packet, run by
// `dravolen call` as a user runs it (bench/folder_wywolania.h), the packet
// given as a file and posted for real: the demo packet of the family
// (demo/) with its rows repeated to some 50 MB, or to the packet bound
// (268 435 456 characters) with --benchmark_filter=.../256. Counters:
// peak_to_packet, the process's peak resident memory less that of the same
// call with the demo's packet of a few rows, over the packet's characters:
// the whole call, the COM string the command line hands over (two bytes a
// character) included (goal at most 3); process_peak_to_packet the peak
// itself over the characters; packet_characters; posted (1 when the call
// answered wynik=0). A run at the bound holds some 800 MB and takes minutes
// per family; run one at a time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/folder_wywolania.h"

namespace {

using dravolen::bench::Folder;
using dravolen::bench::Outcome;

constexpr std::size_t kBoundCharacters = std::size_t{256} << 20;

struct Family {
    const char* name;
    const char* packetFile;  // in demo/
    // The call's words; "@PACKET" stands for the packet's file.
    std::vector<std::string> words;
    // The ROW's GUIDs end in a running number, so that no two rows share one.
    bool numberGuids = false;
};

const std::vector<std::string> kSalesHeader = {
    "pKsiegowania=", "pTransakcjePowiazane=", "pKsiegowaniaDoAktualizacji=", "pTYP_DOKUMENTU=RS",
    "pID_REJESTRU_ALT=null", "pID_DOKUMENTU_ALT=null", "pID_KLUCZ_OBCY={0D3E0001-0000-4000-8000-0000000000B1}",
    "pSYMBOL_DOKUMENTU=FVS", "pMIESIAC=3", "pROK=2026", "pDATA_WYSTAWIENIA_DOK=2026-03-15", "pSYMBOL_REJESTRU=RS",
    "pMPZ=MPZ1", "pMPK=MPK1", "pID_FIRMY=1", "pTRANSAKCJA=FV/B/2026", "pWYROZNIK=", "pKOREKTA=null",
    "pKONTO=201-1", "pKOMENTARZ=x", "pDATA_WYSTAWIENIA=2026-03-15", "pDATA_SPRZEDAZY=2026-03-14",
    "pDATA_OB_PODATK=null", "pDATA_POTW_KOR=null", "pTERMIN_ZAPLATY=2026-04-14", "pKWOTA=1770.00",
    "pWALUTA=1770.00", "pSYMBOL_WALUTY=PLN", "pOKR_DATY_OB_PODATK=", "pKURS_KSIEG=1", "pKURS_VAT=1",
    "pObslugaKsiegowan=N", "pWERYFIKACJA=N", "pAKTUALIZUJ=N", "pSYMBOL_RODZAJU_FAKTURY=",
    "pDATA_POTW_KOR_KLIENT=null"};

const std::vector<std::string> kPurchaseHeader = {
    "pID_DOKUMENTU_ALT=null", "pNOWY_DOKUMENT=N", "pTYP_DOKUMENTU=RZK", "pSYMBOL_DOKUMENTU=FZK",
    "pDATA_WYSTAWIENIA_DOK=2026-03-10", "pMIESIAC=3", "pROK=2026",
    "pID_REJESTRU_ALT={0D3E0002-0000-4000-8000-000000000002}", "pNUMER_REJESTRU=null", "pSYMBOL_REJESTRU=RZ",
    "pMPZ=MPZ1", "pMPK=MPK1", "pID_FIRMY=1", "pWYROZNIK=W", "pKOREKTA=null", "pKONTO=202-1",
    "pDATA_WYSTAWIENIA=2026-03-08", "pDATA_WPLYWU=2026-03-10", "pTERMIN_ZAPLATY=2026-04-07", "pKWOTA=369.00",
    "pPLATNOSC_OD_DATY=DATA_WPLYWU", "pWERYFIKACJA=N", "pAKTUALIZUJ=N", "pTRANSAKCJA=FZ/7/2026", "pKOMENTARZ=x",
    "pODLICZENIE_VAT=DATA_WPLYWU"};

std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<Family>& families() {
    static const std::vector<Family> all = {
        {"sales_step_by_step", "pozycje.xml",
         join({"HurtRejestrSprzedazyDodaj_9_6_0", "plogin=demo", "pWersjaProtokolu=24", "pPozycje=@PACKET"},
              kSalesHeader)},
        {"sales_one_procedure", "pozycje.xml",
         join(join({"HurtRejestrSprzedazyDodaj_13_5_0", "plogin=demo", "pWersjaProtokolu=24", "pPozycje=@PACKET"},
                   kSalesHeader),
              {"pSPRZEDAWCA=Jan Nowak", "pZafiskalizowany=T", "pKOREKTA_ZBIORCZA=N", "pDATA_DOSTAWY=2026-03-16"})},
        {"purchase_step_by_step", "pozycje_zakupu.xml",
         join(join({"HurtRejestrZakupuDodaj_8_7_0", "plogin=demo", "pWersjaProtokolu=24", "Dane=@PACKET"},
                   kPurchaseHeader),
              {"pRACHUNEK_BANKOWY=61109010140000071219812874"})},
        {"purchase_one_procedure", "pozycje_zakupu.xml",
         join(join({"HurtRejestrZakupuDodaj_19_7_0", "plogin=demo", "pWersjaProtokolu=24", "Dane=@PACKET"},
                   kPurchaseHeader),
              {"pRACHUNEK_BANKOWY=", "pSPRZEDAWCA=Dostawca", "pDATA_VAT_DOSTAWCY=null", "pWALUTA=369.00",
               "pSYMBOL_WALUTY=PLN", "pKURS_KSIEG=1", "pKURS_VAT=1", "pDaneXml=<dane/>"})},
        {"export_step_by_step", "pozycje_eksportu.xml",
         {"HurtRejestrEksportowyDodaj_10_1_0", "plogin=demo", "pWersjaProtokolu=24", "pPozycje=@PACKET",
          "pTYP_DOKUMENTU=RSE", "pID_REJESTRU_ALT=null", "pID_DOKUMENTU_ALT=null",
          "pID_KLUCZ_OBCY={0D3E0004-0000-4000-8000-000000000001}", "pSYMBOL_DOKUMENTU=FVE", "pMIESIAC=3", "pROK=2026",
          "pDATA_WYSTAWIENIA_DOK=2026-03-18", "pSYMBOL_REJESTRU=RSE", "pMPZ=MPZ1", "pMPK=MPK1", "pID_FIRMY=1",
          "pTRANSAKCJA=FE/1/2026", "pWYROZNIK=", "pKOREKTA=null", "pKONTO=201-1", "pKOMENTARZ=x",
          "pDATA_WYSTAWIENIA=2026-03-16", "pDATA_ODPRAWY_CELNEJ=2026-03-17", "pDATA_POTW_ODPRAWY=2026-03-18",
          "pTERMIN_ZAPLATY=2026-04-15", "pKWOTA=4100.00", "pWALUTA=1000.00", "pSYMBOL_WALUTY=EUR", "pKURS_KSIEG=4.1",
          "pKURS_VAT=4.1", "pWERYFIKACJA=N", "pAKTUALIZUJ=N", "pSPRZEDAWCA=Jan Nowak"}},
        {"warehouse_step_by_step", "dokument_magazynowy.xml",
         {"HurtDokumentMagazynowyDodaj_10_4_0", "plogin=demo", "pWersjaProtokolu=24", "Dane=@PACKET", "pID_FIRMY=1",
          "pMPZ=MPZ1", "pID_KLUCZ_OBCY={0D3E0D01-0000-4000-8000-000000000001}", "pAKTUALIZUJ=N",
          "pSPRZEDAWCA=Jan Sprzedawca"}},
        {"warehouse_one_procedure", "dokument_magazynowy.xml",
         {"HurtDokumentMagazynowyDodaj_16_6_0", "plogin=demo", "pWersjaProtokolu=24", "Dane=@PACKET", "pID_FIRMY=1",
          "pMPZ=MPZ1", "pID_KLUCZ_OBCY={0D3E0D02-0000-4000-8000-000000000001}", "pAKTUALIZUJ=N",
          "pSPRZEDAWCA=Jan Sprzedawca", "pDokumentyPrzyjecia=", "pTypDokumentuPowiazanego=FV",
          "pDataDokumentuPowiazanego=2026-03-15", "pKomunikatZKsiegowan="}},
        {"cash_report_one_procedure", "raport_pozycje.xml",
         {"HurtRaportKasowyDodaj", "plogin=demo", "pWersjaProtokolu=24", "pPozycje=@PACKET",
          "pKsiegowania=@" DRAVOLEN_DEMO_DIR "/raport_ksiegowania.xml", "pSYMBOL_DOKUMENTU=RK",
          "pID_DOKUMENTU_ALT={0D3E0C01-0000-4000-8000-000000000001}", "pMIESIAC=4", "pROK=2026",
          "pDATA_WYSTAWIENIA=2026-04-30", "pMPZ=MPZ1", "pID_FIRMY=1", "pNUMER_RAPORTU=4", "pSYMBOL_KASY=K1",
          "pDATA_ZAMKNIECIA_RK=null", "pSYMBOL_WALUTY=PLN"}},
        {"bank_statement", "wyciag_ksiegowania.xml",
         {"DodajWyciagBankowy_3_0_0", "plogin=demo", "pKsiegowania=@PACKET", "pID_FIRMY=1", "pMPZ=MPZ1",
          "pID_DOKUMENTU_ALT={0D3E0B01-0000-4000-8000-000000000001}", "pSYMBOL_DOKUMENTU=WB", "pMIESIAC=4",
          "pROK=2026", "pDATA_WYSTAWIENIA=2026-04-10", "pAKTUALIZUJ=N",
          "pRACHUNEK_BANKOWY=61109010140000071219812874", "pNUMER_WYCIAGU=12/2026", "pSYMBOL_WALUTY=PLN",
          "pZAMYKAC_KAZDA_OPERACJE=T", "pKONTO_ZAMYKAJACE=130"},
         true},
        // Every key unknown: each row comes back with its error text.
        {"invoice_cancellation", "anulowanie.xml",
         {"HurtRejestrSprzedazyAnuluj", "plogin=demo", "pWersjaProtokolu=24", "Dane=@PACKET"}},
    };
    return all;
}

// The demo packet's rows repeated up to about `characters` characters (its
// own rows when 0) into `file`; the characters written.
std::size_t writePacket(const Family& f, std::size_t characters, const std::string& file) {
    const std::string demo = dravolen::bench::readAll(std::string(DRAVOLEN_DEMO_DIR) + "/" + f.packetFile);
    const std::size_t rowsAt = demo.find("<ROWDATA>") + 9, rowsEnd = demo.rfind("</ROWDATA>");
    const std::string head = demo.substr(0, rowsAt), rows = demo.substr(rowsAt, rowsEnd - rowsAt),
                      tail = demo.substr(rowsEnd);
    auto count = [](std::string_view utf8) {
        std::size_t n = 0;
        for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
        return n;
    };
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::size_t written = count(head) + count(tail);
    out << head;
    const std::size_t perCopy = count(rows);
    for (std::size_t copy = 0; copy == 0 || (characters && written + perCopy <= characters); ++copy) {
        if (f.numberGuids && characters) {
            // "...-8000-00000000A001}": the first eight digits of the last group become the copy's number.
            std::string numbered = rows;
            for (std::size_t at = numbered.find("-8000-"); at != std::string::npos; at = numbered.find("-8000-", at + 1)) {
                if (at + 18 >= numbered.size() || numbered[at + 18] != '}') continue;
                char digits[9];
                std::snprintf(digits, sizeof digits, "%08zX", copy & 0xFFFFFFFFu);
                numbered.replace(at + 6, 8, digits, 8);
            }
            out << numbered;
        } else {
            out << rows;
        }
        written += perCopy;
    }
    out << tail;
    return written;
}

void BM_PeakToPacket(benchmark::State& state, const Family& f) {
    const std::size_t megabytes = static_cast<std::size_t>(state.range(0));
    const std::size_t characters = megabytes >= 256 ? kBoundCharacters : megabytes << 20;
    // Nothing when the folder could not be made.
    auto callWith = [&](std::size_t wanted, std::size_t& written) -> std::optional<Outcome> {
        Folder folder;
        if (!folder.ready()) return std::nullopt;
        const std::string packet = folder.file("packet.xml");
        written = writePacket(f, wanted, packet);
        std::vector<std::string> words{"call"};
        for (const std::string& w : f.words) {
            const std::size_t at = w.find("@PACKET");
            words.push_back(at == std::string::npos ? w : w.substr(0, at) + "@" + packet);
        }
        Outcome r = folder.run(words);
        std::filesystem::remove(packet);
        return r;
    };
    std::size_t smallCharacters = 0, size = 0;
    const std::optional<Outcome> smallRun = callWith(0, smallCharacters);
    std::optional<Outcome> largeRun;
    for (auto _ : state) largeRun = callWith(characters, size);
    if (!smallRun || !largeRun) {
        state.SkipWithError("the library could not be registered or the demo database made");
        return;
    }
    const Outcome &small = *smallRun, &large = *largeRun;
    // A call stopped by a signal (a time limit, a kill) has no exit status.
    if (small.status < 0 || large.status < 0) {
        state.SkipWithError(small.status < 0 ? "the call with the demo's packet was stopped before it ended"
                                             : "the call with the large packet was stopped before it ended");
        return;
    }
    const bool posted = large.status == 0 && large.out.find("wynik=0\n") != std::string::npos;
    if (!posted && large.out.find("wynik=") == std::string::npos)
        state.SkipWithError(("no answer: " + large.out.substr(0, 300) + large.err.substr(0, 300)).c_str());
    state.counters["peak_to_packet"] = static_cast<double>(large.peakBytes - small.peakBytes) / static_cast<double>(size);
    state.counters["process_peak_to_packet"] = static_cast<double>(large.peakBytes) / static_cast<double>(size);
    state.counters["packet_characters"] = static_cast<double>(size);
    state.counters["posted"] = posted ? 1 : 0;
}

const bool kRegistered = [] {
    for (const Family& f : families())
        benchmark::RegisterBenchmark(("BM_PeakToPacket/" + std::string(f.name)).c_str(), BM_PeakToPacket, f)
            ->Arg(50)
            ->Arg(256)
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
