// The export registers (kind RSE): written, compared and deleted on the
// tables of the sales-type registers.
#include <string>

#include "accountingdb/procedures/families.h"
#include "accountingdb/procedures/sales_register_tables.h"

namespace dravolen::accountingdb {

// Puts the export registers' procedures on the functions shared by the sales-type registers. Each
// handler only passes its call on with the kind "RSE", which sets these registers apart, so a
// change in a shared function reaches the export registers as well. The parameter lists declared
// here are what differs, and they must offer the names that the shared functions read.
void registerExportRegisterProcedures(Catalogue& c) {
    // The export register's deletion answers no profit centre.
    c.addProcedure("USUN_REJESTR_EKSPORTOWY",
                   "@ID_REJESTRU_ALT guid, @ID_ROK int, @NUMER_REJESTRU dec(10) io, @ID_DOKUMENTU_ALT guid io",
                   [](ProcCall& call) { deleteSalesTypeRegister(call, "RSE"); });
    c.addProcedure("API_SPRAWDZ_REJESTR_EKSPORTOWY_TRANS",
                   "@ID_REJESTRU_ALT guid, @TRANSAKCJA str(20), @KONTO str(25), @KWOTA dec(18,2), "
                   "@KWOTA_NETTO dec(18,2), @KWOTA_VAT dec(18,2)",
                   [](ProcCall& call) {
                       // The entries after the kind are parameter names told apart by position
                       // alone, so each must stay in its place and match a name declared above.
                       // The two nullptr entries hold the places for which this procedure declares
                       // no parameter.
                       compareSalesTypeRegister(call, {"RSE", "@ID_REJESTRU_ALT", nullptr, "@TRANSAKCJA", "@KONTO",
                                                       "@KWOTA", "@KWOTA_NETTO", "@KWOTA_VAT", nullptr});
                   });
    // The lists of the later components, which add the booking and VAT
    // rates and the positions' currency amounts.
    c.addProcedure("DODAJ_REJESTR_EKSPORTOWY",
                   "@ID_REJESTRU_ALT guid, @ID_ROK int, @ID_DOKUMENTU_ALT guid, @ID_MPZ dec(10), @ID_MPK dec(10), "
                   "@ID_FIRMY dec(10), @ID_REJESTRU_SLOWNIK dec(10), @NUMER dec(10) io, @TRANSAKCJA str(20), "
                   "@WYROZNIK str(5), @KOREKTA str(20), @KONTO str(25), @ROK dec(4), @MIESIAC dec(2), "
                   "@KOMENTARZ str(30), @DATA_WYSTAWIENIA datetime, @DATA_ODPRAWY_CELNEJ datetime, "
                   "@DATA_POTW_ODPRAWY datetime, @TERMIN_ZAPLATY datetime, @KWOTA dec(18,2), @WALUTA dec(18,2), "
                   "@PLATNOSC str(10), @P_KURS_KSIEG dec(19), @P_KURS_VAT dec(19)",
                   [](ProcCall& call) { addSalesTypeHeader(call, "RSE"); });
    // A position carries its own identifier and names its register by @ID_REJESTRU_ALT, as the
    // header procedure does. Its @P_WYROZNIK holds one character while the header's @WYROZNIK
    // holds five, so the two lists cannot be exchanged.
    c.addProcedure("DODAJ_POZYCJE_REJESTRU_EKSPORTOWEGO",
                   "@ID_POZYCJI_ALT guid, @ID_ROK int, @ID_VAT guid, @ID_REJESTRU_ALT guid, @ID_MPK dec(10), "
                   "@ID_FIRMY dec(10), @ID_MPK_VAT dec(10), @SYMBOL_ST_VAT str(4), @KONTO_NETTO str(25), "
                   "@KWOTA_NETTO dec(18,2), @KONTO_VAT str(25), @KWOTA_VAT dec(18,2), @ROK dec(4), "
                   "@KOMENTARZ str(30), @KOMENTARZ_VAT str(30), @P_WALUTA_NETTO dec(18,2), @P_WALUTA_VAT dec(18,2), "
                   "@P_WYROZNIK str(1), @P_ID_POZA_REJ guid",
                   [](ProcCall& call) { addSalesTypePosition(call, "RSE"); });
}

}  // namespace dravolen::accountingdb
