#pragma once
// The VAT corrections of posted sales invoices: the confirmation of one
// correction and the list of confirmed corrections, each one engine for its
// protocol versions with a row per version.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/datasets/client_dataset.h"
#include "platform/value/value.h"

namespace dravolen::service {
class TKsiegowanie;
struct TDataSetProvider;
}  // namespace dravolen::service

namespace dravolen::sales {

// What a method answers: the error text (Windows-1250) and the result code.
struct OdpowiedzMetody {
    std::string pblad;
    int wynik = -1;
};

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

struct ParametryPotwierdzeniaKorekty {
    std::u16string_view plogin;
    std::u16string_view pID_KLUCZ_OBCY;
    Value pDATA_OB_PODATK;
    Value pDATA_POTW_KOR;
    Value pDATA_POTW_KOR_KLIENT;
};

void PotwierdzKorekteRejestruVAT(service::TKsiegowanie& m, const WersjaPotwierdzeniaKorekty& v,
                                 const ParametryPotwierdzeniaKorekty& p, OdpowiedzMetody& w);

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

struct ParametryListyKorekt {
    std::u16string_view plogin;
    std::int32_t pID_FIRMY = 0;
    std::u16string_view pDane;
};

struct OdpowiedzListy : OdpowiedzMetody {
    std::optional<std::u16string> pDane;  // set only when the list was answered
};

// Raises what the first version lets escape; `w` holds its answer so far.
void ListaPotwierdzonychKorekt(service::TKsiegowanie& m, const WersjaListyKorekt& v, const ParametryListyKorekt& p,
                               OdpowiedzListy& w);

}  // namespace dravolen::sales
