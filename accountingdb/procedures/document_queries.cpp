// The query of an accounting document's header by its identifier.
#include "accountingdb/procedures/families.h"

namespace dravolen::accountingdb {

// Answers one fixed query text, rather than a named procedure, by running its own statement and
// copying the rows into the call's row set.
void registerDocumentQueries(Catalogue& c) {
    c.addText(
        "select id_mpz, data_wystawienia, rok, miesiac from dok_ksieg where id_dokumentu_alt=:id_dokumentu_alt",
        "@id_dokumentu_alt guid", [](ProcCall& call) {
            Stmt q(call.db(),
                   "SELECT id_mpz, data_wystawienia, rok, miesiac FROM dok_ksieg WHERE id_dokumentu_alt = ?");
            q.bind(1, call.arg("@id_dokumentu_alt"));
            ado::RowSet& rows = call.rows();
            // The fields are set before reading, so an unknown document yields an empty set that
            // still has its columns. Their order must match the values pushed below.
            rows.fields = {{"id_mpz", ado::FieldType::Decimal, 10},
                           {"data_wystawienia", ado::FieldType::DateTime, 0},
                           {"rok", ado::FieldType::Integer, 0},
                           {"miesiac", ado::FieldType::Integer, 0}};
            while (q.step()) {
                Value issued;
                // The date is stored as a number; a Null one stays Null.
                if (!q.isNull(1)) issued = Value(DateTime{q.real(1)});
                rows.rows.push_back({q.value(0), issued, q.value(2), q.value(3)});
            }
        });
}

}  // namespace dravolen::accountingdb
