#pragma once
// Bodies of the sales register posting methods of IKsiegowanie. Each
// step-by-step protocol version is a row of the engine; the interface's
// parameters reach the engine by name (service/interface/parametry_metod.h).
#include "sales/rejestr_sprzedazy_krokowo.h"
#include "service/interface/parametry_metod.h"

namespace dravolen::sales {

// Where the engine's answer goes back: the interface's own pointers.
struct WyjsciaRejestruSprzedazy {
    com::BSTR* pblad = nullptr;
    com::VARIANT* pID_REJESTRU_ALT = nullptr;
    com::VARIANT* pID_DOKUMENTU_ALT = nullptr;
    com::LONG* wynik = nullptr;
};

// Runs the engine for one version and hands its answer back through the
// interface's parameters, also when the call fails as a COM error.
void DodajRejestrSprzedazyKrokowoIZwroc(service::TKsiegowanie& m, const WersjaRejestruSprzedazy& wersja,
                                        const ParametryRejestruSprzedazy& p,
                                        const WyjsciaRejestruSprzedazy& w);

}  // namespace dravolen::sales

namespace dravolen::service::metody {

#define DRAVOLEN_SPRZEDAZ_KROKOWO(Metoda, wiersz)                                          \
    DRAVOLEN_CIALO_METODY(Metoda, sales::ParametryRejestruSprzedazy,                      \
                          sales::WyjsciaRejestruSprzedazy, sales::DodajRejestrSprzedazyKrokowoIZwroc, \
                          sales::wiersz)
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
