// The list of postings that a transaction-update packet names: the caller's
// packet comes as XML text; the answer holds each of its rows whose posting
// is booked, with the new values the row carries. Nothing is written.
#include "accountingdb/procedures/families.h"
#include "platform/datasets/client_dataset.h"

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

}  // namespace

void registerTransactionUpdateProcedures(Catalogue& c) {
    c.addProcedure("API_AKTUALIZUJ_TRANSAKCJE_XML", "@P_XML str(max)", listTransactionUpdates);
}

}  // namespace dravolen::accountingdb
