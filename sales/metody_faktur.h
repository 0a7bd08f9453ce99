/*
 * Declares the entry points for work on posted invoices, which take the posting object first and
 * answer through pointers with an error text and a result number. Where the packet is a BSTR*, the
 * same pointer brings the input and receives the answer; where it is a plain BSTR, nothing comes
 * back in it. The protocol number some of them accept is not read by their bodies, as the method
 * called already fixes the version.
 */
#pragma once
// Bodies of the sales methods on posted invoices: VAT-correction
// confirmations and lists, cancellation, e-invoice binding and invoices
// issued to receipts.
#include "service/interface/ksiegowanie_interfejs.h"

namespace dravolen::service {
// A forward declaration is enough, since the class is used here only by reference.
class TKsiegowanie;
namespace metody {

void HurtPotwierdzKorekteRejestruVAT(TKsiegowanie& m, BSTR plogin, BSTR* pblad, LONG pWersjaProtokolu,
                                     BSTR pID_KLUCZ_OBCY, VARIANT pDATA_OB_PODATK, VARIANT pDATA_POTW_KOR,
                                     LONG* wynik);
void HurtPotwierdzKorekteRejestruVAT_9_1_0(TKsiegowanie& m, BSTR plogin, BSTR* pblad, LONG pWersjaProtokolu,
                                           BSTR pID_KLUCZ_OBCY, VARIANT pDATA_OB_PODATK, VARIANT pDATA_POTW_KOR,
                                           VARIANT pDATA_POTW_KOR_KLIENT, LONG* wynik);
void HurtListaPotwierdzonychKorekt(TKsiegowanie& m, BSTR plogin, BSTR* pblad, LONG pID_FIRMY, BSTR* pDane,
                                   LONG* wynik);
void HurtListaPotwierdzonychKorekt_9_1_0(TKsiegowanie& m, BSTR plogin, BSTR* pblad, LONG pID_FIRMY, BSTR* pDane,
                                         LONG* wynik);
void HurtRejestrSprzedazyAnuluj(TKsiegowanie& m, BSTR plogin, BSTR* blad, LONG pWersjaProtokolu, BSTR* Dane,
                                LONG* wynik);
void HurtWiazanieEFaktur(TKsiegowanie& m, BSTR plogin, BSTR* pblad, BSTR* pDane, LONG pID_FIRMY, LONG* wynik);
void HurtZapiszFakturyDoParag(TKsiegowanie& m, BSTR plogin, BSTR* blad, LONG pWersjaProtokolu, BSTR Dane,
                              LONG* wynik);

}  // namespace metody
}  // namespace dravolen::service
