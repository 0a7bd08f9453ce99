#pragma once
// Bodies of the document posting methods of IKsiegowanie: the rows of the
// methods posted by one procedure (service/jedna_procedura.h).
#include "service/jedna_procedura.h"

namespace dravolen::service::metody {

// The cash report.
const WierszJednejProcedury& WierszRaportuKasowego();
DRAVOLEN_CIALO_JEDNEJ_PROCEDURY(HurtRaportKasowyDodaj, WierszRaportuKasowego())

}  // namespace dravolen::service::metody
