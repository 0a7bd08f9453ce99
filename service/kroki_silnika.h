#pragma once
// The run of a step-by-step posting engine: its steps in order until one
// answers false (the call has its answer), then the engine's final block —
// also when a step raises, before the exception goes on to the method frame.
#include <span>

namespace dravolen::service {

template <class Silnik>
void WykonajKroki(Silnik& silnik, std::span<bool (Silnik::*const)()> kroki,
                  void (Silnik::*blokKoncowy)()) {
    try {
        for (auto krok : kroki)
            if (!(silnik.*krok)()) break;
    } catch (...) {
        (silnik.*blokKoncowy)();
        throw;
    }
    (silnik.*blokKoncowy)();
}

}  // namespace dravolen::service
