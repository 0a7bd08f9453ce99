// The postings filed under a caller's key: listing them, deleting one, and
// the command that deletes the stray postings of a register.
#include "accountingdb/procedures/families.h"
#include "platform/text/codepage.h"
#include "sales/polecenie_pozarejestrowe.h"

namespace dravolen::accountingdb {
namespace {

// MonthClosed means that nothing was deleted; the callers turn it into their own error texts. Done
// also covers an id without a posting.
enum class Deletion { Done, MonthClosed };

// Deletes one posting and the key entries that name it; a posting of a
// closed month stays. A posting that does not exist is nothing to do.
Deletion deletePosting(Db& db, const Value& id) {
    // The joins lead from the posting over its document to the month of the company's fiscal year.
    // If the year or month has no row, the count is 0 and the posting is treated as deletable.
    Stmt closed(db,
                "SELECT count(*) FROM ksiegowania k"
                "  JOIN dok_ksieg d ON d.id_dokumentu = k.id_dokumentu"
                "  JOIN rok r ON r.id_firmy = d.id_firmy AND r.rok = d.rok"
                "  JOIN rok_miesiace m ON m.id_rok = r.id_rok AND m.miesiac = d.miesiac"
                " WHERE k.id_ksiegowania_alt = ? AND m.zamkniety <> 0");
    closed.bind(1, id);
    if (closed.step() && closed.integer(0) > 0) return Deletion::MonthClosed;
    // The key entries are found by the posting's id and go with it, so that none is left naming a
    // deleted posting.
    Stmt keys(db, "DELETE FROM klucze_obce WHERE id_ksiegowania_alt = ?");
    keys.bind(1, id);
    keys.run();
    Stmt remove(db, "DELETE FROM ksiegowania WHERE id_ksiegowania_alt = ?");
    remove.bind(1, id);
    remove.run();
    return Deletion::Done;
}

// The form selects both the command text that is registered and the error it raises, so the two
// stay matched.
void registerStrayPostingsCommand(Catalogue& c, service::BladPozarejestrowych form) {
    // Converted once at registration; the lambda holds its own copy because this local is gone
    // when the command runs.
    const std::string error = text::utf8ToCp1250(service::TrescBleduPozarejestrowych(form));
    c.addText(service::PolecenieUsunieciaPozarejestrowych(form), "@ID_REJESTRU_ALT guid, @MPZ str(10)",
              [error](ProcCall& call) {
                  Stmt list(call.db(),
                            "SELECT id_ksiegowania_alt FROM ksiegowania WHERE id_klucz_obcy = ? AND mpz = ?"
                            " ORDER BY id_ksiegowania");
                  list.bind(1, call.arg("@ID_REJESTRU_ALT")).bind(2, call.arg("@MPZ"));
                  // The ids are read to the end before the first deletion, since deletePosting
                  // removes rows from the very table the SELECT steps through.
                  std::vector<Value> ids;
                  while (list.step()) ids.push_back(list.value(0));
                  for (const Value& id : ids)
                      if (deletePosting(call.db(), id) != Deletion::Done) raiseError(error);
              });
}

}  // namespace

void registerPostingProcedures(Catalogue& c) {
    c.addProcedure("API_ZWROC_KSIEGOWANIA_REJESTRU", "@ID_KLUCZ_OBCY guid, @MPZ str(10)", [](ProcCall& call) {
        // With "=", a Null key or profit centre matches no row, so the answer is then an empty row
        // set.
        Stmt list(call.db(),
                  "SELECT id_ksiegowania_alt FROM ksiegowania WHERE id_klucz_obcy = ? AND mpz = ?"
                  " ORDER BY id_ksiegowania");
        list.bind(1, call.arg("@ID_KLUCZ_OBCY")).bind(2, call.arg("@MPZ"));
        ado::RowSet& rows = call.rows();
        // The field is described before the rows are read, so an empty answer still has its
        // column.
        rows.fields = {{"ID_KSIEGOWANIA_ALT", ado::FieldType::Guid, 38}};
        while (list.step()) rows.rows.push_back({list.value(0)});
    });

    c.addProcedure("USUN_KSIEGOWANIE", "@ID_KSIEGOWANIA_ALT guid", [](ProcCall& call) {
        const Value& id = call.arg("@ID_KSIEGOWANIA_ALT");
        // A posting that does not exist gives Done, so repeating the call answers 0 again and
        // raises nothing.
        if (deletePosting(call.db(), id) == Deletion::MonthClosed)
            raiseError(text::utf8ToCp1250("Księgowanie ") + id.asString() +
                       text::utf8ToCp1250(" należy do zamkniętego miesiąca i nie może zostać usunięte"));
        call.setReturn(0);
    });

    // Each form is registered as a command of its own, with the same steps behind it.
    registerStrayPostingsCommand(c, service::BladPozarejestrowych::Numer700013);
    registerStrayPostingsCommand(c, service::BladPozarejestrowych::Kod70013);
}

}  // namespace dravolen::accountingdb
