#pragma once
// What the step-by-step register postings of the sales, export and
// purchase families share: the parameters every one of their methods has
// (and those of every register method), the answer of the sales-type registers (RS, RSW, RSE), and the inputs
// that their header, position and new-document components take alike. An
// engine sets what its family adds on top of these.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/ado/stored_proc.h"
#include "platform/datasets/client_dataset.h"
#include "platform/value/value.h"
#include "service/dokument_ksiegowy.h"
#include "service/wyniki.h"

namespace dravolen::service {

// The parameters that every register method has (the internal and
// tax-free registers' too), named as the interface names them: a family's
// record derives from it and is filled by name. Texts in Windows-1250.
struct RdzenParametrowRejestru {
    std::string plogin;
    std::string pSYMBOL_DOKUMENTU;
    std::int32_t pMIESIAC = 0;
    std::int32_t pROK = 0;
    DateTime pDATA_WYSTAWIENIA_DOK;
    std::string pSYMBOL_REJESTRU;
    std::string pMPZ;
    std::int32_t pID_FIRMY = 0;
    std::string pTRANSAKCJA;
    std::string pKOMENTARZ;
    DateTime pDATA_WYSTAWIENIA;
    Currency pKWOTA;
    std::string pWERYFIKACJA;
};

// What the register methods of the sales, export and purchase families add
// to them all.
struct ParametryRejestru : RdzenParametrowRejestru {
    std::string pTYP_DOKUMENTU;
    std::string pMPK;
    std::string pWYROZNIK;
    Value pKOREKTA;
    std::string pKONTO;
    DateTime pTERMIN_ZAPLATY;
    std::string pAKTUALIZUJ;
    std::string pSPRZEDAWCA;
};

// What a sales-type register adds: its positions as the caller sent them,
// the foreign key, and the currency with its rates (@KURS of a new
// document in the versions that have it, the booking and VAT rates in
// the later ones).
struct ParametryRejestruTypuSprzedazy : ParametryRejestru {
    std::u16string_view pPozycje;
    Value pID_KLUCZ_OBCY;
    Currency pWALUTA;
    std::string pSYMBOL_WALUTY;
    Currency pKURS;
    Currency pKURS_KSIEG;
    Currency pKURS_VAT;
};

// What a sales-type posting gives back. The two identifiers come in with
// the caller's values and go back whatever the outcome.
struct WynikRejestruTypuSprzedazy {
    std::string pblad;  // Windows-1250
    std::int32_t wynik = WynikBlad;
    Value pID_REJESTRU_ALT;
    Value pID_DOKUMENTU_ALT;
};

// The identifiers a register header is written with: the register's own,
// the fiscal year, the document, the profit and cost centres, the
// register dictionary's entry and the number (Null: a new one).
struct IdentyfikatoryNaglowka {
    Value idRejestru;
    std::int32_t idRok = 0;
    Value idDokumentu;
    Value idMpz, idMpk, idRejestruSlownik, numer;
};

// Begins the header component's execution with the inputs every family's
// header takes: @ID_REJESTRU_ALT to @DATA_WYSTAWIENIA, @TERMIN_ZAPLATY and
// @KWOTA. The family's own inputs are set after it.
ado::TRADOStoredProc& UstawNaglowekRejestru(ado::TRADOStoredProc& sp, const ParametryRejestru& p,
                                            const IdentyfikatoryNaglowka& id);

// Begins a position component's execution with the inputs every family's
// position takes from its row: new position and VAT identifiers (in that
// order), the register, the year, the row's cost centres, VAT rate,
// accounts and amounts.
template <class Wiersz>
ado::TRADOStoredProc& UstawPozycjeRejestru(ado::TRADOStoredProc& sp, const Wiersz& wiersz, const Value& idRejestru,
                                           std::int32_t idRok) {
    sp.beginExecution();
    sp.setParam("@ID_POZYCJI_ALT", NowyGuid());
    sp.setParam("@ID_ROK", idRok);
    sp.setParam("@ID_VAT", NowyGuid());
    sp.setParam("@ID_REJESTRU_ALT", idRejestru);
    sp.setParam("@ID_MPK", wiersz.ID_MPK_NETTO());
    sp.setParam("@ID_MPK_VAT", wiersz.ID_MPK_VAT());
    sp.setParam("@SYMBOL_ST_VAT", wiersz.SYMBOL_ST_VAT());
    sp.setParam("@KONTO_NETTO", wiersz.KONTO_NETTO());
    sp.setParam("@KWOTA_NETTO", wiersz.KWOTA_NETTO());
    sp.setParam("@KONTO_VAT", wiersz.KONTO_VAT());
    sp.setParam("@KWOTA_VAT", wiersz.KWOTA_VAT());
    return sp;
}

// A sales-type position: the inputs above, the company, @ROK as the family
// gives it, the row's comments and, where the component takes them, the
// currency amounts with the "D" kind and, outside PLN, an off-register
// identifier of its own.
template <class Wiersz>
ado::TRADOStoredProc& UstawPozycjeTypuSprzedazy(ado::TRADOStoredProc& sp, const Wiersz& wiersz,
                                                const IdentyfikatoryNaglowka& id, std::int32_t idFirmy,
                                                const Value& rok, bool waluty, bool pln) {
    UstawPozycjeRejestru(sp, wiersz, id.idRejestru, id.idRok);
    sp.setParam("@ID_FIRMY", idFirmy);
    sp.setParam("@ROK", rok);
    sp.setParam("@KOMENTARZ", wiersz.KOMENTARZ_NETTO());
    sp.setParam("@KOMENTARZ_VAT", wiersz.KOMENTARZ_VAT());
    if (waluty) {
        sp.setParam("@P_WALUTA_NETTO", wiersz.WALUTA_NETTO());
        sp.setParam("@P_WALUTA_VAT", wiersz.WALUTA_VAT());
        sp.setParam("@P_WYROZNIK", "D");
        sp.setParam("@P_ID_POZA_REJ", pln ? Value() : NowyGuid());
    }
    return sp;
}

// The net and VAT totals of a packet's positions.
template <class Wiersz>
std::pair<Currency, Currency> SumyPozycji(datasets::TClientDataSet& pozycje) {
    std::pair<Currency, Currency> sumy;
    for (pozycje.First(); !pozycje.Eof(); pozycje.Next()) {
        const Wiersz wiersz(pozycje);
        sumy.first.scaled += wiersz.KWOTA_NETTO().asCurrency().scaled;
        sumy.second.scaled += wiersz.KWOTA_VAT().asCurrency().scaled;
    }
    return sumy;
}

// The new accounting document of a register, of its kind, with the call's
// company, issue date, symbol and period.
NowyDokumentKsiegowy DokumentRejestru(const RdzenParametrowRejestru& p, const Value& idDokumentu, const Value& idMpz,
                                      const std::string& typ);

// The refusal of a register posted before under the identifier with other
// header fields or other positions (WynikSprawdzeniaRejestru), in
// Windows-1250; empty for any other answer of the comparison.
std::string NiezgodnyRejestr(int odpowiedz, const std::string& idRejestru);

}  // namespace dravolen::service
