#include "service/argumenty_metody.h"

#include <stdexcept>

#include "platform/text/codepage.h"

namespace dravolen::service {

const ArgumentMetody& ArgumentyMetody::operator[](std::string_view nazwa) const {
    for (const ArgumentMetody& a : argumenty_)
        if (text::equalsNoCase(a.nazwa, nazwa)) return a;
    throw std::logic_error("The method has no parameter " + std::string(nazwa));
}

zrzut::Pozycja ArgumentyMetody::pozycjaZrzutu(std::string_view etykieta, std::string_view nazwa) const {
    const ArgumentMetody& a = (*this)[nazwa];
    switch (a.typ) {
        // A text is written as it is, as the variant form of its value.
        case com::VT_I4: return zrzut::Liczba(etykieta, a.wartosc.asInt32());
        case com::VT_DATE: return zrzut::Data(etykieta, a.wartosc.asDate().days);
        case com::VT_CY: return zrzut::Kwota(etykieta, a.wartosc.asCurrency());
        // A variant holding a date is written as a date.
        case com::VT_VARIANT:
            if (a.wartosc.kind() == ValueKind::Date) return zrzut::Data(etykieta, a.wartosc.asDate().days);
            break;
        default: break;
    }
    return zrzut::Wariant(etykieta, a.wartosc);
}

}  // namespace dravolen::service
