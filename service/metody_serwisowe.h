#pragma once
// Bodies of the service methods of the frame.
#include "service/interface/ksiegowanie_interfejs.h"

namespace dravolen::service {
class TKsiegowanie;
namespace metody {

// Stores the connection values of the caller; later logins of the object
// no longer read its section of VamFK.ini.
void HurtZaloguj(TKsiegowanie& m, BSTR pSerwer, BSTR pBaza, BSTR pUzytkownik, BSTR* pblad, LONG* wynik);

}  // namespace metody
}  // namespace dravolen::service
