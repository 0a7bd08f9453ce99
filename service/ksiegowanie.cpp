#include "service/ksiegowanie.h"

#include <stdexcept>

#include "platform/ado/error.h"
#include "service/interface/tozsamosc.h"
#include "service/katalog/katalog_procedur.h"
#include "service/log.h"
#include "service/rejestracja.h"

namespace dravolen::service {
namespace {

using ado::FieldType;

std::vector<ado::FieldSpec> polaListyKorekt(bool zDataKlienta) {
    std::vector<ado::FieldSpec> pola = {
        {"ID_FAKTURY", FieldType::Guid, 38},      {"DATA_OB_PODATK", FieldType::DateTime, 0},
        {"DATA_POTW_KOR", FieldType::DateTime, 0}, {"NAZWA_FAKTURY", FieldType::String, 20},
        {"DATA_WYSTAWIENIA", FieldType::DateTime, 0}, {"ID_FIRMY", FieldType::Guid, 38},
        {"ZNALEZIONO", FieldType::String, 1},
    };
    if (zDataKlienta) pola.push_back({"DATA_POTW_KOR_KLIENT", FieldType::DateTime, 0});
    return pola;
}

std::string zamienRozszerzenie(const std::string& sciezka, const std::string& rozszerzenie) {
    auto slash = sciezka.find_last_of('/');
    auto kropka = sciezka.find_last_of('.');
    if (kropka == std::string::npos || (slash != std::string::npos && kropka < slash))
        return sciezka + rozszerzenie;
    return sciezka.substr(0, kropka) + rozszerzenie;
}

}  // namespace

TKsiegowanie::TKsiegowanie()
    : conn("conn"),
      cds("cds"),
      cdsAktualizujTransakcjeXML_3_0_0("cdsAktualizujTransakcjeXML_3_0_0"),
      cdsListaPotwierdzonychKorektXML("cdsListaPotwierdzonychKorektXML"),
      cdsListaPotwierdzonychKorektXML_9_1_0("cdsListaPotwierdzonychKorektXML_9_1_0") {
    conn.commandTimeout = 60;
    conn.isolationLevel = ado::IsolationLevel::ReadCommitted;
    // The catalogue is read, and a fault in it refuses the module, when
    // the first module of the process is made; its components when used.
    KatalogProcedur();
    dspAktualizujTransakcjeXML_3_0_0 = {"dspAktualizujTransakcjeXML_3_0_0", &sp("spAktualizujTransakcjeXML_3_0_0"),
                                        {{"ID_KSIEGOWANIA_ALT", FieldType::Guid, 38},
                                         {"TRANSAKCJA", FieldType::String, 20},
                                         {"KONTO", FieldType::String, 25},
                                         {"DATA", FieldType::DateTime, 0},
                                         {"BLAD", FieldType::String, 256},
                                         {"MPK", FieldType::String, 10}}};
    dsListaPotwierdzonychKorektXML = {"dsListaPotwierdzonychKorektXML", &sp("spListaPotwierdzonychKorektXML"),
                                      polaListyKorekt(false)};
    dsListaPotwierdzonychKorektXML_9_1_0 = {"dsListaPotwierdzonychKorektXML_9_1_0",
                                            &sp("spListaPotwierdzonychKorektXML_9_1_0"), polaListyKorekt(true)};
    qryDokumentKsiegowy = std::make_unique<ado::TRADOQuery>(
        conn, "qryDokumentKsiegowy",
        std::vector<std::string>{"select id_mpz,", "       data_wystawienia,", "       rok,", "       miesiac",
                                 "  from dok_ksieg", " where id_dokumentu_alt=:id_dokumentu_alt"},
        std::vector<ado::ParamSpec>{{"id_dokumentu_alt", ado::ParamType::Guid, 38, 0, ado::Direction::Input}},
        0,
        std::vector<ado::FieldSpec>{{"id_mpz", ado::FieldType::Decimal, 10},
                                    {"data_wystawienia", ado::FieldType::DateTime, 0},
                                    {"rok", ado::FieldType::Integer, 0},
                                    {"miesiac", ado::FieldType::Integer, 0}});
}

TKsiegowanie::~TKsiegowanie() {
    try {
        conn.close();
    } catch (...) {
        // A failing close at destruction has nobody to report to.
    }
    MtsDataModuleDestroy();
}

void TKsiegowanie::MtsDataModuleCreate(const std::string& sciezkaBiblioteki) {
    port_ = config::loadPortSettings(FolderZUkosnikiem(sciezkaBiblioteki));
    // The provider itself is registered by whoever puts the library
    // together (server/), from these settings.
    conn.setProvider(config::providerName(port_.provider));

    ParametryUstawione = false;
    std::string sciezka;
    {
        registry::Registry rejestr(registry::Registry::defaultPath());
        sciezka = ZwrocSciezkeSerweraCOM(rejestr, CLSID_Ksiegowanie);
    }
    const std::string plikLogu = zamienRozszerzenie(sciezka, ".log");
    SciezkaCOM = FolderZUkosnikiem(sciezka);
    WczytajUstawienia();
    log_ = InicjujLog(plikLogu, flagaWlaczona(CzyDebugowanie), flagaWlaczona(ZapisacBladDoPliku), 1000);
    logZainicjowany_ = true;
    // A technical login left unused for the file's rights would only show
    // later as a failed login: the log says which file and why (never the values).
    if (!port_.secretsIgnoredReason.empty()) ZapiszLog(port_.secretsIgnoredReason, "dravolen.conf");
    ZapiszLogDebug("Po inicjalizacji", "");
}

void TKsiegowanie::MtsDataModuleDestroy() {
    if (!logZainicjowany_) return;
    logZainicjowany_ = false;
    ZwolnijLog(log_);
    log_.reset();
}

// A component of the catalogue is made at its first use and kept as long
// as the module: a call uses a few of them, and making all at every
// creation of the object cost a small call more than its own statements.
ado::TRADOStoredProc& TKsiegowanie::sp(std::string_view nazwa) {
    auto it = katalogWedlugNazwy_.find(nazwa);
    if (it != katalogWedlugNazwy_.end()) return *it->second;
    const KomponentProcedury* k = nullptr;
    try {
        k = &ZnajdzKomponent(nazwa);
    } catch (const std::out_of_range&) {
        throw ado::DatabaseError("Component '" + std::string(nazwa) + "' not found");
    }
    auto proc = std::make_unique<ado::TRADOStoredProc>(conn, k->nazwa, k->NazwaWywolania(), k->parametry,
                                                       k->limitCzasu, k->wiersze);
    ado::TRADOStoredProc& zrobiony = *proc;
    katalogWedlugNazwy_.emplace(k->nazwa, proc.get());
    katalog_.push_back(std::move(proc));
    return zrobiony;
}

void TKsiegowanie::OtworzWynik(datasets::TClientDataSet& wynik, const TDataSetProvider& dostawca, int ile) {
    // The result dataset has the provider's declared fields; each takes the
    // column of the same name, and a column the procedure lacks fails the
    // open, as a persistent field without its column does.
    const ado::RowSet& zrodlo = dostawca.dataSet->rows();
    std::vector<int> kolumny;
    for (const auto& pole : dostawca.pola) {
        const int k = zrodlo.fieldIndex(pole.name);
        if (k < 0)
            throw datasets::DataSetError((wynik.Name().empty() ? "" : wynik.Name() + ": ") + "Field '" + pole.name +
                                         "' not found");
        kolumny.push_back(k);
    }
    std::vector<std::vector<Value>> wiersze;
    wiersze.reserve(zrodlo.rows.size());
    for (const auto& wiersz : zrodlo.rows) {
        if (ile >= 0 && wiersze.size() >= static_cast<std::size_t>(ile)) break;
        std::vector<Value> nowy;
        for (int k : kolumny) nowy.push_back(wiersz[k]);
        wiersze.push_back(std::move(nowy));
    }
    wynik.Fill(dostawca.pola, std::move(wiersze));
}

std::vector<std::string> TKsiegowanie::NazwyDostawcow() const {
    return {dspAktualizujTransakcjeXML_3_0_0.nazwa, dsListaPotwierdzonychKorektXML.nazwa,
            dsListaPotwierdzonychKorektXML_9_1_0.nazwa};
}

}  // namespace dravolen::service
