/*
 * Sends the database statements that accompany a register import: a parameterised delete of
 * postings, the log row of a call, and error rows whose text ends in a step code. The delete runs
 * directly on the connection's session and opens no transaction here, so it belongs to whatever
 * the caller has open, while the log row goes through WykonajWTransakcji. Nothing is caught in
 * these functions, so a failure reaches the caller as an exception.
 */
#include "sales/log_importu.h"

#include <algorithm>

#include "platform/ado/param_values.h"
#include "service/sprawdzenia.h"
#include "service/wykonanie_procedury.h"

namespace dravolen::service {

void UsunKsiegowaniaPozarejestrowe(TKsiegowanie& m, const std::string& idRejestruAlt, const std::string& mpz,
                                   BladPozarejestrowych formaBledu) {
    // Both values are bound as parameters of the command; nothing of them
    // is ever written into its text.
    const ado::ParamSpec rejestr{"@ID_REJESTRU_ALT", ado::ParamType::Guid, 0, 0, ado::Direction::Input};
    // Each spec is used twice below, once to fit the value and once in the request itself, so a
    // change of type or width is made only here.
    const ado::ParamSpec centrum{"@MPZ", ado::ParamType::String, 10, 0, ado::Direction::Input};
    ado::TextRequest polecenie;
    polecenie.text = PolecenieUsunieciaPozarejestrowych(formaBledu);
    polecenie.params = {{rejestr, ado::conformToParam(rejestr, Value(idRejestruAlt))},
                        {centrum, ado::conformToParam(centrum, Value(mpz))}};
    // No result set is asked for and no count is returned, so the caller learns of trouble only
    // through an exception.
    polecenie.wantRows = false;
    // The request is built by hand, so the connection's time limit has to be copied into it.
    polecenie.timeoutSeconds = m.conn.commandTimeout;
    m.conn.session().executeText(polecenie);
}

void ZapiszLogImportuRS(TKsiegowanie& m, const LogImportuRS& w) {
    WykonajWTransakcji(m, UstawParametry(m.sp("spDodajRS_log"), {{"@ID_IMPORTU", w.idImportu},
                                                                  {"@ID_REJESTRU_ALT", w.idRejestruAlt},
                                                                  {"@SYMBOL_DOKUMENTU", w.symbolDokumentu},
                                                                  {"@SYMBOL_REJESTRU", w.symbolRejestru},
                                                                  {"@MPZ", w.mpz},
                                                                  {"@MPK", w.mpk},
                                                                  {"@ID_FIRMY", w.idFirmy},
                                                                  {"@TRANSAKCJA", w.transakcja},
                                                                  {"@WYROZNIK", w.wyroznik},
                                                                  {"@KOREKTA", w.korekta},
                                                                  {"@KONTO", w.konto},
                                                                  {"@KOMENTARZ", w.komentarz},
                                                                  {"@DATA_WYSTAWIENIA", w.dataWystawienia},
                                                                  {"@DATA_SPRZEDAZY", w.dataSprzedazy},
                                                                  {"@DATA_OB_PODATK", w.dataObPodatk},
                                                                  {"@DATA_POTW_KOR", w.dataPotwKor},
                                                                  {"@TERMIN_ZAPLATY", w.terminZaplaty},
                                                                  {"@KWOTA", w.kwota},
                                                                  {"@PLATNOSC", w.platnosc}}));
}

void ZapiszBladKrokuImportu(TKsiegowanie& m, const Value& idImportu, const std::string& tekst,
                            std::string_view kodKroku) {
    // The row holds 255 characters: a longer text gives way, so that the
    // step code stays at its end.
    constexpr std::size_t szerokoscBledu = 255;
    // The min keeps the unsigned subtraction from wrapping when the code is longer than the row.
    // With "[1]" the room is 255 - 3 = 252, so a text of 300 characters keeps its first 252 and
    // the row is exactly 255 long; a text of 100 is kept whole and gives 103.
    const std::size_t miejsce = szerokoscBledu - std::min(kodKroku.size(), szerokoscBledu);
    ZapiszBladImportuRS(m, idImportu, tekst.substr(0, miejsce) + std::string(kodKroku));
}

}  // namespace dravolen::service
