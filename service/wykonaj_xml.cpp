// HurtWykonajXmlWeWy: the caller's XML document handed to the procedure its
// marker names, and the procedure's XML answer handed back.
#include <exception>
#include <string>
#include <string_view>

#include "platform/text/codepage.h"
#include "service/ksiegowanie.h"
#include "service/log.h"
#include "service/metody_serwisowe.h"
#include "service/wykonanie_procedury.h"
#include "service/wyniki.h"
#include "service/zrzut_parametrow.h"

namespace dravolen::service::metody {
namespace {

constexpr const char* kKontekst = "HurtWykonajXmlWeWy";

std::string cp(const char* utf8) { return text::utf8ToCp1250(utf8); }

// The routes, searched in this order by an exact substring search over the
// whole document; the first marker found chooses. The last row, without a
// marker, takes every other document.
struct Trasa {
    std::u16string_view znacznik;
    const char* komponent;
    bool zbiorWierszy;  // the answer is the field DANE of the first row; else @P_DANE_WY
};

constexpr Trasa kTrasy[] = {
    {u"<FKDataDostawyPobierz>", "spDataDostawy_z_FK_do_HurtPobierz", true},
    {u"<HurtDataDostawy>", "spDataDostawy_z_Hurt_do_FKPobierz", true},
    {u"<HurtDataDostawyKomentarz>", "spDataDostawyKomentarz_z_Hurt_do_FK", true},
    {u"", "spWykonajXmlWeWy", false},
};

const Trasa& TrasaDokumentu(std::u16string_view dokument) {
    for (const Trasa& t : kTrasy)
        if (t.znacznik.empty() || dokument.find(t.znacznik) != std::u16string_view::npos) return t;
    return kTrasy[std::size(kTrasy) - 1];
}

// The answer of a route. DANE is an 8-bit column and is read as the text it
// holds; the output parameter is wide text and stays UTF-16 on its way to
// the caller, so no character of it is lost.
std::u16string Odpowiedz(TKsiegowanie& m, const Trasa& t, std::u16string_view dokument) {
    ado::TRADOStoredProc& sp = m.sp(t.komponent);
    if (!t.zbiorWierszy) {
        sp.beginExecution();
        sp.setParam("@P_DANE_WE", Value(std::u16string(dokument)));
        sp.setParam("@P_DANE_WY", Value());
        sp.execProc();
        const Value wy = sp.param("@P_DANE_WY");
        return wy.isNull() ? std::u16string() : wy.asWString();
    }
    if (sp.active()) sp.close();
    sp.beginExecution();
    sp.setParam("@P_DANE_WE", Value(std::u16string(dokument)));
    sp.open();
    const Value dane = sp.eof() ? Value() : sp.fieldByName("DANE");
    if (sp.active()) sp.close();
    return dane.isNull() ? std::u16string() : dane.asWString();
}

void Zrzut(std::u16string_view login, std::u16string_view we, const std::u16string* wy) {
    try {
        std::vector<zrzut::Pozycja> pozycje{zrzut::Tekst("    pDaneWejsciowe:", we)};
        if (wy) pozycje.push_back(zrzut::Tekst("    pDaneWyjsciowe:", *wy));
        ZapiszLog(ZrzutParametrowLubBlad(login, pozycje), kKontekst);
    } catch (const std::exception& e) {
        try {
            ZapiszLog(cp("Wystąpił błąd podczas zapisywania parametrów -> ") + e.what(), kKontekst);
        } catch (const std::exception&) {
        }
    }
}

}  // namespace

void HurtWykonajXmlWeWy(TKsiegowanie& m, BSTR plogin, BSTR* pblad, BSTR pDaneWejsciowe, BSTR* pDaneWyjsciowe,
                        LONG* wynik) {
    *wynik = WynikBlad;
    const std::u16string_view login = com::bstrView(plogin);
    const std::u16string_view dokument = com::bstrView(pDaneWejsciowe);
    std::string blad;
    if (!ZalogujDoMetody(m, text::utf16ToCp1250(login), blad, kKontekst)) {
        *pblad = com::allocBstr(text::cp1250ToUtf16(blad));
        return;
    }
    try {
        try {
            const std::u16string odpowiedz = Odpowiedz(m, TrasaDokumentu(dokument), dokument);
            Zrzut(login, dokument, &odpowiedz);
            if (pDaneWyjsciowe) *pDaneWyjsciowe = com::allocBstr(odpowiedz);
            *wynik = WynikWykonano;
        } catch (const std::exception& e) {
            blad = cp("Błąd podczas wykonywania procedury -> ") + e.what();
            *pblad = com::allocBstr(text::cp1250ToUtf16(blad));
            WycofajPoBledzie(m);
            Zrzut(login, dokument, nullptr);
            ZapiszLog(blad, kKontekst);
        }
    } catch (...) {
        m.ZamknijPolaczenie();
        throw;
    }
    m.ZamknijPolaczenie();
}

}  // namespace dravolen::service::metody
