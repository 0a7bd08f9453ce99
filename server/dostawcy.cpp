#include "server/dostawcy.h"

#include "accountingdb/embedded_provider.h"
#include "platform/odbc/diagnostics.h"
#include "platform/odbc/odbc_provider.h"
#include "service/log.h"

namespace dravolen::service {

void ZarejestrujDostawcow(const config::PortSettings& ustawienia) {
    if (ustawienia.provider == config::Provider::Embedded) {
        accountingdb::registerEmbeddedProvider(ustawienia.dataFolder);
        return;
    }
    odbc::DriverSettings sterownik;
    sterownik.driver = ustawienia.odbcDriver;
    sterownik.language = ustawienia.odbcLanguage;
    sterownik.encrypt = ustawienia.odbcEncrypt;
    sterownik.trustServerCertificate = ustawienia.odbcTrustServerCertificate;
    // The driver's diagnostics (SQLSTATE, native error, the message as the
    // driver gave it) go to the text log of the calling thread.
    odbc::setDiagnosticLog([](const std::string& wiersz) { ZapiszLog(wiersz, "ODBC"); });
    odbc::registerOdbcProvider(sterownik);
}

}  // namespace dravolen::service
