#pragma once
// The lookups that the internal and tax-free register postings make the
// same way, each one step of the posting with its own texts: the fiscal
// year, the register and document dictionaries, a profit or cost centre,
// the accounting document of the call's data, and a new one. Each answers
// false when it has ended the call.
#include <cstdint>
#include <string>

#include "platform/value/value.h"
#include "service/kroki_silnika.h"
#include "service/parametry_rejestru.h"

namespace dravolen::registers {

// The register's identifier must not be empty: refused before the login,
// without a log line.
bool IdentyfikatorRejestru(const service::KoniecKroku& koniec, const std::string& idRejestru);

using service::ZwrocDokumentNrObcy;

class WyszukiwaniaRejestru {
  public:
    // The lookups read the call's company, period, symbols and document
    // issue date.
    WyszukiwaniaRejestru(service::TKsiegowanie& m, const service::KoniecKroku& koniec,
                         const service::RdzenParametrowRejestru& d)
        : m_(m), k_(koniec), d_(d) {}

    // ZWROC_ID_ROK; a failure is logged.
    bool RokObrotowy(std::int32_t& idRok) const;
    // API_ZWROC_ID_REJESTRU of the kind: a count of 0 or 2 is refused and
    // logged; the failure of the lookup is logged when `logowacBlad`.
    bool SlownikRejestrow(const std::string& rodzaj, Value& idRejestruSlownik, bool logowacBlad) const;
    // API_SPRAWDZ_DOKUMENT_SLOWNIK for the type; every refusal is logged.
    bool SlownikDokumentow(const std::string& typ) const;
    // API_ZWROC_ID_MPZ. An empty symbol stays Null; a symbol the lookup does
    // not know is refused (logged) with the text of `brak` + symbol + ")";
    // the failure gives `prefiksBledu` + the message, logged when
    // `logowacBlad`.
    bool Centrum(const std::string& symbol, Value& id, const char* brak, const char* prefiksBledu,
                 bool logowacBlad) const;
    // API_ZWROC_DOKUMENT_NR_OBCY for the call's data, starting from
    // `idDokumentu`; answers the document found and its count. A failure is
    // raised.
    Value DokumentNrObcy(const Value& idMpz, const Value& idDokumentu, std::int32_t& ilosc) const;
    // API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY of the call's data in its own
    // transaction; a failure is raised with the transaction open.
    void NowyDokument(const Value& idDokumentu, const Value& idMpz, const std::string& typ) const;

  private:
    service::TKsiegowanie& m_;
    const service::KoniecKroku& k_;
    const service::RdzenParametrowRejestru& d_;
};

}  // namespace dravolen::registers
