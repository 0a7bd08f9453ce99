#pragma once
// Method bodies that take their parameters by name. A subsystem that builds
// a method this way specialises CialoPoNazwie for the method's tag:
//
//   template <> struct CialoPoNazwie<znacznik::HurtCos> {
//       static constexpr bool zbudowana = true;
//       template <class Wczytaj, class Zwroc>
//       static void wykonaj(TKsiegowanie& m, Wczytaj wczytaj, Zwroc zwroc);
//   };
//
// The interface method then gets a body generated from the method table
// (server/metody.h): wczytaj(we, wy) copies every [in] parameter into the
// member of `we` with the parameter's own name and every [in, out]
// parameter into the member of `wy` with its name; zwroc(wy) hands back
// every [out] and [in, out] member of `wy`, and `wy.wynik`. A parameter
// that `we` has no member for must be listed in `we`'s kPomijane, so that a
// misspelt member is a compile error rather than a lost value. A new
// protocol version thus adds no conversion code: its structures name what
// it reads.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/bstr.h"
#include "platform/com/variant.h"
#include "platform/com/variant_value.h"
#include "platform/text/codepage.h"
#include "platform/value/value.h"
#include "service/interface/ksiegowanie_interfejs.h"

namespace dravolen::service {

class TKsiegowanie;

namespace metody {

template <class Znacznik>
struct CialoPoNazwie {
    static constexpr bool zbudowana = false;
};

// One tag per method of the table.
namespace znacznik {
#define DRAVOLEN_METHOD(Name, dispid, slot, PARAMS) struct Name;
#include "service/interface/ksiegowanie_methods.def"
#undef DRAVOLEN_METHOD
}  // namespace znacznik

namespace po_nazwie {

// Texts of the service are Windows-1250; packets stay as the caller sent them.
inline void wczytaj(std::string& cel, BSTR b) { cel = text::utf16ToCp1250(com::bstrView(b)); }
inline void wczytaj(std::u16string_view& cel, BSTR b) { cel = com::bstrView(b); }
inline void wczytaj(std::optional<std::u16string_view>& cel, BSTR b) { cel = com::bstrView(b); }
inline void wczytaj(std::int32_t& cel, LONG v) { cel = v; }
inline void wczytaj(DateTime& cel, com::DATE d) { cel = DateTime{d}; }
inline void wczytaj(Currency& cel, com::CY c) { cel = Currency::fromScaled(c.int64); }
inline void wczytaj(Value& cel, const VARIANT& v) { cel = com::valueFromVariant(v); }

// An [in, out] parameter brings its value in through its pointer.
template <class T, class U>
void wczytajWskazany(T& cel, U* wskaznik) {
    if (wskaznik) wczytaj(cel, *wskaznik);
}

// [out] texts: an empty answer leaves the parameter as the frame emptied it.
inline void zwroc(const std::string& tekst, BSTR* cel) {
    if (cel && !tekst.empty()) *cel = com::allocBstr(text::cp1250ToUtf16(tekst));
}
inline void zwroc(const Value& wartosc, VARIANT* cel) {
    if (!cel) return;
    com::VariantClear(cel);
    *cel = com::variantFromValue(wartosc);
}
inline void zwroc(std::int32_t wartosc, LONG* cel) {
    if (cel) *cel = wartosc;
}

template <class P>
constexpr bool pomijany(std::string_view nazwa) {
    for (std::string_view n : P::kPomijane)
        if (n == nazwa) return true;
    return false;
}

// The usual run of a body: its structures filled, the work, and the answer
// handed back also when the work raises.
template <class P, class W, class Wczytaj, class Zwroc, class Praca>
void Wykonaj(Wczytaj& wczytajParametry, Zwroc& zwrocWynik, Praca praca) {
    P p;
    W w;
    wczytajParametry(p, w);
    try {
        praca(p, w);
    } catch (...) {
        zwrocWynik(w);
        throw;
    }
    zwrocWynik(w);
}

}  // namespace po_nazwie
}  // namespace metody
}  // namespace dravolen::service

// The walkers of the generated body (server/metody.h).
#define DRAVOLEN_PN_WE_A(d, t, n) DRAVOLEN_PN_WE_##d(n) DRAVOLEN_COM_NEXT_##d(DRAVOLEN_PN_WE_B)
#define DRAVOLEN_PN_WE_B(d, t, n) DRAVOLEN_PN_WE_##d(n) DRAVOLEN_COM_NEXT_##d(DRAVOLEN_PN_WE_A)
#define DRAVOLEN_PN_WE_IN_(n)                                                                   \
    if constexpr (requires { we_.n; })                                                          \
        ::dravolen::service::metody::po_nazwie::wczytaj(we_.n, n);                              \
    else                                                                                        \
        static_assert(::dravolen::service::metody::po_nazwie::pomijany<                         \
                          std::remove_cvref_t<decltype(we_)>>(#n),                              \
                      "an [in] parameter without a member of its name: " #n);
#define DRAVOLEN_PN_WE_OUT_(n)
#define DRAVOLEN_PN_WE_INOUT_(n) ::dravolen::service::metody::po_nazwie::wczytajWskazany(wy_.n, n);
#define DRAVOLEN_PN_WE_END_(n)

#define DRAVOLEN_PN_WY_A(d, t, n) DRAVOLEN_PN_WY_##d(n) DRAVOLEN_COM_NEXT_##d(DRAVOLEN_PN_WY_B)
#define DRAVOLEN_PN_WY_B(d, t, n) DRAVOLEN_PN_WY_##d(n) DRAVOLEN_COM_NEXT_##d(DRAVOLEN_PN_WY_A)
#define DRAVOLEN_PN_WY_IN_(n)
#define DRAVOLEN_PN_WY_OUT_(n) ::dravolen::service::metody::po_nazwie::zwroc(wy_.n, n);
#define DRAVOLEN_PN_WY_INOUT_(n) ::dravolen::service::metody::po_nazwie::zwroc(wy_.n, n);
#define DRAVOLEN_PN_WY_END_(n)

// The body of a method built by name: chosen over the not-built placeholder
// when the method's CialoPoNazwie says it is built.
#define DRAVOLEN_BODY_PO_NAZWIE(Name, dispid, slot, PARAMS)                                        \
    template <class Z_ = znacznik::Name>                                                          \
        requires CialoPoNazwie<Z_>::zbudowana                                                     \
    void Name(TKsiegowanie& m_, DRAVOLEN_COM_PARAMS(PARAMS)) {                                    \
        CialoPoNazwie<Z_>::wykonaj(                                                               \
            m_, [&](auto& we_, auto& wy_) { DRAVOLEN_PN_WE_A PARAMS(END_, , ) },                  \
            [&](const auto& wy_) {                                                                \
                DRAVOLEN_PN_WY_A PARAMS(END_, , )::dravolen::service::metody::po_nazwie::zwroc(   \
                    wy_.wynik, wynik);                                                            \
            });                                                                                   \
    }
