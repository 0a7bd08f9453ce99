#include "registers/metody_rejestrow.h"

#include "platform/com/variant.h"

namespace dravolen::registers {
namespace {

void ZwrocWariant(com::VARIANT* wyjscie, const Value& wartosc) {
    com::VariantClear(wyjscie);
    *wyjscie = com::variantFromValue(wartosc);
}

void ZwrocTekst(com::BSTR* wyjscie, const std::string& tekst) {
    if (!tekst.empty()) *wyjscie = com::allocBstr(text::cp1250ToUtf16(tekst));
}

// Runs an engine and hands its answer back through the interface's
// parameters, also when the call fails as a COM error.
template <class Silnik, class Zwroc>
void Wykonaj(Silnik&& silnik, Zwroc&& zwroc) {
    try {
        silnik();
    } catch (...) {
        zwroc();
        throw;
    }
    zwroc();
}

}  // namespace

void DodajRejestrZakupu(service::TKsiegowanie& m, const WersjaRejestruZakupu& wersja,
                        const ParametryRejestruZakupu& p, const WyjsciaRejestruZakupu& w) {
    WynikRejestruZakupu wynik;
    wynik.pID_DOKUMENTU_ALT = p.pID_DOKUMENTU_ALT;
    Wykonaj([&] { DodajRejestrZakupuKrokowo(m, wersja, p, wynik); },
            [&] {
                ZwrocWariant(w.pID_DOKUMENTU_ALT, wynik.pID_DOKUMENTU_ALT);
                ZwrocTekst(w.pblad, wynik.pblad);
                *w.wynik = wynik.wynik;
            });
}

void DodajRejestrEksportowy(service::TKsiegowanie& m, const WersjaRejestruEksportowego& wersja,
                            const ParametryRejestruEksportowego& p, const WyjsciaRejestruEksportowego& w) {
    WynikRejestruEksportowego wynik;
    wynik.pID_REJESTRU_ALT = p.pID_REJESTRU_ALT;
    wynik.pID_DOKUMENTU_ALT = p.pID_DOKUMENTU_ALT;
    Wykonaj([&] { DodajRejestrEksportowyKrokowo(m, wersja, p, wynik); },
            [&] {
                ZwrocWariant(w.pID_REJESTRU_ALT, wynik.pID_REJESTRU_ALT);
                ZwrocWariant(w.pID_DOKUMENTU_ALT, wynik.pID_DOKUMENTU_ALT);
                ZwrocTekst(w.blad, wynik.blad);
                *w.wynik = wynik.wynik;
            });
}

}  // namespace dravolen::registers
