/*
 * Adapts the COM-style parameters of the invoice methods to the engines in dravolen::sales. Each
 * method wraps its input strings as views, lets the engine fill a local answer object, and then
 * copies that answer to the caller's pointers through Zwroc or ZwrocPakiet. Methods that differ
 * only by protocol version share one helper and pass it a different version row. Since the
 * pointers are written after the engine returns, an exception that leaves an engine also leaves
 * them untouched.
 */
#include "sales/metody_faktur.h"

#include "platform/com/bstr.h"
#include "platform/com/variant_value.h"
#include "sales/korekty_vat.h"
#include "sales/pakiety_faktur.h"
#include "service/odpowiedz_com.h"

namespace dravolen::service::metody {
namespace {

void Zwroc(const sales::OdpowiedzMetody& w, BSTR* pblad, LONG* wynik) {
    UstawTekstCom(pblad, std::string_view(w.pblad));
    *wynik = w.wynik;
}

// The variants become Values while the engine's arguments are being built, so a date that fails to
// convert ends the call before the engine starts and before pblad or wynik is written.
void Potwierdz(TKsiegowanie& m, const sales::WersjaPotwierdzeniaKorekty& v, BSTR plogin, BSTR* pblad,
               BSTR pID_KLUCZ_OBCY, const VARIANT& pDATA_OB_PODATK, const VARIANT& pDATA_POTW_KOR,
               const Value& pDATA_POTW_KOR_KLIENT, LONG* wynik) {
    sales::OdpowiedzMetody w;
    sales::PotwierdzKorekteRejestruVAT(m, v,
                                       {com::bstrView(plogin), com::bstrView(pID_KLUCZ_OBCY),
                                        com::valueFromVariant(pDATA_OB_PODATK),
                                        com::valueFromVariant(pDATA_POTW_KOR), pDATA_POTW_KOR_KLIENT},
                                       w);
    Zwroc(w, pblad, wynik);
}

// A failure that the first version lets escape leaves pblad and pDane as
// they are; the frame answers it as a failed call.
void Lista(TKsiegowanie& m, const sales::WersjaListyKorekt& v, BSTR plogin, BSTR* pblad, LONG pID_FIRMY,
           BSTR* pDane, LONG* wynik) {
    // *pDane is both the input packet and the place of the answer. The engine reads the caller's
    // string through a view, so the pointer may be written only once the engine has finished with
    // it.
    sales::OdpowiedzListy w;
    sales::ListaPotwierdzonychKorekt(m, v, {com::bstrView(plogin), pID_FIRMY, com::bstrView(*pDane)}, w);
    // Without a packet in the answer the caller's string stays as it came, while pblad and wynik
    // are still set.
    if (w.pDane) UstawTekstCom(pDane, std::u16string_view(*w.pDane));
    Zwroc(w, pblad, wynik);
}

// The packet is optional here too: when the engine gives none, dane keeps the caller's text and
// only the error text and result change.
void ZwrocPakiet(const sales::OdpowiedzPakietu& w, BSTR* pblad, BSTR* dane, LONG* wynik) {
    if (w.dane) UstawTekstCom(dane, std::u16string_view(*w.dane));
    Zwroc(w, pblad, wynik);
}

}  // namespace

void HurtPotwierdzKorekteRejestruVAT(TKsiegowanie& m, BSTR plogin, BSTR* pblad, LONG /*pWersjaProtokolu*/,
                                     BSTR pID_KLUCZ_OBCY, VARIANT pDATA_OB_PODATK, VARIANT pDATA_POTW_KOR,
                                     LONG* wynik) {
    // This version has no customer date, so a Null Value fills its place in the shared helper.
    Potwierdz(m, sales::kPotwierdzenieKorekty_1, plogin, pblad, pID_KLUCZ_OBCY, pDATA_OB_PODATK, pDATA_POTW_KOR,
              Value(), wynik);
}

void HurtPotwierdzKorekteRejestruVAT_9_1_0(TKsiegowanie& m, BSTR plogin, BSTR* pblad, LONG /*pWersjaProtokolu*/,
                                           BSTR pID_KLUCZ_OBCY, VARIANT pDATA_OB_PODATK, VARIANT pDATA_POTW_KOR,
                                           VARIANT pDATA_POTW_KOR_KLIENT, LONG* wynik) {
    // The customer's date is converted here because the helper takes it as a Value, which lets the
    // version without that date pass Null.
    Potwierdz(m, sales::kPotwierdzenieKorekty_9_1_0, plogin, pblad, pID_KLUCZ_OBCY, pDATA_OB_PODATK,
              pDATA_POTW_KOR, com::valueFromVariant(pDATA_POTW_KOR_KLIENT), wynik);
}

void HurtListaPotwierdzonychKorekt(TKsiegowanie& m, BSTR plogin, BSTR* pblad, LONG pID_FIRMY, BSTR* pDane,
                                   LONG* wynik) {
    Lista(m, sales::kListaKorekt_1, plogin, pblad, pID_FIRMY, pDane, wynik);
}

void HurtListaPotwierdzonychKorekt_9_1_0(TKsiegowanie& m, BSTR plogin, BSTR* pblad, LONG pID_FIRMY, BSTR* pDane,
                                         LONG* wynik) {
    Lista(m, sales::kListaKorekt_9_1_0, plogin, pblad, pID_FIRMY, pDane, wynik);
}

void HurtRejestrSprzedazyAnuluj(TKsiegowanie& m, BSTR plogin, BSTR* blad, LONG /*pWersjaProtokolu*/, BSTR* Dane,
                                LONG* wynik) {
    sales::OdpowiedzPakietu w;
    sales::AnulujFakturySprzedazy(m, {com::bstrView(plogin), com::bstrView(*Dane)}, w);
    ZwrocPakiet(w, blad, Dane, wynik);
}

// The company identifier follows the packet in this signature, unlike in the list methods, and the
// engine's parameters are filled by position, so the order in the braces matters.
void HurtWiazanieEFaktur(TKsiegowanie& m, BSTR plogin, BSTR* pblad, BSTR* pDane, LONG pID_FIRMY, LONG* wynik) {
    sales::OdpowiedzPakietu w;
    sales::WiazEFaktury(m, {com::bstrView(plogin), com::bstrView(*pDane), pID_FIRMY}, w);
    ZwrocPakiet(w, pblad, pDane, wynik);
}

// Dane comes by value and is input only, hence the plain answer type without a packet.
void HurtZapiszFakturyDoParag(TKsiegowanie& m, BSTR plogin, BSTR* blad, LONG /*pWersjaProtokolu*/, BSTR Dane,
                              LONG* wynik) {
    sales::OdpowiedzMetody w;
    sales::ZapiszFakturyDoParagonow(m, {com::bstrView(plogin), com::bstrView(Dane)}, w);
    Zwroc(w, blad, wynik);
}

}  // namespace dravolen::service::metody
