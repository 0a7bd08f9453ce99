#include "service/metody_serwisowe.h"

#include "platform/com/bstr.h"
#include "platform/text/codepage.h"
#include "service/ksiegowanie.h"
#include "service/log.h"
#include "service/wyniki.h"

namespace dravolen::service::metody {

void HurtZaloguj(TKsiegowanie& m, BSTR pSerwer, BSTR pBaza, BSTR pUzytkownik, BSTR* /*pblad*/, LONG* wynik) {
    m.ParametryUstawione = true;
    m.Serwer = text::utf16ToCp1250(com::bstrView(pSerwer));
    m.Baza = text::utf16ToCp1250(com::bstrView(pBaza));
    m.Uzytkownik = text::utf16ToCp1250(com::bstrView(pUzytkownik));
    if (!flagaWlaczona(m.ZapisacBladDoPliku)) WylaczZapisLoguDoPliku();
    *wynik = WynikWykonano;
}

}  // namespace dravolen::service::metody
