/*
 * Removes posted registers and compares them with a call's data by running one stored procedure
 * per register kind. The three deletions differ only in the procedure they name and share one
 * helper, which runs it in a transaction and turns an exception into text. The comparisons return
 * the procedure's integer result and let exceptions through, so a database failure cannot be
 * mistaken for a verdict such as -1 or -2. Nothing is kept between calls except what `m` holds.
 */
#include "registers/usuwanie_rejestru_zakupu.h"

#include <exception>

#include "service/wykonanie_procedury.h"

namespace dravolen::registers {
namespace {

// The function returns void, so `blad` is how a caller learns of a failure and must be checked
// before the two outputs are used. They are assigned after the procedure has run, so a failed
// execution leaves them untouched.
void Usun(service::TKsiegowanie& m, const char* komponent, const std::string& idRejestruAlt, std::int32_t idRok,
          Value& numerRejestru, Value& idDokumentuAlt, std::string& blad) {
    // Without this, a message left in the caller's string by an earlier step would make a
    // successful deletion look failed.
    blad.clear();
    try {
        // The in/out parameters get no value from the caller.
        ado::TRADOStoredProc& sp = service::UstawParametry(
            m.sp(komponent), {{"@ID_REJESTRU_ALT", idRejestruAlt}, {"@ID_ROK", idRok}});
        // The run must come before the reads below, because the procedure fills both values in the
        // same `sp` object.
        service::WykonajWTransakcji(m, sp);
        numerRejestru = sp.param("@NUMER_REJESTRU");
        idDokumentuAlt = sp.param("@ID_DOKUMENTU_ALT");
    } catch (const std::exception& e) {
        // The try also covers fetching the procedure and setting its parameters, so the rollback
        // can be reached before the transaction step. The message is taken from `e` afterwards and
        // still names the original failure.
        service::WycofajPoBledzie(m);
        blad = e.what();
    }
}

// The comparison of a register kind whose procedure takes no fiscal year.
int Porownaj(service::TKsiegowanie& m, const char* komponent, const std::string& idRejestruAlt,
             const std::string& transakcja, const std::string& konto, Currency kwota, Currency kwotaNetto,
             Currency kwotaVat) {
    return service::WykonajIZwrocWynik(service::UstawParametry(m.sp(komponent), {{"@ID_REJESTRU_ALT", idRejestruAlt},
                                                                                 {"@TRANSAKCJA", transakcja},
                                                                                 {"@KONTO", konto},
                                                                                 {"@KWOTA", kwota},
                                                                                 {"@KWOTA_NETTO", kwotaNetto},
                                                                                 {"@KWOTA_VAT", kwotaVat}}));
}

}  // namespace

void UsunRejestrZakupu(service::TKsiegowanie& m, const std::string& idRejestruAlt, std::int32_t idRok,
                       Value& numerRejestru, Value& idDokumentuAlt, std::string& blad) {
    Usun(m, "spUsunRejestrRZK_5_8_0", idRejestruAlt, idRok, numerRejestru, idDokumentuAlt, blad);
}

void UsunRejestrZakupuWew(service::TKsiegowanie& m, const std::string& idRejestruAlt, std::int32_t idRok,
                          Value& numerRejestru, Value& idDokumentuAlt, std::string& blad) {
    // The procedure is named RZUE while the interface calls this kind RZW. The fiscal year is
    // passed here, although the comparison of the same kind does without it.
    Usun(m, "spUsunRejestrRZUE", idRejestruAlt, idRok, numerRejestru, idDokumentuAlt, blad);
}

int SprawdzRejestrZakupu(service::TKsiegowanie& m, const std::string& idRejestruAlt, std::int32_t idRok,
                         const std::string& transakcja, const std::string& konto, Currency kwota,
                         Currency kwotaNetto, Currency kwotaVat) {
    // The list is built here and not through Porownaj because this procedure also takes @ID_ROK;
    // adding that parameter to Porownaj would send it to the RZUE and RSE procedures too.
    return service::WykonajIZwrocWynik(service::UstawParametry(m.sp("spSprawdzRejestrZak"),
                                                               {{"@ID_REJESTRU_ALT", idRejestruAlt},
                                                                {"@ID_ROK", idRok},
                                                                {"@TRANSAKCJA", transakcja},
                                                                {"@KONTO", konto},
                                                                {"@KWOTA", kwota},
                                                                {"@KWOTA_NETTO", kwotaNetto},
                                                                {"@KWOTA_VAT", kwotaVat}}));
}

int SprawdzRejestrZakupuWew(service::TKsiegowanie& m, const std::string& idRejestruAlt,
                            const std::string& transakcja, const std::string& konto, Currency kwota,
                            Currency kwotaNetto, Currency kwotaVat) {
    return Porownaj(m, "spSprawdzRZUE", idRejestruAlt, transakcja, konto, kwota, kwotaNetto, kwotaVat);
}

void UsunRejestrEksportowy(service::TKsiegowanie& m, const std::string& idRejestruAlt, std::int32_t idRok,
                           Value& numerRejestru, Value& idDokumentuAlt, std::string& blad) {
    Usun(m, "spUsunRSE_2_5_2", idRejestruAlt, idRok, numerRejestru, idDokumentuAlt, blad);
}

int SprawdzRejestrEksportowy(service::TKsiegowanie& m, const std::string& idRejestruAlt,
                             const std::string& transakcja, const std::string& konto, Currency kwota,
                             Currency kwotaNetto, Currency kwotaVat) {
    return Porownaj(m, "spSprawdzRSE_2_5_2", idRejestruAlt, transakcja, konto, kwota, kwotaNetto, kwotaVat);
}

}  // namespace dravolen::registers
