#pragma once
// What several postings write the same way: a new GUID identifier, an
// account looked up (and created) in its own transaction, and a new
// accounting-document header with the defaults of the register and
// document postings.
#include <cstdint>
#include <string>

#include "platform/value/value.h"

namespace dravolen::ado {
class TRADOStoredProc;
}

namespace dravolen::service {

class TKsiegowanie;

// A new identifier as GUID text in braces, upper case.
Value NowyGuid();

// SPRAWDZ_UTWORZ_KONTO (spSprawdzKonto) for one account of the company's
// booking period, between RozpocznijTransakcje and ZatwierdzTransakcje;
// @PID_ROK and @PID_KONTA go as Null; answers the account's identifier. A
// failure is raised with the transaction left open: the caller rolls it
// back before it reports.
Value SprawdzUtworzKonto(TKsiegowanie& m, std::int32_t idFirmy, const Value& konto, std::int32_t rok,
                         std::int32_t miesiac);

// The header of a new accounting document. The fields left as they are
// give the common defaults: no cash report, cash desk, closing date, bank
// account or statement number, "PLN" at rate 0, an empty description and
// an empty foreign number.
struct NowyDokumentKsiegowy {
    Value idDokumentuAlt;
    std::int32_t idFirmy = 0;
    Value idMpz;
    Value dataWystawienia;
    std::string symbolDokumentu;
    std::string typDokumentu;
    std::int32_t rok = 0;
    std::int32_t miesiac = 0;
    Value nrRap;
    Value symbolKasy;
    Value dataZamknieciaRK;
    Value symbolWaluty = Value("PLN");
    Value kurs = Value(Currency{});
    Value idRachunkuWB;
    Value numerWB;
    Value opis = Value(std::string());
    Value nrObcy = Value(std::string());
};

// spDodajDokumentKsiegowy_5_8_0 with the header's values set, for a caller
// that runs it inside a transaction of its own making.
ado::TRADOStoredProc& UstawDokumentKsiegowy(TKsiegowanie& m, const NowyDokumentKsiegowy& dokument);

// API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY (spDodajDokumentKsiegowy_5_8_0) in a
// transaction of its own. A failure is raised with the transaction left
// open: the caller rolls it back before it reports.
void DodajDokumentKsiegowy(TKsiegowanie& m, const NowyDokumentKsiegowy& dokument);

// API_ZWROC_DOKUMENT_NR_OBCY (spZwrocDokumentNrObcy_5_8_0): the accounting
// document of a company, profit centre, symbol, issue date, period and
// foreign number (empty for the registers' documents), starting from
// `idDokumentu`; answers the document found and, in `ilosc`, how many there
// are. A failure is raised.
Value ZwrocDokumentNrObcy(TKsiegowanie& m, std::int32_t idFirmy, const Value& idMpz, const std::string& symbol,
                          DateTime dataWystawienia, std::int32_t rok, std::int32_t miesiac, const Value& idDokumentu,
                          Value& ilosc, const std::string& nrObcy = {});

}  // namespace dravolen::service
