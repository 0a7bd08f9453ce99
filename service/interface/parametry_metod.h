#pragma once
// The COM parameters of an interface method handed to a posting by name.
// For every method of the table there is a function template
//
//   parametry::Wczytaj_<Name>(p, w, <the method's parameters>..., wynik)
//
// that assigns each [in] and [in, out] parameter to the field of the same
// name in `p` (converted to the field's type) and each [out] and [in, out]
// pointer to the field of the same name in `w`; parameters without a field
// of their name are not read. A family of protocol versions then keeps one
// record of all its versions' parameters, and a new version adds no
// conversion code: its method's body is one line,
//
//   DRAVOLEN_CIALO_METODY(Name, Parametry, Wyjscia, Wykonaj, extra...)
//
// which declares metody::Name taking the method's parameters, fills a
// Parametry and a Wyjscia from them and calls Wykonaj(m, extra..., p, w)
// (Wykonaj(m, p, w) without extras).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/bstr.h"
#include "platform/com/interface_macros.h"
#include "platform/com/variant_value.h"
#include "platform/text/codepage.h"
#include "platform/value/value.h"
#include "service/interface/ksiegowanie_interfejs.h"

namespace dravolen::service {
class TKsiegowanie;
}

namespace dravolen::service::parametry {

// A field takes a COM value by the field's type: texts as Windows-1250,
// packets as the caller's UTF-16 (valid for the length of the call).
inline void przypisz(std::string& pole, com::BSTR b) { pole = text::utf16ToCp1250(com::bstrView(b)); }
inline void przypisz(std::u16string_view& pole, com::BSTR b) { pole = com::bstrView(b); }
// A packet that only some versions of a family take: absent in the others.
inline void przypisz(std::optional<std::u16string_view>& pole, com::BSTR b) { pole = com::bstrView(b); }
inline void przypisz(Value& pole, com::BSTR b) { pole = Value(text::utf16ToCp1250(com::bstrView(b))); }
inline void przypisz(std::int32_t& pole, com::LONG v) { pole = v; }
// An integer where another method of the family takes a variant.
inline void przypisz(Value& pole, com::LONG v) { pole = Value(static_cast<std::int32_t>(v)); }
inline void przypisz(double& pole, double v) { pole = v; }
inline void przypisz(DateTime& pole, com::DATE d) { pole = DateTime{d}; }
inline void przypisz(Currency& pole, com::CY c) { pole = Currency::fromScaled(c.int64); }
inline void przypisz(Value& pole, const com::VARIANT& v) { pole = com::valueFromVariant(v); }
// A variant that the body reads in its own way (its text as well as its
// value): the caller's, unchanged, valid for the length of the call.
inline void przypisz(com::VARIANT& pole, const com::VARIANT& v) { pole = v; }

// Always true: it makes a body declared by DRAVOLEN_CIALO_METODY win over
// the not-built placeholder of the same name.
template <class...>
concept Zbudowana = true;

}  // namespace dravolen::service::parametry

// Typed parameters, each followed by a comma, marked as possibly unused.
#define DRAVOLEN_PARAM_DECL_A(d, t, n) DRAVOLEN_PARAM_DECL_##d(t, n) DRAVOLEN_COM_NEXT_##d(DRAVOLEN_PARAM_DECL_B)
#define DRAVOLEN_PARAM_DECL_B(d, t, n) DRAVOLEN_PARAM_DECL_##d(t, n) DRAVOLEN_COM_NEXT_##d(DRAVOLEN_PARAM_DECL_A)
#define DRAVOLEN_PARAM_DECL_IN_(t, n) [[maybe_unused]] DRAVOLEN_COM_TYPE_##t n,
#define DRAVOLEN_PARAM_DECL_OUT_(t, n) [[maybe_unused]] DRAVOLEN_COM_TYPE_##t* n,
#define DRAVOLEN_PARAM_DECL_INOUT_(t, n) [[maybe_unused]] DRAVOLEN_COM_TYPE_##t* n,
#define DRAVOLEN_PARAM_DECL_END_(t, n)

// The assignments by name.
#define DRAVOLEN_PARAM_MAP_A(d, t, n) DRAVOLEN_PARAM_MAP_##d(n) DRAVOLEN_COM_NEXT_##d(DRAVOLEN_PARAM_MAP_B)
#define DRAVOLEN_PARAM_MAP_B(d, t, n) DRAVOLEN_PARAM_MAP_##d(n) DRAVOLEN_COM_NEXT_##d(DRAVOLEN_PARAM_MAP_A)
#define DRAVOLEN_PARAM_MAP_IN_(n) \
    if constexpr (requires { p.n; }) ::dravolen::service::parametry::przypisz(p.n, n);
#define DRAVOLEN_PARAM_MAP_OUT_(n) \
    if constexpr (requires { w.n; }) w.n = n;
#define DRAVOLEN_PARAM_MAP_INOUT_(n)                                                  \
    if constexpr (requires { p.n; }) ::dravolen::service::parametry::przypisz(p.n, *n); \
    if constexpr (requires { w.n; }) w.n = n;
#define DRAVOLEN_PARAM_MAP_END_(n)

namespace dravolen::service::parametry {
#define DRAVOLEN_METHOD(Name, dispid, slot, PARAMS)                                                  \
    template <class P, class W>                                                                      \
    void Wczytaj_##Name([[maybe_unused]] P& p, W& w, DRAVOLEN_PARAM_DECL_A PARAMS(END_, , ) com::LONG* wynik) { \
        DRAVOLEN_PARAM_MAP_A PARAMS(END_, , ) w.wynik = wynik;                                       \
    }
#include "service/interface/ksiegowanie_methods.def"
#undef DRAVOLEN_METHOD
}  // namespace dravolen::service::parametry

// The body of metody::Name (see the top of this file). Use inside
// namespace dravolen::service::metody.
#define DRAVOLEN_CIALO_METODY(Name, Parametry, Wyjscia, Wykonaj, ...)                          \
    template <class... A>                                                                      \
        requires ::dravolen::service::parametry::Zbudowana<A...>                               \
    void Name(::dravolen::service::TKsiegowanie& m, A&&... a) {                                \
        Parametry p;                                                                           \
        Wyjscia w;                                                                             \
        ::dravolen::service::parametry::Wczytaj_##Name(p, w, a...);                            \
        Wykonaj(m, __VA_ARGS__ __VA_OPT__(, ) p, w);                                           \
    }
