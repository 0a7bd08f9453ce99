// `dravolen call` given a positions packet of some 50 MB and 280 MB as a
// file, run as a user runs it in a folder of its own (registry, settings,
// demo database), refused at the fiscal-year lookup after the packet has
// been read. peak_memory_ratio: the process's peak resident memory as a
// multiple of the file's size, the library's own share of the call (about
// three times the packet's characters) on top of the COM string the command
// line hands over (two bytes a character), which is all the command line
// holds of the file; above_small_ratio: the same peak less that of the same
// call with a one-row packet. The 280 MB file is over the packet size bound
// and refused before it is read whole (target near 0).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/folder_wywolania.h"

namespace {

using dravolen::bench::Folder;
using dravolen::bench::Outcome;

Folder& folder() {
    static Folder f;
    return f;
}

// A positions packet of about `megabytes` MB (one row when 0); its size.
std::uintmax_t writePacket(const std::string& file, std::size_t megabytes) {
    static const std::string row =
        "<ROW KWOTA_NETTO=\"10.00\" KWOTA_VAT=\"2.30\" WALUTA_NETTO=\"10.00\" WALUTA_VAT=\"2.30\" KONTO_NETTO=\"700\" "
        "KONTO_VAT=\"221\" MPK_NETTO=\"MPK1\" MPK_VAT=\"MPZ1\" SYMBOL_ST_VAT=\"23\" KOMENTARZ_NETTO=\"towar\" "
        "KOMENTARZ_VAT=\"VAT\"/>";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
    for (const char* money : {"KWOTA_NETTO", "KWOTA_VAT", "WALUTA_NETTO", "WALUTA_VAT"})
        out << "<FIELD attrname=\"" << money << "\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>";
    for (const auto& [name, width] : {std::pair{"KONTO_NETTO", 25}, {"KONTO_VAT", 25}, {"MPK_NETTO", 10},
                                      {"MPK_VAT", 10}, {"SYMBOL_ST_VAT", 4}, {"KOMENTARZ_NETTO", 30},
                                      {"KOMENTARZ_VAT", 30}})
        out << "<FIELD attrname=\"" << name << "\" fieldtype=\"string\" WIDTH=\"" << width << "\"/>";
    out << "<FIELD attrname=\"ID_MPK_NETTO\" fieldtype=\"i4\"/><FIELD attrname=\"ID_MPK_VAT\" fieldtype=\"i4\"/>"
           "</FIELDS><PARAMS/></METADATA><ROWDATA>";
    const std::size_t rows = megabytes ? (megabytes << 20) / row.size() : 1;
    for (std::size_t i = 0; i < rows; ++i) out << row;
    out << "</ROWDATA></DATAPACKET>";
    out.close();
    return std::filesystem::file_size(file);
}

Outcome call(const std::string& packet) {
    // Every parameter named, as the command line requires.
    return folder().run({"call", "HurtRejestrSprzedazyDodaj_9_6_0", "plogin=demo", "pWersjaProtokolu=24",
                         "pPozycje=@" + packet, "pKsiegowania=", "pTransakcjePowiazane=",
                         "pKsiegowaniaDoAktualizacji=", "pTYP_DOKUMENTU=RS", "pID_REJESTRU_ALT=null",
                         "pID_DOKUMENTU_ALT=null", "pID_KLUCZ_OBCY={0D3E0001-0000-4000-8000-0000000000B1}",
                         "pSYMBOL_DOKUMENTU=FVS", "pMIESIAC=3", "pROK=2026", "pDATA_WYSTAWIENIA_DOK=2026-03-15",
                         "pSYMBOL_REJESTRU=RS", "pMPZ=MPZ1", "pMPK=MPK1", "pID_FIRMY=999", "pTRANSAKCJA=FV/B/2026",
                         "pWYROZNIK=", "pKOREKTA=null", "pKONTO=201-1", "pKOMENTARZ=", "pDATA_WYSTAWIENIA=2026-03-15",
                         "pDATA_SPRZEDAZY=2026-03-15", "pDATA_OB_PODATK=null", "pDATA_POTW_KOR=null",
                         "pTERMIN_ZAPLATY=2026-03-15", "pKWOTA=100", "pWALUTA=100", "pSYMBOL_WALUTY=PLN",
                         "pOKR_DATY_OB_PODATK=", "pKURS_KSIEG=1", "pKURS_VAT=1", "pObslugaKsiegowan=N",
                         "pWERYFIKACJA=N", "pAKTUALIZUJ=N", "pSYMBOL_RODZAJU_FAKTURY=", "pDATA_POTW_KOR_KLIENT=null"});
}

void BM_PamiecWywolaniaZPliku(benchmark::State& state) {
    if (!folder().ready()) {
        state.SkipWithError("the library could not be registered or the demo database made");
        return;
    }
    const std::size_t megabytes = static_cast<std::size_t>(state.range(0));
    const bool overBound = megabytes > 256;
    const std::string small = folder().file("small.xml"), large = folder().file("large.xml");
    writePacket(small, 0);
    const double size = static_cast<double>(writePacket(large, megabytes));
    Outcome base = call(small);
    double ratio = 0, above = 0;
    for (auto _ : state) {
        Outcome r = call(large);
        const bool answered = overBound ? r.status == 2 && r.err.find("holds more than") != std::string::npos
                                        : r.status == 3 && r.out.find("wynik=-1\n") != std::string::npos;
        if (!answered) state.SkipWithError(("unexpected answer: " + r.out + r.err).c_str());
        ratio = static_cast<double>(r.peakBytes) / size;
        above = static_cast<double>(r.peakBytes - base.peakBytes) / size;
    }
    std::filesystem::remove(large);
    state.counters["peak_memory_ratio"] = ratio;
    state.counters["above_small_ratio"] = above;
    state.counters["file_mb"] = size / (1 << 20);
    state.counters["small_call_mb"] = static_cast<double>(base.peakBytes) / (1 << 20);
}

BENCHMARK(BM_PamiecWywolaniaZPliku)->Arg(50)->Arg(280)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
