#pragma once
// Bodies of the document posting methods of IKsiegowanie: the rows of the
// methods posted by one procedure (service/jedna_procedura.h) and the
// engines whose parameters come by name (service/interface/parametry_metod.h).
#include "documents/wyciag_bankowy.h"
#include "service/interface/parametry_metod.h"
#include "service/jedna_procedura.h"

namespace dravolen::service::metody {

// The cash report.
const WierszJednejProcedury& WierszRaportuKasowego();
DRAVOLEN_CIALO_JEDNEJ_PROCEDURY(HurtRaportKasowyDodaj, WierszRaportuKasowego())

// The bank statements.
DRAVOLEN_CIALO_METODY(DodajWyciagBankowy_3_0_0, documents::ParametryWyciaguBankowego,
                      documents::WyjsciaWyciaguBankowego, documents::DodajWyciagBankowyIZwroc,
                      documents::MetodaWyciagu::ZKsiegowan)
DRAVOLEN_CIALO_METODY(HurtWyciagBankowyDodaj, documents::ParametryWyciaguBankowego,
                      documents::WyjsciaWyciaguBankowego, documents::DodajWyciagBankowyIZwroc,
                      documents::MetodaWyciagu::WedlugRodzajuObslugi)

}  // namespace dravolen::service::metody
