/*
 * Gives the test interface its description and the bodies of its methods, which the frame in the
 * header is there to wrap. Both the description and the method declarations come from the same
 * .def list, so the two cannot drift apart. The bodies between them use plain, [in, out] and [out]
 * parameters and one throwing call.
 */
#include "tests/com/test_service.h"

namespace dravolen::com::testing {

const InterfaceDescription& ITestService::description() {
    static const InterfaceDescription d{"ITestService", ITestService::iid, {
#define DRAVOLEN_METHOD(...) DRAVOLEN_DESCRIBE_METHOD(ITestService, __VA_ARGS__)
#include "tests/com/test_service.def"
#undef DRAVOLEN_METHOD
    }};
    return d;
}

// "serwer|baza|uzytkownik"; wynik 0 when all three are given, else -1.
void TestService::body_Zaloguj(BSTR pSerwer, BSTR pBaza, BSTR pUzytkownik, BSTR* pblad, LONG* wynik) {
    std::u16string all = bstrToU16(pSerwer) + u"|" + bstrToU16(pBaza) + u"|" + bstrToU16(pUzytkownik);
    *pblad = allocBstr(all);
    *wynik = SysStringLen(pSerwer) && SysStringLen(pBaza) && SysStringLen(pUzytkownik) ? 0 : -1;
}

void TestService::body_Policz(LONG pIlosc, double pCena, DATE pData, CY pKwota, VARIANT_BOOL pFlaga,
                              double* pSuma, DATE* pNastepnyDzien, CY* pPodwojonaKwota, LONG* wynik) {
    *pSuma = pIlosc * pCena;
    *pNastepnyDzien = pData + 1;
    // A CY counts ten-thousandths, so doubling the integer is exact: 1.5 is 15000 and becomes
    // 30000, which is 3.
    pPodwojonaKwota->int64 = pKwota.int64 * 2;
    *wynik = pFlaga == VARIANT_TRUE ? 1 : 0;
}

// Appends "!" to the text, counts up, puts the input into pWartosc and its
// old value into pWyjscie; wynik is the type of the input.
void TestService::body_Zamien(BSTR* pTekst, LONG* pLicznik, VARIANT* pWartosc, VARIANT pWejscie,
                              VARIANT* pWyjscie, LONG* wynik) {
    // The new string is built before the old one is freed, because it is made from the old
    // characters.
    BSTR longer = allocBstr(bstrToU16(*pTekst) + u"!");
    SysFreeString(*pTekst);
    *pTekst = longer;
    ++*pLicznik;
    *pWyjscie = *pWartosc;
    // The plain assignment above handed the old value, with any string it owns, to pWyjscie.
    // VariantInit forgets it here without freeing; otherwise VariantCopy would clear its target
    // and free the string pWyjscie now holds.
    VariantInit(pWartosc);
    VariantCopy(pWartosc, &pWejscie);
    *wynik = pWejscie.vt;
}

// Fails after both outputs are set. The frame answers E_UNEXPECTED and sets the error object, but
// leaves "przed" and -1 where they are.
void TestService::body_Zawiedz(BSTR pKomunikat, BSTR* pblad, LONG* wynik) {
    *wynik = -1;
    *pblad = allocBstr(u"przed");
    std::u16string text = bstrToU16(pKomunikat);
    throw std::runtime_error("Awaria: " + std::string(text.begin(), text.end()));
}

void TestService::body_Pusta(LONG* wynik) { *wynik = 42; }

}  // namespace dravolen::com::testing
