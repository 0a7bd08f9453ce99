// The contractor dictionary of the sibling contractor service: whether a
// contractor exists, and saving a new one under the session's user.
#include "accountingdb/procedures/families.h"
#include "platform/text/codepage.h"

namespace dravolen::accountingdb {
namespace {

// The columns of a saved contractor and the parameters that carry them, in order.
constexpr const char* kColumns[][2] = {
    {"id_kontrahenta", "@ID_KONTRAHENTA"}, {"nazwa_pelna_1", "@NAZWA_PELNA_1"},
    {"nazwa_pelna_2", "@NAZWA_PELNA_2"},   {"nazwa_skr", "@NAZWA_SKR"},
    {"nip", "@NIP"},                       {"regon", "@REGON"},
    {"dostawca", "@DOSTAWCA"},             {"odbiorca", "@ODBIORCA"},
    {"kontrahent", "@KONTRAHENT"},         {"wspolpracownik", "@WSPOLPRACOWNIK"},
    {"filia", "@FILIA"},                   {"zagraniczny", "@ZAGRANICZNY"},
    {"id_typ_adresu", "@ID_TYP_ADRESU"},   {"kod_poczt", "@KOD_POCZT"},
    {"miasto", "@MIASTO"},                 {"panstwo", "@PANSTWO"},
    {"adres_1", "@ADRES_1"},               {"adres_2", "@ADRES_2"},
};

std::string insertText() {
    std::string columns, places;
    for (const auto& c : kColumns) {
        columns += std::string(c[0]) + ", ";
        places += "?, ";
    }
    return "INSERT INTO kontrahenci (" + columns + "id_uzytkownika) VALUES (" + places + "?)";
}

}  // namespace

void registerContractorProcedures(Catalogue& c) {
    // @ISTNIEJE 1 when the contractor is in the dictionary (identifiers
    // compared without regard to case), 0 when not.
    c.addProcedure("ZNTU_SPRAWDZ_KONTRAHENTA", "@ID_KONTRAHENTA str(36), @ISTNIEJE int out", [](ProcCall& call) {
        Stmt find(call.db(), "SELECT count(*) FROM kontrahenci WHERE id_kontrahenta = ?");
        find.bind(1, call.arg("@ID_KONTRAHENTA"));
        call.setOutput("@ISTNIEJE", Value(find.step() && find.integer(0) > 0 ? 1 : 0));
    });

    // Adds a contractor; an identifier that is there already is refused.
    c.addProcedure("ZNTU_ZAPISZ_KONTRAHENTA",
                   "@ID_KONTRAHENTA str(36), @NAZWA_PELNA_1 str(100), @NAZWA_PELNA_2 str(100), "
                   "@NAZWA_SKR str(40), @NIP str(20), @REGON str(20), @DOSTAWCA str(1), @ODBIORCA str(1), "
                   "@KONTRAHENT str(1), @WSPOLPRACOWNIK str(1), @FILIA int, @ZAGRANICZNY str(1), "
                   "@ID_TYP_ADRESU str(10), @KOD_POCZT str(10), @MIASTO str(50), @PANSTWO str(50), "
                   "@ADRES_1 str(100), @ADRES_2 str(100)",
                   [](ProcCall& call) {
                       Stmt find(call.db(), "SELECT count(*) FROM kontrahenci WHERE id_kontrahenta = ?");
                       find.bind(1, call.arg("@ID_KONTRAHENTA"));
                       if (find.step() && find.integer(0) > 0)
                           raiseError(text::utf8ToCp1250("Kontrahent ") + call.arg("@ID_KONTRAHENTA").asString() +
                                      text::utf8ToCp1250(" jest już w słowniku"));
                       Stmt add(call.db(), insertText());
                       int position = 0;
                       for (const auto& column : kColumns) add.bind(++position, call.arg(column[1]));
                       add.bind(++position, Value(call.session().userId));
                       add.run();
                   });
}

}  // namespace dravolen::accountingdb
