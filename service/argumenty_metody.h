#pragma once
// The arguments of one interface method, by the names the method table
// gives them: each COM value converted once, by its declared type, into a
// Value (texts as Unicode, LONG as an integer, DATE as a date, CY as a
// currency amount, a VARIANT as the value it holds). Bodies that only pass
// values on look them up by name instead of converting them one by one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/type_description.h"
#include "platform/com/variant.h"
#include "platform/com/variant_value.h"
#include "platform/value/value.h"
#include "service/zrzut_parametrow.h"

namespace dravolen::service {

struct ArgumentMetody {
    const char* nazwa;
    com::VARTYPE typ;  // the declared base type (VT_BSTR, VT_I4, ...)
    com::ParamDirection kierunek;
    Value wartosc;  // an [out] parameter holds Null
};

// A text argument is the caller's text lent for the call, not a copy of
// it (a packet may be hundreds of megabytes): the arguments live only
// while the method runs, and a value of one kept beyond them (by a
// component that holds its parameters) gets its own copy when they go.
class ArgumentyMetody {
public:
    void dodaj(ArgumentMetody a) { argumenty_.push_back(std::move(a)); }
    // A value reading the caller's text for as long as the arguments live.
    Value pozycz(com::BSTR tekst) { return pozyczki_.emplace_back(com::bstrView(tekst)).value(); }

    // The argument of that name (without regard to case); a name the
    // method does not have is a fault of the caller's table.
    const ArgumentMetody& operator[](std::string_view nazwa) const;
    const Value& wartosc(std::string_view nazwa) const { return (*this)[nazwa].wartosc; }
    // A text argument in Windows-1250.
    std::string tekst(std::string_view nazwa) const { return wartosc(nazwa).asString(); }

    // The argument as one line of the parameter dump, in the standard form
    // of its declared type.
    zrzut::Pozycja pozycjaZrzutu(std::string_view etykieta, std::string_view nazwa) const;

    const std::vector<ArgumentMetody>& wszystkie() const { return argumenty_; }

private:
    // Before the arguments, so that these go first and a loan that ends
    // sees only the copies that outlive the call.
    std::vector<WideLoan> pozyczki_;
    std::vector<ArgumentMetody> argumenty_;
};

namespace detail {

inline Value wartoscCom(com::VARTYPE, com::LONG l) { return Value(static_cast<int>(l)); }
inline Value wartoscCom(com::VARTYPE typ, double d) {
    return typ == com::VT_DATE ? Value(DateTime{d}) : Value(d);
}
inline Value wartoscCom(com::VARTYPE, com::CY c) { return Value(Currency::fromScaled(c.int64)); }
inline Value wartoscCom(com::VARTYPE, com::VARIANT_BOOL b) { return Value(b != com::VARIANT_FALSE); }
inline Value wartoscCom(com::VARTYPE, const com::VARIANT& v) { return com::valueFromVariant(v); }
// By reference: what the caller handed in.
template <class T>
Value wartoscCom(com::VARTYPE typ, T* p) {
    return p ? wartoscCom(typ, *p) : Value();
}

}  // namespace detail

// Where a call answers: its error text (the first [out] text) and wynik.
struct OdpowiedzMetody {
    com::BSTR* blad = nullptr;
    com::LONG* wynik = nullptr;
    // The first [in, out] text, where a method hands a message back.
    com::BSTR* tekstZwrotny = nullptr;
};

// Collects the arguments of a call of `opis`, in its order, wynik (the
// retval) last as the method receives it; wynik and the error text are
// not among the arguments but handed back in `odpowiedz`. Its texts are
// the caller's, lent: the arguments must go before a text of the caller's
// is replaced or freed.
template <class... A>
ArgumentyMetody ZbierzArgumenty(const com::MethodDescription& opis, OdpowiedzMetody& odpowiedz,
                                const A&... a) {
    ArgumentyMetody wynik;
    std::size_t i = 0;
    auto jeden = [&](const auto& wartosc) {
        using T = std::decay_t<decltype(wartosc)>;
        const com::ParamDescription& p = opis.params.at(i++);
        if (p.direction == com::ParamDirection::Retval) {
            if constexpr (std::is_same_v<T, com::LONG*>) odpowiedz.wynik = wartosc;
            return;
        }
        if (p.direction == com::ParamDirection::Out) {
            if constexpr (std::is_same_v<T, com::BSTR*>)
                if (!odpowiedz.blad) odpowiedz.blad = wartosc;
            wynik.dodaj({p.name, p.baseType(), p.direction, Value()});
            return;
        }
        if constexpr (std::is_same_v<T, com::BSTR*>)
            if (p.direction == com::ParamDirection::InOut && !odpowiedz.tekstZwrotny) odpowiedz.tekstZwrotny = wartosc;
        if constexpr (std::is_same_v<T, com::BSTR>)
            wynik.dodaj({p.name, p.baseType(), p.direction, wynik.pozycz(wartosc)});
        else if constexpr (std::is_same_v<T, com::BSTR*>)
            wynik.dodaj({p.name, p.baseType(), p.direction, wynik.pozycz(wartosc ? *wartosc : nullptr)});
        else
            wynik.dodaj({p.name, p.baseType(), p.direction, detail::wartoscCom(p.baseType(), wartosc)});
    };
    (jeden(a), ...);
    return wynik;
}

}  // namespace dravolen::service
