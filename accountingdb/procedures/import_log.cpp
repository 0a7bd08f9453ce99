// The import log of the sales-type registers: one row per call and the
// error rows of its failed steps.
#include "accountingdb/procedures/families.h"

namespace dravolen::accountingdb {

// Registers two procedures that share nothing but the import id the caller passes to both. Neither
// looks for the other's row, so an error row can be stored for an import that has no register row
// here.
void registerImportLogProcedures(Catalogue& c) {
    // One error row of an import; the text comes cut to the 255 of @BLAD.
    c.addProcedure("LOG_IMPORT_RS_ZAPISZ_BLAD", "@ID_IMPORTU guid, @BLAD str(255)", [](ProcCall& call) {
        Stmt add(call.db(), "INSERT INTO log_import_bledy (id_importu, blad) VALUES (?, ?)");
        add.bind(1, call.arg("@ID_IMPORTU")).bind(2, call.arg("@BLAD"));
        add.run();
    });

    // The row of one register call, with the values it names.
    c.addProcedure(
        "LOG_IMPORT_REJESTRY_SPRZEDAZY",
        "@ID_IMPORTU guid, @ID_REJESTRU_ALT guid, @SYMBOL_DOKUMENTU str(4), @SYMBOL_REJESTRU str(6), @MPZ str(10), "
        "@MPK str(10), @ID_FIRMY dec(10), @TRANSAKCJA str(20), @WYROZNIK str(5), @KOREKTA str(20), @KONTO str(25), "
        "@KOMENTARZ str(30), @DATA_WYSTAWIENIA datetime, @DATA_SPRZEDAZY datetime, @DATA_OB_PODATK datetime, "
        "@DATA_POTW_KOR datetime, @TERMIN_ZAPLATY datetime, @KWOTA dec(18,2), @PLATNOSC dec(1)",
        [](ProcCall& call) {
            // This table is the only link between columns and parameters: it gives both the column
            // list and the binding order below. A new pair also needs its parameter in the
            // declaration above. The column names go into the SQL text itself, so they must stay
            // constants.
            static const char* const columns[][2] = {
                {"id_importu", "@ID_IMPORTU"},         {"id_rejestru_alt", "@ID_REJESTRU_ALT"},
                {"symbol_dokumentu", "@SYMBOL_DOKUMENTU"}, {"symbol_rejestru", "@SYMBOL_REJESTRU"},
                {"mpz", "@MPZ"},                       {"mpk", "@MPK"},
                {"id_firmy", "@ID_FIRMY"},             {"transakcja", "@TRANSAKCJA"},
                {"wyroznik", "@WYROZNIK"},             {"korekta", "@KOREKTA"},
                {"konto", "@KONTO"},                   {"komentarz", "@KOMENTARZ"},
                {"data_wystawienia", "@DATA_WYSTAWIENIA"}, {"data_sprzedazy", "@DATA_SPRZEDAZY"},
                {"data_ob_podatk", "@DATA_OB_PODATK"}, {"data_potw_kor", "@DATA_POTW_KOR"},
                {"termin_zaplaty", "@TERMIN_ZAPLATY"}, {"kwota", "@KWOTA"},
                {"platnosc", "@PLATNOSC"}};
            // Only the import id is required here, and it is checked before the SQL is built; the
            // other arguments may be Null and are bound as such.
            if (call.arg("@ID_IMPORTU").isNull()) raiseError("Cannot insert the value NULL into column 'ID_IMPORTU'.");
            std::string names, marks;
            // The empty test keeps a comma from leading the list: after two pairs, names is
            // "id_importu, id_rejestru_alt" and marks is "?, ?".
            for (const auto& column : columns) {
                names += (names.empty() ? "" : ", ") + std::string(column[0]);
                marks += marks.empty() ? "?" : ", ?";
            }
            Stmt add(call.db(), "INSERT INTO log_import_rs (" + names + ") VALUES (" + marks + ")");
            int position = 1;
            // The same array is walked in the same order, so the nth marker gets the nth column's
            // argument; positions count from 1.
            for (const auto& column : columns) add.bind(position++, call.arg(column[1]));
            add.run();
        });
}

}  // namespace dravolen::accountingdb
