#pragma once
// The contractor service: checks whether a contractor is in the accounting
// database's contractor dictionary and saves new ones, on the connection
// its caller lends it.
#include <string>

#include "platform/com/object.h"
#include "zntu/interfejs_zntu.h"

namespace dravolen::zntu {

class ObslugaZNTU final : public com::ComObject<IObslugaZNTU2> {
public:
    com::HRESULT UstawStan(com::LONG stan) override;
    com::HRESULT UstawAplikacje(com::IUnknown* aplikacja) override;
    com::HRESULT UstawPolaczenie(IPolaczenieBazy* polaczenie) override;
    com::HRESULT SprawdzKontrahenta(com::BSTR idKontrahenta, com::LONG* istnieje, com::VARIANT_BOOL* ok) override;
    com::HRESULT ZwrocBlad(com::BSTR* tekst) override;
    com::HRESULT UstawTryb(com::LONG tryb) override;
#define DRAVOLEN_ZNTU_SETTER(pole, rodzaj) com::HRESULT Ustaw_##pole(DRAVOLEN_ZNTU_TYP_##rodzaj wartosc) override;
    DRAVOLEN_ZNTU_POLA(DRAVOLEN_ZNTU_SETTER)
#undef DRAVOLEN_ZNTU_SETTER
    com::HRESULT ZapiszKontrahenta(com::VARIANT_BOOL* ok) override;

private:
    // The contractor being prepared.
    struct Kontrahent {
#define DRAVOLEN_ZNTU_POLE_Tekst(pole) std::u16string pole;
#define DRAVOLEN_ZNTU_POLE_Wartosc(pole) std::u16string pole;
#define DRAVOLEN_ZNTU_POLE_Liczba(pole) com::LONG pole = 0;
#define DRAVOLEN_ZNTU_POLE(pole, rodzaj) DRAVOLEN_ZNTU_POLE_##rodzaj(pole)
        DRAVOLEN_ZNTU_POLA(DRAVOLEN_ZNTU_POLE)
#undef DRAVOLEN_ZNTU_POLE
#undef DRAVOLEN_ZNTU_POLE_Liczba
#undef DRAVOLEN_ZNTU_POLE_Wartosc
#undef DRAVOLEN_ZNTU_POLE_Tekst
    };

    // Answers a failing code with the message in the thread's error object;
    // every failure goes through here, so that no caller reads an error
    // object left by an earlier one.
    com::HRESULT odmowa(com::HRESULT kod, const std::u16string& komunikat);
    // Runs a procedure on the lent connection; false, with the message as
    // the last error, when it fails.
    bool wykonaj(const char16_t* procedura, const char16_t* deklaracja, com::VARIANT* wartosci, com::ULONG ile);
    // The reason the contractor cannot be saved; empty when it can.
    std::u16string brakiKontrahenta() const;

    com::ComPtr<com::IUnknown> aplikacja_;
    com::ComPtr<IPolaczenieBazy> polaczenie_;
    com::LONG tryb_ = 0;
    Kontrahent kontrahent_;
    std::u16string blad_;
};

}  // namespace dravolen::zntu
