/*
 * Stands between the interface methods and the register engines: a body fills a result record,
 * runs its engine on it and has WykonajIZwroc copy the record into the caller's output parameters.
 * The caller's identifiers, where a method has them, go into the record before the engine starts,
 * so that a call refused early still gives them back.
 */
#include "registers/metody_rejestrow.h"

#include "platform/com/variant.h"

namespace dravolen::registers {
namespace {

// Runs a register engine and hands its answer back through the interface's
// parameters (the error text under the method's own name for it, the
// register and the document where the method has them), also when the
// call fails as a COM error.
template <class Wyjscia, class Wynik, class Silnik>
void WykonajIZwroc(const Wyjscia& w, Wynik& wynik, Silnik silnik) {
    auto zwroc = [&] {
        // Decided at compile time by member name: only the export outputs have this one, and the
        // tax-free outputs have neither identifier.
        if constexpr (requires { w.pID_REJESTRU_ALT; }) {
            // Releases what the caller's variant holds; the assignment below would overwrite it
            // without freeing it.
            com::VariantClear(w.pID_REJESTRU_ALT);
            *w.pID_REJESTRU_ALT = com::variantFromValue(wynik.pID_REJESTRU_ALT);
        }
        if constexpr (requires { w.pID_DOKUMENTU_ALT; }) {
            com::VariantClear(w.pID_DOKUMENTU_ALT);
            *w.pID_DOKUMENTU_ALT = com::variantFromValue(wynik.pID_DOKUMENTU_ALT);
        }
        com::BSTR* blad = nullptr;
        if constexpr (requires { w.pblad; })
            blad = w.pblad;
        else
            blad = w.blad;
        if (!wynik.pblad.empty()) *blad = com::allocBstr(text::cp1250ToUtf16(wynik.pblad));
        *w.wynik = wynik.wynik;
    };
    try {
        silnik();
    } catch (...) {
        zwroc();
        throw;
    }
    // Outside the try block, so that an exception from zwroc itself does not run it a second time.
    zwroc();
}

}  // namespace

void DodajRejestrZakupu(service::TKsiegowanie& m, const WersjaRejestruZakupu& wersja,
                        const ParametryRejestruZakupu& p, const WyjsciaRejestruZakupu& w) {
    WynikRejestru wynik;
    wynik.pID_DOKUMENTU_ALT = p.pID_DOKUMENTU_ALT;
    WykonajIZwroc(w, wynik, [&] { DodajRejestrZakupuKrokowo(m, wersja, p, wynik); });
}

void HurtRejestrWewnetrzny(service::TKsiegowanie& m, const WersjaRejestruWewnetrznego& wersja,
                           const ParametryRejestruWewnetrznego& p, const WyjsciaRejestruWewnetrznego& w) {
    WynikRejestru wynik;
    wynik.pID_DOKUMENTU_ALT = p.pID_DOKUMENTU_ALT;
    WykonajIZwroc(w, wynik, [&] { DodajRejestrWewnetrzny(m, wersja, p, wynik); });
}

void HurtRejestrTaxFree(service::TKsiegowanie& m, const ParametryRejestruTaxFree& p, const WyjsciaRejestruTaxFree& w) {
    WynikRejestru wynik;
    WykonajIZwroc(w, wynik, [&] { DodajRejestrTaxFree(m, p, wynik); });
}

void DodajRejestrEksportowy(service::TKsiegowanie& m, const WersjaRejestruEksportowego& wersja,
                            const ParametryRejestruEksportowego& p, const WyjsciaRejestruEksportowego& w) {
    WynikRejestruEksportowego wynik;
    // The engine makes a new GUID only where this is Null, so the caller's identifier has to be
    // here before it runs.
    wynik.pID_REJESTRU_ALT = p.pID_REJESTRU_ALT;
    wynik.pID_DOKUMENTU_ALT = p.pID_DOKUMENTU_ALT;
    WykonajIZwroc(w, wynik, [&] { DodajRejestrEksportowyKrokowo(m, wersja, p, wynik); });
}

}  // namespace dravolen::registers
