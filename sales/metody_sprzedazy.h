#pragma once
// Bodies of the sales register posting methods of IKsiegowanie. Each
// step-by-step protocol version is a row of the engine; the interface's
// parameters reach the engine by name (service/interface/parametry_metod.h).
#include "sales/rejestr_sprzedazy_krokowo.h"
#include "service/interface/parametry_metod.h"
#include "service/jedna_procedura.h"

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

// The versions posted by one procedure, rows of the shared runner.
enum class WersjaSprzedazyHurt { V13_5_0, V14_2_0, V15_3_0, V16_6_0, V18_2_0, V13_3_0 };
const WierszJednejProcedury& WierszSprzedazyHurt(WersjaSprzedazyHurt wersja);
DRAVOLEN_CIALO_JEDNEJ_PROCEDURY(HurtRejestrSprzedazyDodaj_13_5_0, WierszSprzedazyHurt(WersjaSprzedazyHurt::V13_5_0))
DRAVOLEN_CIALO_JEDNEJ_PROCEDURY(HurtRejestrSprzedazyDodaj_14_2_0, WierszSprzedazyHurt(WersjaSprzedazyHurt::V14_2_0))
DRAVOLEN_CIALO_JEDNEJ_PROCEDURY(HurtRejestrSprzedazyDodaj_15_3_0, WierszSprzedazyHurt(WersjaSprzedazyHurt::V15_3_0))
DRAVOLEN_CIALO_JEDNEJ_PROCEDURY(HurtRejestrSprzedazyDodaj_16_6_0, WierszSprzedazyHurt(WersjaSprzedazyHurt::V16_6_0))
DRAVOLEN_CIALO_JEDNEJ_PROCEDURY(HurtRejestrSprzedazyDodaj_18_2_0, WierszSprzedazyHurt(WersjaSprzedazyHurt::V18_2_0))


// 13_3_0: the setting NOWE_KSIEGOWANIE_SPRZEDAZY as it stands before this
// call's login chooses the one procedure ("T") or the 12_1_0 body.
bool JednaProceduraSprzedazy(const TKsiegowanie& m);

template <class... A>
    requires parametry::Zbudowana<A...>
void HurtRejestrSprzedazyDodaj_13_3_0(TKsiegowanie& m, A&&... a) {
    if (JednaProceduraSprzedazy(m)) {
        UruchomJednaProcedure(m, WierszSprzedazyHurt(WersjaSprzedazyHurt::V13_3_0), a...);
        return;
    }
    sales::ParametryRejestruSprzedazy p;
    sales::WyjsciaRejestruSprzedazy w;
    parametry::Wczytaj_HurtRejestrSprzedazyDodaj_13_3_0(p, w, a...);
    sales::DodajRejestrSprzedazyKrokowoIZwroc(m, sales::kWersja_12_1_0, p, w);
}

}  // namespace dravolen::service::metody
