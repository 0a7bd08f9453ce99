#pragma once
// The tax-free register posting (HurtRejestrTaxFreeDodaj, kind TXF): the
// register with the receipt it refers to, written in one transaction.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/value/value.h"
#include "registers/wynik_rejestru.h"
#include "service/parametry_rejestru.h"

namespace dravolen::service {
class TKsiegowanie;
}

namespace dravolen::registers {

// The parameters, named as the interface names them: those of every
// register and the tax-free register's own; texts in Windows-1250, the
// packets as the caller sent them.
struct ParametryRejestruTaxFree : service::RdzenParametrowRejestru {
    std::u16string_view pPozycje;
    std::u16string_view pPozycjeParagonu;
    std::string pID_REJESTRU_ALT;
    std::string pID_PARAGONU;
    std::string pID_KONTRAHENTA;
    DateTime pDATA_SPRZEDAZY;
    Currency pPROWIZJA_PROCENT;
    Currency pPROWIZJA_KWOTA;
    std::string pPROWIZJA_KONTO;
    std::string pPROWIZJA_MPK;
    Currency pZWROT_VAT_KWOTA;
    std::string pZWROT_VAT_KONTO;
    std::string pZWROT_VAT_MPK;
    DateTime pZWROT_VAT_DATA;
    DateTime pDATA_PRZEKR_GRANICY;
    DateTime pDATA_WYDRUKU_TAX_FREE;
    std::string pDATA_OB_PODATK_WG;
};

// Compares a posted tax-free register with the call
// (WynikSprawdzeniaRejestru); a database failure is raised.
int SprawdzRejestrTaxFree(service::TKsiegowanie& m, const std::string& idRejestruAlt, const std::string& transakcja,
                          Currency kwota, Currency kwotaNetto, Currency kwotaVat);

// Runs the posting (the document of the answer stays Null). Returns
// normally whatever the outcome, except for an
// unreadable packet and a packet without rows, which leave it as
// exceptions (the COM call fails), the connection closed.
void DodajRejestrTaxFree(service::TKsiegowanie& m, const ParametryRejestruTaxFree& p, WynikRejestru& w);

}  // namespace dravolen::registers
