#pragma once
// Deletion of a posted purchase or export register and its comparison
// with a call, used by every step-by-step version of the two families.
// None of them opens or closes the connection.
#include <cstdint>
#include <string>

#include "platform/value/value.h"

namespace dravolen::service {
class TKsiegowanie;
}

namespace dravolen::registers {

// Deletes the domestic (RZK) register in its own transaction and hands back
// its number and accounting document. On a failure the transaction is
// rolled back, `blad` holds the message and the outputs keep their values;
// nothing is raised or logged.
void UsunRejestrZakupu(service::TKsiegowanie& m, const std::string& idRejestruAlt, std::int32_t idRok,
                       Value& numerRejestru, Value& idDokumentuAlt, std::string& blad);
// The same for the intra-Community kind RZW.
void UsunRejestrZakupuWew(service::TKsiegowanie& m, const std::string& idRejestruAlt, std::int32_t idRok,
                          Value& numerRejestru, Value& idDokumentuAlt, std::string& blad);

// Compares the posted RZK register with the call (WynikSprawdzeniaRejestru:
// 1 agrees, -1 header differs, -2 positions differ, anything else not
// posted). A database failure is raised.
int SprawdzRejestrZakupu(service::TKsiegowanie& m, const std::string& idRejestruAlt, std::int32_t idRok,
                         const std::string& transakcja, const std::string& konto, Currency kwota,
                         Currency kwotaNetto, Currency kwotaVat);
// The same for RZW, without the fiscal year.
int SprawdzRejestrZakupuWew(service::TKsiegowanie& m, const std::string& idRejestruAlt,
                            const std::string& transakcja, const std::string& konto, Currency kwota,
                            Currency kwotaNetto, Currency kwotaVat);

// Deletes the export (RSE) register in its own transaction, as the RZK one.
void UsunRejestrEksportowy(service::TKsiegowanie& m, const std::string& idRejestruAlt, std::int32_t idRok,
                           Value& numerRejestru, Value& idDokumentuAlt, std::string& blad);
// Compares the posted export register with the call, as the RZW one.
int SprawdzRejestrEksportowy(service::TKsiegowanie& m, const std::string& idRejestruAlt,
                             const std::string& transakcja, const std::string& konto, Currency kwota,
                             Currency kwotaNetto, Currency kwotaVat);

}  // namespace dravolen::registers
