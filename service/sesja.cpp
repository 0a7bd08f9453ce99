// The database session of a data module: the two-phase login under the
// technical login, the database context and the transaction commands.
#include "platform/ado/connection_string.h"
#include "platform/ado/query.h"
#include "service/ksiegowanie.h"

namespace dravolen::service {
namespace {

constexpr const char* kNazwaAplikacji = "Dravolcom";

// The command texts are the server's own, blanks included.
constexpr const char* kWycofajOtwarta = " IF @@TRANCOUNT>0 ROLLBACK ";
constexpr const char* kRozpocznij = " BEGIN TRAN ";
constexpr const char* kZatwierdz = " IF @@TRANCOUNT>0 COMMIT ";

void wykonaj(ado::Connection& polaczenie, const char* tekst) {
    ado::TextCommand(polaczenie, tekst).execute();
}

}  // namespace

// The connection string of the service,
// "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=%UZYTKOWNIK%;PWD=%HASLO%;
//  Initial Catalog=%BAZA%;Data Source=%SERWER%;
//  Application Name=%ID_UZYTKOWNIKA%:%UZYTKOWNIK_VAMFK%:%APP_NAME%;OLE DB Services=-2",
// filled in one pass: every value goes in as one quoted connection-string
// value and is never searched again, so no value can add or change a key.
std::string TKsiegowanie::WypelnijSzablon(const std::string& serwer, const std::string& baza,
                                          const std::string& uzytkownik, const std::string& nazwaAplikacji,
                                          int id) const {
    using ado::ConnectionString;
    std::string tekst = "Provider=SQLOLEDB.1;Persist Security Info=False";
    tekst += ";User ID=" + ConnectionString::quoteValue(port_.techLogin);
    tekst += ";PWD=" + ConnectionString::quoteValue(ZwrocHasloTechniczne());
    tekst += ";Initial Catalog=" + ConnectionString::quoteValue(baza);
    tekst += ";Data Source=" + ConnectionString::quoteValue(serwer);
    tekst += ";Application Name=" +
             ConnectionString::quoteValue(std::to_string(id) + ":" + uzytkownik + ":" + nazwaAplikacji);
    tekst += ";OLE DB Services=-2";
    return tekst;
}

std::string TKsiegowanie::ZwrocHasloTechniczne() const { return port_.techPassword; }

void TKsiegowanie::PolaczZBaza(ado::Connection& polaczenie, const std::string& serwer, const std::string& baza,
                               const std::string& uzytkownik, const std::string& nazwaAplikacji, int& id) {
    if (polaczenie.connected()) {
        // The open session keeps its user: the context names it again.
        id = idUzytkownikaSesji_;
        return;
    }
    // Until the second phase is open the session is the technical one of
    // user 0: a first phase left open by a failure must not pass for the
    // previous session's user.
    idUzytkownikaSesji_ = 0;
    polaczenie.setConnectionString(WypelnijSzablon(serwer, baza, uzytkownik, nazwaAplikacji, id));
    polaczenie.open();

    // The user's identifier; the third output (the database's @HASLO) is
    // never read.
    ado::PositionalProcCommand zwrocUzytkownika(
        polaczenie, "ZWROC_UZYTKOWNIKA",
        {{"@UZYTKOWNIK", ado::ParamType::String, 255, 0, ado::Direction::Input},
         {"@ID_UZYTKOWNIKA", ado::ParamType::Decimal, 10, 0, ado::Direction::Output},
         {"@HASLO", ado::ParamType::String, 255, 0, ado::Direction::Output}});
    zwrocUzytkownika.setValue(0, Value(uzytkownik));
    zwrocUzytkownika.execute();
    id = zwrocUzytkownika.value(1).asInt32();

    polaczenie.close();
    polaczenie.setConnectionString(WypelnijSzablon(serwer, baza, uzytkownik, nazwaAplikacji, id));
    polaczenie.open();
    idUzytkownikaSesji_ = id;
}

void TKsiegowanie::ZalogujUzytkownika(const std::string& login) {
    if (!ParametryUstawione) WczytajUstawieniaLoginu(login);
    int id = 0;
    PolaczZBaza(conn, Serwer, Baza, Uzytkownik, kNazwaAplikacji, id);
    auto& kontekst = sp("spContextInfoUstaw");
    kontekst.beginExecution();
    kontekst.setParam("@P_ID_UZYTKOWNIKA", Value(id));
    kontekst.setParam("@P_ID_UZYTKOWNIKA_KONTEKST", Value(0));
    kontekst.setParam("@P_UZYTKOWNIK", Value(Uzytkownik));
    kontekst.execProc();
}

void TKsiegowanie::RozpocznijTransakcje() {
    wykonaj(conn, kWycofajOtwarta);
    wykonaj(conn, kRozpocznij);
}

void TKsiegowanie::ZatwierdzTransakcje() { wykonaj(conn, kZatwierdz); }

void TKsiegowanie::WycofajTransakcje() { wykonaj(conn, kWycofajOtwarta); }

void TKsiegowanie::ZamknijPolaczenie() {
    if (conn.connected()) conn.close();
    idUzytkownikaSesji_ = 0;
}

}  // namespace dravolen::service
