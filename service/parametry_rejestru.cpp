/*
 * Shared pieces of posting a register: filling the header procedure's parameters, building the
 * record of the register's accounting document, and wording the refusal of a register already
 * posted with different content. Nothing is executed here; callers get the prepared objects back.
 */
#include "service/parametry_rejestru.h"

#include "platform/text/codepage.h"

namespace dravolen::service {

ado::TRADOStoredProc& UstawNaglowekRejestru(ado::TRADOStoredProc& sp, const ParametryRejestru& p,
                                            const IdentyfikatoryNaglowka& id) {
    // Comes before the first setParam, as the start of a new execution. The same sp is returned so
    // that the caller can go on with it.
    sp.beginExecution();
    sp.setParam("@ID_REJESTRU_ALT", id.idRejestru);
    sp.setParam("@ID_ROK", id.idRok);
    sp.setParam("@ID_DOKUMENTU_ALT", id.idDokumentu);
    sp.setParam("@ID_MPZ", id.idMpz);
    sp.setParam("@ID_MPK", id.idMpk);
    sp.setParam("@ID_FIRMY", p.pID_FIRMY);
    sp.setParam("@ID_REJESTRU_SLOWNIK", id.idRejestruSlownik);
    sp.setParam("@NUMER", id.numer);
    sp.setParam("@TRANSAKCJA", p.pTRANSAKCJA);
    sp.setParam("@WYROZNIK", p.pWYROZNIK);
    sp.setParam("@KOREKTA", p.pKOREKTA);
    sp.setParam("@KONTO", p.pKONTO);
    sp.setParam("@ROK", p.pROK);
    sp.setParam("@MIESIAC", p.pMIESIAC);
    sp.setParam("@KOMENTARZ", p.pKOMENTARZ);
    sp.setParam("@DATA_WYSTAWIENIA", p.pDATA_WYSTAWIENIA);
    sp.setParam("@TERMIN_ZAPLATY", p.pTERMIN_ZAPLATY);
    sp.setParam("@KWOTA", p.pKWOTA);
    return sp;
}

NowyDokumentKsiegowy DokumentRejestru(const RdzenParametrowRejestru& p, const Value& idDokumentu, const Value& idMpz,
                                      const std::string& typ) {
    NowyDokumentKsiegowy d;
    d.idDokumentuAlt = idDokumentu;
    d.idFirmy = p.pID_FIRMY;
    d.idMpz = idMpz;
    // Takes the document's own date, pDATA_WYSTAWIENIA_DOK, while the register header above uses
    // pDATA_WYSTAWIENIA.
    d.dataWystawienia = p.pDATA_WYSTAWIENIA_DOK;
    d.symbolDokumentu = p.pSYMBOL_DOKUMENTU;
    d.typDokumentu = typ;
    d.rok = p.pROK;
    d.miesiac = p.pMIESIAC;
    return d;
}

// InnyNaglowek with identifier "15" gives the header text ending in "-> 15". An answer other than
// the two tested gives the empty text, meaning no mismatch to report.
std::string NiezgodnyRejestr(int odpowiedz, const std::string& idRejestru) {
    const char* tekst = nullptr;
    if (odpowiedz == WynikSprawdzeniaRejestru::InnyNaglowek)
        tekst = "Rejestr o podanym identyfikatorze został już zaksięgowany ale ma niezgodne pola "
                "\"TRANSAKCJA\", \"KONTO\" lub \"KWOTA\" -> ";
    else if (odpowiedz == WynikSprawdzeniaRejestru::InnePozycje)
        tekst = "Rejestr o podanym identyfikatorze został już zaksięgowany ale ma niezgodne pozycje rejestru -> ";
    return tekst ? text::utf8ToCp1250(tekst) + idRejestru : std::string();
}

}  // namespace dravolen::service
