// The settlement invoices of the trade system: whether postings of an
// invoice's key are booked already.
#include "accountingdb/procedures/families.h"

namespace dravolen::accountingdb {

void registerSettlementInvoiceProcedures(Catalogue& c) {
    // 1 when postings are filed under the key and profit centre, 0 otherwise.
    c.addProcedure("API_SPRAWDZ_KSIEG_KH_FAKT_ROZL", "@ID_KLUCZ_OBCY guid, @MPZ str(10)", [](ProcCall& call) {
        Stmt find(call.db(), "SELECT count(*) FROM ksiegowania WHERE id_klucz_obcy = ? AND mpz = ?");
        find.bind(1, call.arg("@ID_KLUCZ_OBCY")).bind(2, call.arg("@MPZ"));
        call.setReturn(find.step() && find.integer(0) > 0 ? 1 : 0);
    });
}

}  // namespace dravolen::accountingdb
