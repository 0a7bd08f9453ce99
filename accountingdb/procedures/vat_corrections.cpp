// The VAT corrections of posted sales registers: confirming one by the
// caller's key, and the list of confirmed corrections for the caller's list
// of invoices.
#include "accountingdb/procedures/families.h"
#include "platform/datasets/client_dataset.h"
#include "platform/text/codepage.h"

namespace dravolen::accountingdb {
namespace {

std::string cp(const char* utf8) { return text::utf8ToCp1250(utf8); }

// Records the dates of a confirmed correction in the register posted under
// the key. A date sent as Null leaves the register's date as it was.
//
// A call that names @P_DATA_POTW_KOR_KLIENT sends the two confirmation dates
// crossed, as the service's later version does: @DATA_POTW_KOR holds the
// customer's date and @P_DATA_POTW_KOR_KLIENT the correction's. A call
// without it sends the correction's date in @DATA_POTW_KOR.
void confirmCorrection(ProcCall& call) {
    const Value& key = call.arg("@ID_KLUCZ_OBCY");
    Stmt find(call.db(), "SELECT id_rejestru FROM rejestry_sprzedazy WHERE id_klucz_obcy = ? ORDER BY id_rejestru");
    find.bind(1, key);
    if (key.isNull() || !find.step())
        raiseError(cp("Nie odnaleziono rejestru VAT o kluczu ") + (key.isNull() ? "NULL" : key.asString()));
    const Value id = find.value(0);
    Stmt update(call.db(),
                "UPDATE rejestry_sprzedazy SET data_ob_podatk = coalesce(?1, data_ob_podatk),"
                " data_potw_kor = coalesce(?2, data_potw_kor),"
                " data_potw_kor_klient = coalesce(?3, data_potw_kor_klient) WHERE id_rejestru = ?4");
    const bool crossed = call.supplied("@P_DATA_POTW_KOR_KLIENT");
    const Value& correction = crossed ? call.arg("@P_DATA_POTW_KOR_KLIENT") : call.arg("@DATA_POTW_KOR");
    const Value customer = crossed ? call.arg("@DATA_POTW_KOR") : Value();
    update.bindAll({call.arg("@DATA_OB_PODATK"), correction, customer, id});
    update.run();
    call.setReturn(0);
}

Value dateOf(const Stmt& row, int column) {
    return row.isNull(column) ? Value() : Value(DateTime{row.real(column)});
}

// One row per row of the caller's list, in its order. The list names the
// invoices by their keys in ID_FAKTURY; a row's ID_FIRMY, where the list
// has that field, comes back as it was sent. ZNALEZIONO is "T" for an
// invoice of the company whose correction is confirmed, "N" otherwise.
void listConfirmedCorrections(ProcCall& call) {
    datasets::TClientDataSet list;
    try {
        list.LoadFromXml(call.arg("@P_XML").asString());
    } catch (const datasets::DataSetError& e) {
        raiseError(std::string("XML parsing: ") + e.what());
    }
    if (list.FindField("ID_FAKTURY") < 0) raiseError(cp("Lista faktur nie ma pola ID_FAKTURY"));
    const bool withCompany = list.FindField("ID_FIRMY") >= 0;

    using ado::FieldType;
    ado::RowSet& out = call.rows();
    out.fields = {{"ID_FAKTURY", FieldType::Guid, 38},       {"DATA_OB_PODATK", FieldType::DateTime, 0},
                  {"DATA_POTW_KOR", FieldType::DateTime, 0},  {"NAZWA_FAKTURY", FieldType::String, 20},
                  {"DATA_WYSTAWIENIA", FieldType::DateTime, 0}, {"ID_FIRMY", FieldType::Guid, 38},
                  {"ZNALEZIONO", FieldType::String, 1},       {"DATA_POTW_KOR_KLIENT", FieldType::DateTime, 0}};
    Stmt find(call.db(),
              "SELECT data_ob_podatk, data_potw_kor, transakcja, data_wystawienia, data_potw_kor_klient"
              "  FROM rejestry_sprzedazy WHERE id_klucz_obcy = ? AND id_firmy IS ? ORDER BY id_rejestru");
    for (list.First(); !list.Eof(); list.Next()) {
        Value invoice = list.FieldByName("ID_FAKTURY");
        std::string key;
        if (!invoice.isNull() && normaliseGuid(invoice.asString(), key)) invoice = Value(key);
        std::vector<Value> row(out.fields.size());
        row[0] = invoice;
        row[5] = withCompany ? list.FieldByName("ID_FIRMY") : Value();
        row[6] = Value("N");
        find.reset();
        find.bind(1, invoice).bind(2, call.arg("@P_ID_FIRMY"));
        if (!invoice.isNull() && find.step()) {
            row[1] = dateOf(find, 0);
            row[2] = dateOf(find, 1);
            std::string name = find.text(2);
            if (name.size() > 20) name.resize(20);
            row[3] = Value(name);
            row[4] = dateOf(find, 3);
            row[7] = dateOf(find, 4);
            if (!find.isNull(1)) row[6] = Value("T");
        }
        out.rows.push_back(std::move(row));
    }
}

}  // namespace

void registerVatCorrectionProcedures(Catalogue& c) {
    c.addProcedure("API_POTWIERDZ_KOREKTE_REJESTRU_VAT",
                   "@ID_KLUCZ_OBCY guid, @DATA_OB_PODATK datetime, @DATA_POTW_KOR datetime, "
                   "@P_DATA_POTW_KOR_KLIENT datetime",
                   confirmCorrection);
    c.addProcedure("API_LISTA_POTWIERDZONYCH_KOREKT_XML", "@P_ID_FIRMY dec(10), @P_XML str(max)",
                   listConfirmedCorrections);
}

}  // namespace dravolen::accountingdb
