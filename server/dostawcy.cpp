#include "server/dostawcy.h"

#include "accountingdb/embedded_provider.h"
#include "platform/odbc/odbc_provider.h"

namespace dravolen::service {

void ZarejestrujDostawcow(const config::PortSettings& ustawienia) {
    if (ustawienia.provider == config::Provider::Embedded)
        accountingdb::registerEmbeddedProvider(ustawienia.dataFolder);
    else
        odbc::registerOdbcProvider(ustawienia.odbcDriver);
}

}  // namespace dravolen::service
