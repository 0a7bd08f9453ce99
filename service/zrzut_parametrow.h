#pragma once
// The parameter dump: one log entry listing a call's parameters, built from
// a list of labelled, typed values:
//
//   ZapiszZrzutParametrow("HurtMetoda", plogin,
//       {zrzut::Tekst("    pMPZ: ", pMPZ), zrzut::Liczba("    pROK: ", pROK),
//        zrzut::Data("    pDATA: ", pDATA), zrzut::Kwota("    pKWOTA: ", pKWOTA),
//        zrzut::Wariant("    pID_ALT: ", pID_ALT), zrzut::Tekst("    pPOZYCJE: ", pPOZYCJE)});
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "platform/text/oledate.h"
#include "platform/value/value.h"

namespace dravolen::service {
namespace zrzut {

// One line of the dump. Texts are held as views: build the dump within the
// expression that names the parameters.
struct Pozycja {
    std::string_view etykieta;
    std::variant<std::u16string_view, std::int32_t, DateTime, Currency, Value> wartosc;
};

// A text or a packet, unchanged.
inline Pozycja Tekst(std::string_view etykieta, std::u16string_view w) { return {etykieta, w}; }
inline Pozycja Liczba(std::string_view etykieta, std::int32_t w) { return {etykieta, w}; }
// "yyyy-mm-dd hh:nn:ss".
inline Pozycja Data(std::string_view etykieta, text::OleDate w) { return {etykieta, DateTime{w}}; }
// Two decimals with thousands grouping: 1 234 567,89, ,50, -12,30.
inline Pozycja Kwota(std::string_view etykieta, Currency w) { return {etykieta, w}; }
// "[NULL]" for Null, otherwise the value's text.
inline Pozycja Wariant(std::string_view etykieta, const Value& w) { return {etykieta, w}; }

// An amount in the currency format of the dump, as UTF-16.
std::u16string FormatKwoty(Currency kwota);

// A variant's text as the platform converts it under the regional settings
// ("[NULL]" for Null; a date with its time only when that is not midnight);
// raises ConversionError for a value without a text form.
std::u16string TekstWariantu(const Value& w);

}  // namespace zrzut

// The entry in Windows-1250 ("?" for what it lacks): "PARAMETRY:\r\n    pLogin: "
// + login, then "\r\n" + label + value per line. Throws when a value cannot
// be written.
std::string ZrzutParametrow(std::u16string_view login, std::span<const zrzut::Pozycja> pozycje);
std::string ZrzutParametrow(std::u16string_view login, std::initializer_list<zrzut::Pozycja> pozycje);

// The entry, or "Wystąpił błąd podczas zapisywania parametrów -> " + the
// message when building it fails.
std::string ZrzutParametrowLubBlad(std::u16string_view login, std::span<const zrzut::Pozycja> pozycje);

// ZapiszLog(ZrzutParametrowLubBlad(login, pozycje), kontekst), the entry
// written to the log a piece at a time: a packet in it is converted where
// it lies and never held whole as the entry's text.
void ZapiszZrzutParametrowCzesciami(std::u16string_view login, std::span<const zrzut::Pozycja> pozycje,
                                    const std::string& kontekst);

// Writes the entry to the text log under the method's name; never fails the call.
void ZapiszZrzutParametrow(const std::string& metoda, std::u16string_view login,
                           std::initializer_list<zrzut::Pozycja> pozycje);

}  // namespace dravolen::service
