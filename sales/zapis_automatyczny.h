#pragma once
// Step 24 of the step-by-step sales posting, automatic entry and related
// transactions: when the automatic-entry rule holds, the register's
// automatic entry and the caller's related transactions are written, each in
// its own transaction. Both are fail-soft: a failure goes to the text log and
// the import-error log only.
#include <cstdint>
#include <string>

#include "platform/datasets/client_dataset.h"
#include "platform/value/value.h"

namespace dravolen::service {

class TKsiegowanie;

// Which values a related transaction carries: the first version sends the
// register and the row's value, 8_2_0 and later also the current transaction
// and the company.
enum class WersjaTransakcjiPowiazanych { Pierwsza, Od_8_2_0 };

// What step 24 takes from the call.
struct KrokZapisuAutomatycznego {
    std::int32_t idFirmy = 0;           // pID_FIRMY
    std::string konto;                  // pKONTO
    std::string mpz;                    // pMPZ
    DateTime dataWystawienia;           // pDATA_WYSTAWIENIA
    std::string rodzaj;                 // "RS" or "RSW"
    std::string idRejestruAlt;          // pID_REJESTRU_ALT as step 5 left it
    std::string symbolRodzajuFaktury;   // pSYMBOL_RODZAJU_FAKTURY
    // The loaded rows of pTransakcjePowiazane; nullptr when it was the empty text.
    datasets::TClientDataSet* transakcjePowiazane = nullptr;
    std::string transakcja;             // pTRANSAKCJA
    Value idImportu;                    // the call's ID_IMPORTU
    std::string kontekst;               // the method's name, the log context
    WersjaTransakcjiPowiazanych wersja = WersjaTransakcjiPowiazanych::Od_8_2_0;
};

// Step 24: evaluates the rule and, when it holds, writes the automatic entry
// and then the related transactions. Raises nothing.
void ZapiszAutomatycznyIPowiazane(TKsiegowanie& m, const KrokZapisuAutomatycznego& krok);

// The automatic entry of the register (API_RS_DO_KSIEGOWANIA_RZK) in its own
// transaction; a failure is logged and written as an import error "[6]".
void DodajZapisAutomatyczny(TKsiegowanie& m, const std::string& idRejestruAlt,
                            const std::string& symbolRodzajuFaktury, const Value& idImportu,
                            const std::string& kontekst);

// The related transactions, all rows in one transaction; nothing when
// `transakcjePowiazane` is nullptr. A failure rolls back the whole list, is
// logged and written as an import error "[7]".
void DodajTransakcjePowiazane(TKsiegowanie& m, const std::string& idRejestruAlt,
                              datasets::TClientDataSet* transakcjePowiazane, const std::string& transakcja,
                              std::int32_t idFirmy, const Value& idImportu, const std::string& kontekst,
                              WersjaTransakcjiPowiazanych wersja);

}  // namespace dravolen::service
