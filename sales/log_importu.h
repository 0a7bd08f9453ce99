#pragma once
// The clean-up of stray postings before a sales register is written, and the
// import log of the sales-type registers: one row per call, error rows
// carrying the step code of the failed step.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/value/value.h"
#include "sales/polecenie_pozarejestrowe.h"

namespace dravolen::service {

class TKsiegowanie;

// Deletes the postings still filed under the register's own identifier and
// the call's profit centre, in one parameterised command within the caller's
// transaction. Raises the database's message on failure (the caller rolls back).
void UsunKsiegowaniaPozarejestrowe(TKsiegowanie& m, const std::string& idRejestruAlt, const std::string& mpz,
                                   BladPozarejestrowych formaBledu = BladPozarejestrowych::Numer700013);

// Step codes appended directly to the text of an import-error row.
namespace KodKrokuImportu {
inline constexpr std::string_view RejestrNiezgodny = "[1]";     // step 12: posted, but differs
inline constexpr std::string_view KontoBrutto = "[2]";          // step 18: gross account
inline constexpr std::string_view KontoNetto = "[3]";           // step 18: a net account
inline constexpr std::string_view KontoVat = "[4]";             // step 18: a VAT account
inline constexpr std::string_view Rejestr = "[5]";              // steps 18, 20, 21: header, positions
inline constexpr std::string_view Ksiegowania = "[6]";          // step 22 and the automatic entry
inline constexpr std::string_view Transakcje = "[7]";           // step 23 and the related transactions
}  // namespace KodKrokuImportu

// One row of the import log (LOG_IMPORT_REJESTRY_SPRZEDAZY), with the values
// a register call sends. Texts in Windows-1250; Null dates pass as Null.
struct LogImportuRS {
    Value idImportu;  // the call's new GUID text
    Value idRejestruAlt;
    std::string symbolDokumentu;
    std::string symbolRejestru;
    std::string mpz;
    std::string mpk;
    std::int32_t idFirmy = 0;
    std::string transakcja;
    std::string wyroznik;
    Value korekta;  // the caller's variant: Null stays Null
    std::string konto;
    std::string komentarz;
    Value dataWystawienia;
    Value dataSprzedazy;
    Value dataObPodatk;
    Value dataPotwKor;
    Value terminZaplaty;
    Currency kwota;
    Value platnosc;  // Null for the sales registers
};

// Writes the call's import-log row (step 17) in its own transaction; a
// failure is raised with the database's message and the caller rolls back.
void ZapiszLogImportuRS(TKsiegowanie& m, const LogImportuRS& wiersz);

// Writes the error row: the step's text followed directly by its step code;
// a text too long for the row is cut before the code, which always stays.
void ZapiszBladKrokuImportu(TKsiegowanie& m, const Value& idImportu, const std::string& tekst,
                            std::string_view kodKroku);

}  // namespace dravolen::service
