// The procedures of the generic XML requests. Each keeps the request it
// received; the three delivery-date procedures answer one row with the
// 8-bit column DANE, the general one its wide output @P_DANE_WY.
#include <string>

#include "accountingdb/procedures/families.h"
#include "platform/text/codepage.h"

namespace dravolen::accountingdb {
namespace {

void keep(ProcCall& call, const char* procedure) {
    Stmt add(call.db(), "INSERT INTO zadania_xml (procedura, dane_we) VALUES (?, ?)");
    add.bind(1, Value(procedure)).bind(2, call.arg("@P_DANE_WE"));
    add.run();
}

void answerRow(ProcCall& call, std::string dane) {
    ado::RowSet& rows = call.rows();
    rows.fields = {{"DANE", ado::FieldType::String, 0}};
    rows.rows.push_back({Value(std::move(dane))});
}

// The delivery dates the registers posted by one procedure carry, as the
// wholesale system asks for them.
void deliveryDatesForWholesale(ProcCall& call) {
    keep(call, "API_DATA_DOSTAWY_Z_FK_DO_HURT_POBIERZ_2");
    Stmt find(call.db(),
              "SELECT h.id_rejestru_alt, r.numer, h.data_dostawy FROM rejestry_sprzedazy_hurt h"
              " JOIN rejestry_sprzedazy r ON r.id_rejestru_alt = h.id_rejestru_alt ORDER BY r.id_rejestru");
    std::string xml = "<FKDataDostawy>";
    while (find.step()) {
        xml += "<Rejestr Id=\"" + find.text(0) + "\" Numer=\"" + find.value(1).debugText() + "\"";
        if (!find.isNull(2)) xml += " DataDostawy=\"" + Value(DateTime{find.real(2)}).debugText() + "\"";
        xml += "/>";
    }
    answerRow(call, xml + "</FKDataDostawy>");
}

// A request the database takes in and acknowledges with its length.
void acknowledge(ProcCall& call, const char* procedure, const char* tag) {
    keep(call, procedure);
    answerRow(call, std::string("<") + tag + " Przyjeto=\"" +
                        std::to_string(call.arg("@P_DANE_WE").asWString().size()) + "\"/>");
}

// The general request: answered with the request inside, in wide text.
void generalRequest(ProcCall& call) {
    keep(call, "API_WYKONAJ_XML_WE_WY");
    call.setOutput("@P_DANE_WY", Value(u"<Odpowiedz>" + call.arg("@P_DANE_WE").asWString() + u"</Odpowiedz>"));
}

}  // namespace

void registerXmlRequestProcedures(Catalogue& c) {
    c.addProcedure("API_DATA_DOSTAWY_Z_FK_DO_HURT_POBIERZ_2", "@P_DANE_WE wstr(max)", deliveryDatesForWholesale);
    c.addProcedure("API_DATA_DOSTAWY_Z_HURT_DO_FK_2", "@P_DANE_WE wstr(max)", [](ProcCall& call) {
        acknowledge(call, "API_DATA_DOSTAWY_Z_HURT_DO_FK_2", "HurtDataDostawyPrzyjeta");
    });
    c.addProcedure("API_DATA_DOSTAWY_KOMENTARZ_Z_HURT_DO_FK", "@P_DANE_WE wstr(max)", [](ProcCall& call) {
        acknowledge(call, "API_DATA_DOSTAWY_KOMENTARZ_Z_HURT_DO_FK", "HurtDataDostawyKomentarzPrzyjety");
    });
    c.addProcedure("API_WYKONAJ_XML_WE_WY", "@P_DANE_WE wstr(max), @P_DANE_WY wstr(max) io", generalRequest);
}

}  // namespace dravolen::accountingdb
