// The automatic entry of a sales register and its related transactions.
#include "accountingdb/procedures/families.h"
#include "platform/text/codepage.h"

namespace dravolen::accountingdb {
namespace {

void requireSalesRegister(ProcCall& call, const Value& id) {
    Stmt find(call.db(), "SELECT count(*) FROM rejestry_sprzedazy WHERE id_rejestru_alt = ? AND rodzaj = 'RS'");
    find.bind(1, id);
    if (!find.step() || find.integer(0) == 0)
        raiseError(text::utf8ToCp1250("Nie odnaleziono rejestru sprzedaży -> ") + id.asString());
}

}  // namespace

void registerAutoEntryProcedures(Catalogue& c) {
    // The register's automatic entry; a later one replaces an earlier one.
    c.addProcedure("API_RS_DO_KSIEGOWANIA_RZK", "@ID_REJESTRU_ALT guid, @RODZAJ_FAKTURY str(5)", [](ProcCall& call) {
        const Value& id = call.arg("@ID_REJESTRU_ALT");
        requireSalesRegister(call, id);
        Stmt earlier(call.db(), "DELETE FROM zapisy_automatyczne WHERE id_rejestru_alt = ?");
        earlier.bind(1, id);
        earlier.run();
        Stmt add(call.db(), "INSERT INTO zapisy_automatyczne (id_rejestru_alt, rodzaj_faktury) VALUES (?, ?)");
        add.bind(1, id).bind(2, call.arg("@RODZAJ_FAKTURY"));
        add.run();
    });

    // One related transaction of a register; the first version's callers
    // send neither the current transaction nor the company.
    c.addProcedure("API_DODAJ_TRANSAKCJE_POWIAZANE",
                   "@P_ID_REJESTRU_ALT guid, @P_TRANSAKCJA_POWIAZANA str(20), @P_TRANSAKCJA_AKTUALNA str(20), "
                   "@P_ID_FIRMY dec(10)",
                   [](ProcCall& call) {
                       const Value& id = call.arg("@P_ID_REJESTRU_ALT");
                       requireSalesRegister(call, id);
                       Stmt add(call.db(),
                                "INSERT INTO transakcje_powiazane"
                                " (id_rejestru_alt, transakcja_powiazana, transakcja_aktualna, id_firmy)"
                                " VALUES (?, ?, ?, ?)");
                       add.bind(1, id).bind(2, call.arg("@P_TRANSAKCJA_POWIAZANA"));
                       add.bind(3, call.arg("@P_TRANSAKCJA_AKTUALNA")).bind(4, call.arg("@P_ID_FIRMY"));
                       add.run();
                   });
}

}  // namespace dravolen::accountingdb
