#pragma once
// The VAT corrections of posted sales invoices: the confirmation of one
// correction and the list of confirmed corrections, each one engine for its
// protocol versions with a row per version. The interface's parameters
// reach the engines by name (service/interface/parametry_metod.h).
#include <cstdint>
#include <string_view>

#include "platform/com/variant.h"
#include "platform/datasets/client_dataset.h"
#include "service/interface/parametry_metod.h"

namespace dravolen::service {
class TKsiegowanie;
struct TDataSetProvider;
}  // namespace dravolen::service

namespace dravolen::sales {

// How one version confirms a correction.
struct WersjaPotwierdzeniaKorekty {
    const char* kontekst;   // the method's name, the context of its log lines
    const char* komponent;  // the catalogue component
    // The parameters that take the caller's confirmation date and the
    // customer's one (nullptr: the version has no such date).
    const char* parametrDatyPotwierdzenia;
    const char* parametrDatyKlienta;
    // The confirmation in a transaction of its own, with its parameter dump
    // logged on every call and appended to a failure's text.
    bool wTransakcjiZeZrzutem;
};

extern const WersjaPotwierdzeniaKorekty kPotwierdzenieKorekty_1;
extern const WersjaPotwierdzeniaKorekty kPotwierdzenieKorekty_9_1_0;

// How one version lists the confirmed corrections.
struct WersjaListyKorekt {
    const char* kontekst;
    const char* komponent;
    service::TDataSetProvider service::TKsiegowanie::*dostawca;
    datasets::TClientDataSet service::TKsiegowanie::*wynik;
    // Failures after the login answered in wynik and pblad, and the two
    // dumps when TESTOWANIE is on; without it a failure leaves the method.
    bool obslugaBledowIZrzuty;
};

extern const WersjaListyKorekt kListaKorekt_1;
extern const WersjaListyKorekt kListaKorekt_9_1_0;

// The parameters of the four methods. The dates are the caller's variants,
// whose text the confirmation's dump writes; a date a version lacks is empty.
struct ParametryKorektyVAT {
    std::u16string_view plogin;
    std::u16string_view pID_KLUCZ_OBCY;
    com::VARIANT pDATA_OB_PODATK{};
    com::VARIANT pDATA_POTW_KOR{};
    com::VARIANT pDATA_POTW_KOR_KLIENT{};
    std::int32_t pID_FIRMY = 0;
    std::u16string_view pDane;
};

struct WyjsciaKorektyVAT {
    com::BSTR* pblad = nullptr;
    com::BSTR* pDane = nullptr;
    com::LONG* wynik = nullptr;
};

void PotwierdzKorekteRejestruVAT(service::TKsiegowanie& m, const WersjaPotwierdzeniaKorekty& v,
                                 const ParametryKorektyVAT& p, const WyjsciaKorektyVAT& w);
// The first version lets a failure after the login escape, pblad and pDane
// untouched.
void ListaPotwierdzonychKorekt(service::TKsiegowanie& m, const WersjaListyKorekt& v, const ParametryKorektyVAT& p,
                               const WyjsciaKorektyVAT& w);

}  // namespace dravolen::sales

namespace dravolen::service::metody {

DRAVOLEN_CIALO_METODY(HurtPotwierdzKorekteRejestruVAT, sales::ParametryKorektyVAT, sales::WyjsciaKorektyVAT,
                      sales::PotwierdzKorekteRejestruVAT, sales::kPotwierdzenieKorekty_1)
DRAVOLEN_CIALO_METODY(HurtPotwierdzKorekteRejestruVAT_9_1_0, sales::ParametryKorektyVAT, sales::WyjsciaKorektyVAT,
                      sales::PotwierdzKorekteRejestruVAT, sales::kPotwierdzenieKorekty_9_1_0)
DRAVOLEN_CIALO_METODY(HurtListaPotwierdzonychKorekt, sales::ParametryKorektyVAT, sales::WyjsciaKorektyVAT,
                      sales::ListaPotwierdzonychKorekt, sales::kListaKorekt_1)
DRAVOLEN_CIALO_METODY(HurtListaPotwierdzonychKorekt_9_1_0, sales::ParametryKorektyVAT, sales::WyjsciaKorektyVAT,
                      sales::ListaPotwierdzonychKorekt, sales::kListaKorekt_9_1_0)

}  // namespace dravolen::service::metody
