#pragma once
// Bodies of the document posting methods of IKsiegowanie.
#include "service/interface/ksiegowanie_interfejs.h"

namespace dravolen::service {
class TKsiegowanie;
namespace metody {

using com::CY;
using com::DATE;

// Books a cash report through one stored procedure.
void HurtRaportKasowyDodaj(TKsiegowanie& m, BSTR plogin, BSTR* pblad, LONG pWersjaProtokolu, BSTR* pPozycje,
                           BSTR pKsiegowania, BSTR pSYMBOL_DOKUMENTU, BSTR pID_DOKUMENTU_ALT, LONG pMIESIAC,
                           LONG pROK, DATE pDATA_WYSTAWIENIA, BSTR pMPZ, LONG pID_FIRMY, LONG pNUMER_RAPORTU,
                           BSTR pSYMBOL_KASY, VARIANT pDATA_ZAMKNIECIA_RK, BSTR pSYMBOL_WALUTY, LONG* wynik);

}  // namespace metody
}  // namespace dravolen::service
