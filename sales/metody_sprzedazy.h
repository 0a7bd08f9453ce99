#pragma once
// Bodies of the sales register posting methods of IKsiegowanie.
#include "service/interface/ksiegowanie_interfejs.h"

namespace dravolen::service {
class TKsiegowanie;
namespace metody {

// Books one sales VAT register step by step (protocol version 9_6_0).
void HurtRejestrSprzedazyDodaj_9_6_0(
    TKsiegowanie& m, BSTR plogin, BSTR* pblad, LONG pWersjaProtokolu, BSTR pPozycje,
    BSTR pKsiegowania, BSTR pTransakcjePowiazane, BSTR pKsiegowaniaDoAktualizacji,
    BSTR pTYP_DOKUMENTU, VARIANT* pID_REJESTRU_ALT, VARIANT* pID_DOKUMENTU_ALT,
    VARIANT pID_KLUCZ_OBCY, BSTR pSYMBOL_DOKUMENTU, LONG pMIESIAC, LONG pROK,
    com::DATE pDATA_WYSTAWIENIA_DOK, BSTR pSYMBOL_REJESTRU, BSTR pMPZ, BSTR pMPK, LONG pID_FIRMY,
    BSTR pTRANSAKCJA, BSTR pWYROZNIK, VARIANT pKOREKTA, BSTR pKONTO, BSTR pKOMENTARZ,
    com::DATE pDATA_WYSTAWIENIA, com::DATE pDATA_SPRZEDAZY, VARIANT pDATA_OB_PODATK,
    VARIANT pDATA_POTW_KOR, com::DATE pTERMIN_ZAPLATY, com::CY pKWOTA, com::CY pWALUTA,
    BSTR pSYMBOL_WALUTY, com::CY pKURS_KSIEG, com::CY pKURS_VAT, BSTR pOKR_DATY_OB_PODATK,
    BSTR pObslugaKsiegowan, BSTR pWERYFIKACJA, BSTR pAKTUALIZUJ, BSTR pSYMBOL_RODZAJU_FAKTURY,
    VARIANT pDATA_POTW_KOR_KLIENT, LONG* wynik);

}  // namespace metody
}  // namespace dravolen::service
