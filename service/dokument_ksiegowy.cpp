/*
 * Fills the parameters of the module's stored procedures for accounts and accounting documents,
 * runs them and reads results back from the same component. Account checks and document inserts go
 * through WykonajWTransakcji, while the lookup by foreign number calls execProc directly. Filling
 * a document's parameters is separate from running it, so a caller can do the first without the
 * second.
 */
#include "service/dokument_ksiegowy.h"

#include "platform/com/guid.h"
#include "service/wykonanie_procedury.h"

namespace dravolen::service {

// Each call generates a new identifier and returns it as formatted text; keep the result if the
// same one is needed again.
Value NowyGuid() { return Value(com::formatGuid(com::generateGuid())); }

// The account's identifier is whatever the procedure leaves in @PID_KONTA. That parameter and
// @PID_ROK go in as Null, and the value put in @PID_ROK is not handed back.
Value SprawdzUtworzKonto(TKsiegowanie& m, std::int32_t idFirmy, const Value& konto, std::int32_t rok,
                         std::int32_t miesiac) {
    ado::TRADOStoredProc& sp = UstawParametry(m.sp("spSprawdzKonto"), {{"@PID_FIRMY", idFirmy},
                                                                      {"@PKONTO", konto},
                                                                      {"@PROK", rok},
                                                                      {"@PMIESIAC", miesiac},
                                                                      {"@PID_ROK", Value()},
                                                                      {"@PID_KONTA", Value()}});
    WykonajWTransakcji(m, sp);
    // Read only after the run, since before it the parameter still holds the Null set above.
    return sp.param("@PID_KONTA");
}

// Nothing is read back from the procedure, so a caller that needs the document's identifier must
// supply it in d.idDokumentuAlt.
void DodajDokumentKsiegowy(TKsiegowanie& m, const NowyDokumentKsiegowy& d) {
    WykonajWTransakcji(m, UstawDokumentKsiegowy(m, d));
}

// Only sets the parameters; nothing reaches the database until the caller runs the returned
// component. The reference is to the component itself, so setting another document before that run
// replaces these values.
ado::TRADOStoredProc& UstawDokumentKsiegowy(TKsiegowanie& m, const NowyDokumentKsiegowy& d) {
    return UstawParametry(m.sp("spDodajDokumentKsiegowy_5_8_0"),
                                         {{"@ID_DOKUMENTU_ALT", d.idDokumentuAlt},
                                          {"@ID_FIRMY", d.idFirmy},
                                          {"@ID_MPZ", d.idMpz},
                                          {"@DATA_WYSTAWIENIA", d.dataWystawienia},
                                          {"@SYMBOL_DOKUMENTU", d.symbolDokumentu},
                                          {"@TYP_DOKUMENTU", d.typDokumentu},
                                          {"@ROK", d.rok},
                                          {"@MIESIAC", d.miesiac},
                                          {"@NR_RAP", d.nrRap},
                                          {"@SYMBOL_KASY", d.symbolKasy},
                                          {"@DATA_ZAMKNIECIA_RK", d.dataZamknieciaRK},
                                          {"@SYMBOL_WALUTY", d.symbolWaluty},
                                          {"@KURS", d.kurs},
                                          {"@ID_RACHUNKU_WB", d.idRachunkuWB},
                                          {"@NUMER_WB", d.numerWB},
                                          {"@OPIS", d.opis},
                                          {"@NR_OBCY", d.nrObcy}});
}

// @ID_DOKUMENTU_ALT works both ways: idDokumentu goes in through it and the returned identifier
// comes out of it. The incoming value of ilosc is ignored, as @ILOSC starts as Null.
Value ZwrocDokumentNrObcy(TKsiegowanie& m, std::int32_t idFirmy, const Value& idMpz, const std::string& symbol,
                          DateTime dataWystawienia, std::int32_t rok, std::int32_t miesiac, const Value& idDokumentu,
                          Value& ilosc, const std::string& nrObcy) {
    ado::TRADOStoredProc& sp = UstawParametry(m.sp("spZwrocDokumentNrObcy_5_8_0"),
                                                      {{"@ID_FIRMY", idFirmy},
                                                       {"@ID_MPZ", idMpz},
                                                       {"@SYMBOL_DOKUMENTU", symbol},
                                                       {"@DATA_WYSTAWIENIA", dataWystawienia},
                                                       {"@ROK", rok},
                                                       {"@MIESIAC", miesiac},
                                                       {"@NR_OBCY", nrObcy},
                                                       {"@ID_DOKUMENTU_ALT", idDokumentu},
                                                       {"@ILOSC", Value()}});
    sp.execProc();
    // Assigned after the call, so if execProc throws, the caller's ilosc keeps its old value.
    ilosc = sp.param("@ILOSC");
    return sp.param("@ID_DOKUMENTU_ALT");
}

}  // namespace dravolen::service
