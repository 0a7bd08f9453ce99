// The procedures of the login: the accounting user's identifier and the
// session context.
#include "accountingdb/procedures/families.h"

namespace dravolen::accountingdb {

void registerSessionProcedures(Catalogue& c) {
    // The identifier of an accounting user found by name without regard to
    // case; Null when unknown. @HASLO is kept for the callers that bind it
    // and always answers Null: no password leaves the database.
    c.addProcedure("ZWROC_UZYTKOWNIKA", "@UZYTKOWNIK str(255), @ID_UZYTKOWNIKA dec(10) out, @HASLO str(255) out",
                   [](ProcCall& call) {
                       Stmt find(call.db(), "SELECT id_uzytkownika FROM uzytkownicy WHERE nazwa = ?");
                       find.bind(1, call.arg("@UZYTKOWNIK"));
                       call.setOutput("@ID_UZYTKOWNIKA", find.step() ? find.value(0) : Value());
                       call.setOutput("@HASLO", Value());
                   });

    c.addProcedure("CONTEXT_INFO_USTAW",
                   "@P_ID_UZYTKOWNIKA int, @P_ID_UZYTKOWNIKA_KONTEKST int, @P_UZYTKOWNIK str(30)",
                   [](ProcCall& call) {
                       SessionContext& s = call.session();
                       const Value& id = call.arg("@P_ID_UZYTKOWNIKA");
                       const Value& context = call.arg("@P_ID_UZYTKOWNIKA_KONTEKST");
                       s.userId = id.isNull() ? 0 : id.asInt32();
                       s.contextUserId = context.isNull() ? 0 : context.asInt32();
                       s.userName = call.arg("@P_UZYTKOWNIK").asString();
                   });
}

}  // namespace dravolen::accountingdb
