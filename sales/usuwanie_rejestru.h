#pragma once
// Deletion and comparison of a posted sales register, and deletion of the
// postings filed under a caller's key. None of them opens or closes the
// connection; every deletion runs in its own short transaction.
#include <cstdint>
#include <string>

#include "platform/value/value.h"

namespace dravolen::service {

class TKsiegowanie;

// Deletes the posted RS register and hands back its number, accounting
// document and profit-centre identifier (Null where the database gives
// none). On a failure `blad` holds the message and the outputs keep their values.
void UsunRejestrSprzedazy(TKsiegowanie& m, std::string& blad, const std::string& idRejestruAlt,
                          std::int32_t idRok, Value& numerRejestru, Value& idDokumentuAlt, Value& idMpz);
// The same for the intra-Community kind RSW.
void UsunRejestrSprzedazyWew(TKsiegowanie& m, std::string& blad, const std::string& idRejestruAlt,
                             std::int32_t idRok, Value& numerRejestru, Value& idDokumentuAlt, Value& idMpz);

// Compares the posted RS register with the call: 1 agrees, -1 header differs,
// -2 positions differ, anything else not posted (WynikSprawdzeniaRejestru).
// A database failure is raised.
int SprawdzRejestrSprzedazy(TKsiegowanie& m, const std::string& idRejestruAlt, std::int32_t idRok,
                            const std::string& transakcja, const std::string& konto, Currency kwota,
                            Currency kwotaNetto, Currency kwotaVat, std::int32_t idMpz);
// The same for RSW, without fiscal year and profit centre.
int SprawdzRejestrSprzedazyWew(TKsiegowanie& m, const std::string& idRejestruAlt,
                               const std::string& transakcja, const std::string& konto, Currency kwota,
                               Currency kwotaNetto, Currency kwotaVat);

// Deletes every posting filed under the key and profit centre, one posting
// per transaction, stopping at the first that fails (its text is logged
// under "UsunKsiegowanieRejestru" and returned in `blad`). Raises nothing.
void UsunKsiegowanieRejestru(TKsiegowanie& m, std::string& blad, const Value& idKluczObcy,
                             const std::string& mpz);

// Deletes one posting in its own transaction; `blad` is empty on success
// and holds the failure's message otherwise. Raises nothing.
void UsunKsiegowanie(TKsiegowanie& m, const std::string& idKsiegowaniaAlt, std::string& blad);

}  // namespace dravolen::service
