// The protocol of an application's interface that the database serves.
#include "accountingdb/procedures/families.h"

namespace dravolen::accountingdb {

void registerProtocolProcedures(Catalogue& c) {
    // The protocol and the minimum protocol of the application; both Null
    // when the table has no row for it.
    c.addProcedure("API_WERSJA_PROTOKOLU",
                   "@P_ID_APLIKACJI guid, @P_WERSJA_PROTOKOLU int io, @P_WERSJA_PROTOKOLU_MIN int io",
                   [](ProcCall& call) {
                       Stmt find(call.db(),
                                 "SELECT wersja_protokolu, wersja_protokolu_min FROM protokoly_aplikacji"
                                 " WHERE id_aplikacji = ?");
                       find.bind(1, call.arg("@P_ID_APLIKACJI"));
                       const bool found = find.step();
                       call.setOutput("@P_WERSJA_PROTOKOLU", found ? find.value(0) : Value());
                       call.setOutput("@P_WERSJA_PROTOKOLU_MIN", found ? find.value(1) : Value());
                   });
}

}  // namespace dravolen::accountingdb
