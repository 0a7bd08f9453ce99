#pragma once
// The data module of one client object: its connection, the stored-procedure
// components of the catalogue, the shared client dataset, the providers with
// their result datasets, the query, the settings and the database session.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ado/connection.h"
#include "platform/ado/query.h"
#include "platform/ado/stored_proc.h"
#include "platform/com/interfaces.h"
#include "platform/config/port_settings.h"
#include "platform/datasets/client_dataset.h"
#include "service/log.h"
#include "service/ustawienia.h"
#include "service/zamykanie_wb.h"

namespace dravolen::service {

// A dataset provider: hands the rows of an opened stored procedure to its
// result client dataset.
struct TDataSetProvider {
    std::string nazwa;
    ado::TRADOStoredProc* dataSet = nullptr;
    std::vector<ado::FieldSpec> pola;  // the fields of its result client dataset
};

class TKsiegowanie : public Ustawienia {
public:
    // Builds every component; no database connection is opened.
    TKsiegowanie();
    ~TKsiegowanie();
    TKsiegowanie(const TKsiegowanie&) = delete;
    TKsiegowanie& operator=(const TKsiegowanie&) = delete;

    // The creation handler: finds the registered library, reads the settings,
    // starts the thread's text log. sciezkaBiblioteki is the file this code
    // runs from, for the port's own settings.
    void MtsDataModuleCreate(const std::string& sciezkaBiblioteki);
    // The destruction handler: gives up this object's share of the thread's log.
    void MtsDataModuleDestroy();

    // --- components
    ado::Connection conn;
    datasets::TClientDataSet cds;
    // A stored-procedure component of the catalogue by its name.
    ado::TRADOStoredProc& sp(std::string_view nazwa);

    TDataSetProvider dspAktualizujTransakcjeXML_3_0_0;
    TDataSetProvider dsListaPotwierdzonychKorektXML;
    TDataSetProvider dsListaPotwierdzonychKorektXML_9_1_0;
    datasets::TClientDataSet cdsAktualizujTransakcjeXML_3_0_0;
    datasets::TClientDataSet cdsListaPotwierdzonychKorektXML;
    datasets::TClientDataSet cdsListaPotwierdzonychKorektXML_9_1_0;
    // Opens a result client dataset with the rows of its provider's
    // (already opened) stored procedure: all of them, or the first `ile`.
    void OtworzWynik(datasets::TClientDataSet& wynik, const TDataSetProvider& dostawca, int ile = -1);
    // The names of the module's providers, as the application-server interface lists them.
    std::vector<std::string> NazwyDostawcow() const;

    std::unique_ptr<ado::TRADOQuery> qryDokumentKsiegowy;

    // The closing records of the bank statement being posted; no list
    // outside a call.
    std::unique_ptr<ListaTZamykanieWB> ListaZamykaniaWB;
    // Releases the list and clears the field; nothing when there is none.
    void ZwolnijListeZamykaniaWB() { ListaZamykaniaWB.reset(); }

    // --- database session
    // Logs the caller in on conn: login section (unless the values were
    // handed over), two-phase connect, database context.
    void ZalogujUzytkownika(const std::string& login);
    // Connects in two phases; returns at once when the connection is open.
    void PolaczZBaza(ado::Connection& polaczenie, const std::string& serwer, const std::string& baza,
                     const std::string& uzytkownik, const std::string& nazwaAplikacji, int& id);
    std::string ZwrocHasloTechniczne() const;
    void RozpocznijTransakcje();
    void ZatwierdzTransakcje();
    void WycofajTransakcje();
    // Closes conn when it is open; the end of every call.
    void ZamknijPolaczenie();

    // The settings of this port (provider, data folder, technical login).
    const config::PortSettings& UstawieniaPortu() const { return port_; }

    // The COM object this module belongs to, as the application object that
    // the contractor service is handed; not owned.
    com::IUnknown* Aplikacja = nullptr;

private:
    std::string WypelnijSzablon(const std::string& serwer, const std::string& baza,
                                const std::string& uzytkownik, const std::string& nazwaAplikacji,
                                int id) const;

    config::PortSettings port_;
    std::vector<std::unique_ptr<ado::TRADOStoredProc>> katalog_;
    std::map<std::string, ado::TRADOStoredProc*, std::less<>> katalogWedlugNazwy_;
    // The accounting user's identifier of the open session.
    int idUzytkownikaSesji_ = 0;
    bool logZainicjowany_ = false;
    // The log of the thread this object was created on.
    UchwytLogu log_;
};

}  // namespace dravolen::service
