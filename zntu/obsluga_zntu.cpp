/*
 * Collects a contractor field by field in kontrahent_ and checks or saves it through the
 * connection the caller lends. The connection must be set before a check or a save, and UstawTryb
 * must follow UstawStan, which resets the mode along with the fields. Misuse of the interface
 * answers a failing code through odmowa, while a rejected contractor or a database failure answers
 * S_OK with *ok false. Both ways leave their text in blad_, which ZwrocBlad hands out.
 */
#include "zntu/obsluga_zntu.h"

#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/error_info.h"
#include "platform/com/variant.h"

namespace dravolen::zntu {
namespace {

constexpr char16_t kZrodlo[] = u"ObslugaZNTU.COMObslugaZNTU";
constexpr com::LONG kStanNowy = 0;
constexpr com::LONG kTrybDodawania = 1;

// The procedures of the contractor dictionary, declared as the database
// declares them.
constexpr char16_t kSprawdz[] = u"ZNTU_SPRAWDZ_KONTRAHENTA";
// Values are matched to this declaration by position: index 0 is the identifier, index 1 receives
// the answer.
constexpr char16_t kDeklaracjaSprawdz[] = u"@ID_KONTRAHENTA str(36), @ISTNIEJE int out";
constexpr char16_t kZapisz[] = u"ZNTU_ZAPISZ_KONTRAHENTA";
// The order and number of these 18 parameters must match the vector in ZapiszKontrahenta, and the
// text lengths must match the table in brakiKontrahenta.
constexpr char16_t kDeklaracjaZapisz[] =
    u"@ID_KONTRAHENTA str(36), @NAZWA_PELNA_1 str(100), @NAZWA_PELNA_2 str(100), "
    u"@NAZWA_SKR str(40), @NIP str(20), @REGON str(20), @DOSTAWCA str(1), @ODBIORCA str(1), "
    u"@KONTRAHENT str(1), @WSPOLPRACOWNIK str(1), @FILIA int, @ZAGRANICZNY str(1), "
    u"@ID_TYP_ADRESU str(10), @KOD_POCZT str(10), @MIASTO str(50), @PANSTWO str(50), "
    u"@ADRES_1 str(100), @ADRES_2 str(100)";

// The longest text each field of the dictionary keeps; a longer one is
// refused rather than cut.
struct Dlugosc {
    const char16_t* pole;
    std::size_t znakow;
};

std::u16string liczba(long v) {
    // Digits and the minus sign are ASCII, so widening each char gives correct UTF-16.
    std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
}

}  // namespace

// Keeps the message for ZwrocBlad and for the thread's error object alike, and returns the code so
// that a caller can refuse in one statement.
com::HRESULT ObslugaZNTU::odmowa(com::HRESULT kod, const std::u16string& komunikat) {
    blad_ = komunikat;
    com::setErrorInfo(IObslugaZNTU2::iid, kZrodlo, komunikat);
    return kod;
}

com::HRESULT ObslugaZNTU::UstawStan(com::LONG stan) {
    if (stan != kStanNowy) return odmowa(com::E_INVALIDARG, u"Nieobsługiwany stan kontrahenta: " + liczba(stan));
    // Reached only for an accepted state, so a refused call keeps the fields collected so far. The
    // application and the connection survive the reset.
    kontrahent_ = Kontrahent{};
    tryb_ = 0;
    blad_.clear();
    return com::S_OK;
}

com::HRESULT ObslugaZNTU::UstawAplikacje(com::IUnknown* aplikacja) {
    if (!aplikacja) return odmowa(com::E_POINTER, u"Nie podano obiektu aplikacji");
    // The caller's pointer is only borrowed, so a reference is added for the member to hold.
    // Adding it before the assignment keeps the object alive even when the same pointer is set
    // twice.
    aplikacja->AddRef();
    aplikacja_ = com::ComPtr<com::IUnknown>(aplikacja);
    return com::S_OK;
}

com::HRESULT ObslugaZNTU::UstawPolaczenie(IPolaczenieBazy* polaczenie) {
    if (!polaczenie) return odmowa(com::E_POINTER, u"Nie podano połączenia z bazą");
    // The reference is taken before the old connection is replaced, as in UstawAplikacje.
    polaczenie->AddRef();
    polaczenie_ = com::ComPtr<IPolaczenieBazy>(polaczenie);
    return com::S_OK;
}

// Needs polaczenie_ to be set, which both callers check first. Outputs replace entries of
// wartosci, and the caller still has to clear the array whatever the answer.
bool ObslugaZNTU::wykonaj(const char16_t* procedura, const char16_t* deklaracja, com::VARIANT* wartosci,
                          com::ULONG ile) {
    com::Bstr nazwa(procedura), parametry(deklaracja), blad;
    com::LONG wartoscZwrotna = 0;
    com::HRESULT hr = polaczenie_->WykonajProcedure(nazwa.get(), parametry.get(), wartosci, ile, &wartoscZwrotna,
                                                    blad.out());
    if (com::succeeded(hr)) return true;
    // A failure without a message gets a general one, so blad_ is never empty after false.
    blad_ = blad.view().empty() ? u"Błąd połączenia z bazą" : blad.str();
    return false;
}

com::HRESULT ObslugaZNTU::SprawdzKontrahenta(com::BSTR idKontrahenta, com::LONG* istnieje, com::VARIANT_BOOL* ok) {
    if (!istnieje || !ok) return odmowa(com::E_POINTER, u"Brak miejsca na wynik sprawdzenia");
    if (!polaczenie_) return odmowa(com::E_UNEXPECTED, u"Nie ustawiono połączenia z bazą");
    *ok = com::VARIANT_FALSE;
    *istnieje = 0;
    // An empty identifier is a failed check, not a misuse: the call answers S_OK with *ok false
    // and doesn't reach the database.
    if (com::bstrView(idKontrahenta).empty()) {
        blad_ = u"Pusty identyfikator kontrahenta";
        return com::S_OK;
    }
    // The Null holds the place of the output parameter until the database's answer replaces it.
    com::VARIANT wartosci[2] = {com::makeBstr(com::bstrView(idKontrahenta)), com::makeNull()};
    const bool wykonano = wykonaj(kSprawdz, kDeklaracjaSprawdz, wartosci, 2);
    // Any nonzero integer counts as found: 5 gives 1, while 0, Null or a value of another type
    // gives 0. After a failed run both outputs keep their initial zeros.
    if (wykonano) {
        *istnieje = wartosci[1].vt == com::VT_I4 && wartosci[1].lVal != 0 ? 1 : 0;
        *ok = com::VARIANT_TRUE;
    }
    for (auto& v : wartosci) com::VariantClear(&v);
    return com::S_OK;
}

// Hands out a newly allocated string for the caller to free. Reading doesn't clear the text, and
// neither does a later success, so it is meaningful only after a failure.
com::HRESULT ObslugaZNTU::ZwrocBlad(com::BSTR* tekst) {
    if (!tekst) return odmowa(com::E_POINTER, u"Brak miejsca na tekst błędu");
    *tekst = com::allocBstr(blad_);
    return com::S_OK;
}

com::HRESULT ObslugaZNTU::UstawTryb(com::LONG tryb) {
    if (tryb != kTrybDodawania) return odmowa(com::E_INVALIDARG, u"Nieobsługiwany tryb: " + liczba(tryb));
    tryb_ = tryb;
    return com::S_OK;
}

// The kind in the field list picks one of these three by token pasting: Ustaw_nip copies its text
// with assign, Ustaw_filia stores its number directly. The copy lets the caller free its string
// after the call.
#define DRAVOLEN_ZNTU_ZAPAMIETAJ_Tekst(pole) kontrahent_.pole.assign(com::bstrView(wartosc));
#define DRAVOLEN_ZNTU_ZAPAMIETAJ_Wartosc(pole) kontrahent_.pole.assign(com::bstrView(wartosc));
#define DRAVOLEN_ZNTU_ZAPAMIETAJ_Liczba(pole) kontrahent_.pole = wartosc;
#define DRAVOLEN_ZNTU_SETTER(pole, rodzaj)                                         \
    com::HRESULT ObslugaZNTU::Ustaw_##pole(DRAVOLEN_ZNTU_TYP_##rodzaj wartosc) {   \
        DRAVOLEN_ZNTU_ZAPAMIETAJ_##rodzaj(pole) return com::S_OK;                  \
    }
// Expands to one setter per field. The setters check nothing; missing and overlong values are
// found when the contractor is saved.
DRAVOLEN_ZNTU_POLA(DRAVOLEN_ZNTU_SETTER)
#undef DRAVOLEN_ZNTU_SETTER

std::u16string ObslugaZNTU::brakiKontrahenta() const {
    // The checks stop at the first problem, and an empty result means the contractor can be saved.
    // The mode comes first, since UstawStan leaves it at 0.
    if (tryb_ != kTrybDodawania) return u"Nie wybrano trybu dodawania kontrahenta";
    if (kontrahent_.id_kontrahenta.empty()) return u"Pusty identyfikator kontrahenta";
    if (kontrahent_.nazwa_skr.empty()) return u"Brak nazwy skróconej kontrahenta " + kontrahent_.id_kontrahenta;
    const Kontrahent& k = kontrahent_;
    // Pairs each text with its limit through pointers, so no text is copied. filia is absent
    // because it is a number.
    const std::pair<const std::u16string*, Dlugosc> dlugosci[] = {
        {&k.id_kontrahenta, {u"id_kontrahenta", 36}}, {&k.nazwa_pelna_1, {u"nazwa_pelna_1", 100}},
        {&k.nazwa_pelna_2, {u"nazwa_pelna_2", 100}},  {&k.nazwa_skr, {u"nazwa_skr", 40}},
        {&k.nip, {u"nip", 20}},                       {&k.regon, {u"regon", 20}},
        {&k.dostawca, {u"dostawca", 1}},              {&k.odbiorca, {u"odbiorca", 1}},
        {&k.kontrahent, {u"kontrahent", 1}},          {&k.wspolpracownik, {u"wspolpracownik", 1}},
        {&k.zagraniczny, {u"zagraniczny", 1}},        {&k.ID_TYP_ADRESU, {u"ID_TYP_ADRESU", 10}},
        {&k.KOD_POCZT, {u"KOD_POCZT", 10}},           {&k.miasto, {u"miasto", 50}},
        {&k.Panstwo, {u"Panstwo", 50}},               {&k.Adres_1, {u"Adres_1", 100}},
        {&k.Adres_2, {u"Adres_2", 100}},
    };
    // Length is counted in UTF-16 units and the limit itself is allowed: a nip of 20 passes, one
    // of 21 is refused with the field's name.
    for (const auto& [wartosc, d] : dlugosci)
        if (wartosc->size() > d.znakow)
            return u"Pole " + std::u16string(d.pole) + u" jest dłuższe niż " + liczba(static_cast<long>(d.znakow)) +
                   u" znaków";
    return {};
}

com::HRESULT ObslugaZNTU::ZapiszKontrahenta(com::VARIANT_BOOL* ok) {
    if (!ok) return odmowa(com::E_POINTER, u"Brak miejsca na wynik zapisu");
    if (!polaczenie_) return odmowa(com::E_UNEXPECTED, u"Nie ustawiono połączenia z bazą");
    *ok = com::VARIANT_FALSE;
    // An incomplete contractor is reported through *ok and blad_, before any value is allocated or
    // the database is called.
    if (std::u16string braki = brakiKontrahenta(); !braki.empty()) {
        blad_ = braki;
        return com::S_OK;
    }
    const Kontrahent& k = kontrahent_;
    // The values stand in the order of kDeklaracjaZapisz, not of the field list, where
    // id_kontrahenta comes later. Swapping two texts would go unnoticed here and save them in the
    // wrong fields.
    std::vector<com::VARIANT> wartosci = {
        com::makeBstr(k.id_kontrahenta), com::makeBstr(k.nazwa_pelna_1), com::makeBstr(k.nazwa_pelna_2),
        com::makeBstr(k.nazwa_skr),      com::makeBstr(k.nip),           com::makeBstr(k.regon),
        com::makeBstr(k.dostawca),       com::makeBstr(k.odbiorca),      com::makeBstr(k.kontrahent),
        com::makeBstr(k.wspolpracownik), com::makeI4(k.filia),           com::makeBstr(k.zagraniczny),
        com::makeBstr(k.ID_TYP_ADRESU),  com::makeBstr(k.KOD_POCZT),     com::makeBstr(k.miasto),
        com::makeBstr(k.Panstwo),        com::makeBstr(k.Adres_1),       com::makeBstr(k.Adres_2),
    };
    if (wykonaj(kZapisz, kDeklaracjaZapisz, wartosci.data(), static_cast<com::ULONG>(wartosci.size())))
        *ok = com::VARIANT_TRUE;
    // Destroying the vector doesn't free the strings inside its variants, so they are cleared
    // after success and failure alike.
    for (auto& v : wartosci) com::VariantClear(&v);
    return com::S_OK;
}

}  // namespace dravolen::zntu
