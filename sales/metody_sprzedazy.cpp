/*
 * Runs the step-by-step register engine on a local result and copies that result to the caller's
 * pointers on both normal and failed exits.
 */
#include "sales/metody_sprzedazy.h"

#include "platform/com/bstr.h"
#include "platform/com/variant_value.h"
#include "platform/text/codepage.h"

namespace dravolen::sales {

void DodajRejestrSprzedazyKrokowoIZwroc(service::TKsiegowanie& m, const WersjaRejestruSprzedazy& wersja,
                                        const ParametryRejestruSprzedazy& p,
                                        const WyjsciaRejestruSprzedazy& wy) {
    WynikRejestruSprzedazy w;
    // Both identifiers are in-out: the engine starts from the caller's values, and whatever it
    // leaves in w goes back.
    w.pID_REJESTRU_ALT = com::valueFromVariant(*wy.pID_REJESTRU_ALT);
    w.pID_DOKUMENTU_ALT = com::valueFromVariant(*wy.pID_DOKUMENTU_ALT);
    auto zwroc = [&] {
        // Clearing first releases what the variant held, which a plain overwrite would leak.
        com::VariantClear(wy.pID_REJESTRU_ALT);
        *wy.pID_REJESTRU_ALT = com::variantFromValue(w.pID_REJESTRU_ALT);
        com::VariantClear(wy.pID_DOKUMENTU_ALT);
        *wy.pID_DOKUMENTU_ALT = com::variantFromValue(w.pID_DOKUMENTU_ALT);
        // With no error text, *pblad is left as it was.
        if (!w.pblad.empty()) *wy.pblad = com::allocBstr(text::cp1250ToUtf16(w.pblad));
        *wy.wynik = w.wynik;
    };
    try {
        DodajRejestrSprzedazyKrokowo(m, wersja, p, w);
    } catch (...) {
        // The identifiers set before the failure are handed back first, then the same exception
        // goes on.
        zwroc();
        throw;
    }
    zwroc();
}

}  // namespace dravolen::sales
