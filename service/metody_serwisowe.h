#pragma once
// Bodies of the service methods of the frame.
#include "service/interface/ksiegowanie_interfejs.h"

namespace dravolen::service {
class TKsiegowanie;
namespace metody {

// Stores the connection values of the caller; later logins of the object
// no longer read its section of VamFK.ini.
void HurtZaloguj(TKsiegowanie& m, BSTR pSerwer, BSTR pBaza, BSTR pUzytkownik, BSTR* pblad, LONG* wynik);

// The file version of the library registered for the class.
void HurtZwrocWersje(TKsiegowanie& m, BSTR* wersja, BSTR* blad, LONG* wynik);
// The connection settings in force for the login and the interface protocol.
void HurtZwrocParametry(TKsiegowanie& m, BSTR plogin, BSTR* pblad, LONG* pWersjaProtokolu, BSTR* pSerwer,
                        BSTR* pBaza, BSTR* pSciezka, LONG* wynik);
// Whether the database, the service and the caller agree on the protocol.
void HurtSprawdzProtokol(TKsiegowanie& m, BSTR plogin, BSTR* pblad, LONG pWersjaProtokolu, LONG* wynik);
// The database's protocol.
void ZwrocProtokolBazyiFK(TKsiegowanie& m, BSTR plogin, BSTR* pblad, LONG* pProtokol, LONG* wynik);
// Has the contractor service ZNTU check the packet's contractors and save
// the missing ones; the rows that failed come back with their error text.
void HurtSprawdzKontrahentow(TKsiegowanie& m, BSTR plogin, BSTR* blad, LONG pWersjaProtokolu, BSTR* Dane,
                             LONG* wynik);

// Hands the caller's XML document to the procedure that its marker names
// and answers the procedure's XML.
void HurtWykonajXmlWeWy(TKsiegowanie& m, BSTR plogin, BSTR* pblad, BSTR pDaneWejsciowe, BSTR* pDaneWyjsciowe,
                        LONG* wynik);

}  // namespace metody
}  // namespace dravolen::service
