// The import log of the sales registers.
#include "accountingdb/procedures/families.h"

namespace dravolen::accountingdb {

void registerImportLogProcedures(Catalogue& c) {
    // One error row of an import.
    c.addProcedure("LOG_IMPORT_RS_ZAPISZ_BLAD", "@ID_IMPORTU guid, @BLAD str(255)", [](ProcCall& call) {
        Stmt add(call.db(), "INSERT INTO log_import_bledy (id_importu, blad) VALUES (?, ?)");
        add.bind(1, call.arg("@ID_IMPORTU")).bind(2, call.arg("@BLAD"));
        add.run();
    });
}

}  // namespace dravolen::accountingdb
