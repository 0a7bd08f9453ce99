#pragma once
// Bodies of the purchase, internal and tax-free register methods of
// IKsiegowanie. Each version is one line: its parameters go by name into
// the family's record and the family's engine runs with the version's row.
#include "registers/rejestr_eksportowy_krokowo.h"
#include "registers/rejestr_tax_free.h"
#include "registers/rejestr_wewnetrzny_krokowo.h"
#include "registers/rejestr_zakupu_krokowo.h"
#include "service/interface/parametry_metod.h"
#include "service/jedna_procedura.h"

namespace dravolen::registers {

// Where the engine's answer goes back to the caller.
struct WyjsciaRejestruZakupu {
    com::BSTR* pblad = nullptr;
    com::VARIANT* pID_DOKUMENTU_ALT = nullptr;
    com::LONG* wynik = nullptr;
};

// Runs the step-by-step engine and hands its answer back through the
// interface's parameters, also when the call fails as a COM error.
void DodajRejestrZakupu(service::TKsiegowanie& m, const WersjaRejestruZakupu& wersja,
                        const ParametryRejestruZakupu& p, const WyjsciaRejestruZakupu& w);

// The same for the export register, whose error text is named blad and
// whose register identifier goes back too.
struct WyjsciaRejestruEksportowego {
    com::BSTR* blad = nullptr;
    com::VARIANT* pID_REJESTRU_ALT = nullptr;
    com::VARIANT* pID_DOKUMENTU_ALT = nullptr;
    com::LONG* wynik = nullptr;
};

void DodajRejestrEksportowy(service::TKsiegowanie& m, const WersjaRejestruEksportowego& wersja,
                            const ParametryRejestruEksportowego& p, const WyjsciaRejestruEksportowego& w);

struct WyjsciaRejestruWewnetrznego {
    com::BSTR* blad = nullptr;
    com::VARIANT* pID_DOKUMENTU_ALT = nullptr;
    com::LONG* wynik = nullptr;
};
void HurtRejestrWewnetrzny(service::TKsiegowanie& m, const WersjaRejestruWewnetrznego& wersja,
                           const ParametryRejestruWewnetrznego& p, const WyjsciaRejestruWewnetrznego& w);

struct WyjsciaRejestruTaxFree {
    com::BSTR* blad = nullptr;
    com::LONG* wynik = nullptr;
};
void HurtRejestrTaxFree(service::TKsiegowanie& m, const ParametryRejestruTaxFree& p, const WyjsciaRejestruTaxFree& w);

}  // namespace dravolen::registers

namespace dravolen::service::metody {

#define DRAVOLEN_ZAKUP_KROKOWO(Name, wersja)                                                                 \
    DRAVOLEN_CIALO_METODY(Name, ::dravolen::registers::ParametryRejestruZakupu,                              \
                          ::dravolen::registers::WyjsciaRejestruZakupu, ::dravolen::registers::DodajRejestrZakupu, \
                          ::dravolen::registers::wersja)

DRAVOLEN_ZAKUP_KROKOWO(HurtRejestrZakupuDodaj, kZakup_1)
DRAVOLEN_ZAKUP_KROKOWO(HurtRejestrZakupuDodaj_7_1_0, kZakup_7_1_0)
DRAVOLEN_ZAKUP_KROKOWO(HurtRejestrZakupuDodaj_8_7_0, kZakup_8_7_0)
DRAVOLEN_ZAKUP_KROKOWO(HurtRejestrZakupuDodaj_10_1_0, kZakup_10_1_0)
DRAVOLEN_ZAKUP_KROKOWO(HurtRejestrZakupuDodaj_11_4_0, kZakup_11_4_0)
DRAVOLEN_ZAKUP_KROKOWO(HurtRejestrZakupuDodaj_12_7_0, kZakup_12_7_0)
DRAVOLEN_ZAKUP_KROKOWO(HurtRejestrZakupuDodaj_13_4_0, kZakup_13_4_0)
DRAVOLEN_ZAKUP_KROKOWO(HurtRejestrZakupuDodaj_13_5_0, kZakup_13_5_0)

#undef DRAVOLEN_ZAKUP_KROKOWO

#define DRAVOLEN_EKSPORT(Name, wersja)                                                                  \
    DRAVOLEN_CIALO_METODY(Name, ::dravolen::registers::ParametryRejestruEksportowego,                   \
                          ::dravolen::registers::WyjsciaRejestruEksportowego,                           \
                          ::dravolen::registers::DodajRejestrEksportowy, ::dravolen::registers::wersja)

DRAVOLEN_EKSPORT(HurtRejestrEksportowyDodaj, kEksport_1)
DRAVOLEN_EKSPORT(HurtRejestrEksportowyDodaj_9_6_0, kEksport_9_6_0)
DRAVOLEN_EKSPORT(HurtRejestrEksportowyDodaj_10_1_0, kEksport_10_1_0)

#undef DRAVOLEN_EKSPORT

#define DRAVOLEN_WEWNETRZNY(Name, wersja)                                                                    \
    DRAVOLEN_CIALO_METODY(Name, ::dravolen::registers::ParametryRejestruWewnetrznego,                        \
                          ::dravolen::registers::WyjsciaRejestruWewnetrznego,                                \
                          ::dravolen::registers::HurtRejestrWewnetrzny, ::dravolen::registers::wersja)

DRAVOLEN_WEWNETRZNY(HurtRejestrWewnetrznyDodaj, kWewnetrzny_1)
DRAVOLEN_WEWNETRZNY(HurtRejestrWewnetrznyDodaj_11_4_0, kWewnetrzny_11_4_0)
DRAVOLEN_WEWNETRZNY(HurtRejestrWewnetrznyDodaj_13_4_0, kWewnetrzny_13_4_0)

#undef DRAVOLEN_WEWNETRZNY

DRAVOLEN_CIALO_METODY(HurtRejestrTaxFreeDodaj, ::dravolen::registers::ParametryRejestruTaxFree,
                      ::dravolen::registers::WyjsciaRejestruTaxFree, ::dravolen::registers::HurtRejestrTaxFree)

// Posted by one procedure.
const WierszJednejProcedury& WierszZakupu_16_3_0();
const WierszJednejProcedury& WierszZakupu_17_2_0();
const WierszJednejProcedury& WierszZakupu_19_7_0();
DRAVOLEN_CIALO_JEDNEJ_PROCEDURY(HurtRejestrZakupuDodaj_16_3_0, WierszZakupu_16_3_0())
DRAVOLEN_CIALO_JEDNEJ_PROCEDURY(HurtRejestrZakupuDodaj_17_2_0, WierszZakupu_17_2_0())
DRAVOLEN_CIALO_JEDNEJ_PROCEDURY(HurtRejestrZakupuDodaj_19_7_0, WierszZakupu_19_7_0())

}  // namespace dravolen::service::metody
