/*
 * Turns a login and labelled parameter values into one Windows-1250 log entry. The entry is first
 * split into pieces: its own text, already converted, and views of the wide texts, left where they
 * lie in the caller's parameters, which must outlive the pieces. One path joins the pieces into a
 * single string, the other hands them to the log bit by bit without building the whole. A value
 * that has no text form throws while the pieces are made, before anything is written, and the
 * wrappers put an error text in place of the entry.
 */
#include "service/zrzut_parametrow.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <functional>
#include <vector>

#include "platform/text/codepage.h"
#include "service/log.h"

namespace dravolen::service {
namespace {

// Widens byte by byte without decoding, so it is right only for bytes below 0x80.
std::u16string ascii(std::string_view s) { return std::u16string(s.begin(), s.end()); }

// The regional separators of the systems the service runs on (Polish).
constexpr char16_t kSeparatorDziesietny = u',';
constexpr char16_t kSeparatorTysiecy = u' ';

std::u16string formatDaty(text::OleDate d) {
    // The limits are 0001-01-01 and 10000-01-01 in OLE days, the upper one excluded. NaN compares
    // false with both, so isfinite has to reject it.
    if (!std::isfinite(d) || d < -693593.0 || d >= 2958466.0)
        throw ConversionError("Invalid argument to date encode");
    return ascii(text::formatDate(text::decodeDate(d), "yyyy-mm-dd hh:nn:ss"));
}

std::u16string zPrzecinkiem(std::string s) {
    std::u16string u = ascii(s);
    for (char16_t& c : u)
        if (c == u'.') c = kSeparatorDziesietny;
    return u;
}

// A variant's value as text, as the platform converts it with the regional
// settings; a value without a text form fails.
std::u16string tekstWariantu(const Value& v) {
    switch (v.kind()) {
        case ValueKind::Null: return u"[NULL]";
        case ValueKind::String:
        case ValueKind::WString: return v.asWString();
        case ValueKind::Double: {
            char buf[32];
            // Fifteen significant digits hide binary noise and %g drops trailing zeros: 0.1 gives
            // "0,1" once the point is replaced.
            std::snprintf(buf, sizeof buf, "%.15g", v.asDouble());
            return zPrzecinkiem(buf);
        }
        case ValueKind::Currency: return zPrzecinkiem(text::formatPlain(v.asCurrency()));
        case ValueKind::Bytes: throw ConversionError("Could not convert variant of type (Array Byte) into type (String)");
        default: return ascii(v.debugText());
    }
}

// std::visit picks the overload by the stored type: a plain Currency gets grouped thousands and
// two decimals, while one inside a Value goes through tekstWariantu and stays ungrouped.
struct TekstPozycji {
    std::u16string operator()(std::u16string_view s) const { return std::u16string(s); }
    std::u16string operator()(std::int32_t i) const { return ascii(std::to_string(i)); }
    std::u16string operator()(DateTime d) const { return formatDaty(d.days); }
    std::u16string operator()(Currency c) const { return zrzut::FormatKwoty(c); }
    std::u16string operator()(const Value& v) const { return tekstWariantu(v); }
};

}  // namespace

std::u16string zrzut::TekstWariantu(const Value& w) { return tekstWariantu(w); }

// Works on whole hundredths: -1234567.5 becomes -123456750, split into "1234567" and 50, and gives
// "-1 234 567,50". A space goes in wherever the number of digits left is a multiple of three.
// Below one there is no digit before the comma: 0.5 gives ",50".
std::u16string zrzut::FormatKwoty(Currency kwota) {
    std::int64_t setne = kwota.rounded(2).scaled / 100;
    bool ujemna = setne < 0;
    // Negated in unsigned arithmetic, so the division and remainder below work on a magnitude
    // without a sign.
    std::uint64_t wartosc = ujemna ? 0 - static_cast<std::uint64_t>(setne) : static_cast<std::uint64_t>(setne);
    std::string calosc = wartosc / 100 ? std::to_string(wartosc / 100) : std::string();
    std::u16string wynik = ujemna ? u"-" : u"";
    for (std::size_t i = 0; i < calosc.size(); ++i) {
        if (i && (calosc.size() - i) % 3 == 0) wynik += kSeparatorTysiecy;
        wynik += static_cast<char16_t>(calosc[i]);
    }
    unsigned grosze = static_cast<unsigned>(wartosc % 100);
    wynik += kSeparatorDziesietny;
    wynik += static_cast<char16_t>(u'0' + grosze / 10);
    wynik += static_cast<char16_t>(u'0' + grosze % 10);
    return wynik;
}

namespace {

// A text of the dump as it stands: a text parameter, or a variant holding one.
const std::u16string_view* tekstWprost(const zrzut::Pozycja& p, std::u16string_view& widok) {
    if (const auto* tekst = std::get_if<std::u16string_view>(&p.wartosc)) return tekst;
    if (const auto* wartosc = std::get_if<Value>(&p.wartosc))
        if (const std::u16string_view* szeroki = wartosc->wideText()) {
            // The result points into the caller's `widok`, which the next call may overwrite, so
            // the view must be copied at once.
            widok = *szeroki;
            return &widok;
        }
    return nullptr;
}

// The entry's pieces: its own texts, in Windows-1250 already, and the texts
// of parameters as they stand, converted where they are written. Every
// value stands between ASCII labels, so converting piece by piece gives
// what converting the whole entry gives. Throws when a value cannot be
// written.
using CzescZrzutu = std::variant<std::string, std::u16string_view>;

// Labels and short values gather in `wlasny` until a direct text comes; then `wlasny` is closed as
// a piece and the text follows as a view. An integer and then a text give three pieces, the last
// one empty.
std::vector<CzescZrzutu> czesciZrzutu(std::u16string_view login, std::span<const zrzut::Pozycja> pozycje) {
    std::vector<CzescZrzutu> czesci;
    std::string wlasny = "PARAMETRY:\r\n    pLogin: ";
    text::utf16ToCp1250(login, wlasny);
    std::u16string_view widok;
    for (const auto& p : pozycje) {
        wlasny += "\r\n";
        text::utf16ToCp1250(text::utf8ToUtf16(p.etykieta), wlasny);
        if (const std::u16string_view* tekst = tekstWprost(p, widok)) {
            czesci.emplace_back(std::move(wlasny));
            // A moved-from string has unspecified content, so it is emptied before the next label
            // is appended.
            wlasny.clear();
            czesci.emplace_back(*tekst);
        } else {
            text::utf16ToCp1250(std::visit(TekstPozycji{}, p.wartosc), wlasny);
        }
    }
    czesci.emplace_back(std::move(wlasny));
    return czesci;
}

std::string bladZrzutu(const std::exception& e) {
    return text::utf8ToCp1250("Wystąpił błąd podczas zapisywania parametrów -> ") + e.what();
}

}  // namespace

std::string ZrzutParametrow(std::u16string_view login, std::span<const zrzut::Pozycja> pozycje) {
    // Written straight in Windows-1250, the texts converted where they lie:
    // a packet in the dump is converted once, into room made for it.
    const std::vector<CzescZrzutu> czesci = czesciZrzutu(login, pozycje);
    std::size_t rozmiar = 0;
    // Windows-1250 takes one byte per character, so UTF-16 units serve as the size; it only guides
    // reserve and cannot change the result.
    for (const CzescZrzutu& c : czesci) rozmiar += std::visit([](const auto& t) { return t.size(); }, c);
    std::string wpis;
    wpis.reserve(rozmiar);
    for (const CzescZrzutu& c : czesci) {
        if (const std::string* wlasny = std::get_if<std::string>(&c)) wpis += *wlasny;
        else text::utf16ToCp1250(std::get<std::u16string_view>(c), wpis);
    }
    return wpis;
}

void ZapiszZrzutParametrowCzesciami(std::u16string_view login, std::span<const zrzut::Pozycja> pozycje,
                                    const std::string& kontekst) {
    std::vector<CzescZrzutu> czesci;
    try {
        // All values are converted before the log entry is begun, so a failure gives one error
        // entry and not a half-written dump.
        czesci = czesciZrzutu(login, pozycje);
    } catch (const std::exception& e) {
        ZapiszLog(bladZrzutu(e), kontekst);
        return;
    }
    ZapiszLogCzesciami(
        [&](const std::function<void(std::string_view)>& pisz) {
            constexpr std::size_t kKawalek = 64 * 1024;
            std::string kawalek;
            for (const CzescZrzutu& c : czesci) {
                if (const std::string* wlasny = std::get_if<std::string>(&c)) {
                    pisz(*wlasny);
                    continue;
                }
                text::forEachUtf16Piece(std::get<std::u16string_view>(c), kKawalek, [&](std::u16string_view t) {
                    // One buffer serves all chunks, so `pisz` must be done with the bytes before
                    // it returns.
                    kawalek.clear();
                    text::utf16ToCp1250(t, kawalek);
                    pisz(kawalek);
                });
            }
        },
        kontekst);
}

// The list's array lives until the calling expression ends, which is enough because the returned
// string owns its text.
std::string ZrzutParametrow(std::u16string_view login, std::initializer_list<zrzut::Pozycja> pozycje) {
    return ZrzutParametrow(login, std::span<const zrzut::Pozycja>(pozycje.begin(), pozycje.size()));
}

std::string ZrzutParametrowLubBlad(std::u16string_view login, std::span<const zrzut::Pozycja> pozycje) {
    try {
        return ZrzutParametrow(login, pozycje);
    } catch (const std::exception& e) {
        return bladZrzutu(e);
    }
}

void ZapiszZrzutParametrow(const std::string& metoda, std::u16string_view login,
                           std::initializer_list<zrzut::Pozycja> pozycje) {
    // A value that cannot be converted already comes back as an error text; this handler is for
    // failures of the logging itself.
    try {
        ZapiszLog(ZrzutParametrowLubBlad(login, std::span<const zrzut::Pozycja>(pozycje.begin(), pozycje.size())),
                  metoda);
    } catch (const std::exception&) {
        // The dump never stops the call.
    }
}

}  // namespace dravolen::service
