// The trade system's own log of documents: an entry per document and type,
// with the error text the caller records.
#include "accountingdb/procedures/families.h"

namespace dravolen::accountingdb {

void registerDocumentLogProcedures(Catalogue& c) {
    c.addProcedure("API_KH_DODAJ_LOG",
                   "@P_ID_FIRMY dec(10), @P_ID_DOKUMENTU guid, @P_TYP str(50), @P_NAZWA str(50), @P_MPZ str(10), "
                   "@P_DATA_WYSTAWIENIA datetime, @P_BLAD str(2000), @P_ID_SESJI guid",
                   [](ProcCall& call) {
                       Stmt add(call.db(),
                                "INSERT INTO log_dokumentow (id_firmy, id_dokumentu, typ, nazwa, mpz, "
                                "data_wystawienia, blad, id_sesji) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
                       add.bindAll({call.arg("@P_ID_FIRMY"), call.arg("@P_ID_DOKUMENTU"), call.arg("@P_TYP"),
                                    call.arg("@P_NAZWA"), call.arg("@P_MPZ"), call.arg("@P_DATA_WYSTAWIENIA"),
                                    call.arg("@P_BLAD"), call.arg("@P_ID_SESJI")});
                       add.run();
                   });
    // Deletes every entry of the document and type of the company.
    c.addProcedure("API_KH_USUN_LOG", "@P_ID_FIRMY dec(10), @P_ID_DOKUMENTU guid, @P_TYP str(20)",
                   [](ProcCall& call) {
                       Stmt remove(call.db(),
                                   "DELETE FROM log_dokumentow WHERE id_firmy IS ? AND id_dokumentu = ?"
                                   " AND coalesce(typ, '') = coalesce(?, '') COLLATE PL_CI");
                       remove.bindAll({call.arg("@P_ID_FIRMY"), call.arg("@P_ID_DOKUMENTU"), call.arg("@P_TYP")});
                       remove.run();
                   });
}

}  // namespace dravolen::accountingdb
