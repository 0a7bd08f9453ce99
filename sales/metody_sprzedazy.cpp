#include "sales/metody_sprzedazy.h"

#include "platform/com/bstr.h"
#include "platform/com/variant_value.h"
#include "platform/text/codepage.h"
#include "sales/rejestr_sprzedazy_krokowo.h"

namespace dravolen::service::metody {
namespace {

std::string tekst(BSTR b) { return text::utf16ToCp1250(com::bstrView(b)); }
DateTime data(com::DATE d) { return DateTime{d}; }
Currency kwota(com::CY c) { return Currency::fromScaled(c.int64); }

// Runs the engine and hands its answer back through the interface's
// parameters, also when the call fails as a COM error.
void DodajIZwroc(TKsiegowanie& m, const sales::WersjaRejestruSprzedazy& wersja,
                 const sales::ParametryRejestruSprzedazy& p, BSTR* pblad, VARIANT* pID_REJESTRU_ALT,
                 VARIANT* pID_DOKUMENTU_ALT, LONG* wynik) {
    sales::WynikRejestruSprzedazy w;
    w.pID_REJESTRU_ALT = com::valueFromVariant(*pID_REJESTRU_ALT);
    w.pID_DOKUMENTU_ALT = com::valueFromVariant(*pID_DOKUMENTU_ALT);
    auto zwroc = [&] {
        com::VariantClear(pID_REJESTRU_ALT);
        *pID_REJESTRU_ALT = com::variantFromValue(w.pID_REJESTRU_ALT);
        com::VariantClear(pID_DOKUMENTU_ALT);
        *pID_DOKUMENTU_ALT = com::variantFromValue(w.pID_DOKUMENTU_ALT);
        if (!w.pblad.empty()) *pblad = com::allocBstr(text::cp1250ToUtf16(w.pblad));
        *wynik = w.wynik;
    };
    try {
        sales::DodajRejestrSprzedazyKrokowo(m, wersja, p, w);
    } catch (...) {
        zwroc();
        throw;
    }
    zwroc();
}

}  // namespace

void HurtRejestrSprzedazyDodaj_9_6_0(
    TKsiegowanie& m, BSTR plogin, BSTR* pblad, LONG /*pWersjaProtokolu*/, BSTR pPozycje,
    BSTR pKsiegowania, BSTR pTransakcjePowiazane, BSTR pKsiegowaniaDoAktualizacji,
    BSTR pTYP_DOKUMENTU, VARIANT* pID_REJESTRU_ALT, VARIANT* pID_DOKUMENTU_ALT,
    VARIANT pID_KLUCZ_OBCY, BSTR pSYMBOL_DOKUMENTU, LONG pMIESIAC, LONG pROK,
    com::DATE pDATA_WYSTAWIENIA_DOK, BSTR pSYMBOL_REJESTRU, BSTR pMPZ, BSTR pMPK, LONG pID_FIRMY,
    BSTR pTRANSAKCJA, BSTR pWYROZNIK, VARIANT pKOREKTA, BSTR pKONTO, BSTR pKOMENTARZ,
    com::DATE pDATA_WYSTAWIENIA, com::DATE pDATA_SPRZEDAZY, VARIANT pDATA_OB_PODATK,
    VARIANT pDATA_POTW_KOR, com::DATE pTERMIN_ZAPLATY, com::CY pKWOTA, com::CY pWALUTA,
    BSTR pSYMBOL_WALUTY, com::CY pKURS_KSIEG, com::CY pKURS_VAT, BSTR pOKR_DATY_OB_PODATK,
    BSTR pObslugaKsiegowan, BSTR /*pWERYFIKACJA*/, BSTR pAKTUALIZUJ, BSTR pSYMBOL_RODZAJU_FAKTURY,
    VARIANT pDATA_POTW_KOR_KLIENT, LONG* wynik) {
    sales::ParametryRejestruSprzedazy p;
    p.plogin = tekst(plogin);
    p.pPozycje = com::bstrView(pPozycje);
    p.pKsiegowania = com::bstrView(pKsiegowania);
    p.pTransakcjePowiazane = com::bstrView(pTransakcjePowiazane);
    p.pKsiegowaniaDoAktualizacji = com::bstrView(pKsiegowaniaDoAktualizacji);
    p.pTYP_DOKUMENTU = tekst(pTYP_DOKUMENTU);
    p.pID_KLUCZ_OBCY = com::valueFromVariant(pID_KLUCZ_OBCY);
    p.pSYMBOL_DOKUMENTU = tekst(pSYMBOL_DOKUMENTU);
    p.pMIESIAC = pMIESIAC;
    p.pROK = pROK;
    p.pDATA_WYSTAWIENIA_DOK = data(pDATA_WYSTAWIENIA_DOK);
    p.pSYMBOL_REJESTRU = tekst(pSYMBOL_REJESTRU);
    p.pMPZ = tekst(pMPZ);
    p.pMPK = tekst(pMPK);
    p.pID_FIRMY = pID_FIRMY;
    p.pTRANSAKCJA = tekst(pTRANSAKCJA);
    p.pWYROZNIK = tekst(pWYROZNIK);
    p.pKOREKTA = com::valueFromVariant(pKOREKTA);
    p.pKONTO = tekst(pKONTO);
    p.pKOMENTARZ = tekst(pKOMENTARZ);
    p.pDATA_WYSTAWIENIA = data(pDATA_WYSTAWIENIA);
    p.pDATA_SPRZEDAZY = data(pDATA_SPRZEDAZY);
    p.pDATA_OB_PODATK = com::valueFromVariant(pDATA_OB_PODATK);
    p.pDATA_POTW_KOR = com::valueFromVariant(pDATA_POTW_KOR);
    p.pTERMIN_ZAPLATY = data(pTERMIN_ZAPLATY);
    p.pKWOTA = kwota(pKWOTA);
    p.pWALUTA = kwota(pWALUTA);
    p.pSYMBOL_WALUTY = tekst(pSYMBOL_WALUTY);
    p.kursDokumentu = Currency{};
    p.pKURS_KSIEG = kwota(pKURS_KSIEG);
    p.pKURS_VAT = kwota(pKURS_VAT);
    p.pOKR_DATY_OB_PODATK = tekst(pOKR_DATY_OB_PODATK);
    p.pObslugaKsiegowan = tekst(pObslugaKsiegowan);
    p.pAKTUALIZUJ = tekst(pAKTUALIZUJ);
    p.pSYMBOL_RODZAJU_FAKTURY = tekst(pSYMBOL_RODZAJU_FAKTURY);
    p.pDATA_POTW_KOR_KLIENT = com::valueFromVariant(pDATA_POTW_KOR_KLIENT);
    DodajIZwroc(m, sales::kWersja_9_6_0, p, pblad, pID_REJESTRU_ALT, pID_DOKUMENTU_ALT, wynik);
}

}  // namespace dravolen::service::metody
