#pragma once
// The checks and lookups that the posting methods share. Each runs on the
// connection the caller has logged in on and leaves it open.
#include <cstdint>
#include <string>

#include "platform/value/value.h"

namespace dravolen::service {

class TKsiegowanie;

// The database-version check: answers 0 at once, touching nothing.
int SprawdzWersjeVAMFK(TKsiegowanie& m, const std::string& plogin, std::u16string& pblad);

// Reads one named setting of the database (POBIERZ_WD) into `wartosc` and
// answers 0; on a failure answers -1 with the message in `blad` (also
// logged under "PobierzWD") and leaves `wartosc` as it was.
int PobierzWD(TKsiegowanie& m, const std::string& nazwa, const Value& idFirmy, std::string& wartosc,
              std::u16string& blad);

// Answers 0 when nothing is posted under the caller's key, anything else
// when it is; a database failure is raised.
int SprawdzKluczeObce(TKsiegowanie& m, const Value& idKluczObcy, const std::string& mpz,
                      std::int32_t idFirmy);

// Writes one error row of the import log in its own transaction; a failure
// is rolled back and dropped.
void ZapiszBladImportuRS(TKsiegowanie& m, const Value& idImportu, const std::string& tekst);

// Answers the document dictionary's verdict on a symbol and type
// (WynikSlownikaDokumentow); a database failure is raised.
int SprawdzDokumentSlownik(TKsiegowanie& m, std::int32_t idFirmy, const std::string& symbol,
                           const std::string& typ);

// The refusals of the dictionaries, in Windows-1250, empty when the symbol
// was found: of API_ZWROC_ID_REJESTRU's count (0 no register of the
// symbol, 2 one of another type) and of the document dictionary's verdict
// (WynikSlownikaDokumentow). Another type's refusal names the symbol and
// the type as the call gave it.
std::string OdmowaSlownikaRejestrow(int ilosc, const std::string& symbol, const std::string& typ);
std::string OdmowaSlownikaDokumentow(int odpowiedz, const std::string& symbol, const std::string& typ);

// The identifier API_ZWROC_ID_MPZ (spZwrocIdMpz) answers for a profit- or
// cost-centre symbol (Null when there is none); a database failure is
// raised.
Value ZwrocIdMpz(TKsiegowanie& m, std::int32_t idFirmy, const std::string& symbol);

// Deletes an accounting document left without postings; `blad` is empty on
// success and holds the failure's message otherwise. Raises nothing.
void UsunPustyDokument(TKsiegowanie& m, const std::string& idDokumentuAlt, std::string& blad);

// Answers non-zero when the accounting document exists; a database failure
// is raised.
int SprawdzDokument(TKsiegowanie& m, const std::string& idDokumentuAlt);

}  // namespace dravolen::service
