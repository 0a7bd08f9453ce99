/*
 * Writes packet fields and copies a posting row into stored-procedure parameters; executing the
 * procedure is left to the caller.
 */
#include "sales/wiersze_sprzedazy.h"

#include "service/pakiety.h"
#include "service/wykonanie_procedury.h"

namespace dravolen::sales {

// The write lands in whichever row the dataset is on at that moment, since the object keeps only a
// pointer to the dataset; moving the cursor redirects it.
void WierszPakietu::zapisz(std::string_view nazwa, const Value& wartosc) {
    service::ZapiszPoleWiersza(*cds_, nazwa, wartosc);
}

void UstawKsiegowanieKlucza(ado::TRADOStoredProc& sp, const Value& idDokumentuAlt, const Value& idKluczObcy,
                            const std::string& mpz, const WierszKsiegowania& wiersz) {
    // Key and profit centre come from the arguments, not from the row, so the packet needs no
    // ID_KLUCZ_OBCY column here. The thirteen fields that are read must exist.
    service::UstawParametry(sp, {{"@ID_DOKUMENTU_ALT", idDokumentuAlt},
                                 {"@ID_KSIEGOWANIA_ALT", wiersz.ID_KSIEGOWANIA_ALT()},
                                 {"@ID_KLUCZ_OBCY", idKluczObcy},
                                 {"@MPZ", mpz},
                                 {"@KONTO", wiersz.KONTO()},
                                 {"@KWOTA_WN", wiersz.KWOTA_WN()},
                                 {"@KWOTA_MA", wiersz.KWOTA_MA()},
                                 {"@MPK", wiersz.MPK()},
                                 {"@KOMENTARZ", wiersz.KOMENTARZ()},
                                 {"@WYROZNIK", wiersz.WYROZNIK()},
                                 {"@TRANSAKCJA", wiersz.TRANSAKCJA()},
                                 {"@KOREKTA", wiersz.KOREKTA()},
                                 {"@TERMIN_ZAPLATY", wiersz.TERMIN_ZAPLATY()},
                                 {"@DATA_WYSTAWIENIA", wiersz.DATA_WYSTAWIENIA()},
                                 {"@ID_KSIEGOWANIA_RK", wiersz.ID_KSIEGOWANIA_RK()},
                                 {"@AUTO", wiersz.AUTO()}});
}

}  // namespace dravolen::sales
