#include "registers/metody_rejestrow.h"

#include "platform/com/variant.h"

namespace dravolen::registers {

void DodajRejestrZakupu(service::TKsiegowanie& m, const WersjaRejestruZakupu& wersja,
                        const ParametryRejestruZakupu& p, const WyjsciaRejestruZakupu& w) {
    WynikRejestruZakupu wynik;
    wynik.pID_DOKUMENTU_ALT = p.pID_DOKUMENTU_ALT;
    auto zwroc = [&] {
        com::VariantClear(w.pID_DOKUMENTU_ALT);
        *w.pID_DOKUMENTU_ALT = com::variantFromValue(wynik.pID_DOKUMENTU_ALT);
        if (!wynik.pblad.empty()) *w.pblad = com::allocBstr(text::cp1250ToUtf16(wynik.pblad));
        *w.wynik = wynik.wynik;
    };
    try {
        DodajRejestrZakupuKrokowo(m, wersja, p, wynik);
    } catch (...) {
        zwroc();
        throw;
    }
    zwroc();
}

}  // namespace dravolen::registers
