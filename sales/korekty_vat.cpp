#include "sales/korekty_vat.h"

#include <optional>

#include "platform/com/variant_value.h"
#include "platform/text/codepage.h"
#include "service/ksiegowanie.h"
#include "service/log.h"
#include "service/odpowiedz_com.h"
#include "service/pakiety.h"
#include "service/przebieg_metody.h"
#include "service/sprawdzenia.h"
#include "service/wykonanie_procedury.h"
#include "service/wyniki.h"
#include "service/zrzut_parametrow.h"

namespace dravolen::sales {
namespace {

using service::TKsiegowanie;

std::string cp(const char* utf8) { return text::utf8ToCp1250(utf8); }

// A date variant of the dump: "[NULL]" for Null, else its text. A variant
// that has no text form fails: an error value (as an omitted argument is,
// which the procedure still takes as Null) and whatever the platform does
// not convert.
std::u16string TekstDaty(const com::VARIANT& v) {
    if ((v.vt & ~com::VT_BYREF) == com::VT_ERROR)
        throw ConversionError(std::string("Could not convert variant of type (") + com::vartypeName(v.vt) +
                              ") into type (String)");
    return service::zrzut::TekstWariantu(com::valueFromVariant(v));
}

// The dump of the confirmation, a form of its own: it begins with a line
// break, its labels are not indented, the date labels have no blank after
// the colon and no line break follows the last value.
std::string ZrzutPotwierdzenia(const ParametryKorektyVAT& p) {
    std::u16string t = u"\r\nPARAMETRY:\r\npLogin: ";
    t += p.plogin;
    t += u"\r\npID_KLUCZ_OBCY: ";
    t += p.pID_KLUCZ_OBCY;
    t += u"\r\npDATA_OB_PODATK:" + TekstDaty(p.pDATA_OB_PODATK);
    t += u"\r\npDATA_POTW_KOR:" + TekstDaty(p.pDATA_POTW_KOR);
    t += u"\r\npDATA_POTW_KOR_KLIENT:" + TekstDaty(p.pDATA_POTW_KOR_KLIENT);
    return text::utf16ToCp1250(t);
}

void Zwroc(const WyjsciaKorektyVAT& w, const std::string& pblad, int wynik) {
    service::UstawTekstCom(w.pblad, std::string_view(pblad));
    *w.wynik = wynik;
}

}  // namespace

const WersjaPotwierdzeniaKorekty kPotwierdzenieKorekty_1 = {
    "HurtPotwierdzKorekteRejestruVAT", "spPotwierdzKorekteRejestruVAT_3_6_0", "@DATA_POTW_KOR", nullptr, false};
// The customer's date goes to @DATA_POTW_KOR and the caller's confirmation
// date to @P_DATA_POTW_KOR_KLIENT: the pairing the procedure takes from
// this version.
const WersjaPotwierdzeniaKorekty kPotwierdzenieKorekty_9_1_0 = {
    "HurtPotwierdzKorekteRejestruVAT_9_1_0", "spPotwierdzKorekteRejestruVAT_9_1_0", "@P_DATA_POTW_KOR_KLIENT",
    "@DATA_POTW_KOR", true};

void PotwierdzKorekteRejestruVAT(TKsiegowanie& m, const WersjaPotwierdzeniaKorekty& v, const ParametryKorektyVAT& p,
                                 const WyjsciaKorektyVAT& w) {
    std::string pblad;
    int wynik = service::WynikBlad;
    if (!service::ZalogujLubZglos(m, text::utf16ToCp1250(p.plogin), v.kontekst, pblad)) return Zwroc(w, pblad, wynik);
    service::ZamkniecieNaKoniec zamkniecie(m);
    std::u16string bladWersji;
    if (service::SprawdzWersjeVAMFK(m, text::utf16ToCp1250(p.plogin), bladWersji) != 0) return Zwroc(w, pblad, wynik);

    std::string zrzut;
    if (v.wTransakcjiZeZrzutem) {
        try {
            zrzut = ZrzutPotwierdzenia(p);
            service::ZapiszLog(zrzut, v.kontekst);
        } catch (const std::exception& e) {
            zrzut.clear();
            pblad = cp("Błąd konwersji parametrów -> ") + e.what();
            service::ZapiszLog(pblad, v.kontekst);
        }
    }
    try {
        ado::TRADOStoredProc& sp = m.sp(v.komponent);
        sp.beginExecution();
        sp.setParam("@ID_KLUCZ_OBCY", Value(text::utf16ToCp1250(p.pID_KLUCZ_OBCY)));
        sp.setParam("@DATA_OB_PODATK", com::valueFromVariant(p.pDATA_OB_PODATK));
        sp.setParam(v.parametrDatyPotwierdzenia, com::valueFromVariant(p.pDATA_POTW_KOR));
        if (v.parametrDatyKlienta) sp.setParam(v.parametrDatyKlienta, com::valueFromVariant(p.pDATA_POTW_KOR_KLIENT));
        // The procedure's return value does not change the answer.
        if (v.wTransakcjiZeZrzutem) {
            service::WykonajWTransakcji(m, sp);
        } else {
            sp.execProc();
        }
        wynik = service::WynikWykonano;
    } catch (const std::exception& e) {
        pblad = cp("Wystąpił błąd podczas potwierdzania korekty-> ") + e.what();
        if (v.wTransakcjiZeZrzutem) {
            pblad += zrzut;
            service::WycofajPoBledzie(m);
        }
        service::ZapiszLog(pblad, v.kontekst);
    }
    Zwroc(w, pblad, wynik);
}

const WersjaListyKorekt kListaKorekt_1 = {"HurtListaPotwierdzonychKorekt", "spListaPotwierdzonychKorektXML",
                                          &TKsiegowanie::dsListaPotwierdzonychKorektXML,
                                          &TKsiegowanie::cdsListaPotwierdzonychKorektXML, false};
const WersjaListyKorekt kListaKorekt_9_1_0 = {
    "HurtListaPotwierdzonychKorekt_9_1_0", "spListaPotwierdzonychKorektXML_9_1_0",
    &TKsiegowanie::dsListaPotwierdzonychKorektXML_9_1_0, &TKsiegowanie::cdsListaPotwierdzonychKorektXML_9_1_0,
    true};

void ListaPotwierdzonychKorekt(TKsiegowanie& m, const WersjaListyKorekt& v, const ParametryKorektyVAT& p,
                               const WyjsciaKorektyVAT& w) {
    std::string pblad;
    if (!service::ZalogujLubZglos(m, text::utf16ToCp1250(p.plogin), v.kontekst, pblad))
        return Zwroc(w, pblad, service::WynikBlad);
    service::ZamkniecieNaKoniec zamkniecie(m);
    const bool zrzuty = v.obslugaBledowIZrzuty && service::flagaWlaczona(m.Testowanie);
    if (zrzuty) service::ZapiszZrzutParametrow(v.kontekst, p.plogin, {service::zrzut::Tekst("    pDane: ", p.pDane)});

    // The list's packet, or nothing when the caller's has no rows.
    auto lista = [&]() -> std::optional<std::u16string> {
        service::WczytajPakiet(m.cds, p.pDane);
        if (service::PakietPusty(m.cds)) return std::nullopt;
        const std::string xml = service::XmlDlaBazy(m.cds);
        ado::TRADOStoredProc& sp = m.sp(v.komponent);
        sp.close();
        sp.beginExecution();
        sp.setParam("@P_ID_FIRMY", Value(p.pID_FIRMY));
        sp.setParam("@P_XML", Value(xml));
        sp.open();
        datasets::TClientDataSet& wynik = m.*v.wynik;
        m.OtworzWynik(wynik, m.*v.dostawca);
        return service::ZwrocPakiet(wynik);
    };
    std::optional<std::u16string> dane;
    if (!v.obslugaBledowIZrzuty) {
        dane = lista();
    } else {
        try {
            dane = lista();
        } catch (const std::exception& e) {
            pblad = cp("Wystąpił błąd podczas wykonywania metody ") + e.what();
            service::ZapiszLog(pblad, v.kontekst);
            return Zwroc(w, pblad, service::WynikBlad);
        }
    }
    if (!dane) return Zwroc(w, cp("Strumień jest pusty"), service::WynikBlad);
    service::UstawTekstCom(w.pDane, std::u16string_view(*dane));
    Zwroc(w, pblad, service::WynikWykonano);
    if (zrzuty)
        service::ZapiszZrzutParametrow(v.kontekst, p.plogin, {service::zrzut::Tekst("    pDane out: ", *dane)});
}

}  // namespace dravolen::sales
