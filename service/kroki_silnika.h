#pragma once
// The run of a step-by-step posting engine: its steps in order until one
// answers false (the call has its answer), then the engine's final block —
// also when a step raises, before the exception goes on to the method frame.
// And how a step ends the call: with its text in the error out-parameter,
// logged or not, after a failed write with the open transaction rolled
// back first. Also the frame every engine holds, and its versions each
// derived from the one before.
#include <span>
#include <string>

#include "service/ksiegowanie.h"
#include "service/log.h"
#include "service/wyniki.h"

namespace dravolen::service {

// A later protocol version of a family: the row before it under its own
// method name, with what it changes.
template <class Wersja, class Zmiana>
constexpr Wersja WersjaPo(Wersja wersja, const char* kontekst, Zmiana zmiana) {
    wersja.kontekst = kontekst;
    zmiana(wersja);
    return wersja;
}

// The frame of a step-by-step engine: the data module, the version row, the
// call's parameters and its answer, held for the length of one call. The
// answer starts as a failure without a text.
template <class Wersja, class Parametry, class Wynik>
class SilnikKrokowy {
  public:
    SilnikKrokowy(TKsiegowanie& m, const Wersja& wersja, const Parametry& p, Wynik& w)
        : m_(m), v_(wersja), p_(p), w_(w) {
        w_.pblad.clear();
        w_.wynik = WynikBlad;
    }

  protected:
    // How a step ends the call: the text in the answer, logged under the
    // version's method; after a failed write, the open transaction rolled
    // back first. Both answer false, the end of the step list.
    bool Koniec(const std::string& tekst) {
        w_.pblad = tekst;
        ZapiszLog(tekst, v_.kontekst);
        return false;
    }
    bool KoniecZapisu(const std::string& tekst) {
        w_.pblad = tekst;
        m_.WycofajTransakcje();
        ZapiszLog(tekst, v_.kontekst);
        return false;
    }

    TKsiegowanie& m_;
    const Wersja& v_;
    const Parametry& p_;
    Wynik& w_;
};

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

// The ends of the steps of one call; each answers false, the end of the
// step list. Texts in Windows-1250, logged under the method's context.
class KoniecKroku {
  public:
    KoniecKroku(TKsiegowanie& m, std::string& blad, const char* kontekst) : m_(m), blad_(blad), kontekst_(kontekst) {}

    // The text in the error out-parameter and in the log.
    bool Koniec(const std::string& tekst) const {
        blad_ = tekst;
        ZapiszLog(tekst, kontekst_);
        return false;
    }
    // The text in the error out-parameter only.
    bool Odpowiedz(const std::string& tekst) const {
        blad_ = tekst;
        return false;
    }
    // A failed write: the text, the rollback, the log line.
    bool KoniecZapisu(const std::string& tekst) const {
        blad_ = tekst;
        m_.WycofajTransakcje();
        ZapiszLog(tekst, kontekst_);
        return false;
    }
    // A further failure after the call's text: appended as it is.
    void Dopisz(const std::string& tekst) const { blad_ += tekst; }
    const char* kontekst() const { return kontekst_; }

  private:
    TKsiegowanie& m_;
    std::string& blad_;
    const char* kontekst_;
};

}  // namespace dravolen::service
