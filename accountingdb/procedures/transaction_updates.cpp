// Transaction updates. The list of postings that an update packet names:
// the caller's packet comes as XML text; the answer holds each of its rows
// whose posting is booked, with the new values the row carries (nothing is
// written). Then one posting updated at a time.
#include "accountingdb/procedures/families.h"
#include "platform/datasets/client_dataset.h"
#include "platform/text/codepage.h"

namespace dravolen::accountingdb {
namespace {

void listTransactionUpdates(ProcCall& call) {
    ado::RowSet& rows = call.rows();
    rows.fields = {{"ID_KSIEGOWANIA_ALT", ado::FieldType::Guid, 38}, {"TRANSAKCJA", ado::FieldType::String, 20},
                   {"KONTO", ado::FieldType::String, 25},           {"DATA", ado::FieldType::DateTime, 0},
                   {"BLAD", ado::FieldType::String, 256},           {"MPK", ado::FieldType::String, 10}};
    datasets::TClientDataSet packet;
    try {
        packet.LoadFromXml(call.arg("@P_XML").asString());
    } catch (const datasets::DataSetError& e) {
        raiseError(std::string("XML parsing: ") + e.what());
    }
    auto column = [&](const char* name) {
        const int i = packet.FindField(name);
        return i >= 0 ? packet.FieldValue(i) : Value();
    };
    Stmt booked(call.db(), "SELECT count(*) FROM ksiegowania WHERE id_ksiegowania_alt = ?");
    for (packet.First(); !packet.Eof(); packet.Next()) {
        const Value id = column("ID_KSIEGOWANIA_ALT");
        booked.reset();
        booked.bind(1, id);
        if (id.isNull() || !booked.step() || booked.integer(0) == 0) continue;
        rows.rows.push_back(
            {id, column("TRANSAKCJA"), column("KONTO"), column("DATA"), Value(std::string()), column("MPK")});
    }
}

// One booked posting's transaction, account, date and cost centre, as the
// row gives them; a posting that does not exist, or whose document's month
// is closed, is refused.
void updateTransaction(ProcCall& call) {
    Db& db = call.db();
    const Value& id = call.arg("@P_ID_KSIEGOWANIA_ALT");
    Stmt posting(db,
                 "SELECT coalesce(m.zamkniety, 0), d.id_firmy, d.rok, d.miesiac FROM ksiegowania k"
                 "  JOIN dok_ksieg d ON d.id_dokumentu = k.id_dokumentu"
                 "  LEFT JOIN rok r ON r.id_firmy = d.id_firmy AND r.rok = d.rok"
                 "  LEFT JOIN rok_miesiace m ON m.id_rok = r.id_rok AND m.miesiac = d.miesiac"
                 " WHERE k.id_ksiegowania_alt = ?");
    posting.bind(1, id);
    if (id.isNull() || !posting.step())
        raiseError(text::utf8ToCp1250("Nie odnaleziono księgowania ") + (id.isNull() ? std::string("NULL") : id.asString()));
    if (posting.integer(0) != 0)
        raiseError(text::utf8ToCp1250("Miesiąc ") + posting.value(3).debugText() + text::utf8ToCp1250(" roku ") +
                   posting.value(2).debugText() + text::utf8ToCp1250(" jest zamknięty"));
    const std::string account = call.arg("@P_KONTO").isNull() ? std::string() : text::trim(call.arg("@P_KONTO").asString());
    if (account.empty()) raiseError(text::utf8ToCp1250("Numer konta nie może być pusty"));
    Stmt update(db,
                "UPDATE ksiegowania SET transakcja = ?, konto = ?, data_wystawienia = ?, mpk = ?"
                " WHERE id_ksiegowania_alt = ?");
    update.bindAll({call.arg("@P_TRANSAKCJA"), Value(account), call.arg("@P_DATA"), call.arg("@P_MPK"), id});
    update.run();
}

}  // namespace

void registerTransactionUpdateProcedures(Catalogue& c) {
    c.addProcedure("API_AKTUALIZUJ_TRANSAKCJE_XML", "@P_XML str(max)", listTransactionUpdates);
    c.addProcedure("API_AKTUALIZUJ_TRANSAKCJE",
                   "@P_ID_KSIEGOWANIA_ALT guid, @P_TRANSAKCJA str(20), @P_KONTO str(25), @P_DATA datetime,"
                   " @P_MPK str(10)",
                   updateTransaction);
}

}  // namespace dravolen::accountingdb
