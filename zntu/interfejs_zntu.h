#pragma once
// The contractor service ZNTU as the posting service reaches it: its class,
// the interface through which the posting service drives it, and the small
// COM object over the posting service's open connection that it works on.
// Declarations only: the posting service and the contractor library each
// build against them, and nothing but COM's binary layout passes between
// the two.
//
// The earlier form of the interface (IID_IObslugaZNTU) handed the service's
// application object and connection over as 32-bit integers, which cut the
// pointers of a 64-bit process. IObslugaZNTU2 takes reference-counted
// interface pointers instead, and holds only the operations the posting
// service calls.
#include "platform/com/interfaces.h"

namespace dravolen::zntu {

// The class COMObslugaZNTU.
inline constexpr com::CLSID CLSID_COMObslugaZNTU{
    0x55FA27BE, 0xBEE7, 0x42BB, {0x93, 0x23, 0x9A, 0xE3, 0xAF, 0xD2, 0x8B, 0x74}};
// The earlier interface with integer references; not served.
inline constexpr com::IID IID_IObslugaZNTU{
    0xB8CDAC2B, 0xEA2D, 0x48D7, {0x93, 0x84, 0x21, 0x8C, 0x44, 0x69, 0x0D, 0x69}};
inline constexpr const char* kProgIDObslugaZNTU = "ObslugaZNTU.COMObslugaZNTU";

// The open connection of the posting service, lent to the contractor
// service for the length of one call: what it runs goes through the
// service's own session, under the service's login.
struct IPolaczenieBazy : com::IUnknown {
    static constexpr com::IID iid{0x77564519, 0x9262, 0x402E, {0x81, 0x03, 0x12, 0x2C, 0xED, 0xCE, 0xE3, 0x6E}};
    using BaseInterface = com::IUnknown;
    // Runs the stored procedure (group number 1) with the parameters
    // declared in the catalogue notation ("@A int, @B str(10) io, @C int
    // out"), `ile` values in their order: inputs are read, outputs are
    // replaced by the database's answer. *wartoscZwrotna is the procedure's
    // return value (0 when it gives none). A failure answers E_FAIL with its
    // message in *blad; a connection no longer lent answers E_UNEXPECTED.
    virtual com::HRESULT WykonajProcedure(com::BSTR procedura, com::BSTR deklaracja, com::VARIANT* wartosci,
                                          com::ULONG ile, com::LONG* wartoscZwrotna, com::BSTR* blad) = 0;
};

// The fields of a contractor to be saved, in the order of their setters:
// X(field, kind) with kind Tekst (a text), Liczba (an integer) or Wartosc
// (any value of the caller's packet, handed over as text).
#define DRAVOLEN_ZNTU_POLA(X) \
    X(nazwa_pelna_1, Tekst)   \
    X(nazwa_pelna_2, Tekst)   \
    X(nazwa_skr, Tekst)       \
    X(nip, Tekst)             \
    X(regon, Tekst)           \
    X(dostawca, Tekst)        \
    X(odbiorca, Tekst)        \
    X(kontrahent, Tekst)      \
    X(wspolpracownik, Tekst)  \
    X(filia, Liczba)          \
    X(zagraniczny, Tekst)     \
    X(id_kontrahenta, Tekst)  \
    X(ID_TYP_ADRESU, Wartosc) \
    X(KOD_POCZT, Tekst)       \
    X(miasto, Tekst)          \
    X(Panstwo, Tekst)         \
    X(Adres_1, Tekst)         \
    X(Adres_2, Tekst)

#define DRAVOLEN_ZNTU_TYP_Tekst ::dravolen::com::BSTR
#define DRAVOLEN_ZNTU_TYP_Liczba ::dravolen::com::LONG
#define DRAVOLEN_ZNTU_TYP_Wartosc ::dravolen::com::BSTR

// Every operation answers a COM result code; a failing one leaves its
// message in the contractor library's error object of the thread.
struct IObslugaZNTU2 : com::IUnknown {
    static constexpr com::IID iid{0x604B835B, 0x25F7, 0x4FCF, {0xBE, 0xAF, 0x32, 0x60, 0x68, 0x8D, 0xB7, 0x3D}};
    using BaseInterface = com::IUnknown;

    // 0: a new, empty contractor; the last error is forgotten.
    virtual com::HRESULT UstawStan(com::LONG stan) = 0;
    // The caller's application object; a reference is kept until the
    // service is released.
    virtual com::HRESULT UstawAplikacje(com::IUnknown* aplikacja) = 0;
    // The connection to work on; a reference is kept until the service is released.
    virtual com::HRESULT UstawPolaczenie(IPolaczenieBazy* polaczenie) = 0;
    // *ok false: the check failed (ZwrocBlad says why); otherwise
    // *istnieje is 0 when there is no such contractor.
    virtual com::HRESULT SprawdzKontrahenta(com::BSTR idKontrahenta, com::LONG* istnieje, com::VARIANT_BOOL* ok) = 0;
    // The text of the last error.
    virtual com::HRESULT ZwrocBlad(com::BSTR* tekst) = 0;
    // 1: the contractor is to be added.
    virtual com::HRESULT UstawTryb(com::LONG tryb) = 0;

#define DRAVOLEN_ZNTU_SETTER(pole, rodzaj) virtual com::HRESULT Ustaw_##pole(DRAVOLEN_ZNTU_TYP_##rodzaj wartosc) = 0;
    DRAVOLEN_ZNTU_POLA(DRAVOLEN_ZNTU_SETTER)
#undef DRAVOLEN_ZNTU_SETTER

    // *ok false: the contractor was not saved (ZwrocBlad says why).
    virtual com::HRESULT ZapiszKontrahenta(com::VARIANT_BOOL* ok) = 0;
};

}  // namespace dravolen::zntu
