#pragma once
// Bodies of the sales register posting methods of IKsiegowanie. Each
// step-by-step protocol version is a row of the engine; the interface's
// parameters reach the engine by name (service/interface/cialo_po_nazwie.h).
#include "sales/rejestr_sprzedazy_krokowo.h"
#include "service/interface/cialo_po_nazwie.h"

namespace dravolen::service::metody {

template <const sales::WersjaRejestruSprzedazy& Wersja>
struct CialoRejestruSprzedazyKrokowo {
    static constexpr bool zbudowana = true;
    template <class Wczytaj, class Zwroc>
    static void wykonaj(TKsiegowanie& m, Wczytaj wczytaj, Zwroc zwroc) {
        po_nazwie::Wykonaj<sales::ParametryRejestruSprzedazy, sales::WynikRejestruSprzedazy>(
            wczytaj, zwroc,
            [&](const auto& p, auto& w) { sales::DodajRejestrSprzedazyKrokowo(m, Wersja, p, w); });
    }
};

#define DRAVOLEN_SPRZEDAZ_KROKOWO(Metoda, wiersz) \
    template <>                                   \
    struct CialoPoNazwie<znacznik::Metoda> : CialoRejestruSprzedazyKrokowo<sales::wiersz> {};
DRAVOLEN_SPRZEDAZ_KROKOWO(HurtRejestrSprzedazyDodaj, kWersja_1)
DRAVOLEN_SPRZEDAZ_KROKOWO(HurtRejestrSprzedazyDodaj_8_2_0, kWersja_8_2_0)
DRAVOLEN_SPRZEDAZ_KROKOWO(HurtRejestrSprzedazyDodaj_8_7_0, kWersja_8_7_0)
DRAVOLEN_SPRZEDAZ_KROKOWO(HurtRejestrSprzedazyDodaj_9_1_0, kWersja_9_1_0)
DRAVOLEN_SPRZEDAZ_KROKOWO(HurtRejestrSprzedazyDodaj_9_6_0, kWersja_9_6_0)
DRAVOLEN_SPRZEDAZ_KROKOWO(HurtRejestrSprzedazyDodaj_10_1_0, kWersja_10_1_0)
DRAVOLEN_SPRZEDAZ_KROKOWO(HurtRejestrSprzedazyDodaj_11_5_0, kWersja_11_5_0)
DRAVOLEN_SPRZEDAZ_KROKOWO(HurtRejestrSprzedazyDodaj_12_1_0, kWersja_12_1_0)
#undef DRAVOLEN_SPRZEDAZ_KROKOWO

}  // namespace dravolen::service::metody
