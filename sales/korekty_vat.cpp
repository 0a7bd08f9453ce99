#include "sales/korekty_vat.h"

#include "platform/text/codepage.h"
#include "service/ksiegowanie.h"
#include "service/log.h"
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

// The dump of the confirmation, a form of its own: it begins with a line
// break, its labels are not indented, the date labels have no blank after
// the colon and no line break follows the last value.
std::string ZrzutPotwierdzenia(const ParametryPotwierdzeniaKorekty& p) {
    std::u16string t = u"\r\nPARAMETRY:\r\npLogin: ";
    t += p.plogin;
    t += u"\r\npID_KLUCZ_OBCY: ";
    t += p.pID_KLUCZ_OBCY;
    t += u"\r\npDATA_OB_PODATK:" + service::zrzut::TekstWariantu(p.pDATA_OB_PODATK);
    t += u"\r\npDATA_POTW_KOR:" + service::zrzut::TekstWariantu(p.pDATA_POTW_KOR);
    t += u"\r\npDATA_POTW_KOR_KLIENT:" + service::zrzut::TekstWariantu(p.pDATA_POTW_KOR_KLIENT);
    return text::utf16ToCp1250(t);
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

void PotwierdzKorekteRejestruVAT(TKsiegowanie& m, const WersjaPotwierdzeniaKorekty& v,
                                 const ParametryPotwierdzeniaKorekty& p, OdpowiedzMetody& w) {
    w.pblad.clear();
    w.wynik = service::WynikBlad;
    if (!service::ZalogujLubZglos(m, text::utf16ToCp1250(p.plogin), v.kontekst, w.pblad)) return;
    service::ZamkniecieNaKoniec zamkniecie(m);
    std::u16string bladWersji;
    if (service::SprawdzWersjeVAMFK(m, text::utf16ToCp1250(p.plogin), bladWersji) != 0) return;

    std::string zrzut;
    if (v.wTransakcjiZeZrzutem) {
        try {
            zrzut = ZrzutPotwierdzenia(p);
            service::ZapiszLog(zrzut, v.kontekst);
        } catch (const std::exception& e) {
            zrzut.clear();
            w.pblad = cp("Błąd konwersji parametrów -> ") + e.what();
            service::ZapiszLog(w.pblad, v.kontekst);
        }
    }
    try {
        ado::TRADOStoredProc& sp = m.sp(v.komponent);
        sp.beginExecution();
        sp.setParam("@ID_KLUCZ_OBCY", Value(text::utf16ToCp1250(p.pID_KLUCZ_OBCY)));
        sp.setParam("@DATA_OB_PODATK", p.pDATA_OB_PODATK);
        sp.setParam(v.parametrDatyPotwierdzenia, p.pDATA_POTW_KOR);
        if (v.parametrDatyKlienta) sp.setParam(v.parametrDatyKlienta, p.pDATA_POTW_KOR_KLIENT);
        // The procedure's return value does not change the answer.
        if (v.wTransakcjiZeZrzutem) {
            service::WykonajWTransakcji(m, sp);
        } else {
            sp.execProc();
        }
        w.wynik = service::WynikWykonano;
    } catch (const std::exception& e) {
        w.pblad = cp("Wystąpił błąd podczas potwierdzania korekty-> ") + e.what();
        if (v.wTransakcjiZeZrzutem) {
            w.pblad += zrzut;
            service::WycofajPoBledzie(m);
        }
        service::ZapiszLog(w.pblad, v.kontekst);
    }
}

const WersjaListyKorekt kListaKorekt_1 = {"HurtListaPotwierdzonychKorekt", "spListaPotwierdzonychKorektXML",
                                          &TKsiegowanie::dsListaPotwierdzonychKorektXML,
                                          &TKsiegowanie::cdsListaPotwierdzonychKorektXML, false};
const WersjaListyKorekt kListaKorekt_9_1_0 = {
    "HurtListaPotwierdzonychKorekt_9_1_0", "spListaPotwierdzonychKorektXML_9_1_0",
    &TKsiegowanie::dsListaPotwierdzonychKorektXML_9_1_0, &TKsiegowanie::cdsListaPotwierdzonychKorektXML_9_1_0,
    true};

void ListaPotwierdzonychKorekt(TKsiegowanie& m, const WersjaListyKorekt& v, const ParametryListyKorekt& p,
                               OdpowiedzListy& w) {
    w.pblad.clear();
    w.wynik = service::WynikBlad;
    w.pDane.reset();
    if (!service::ZalogujLubZglos(m, text::utf16ToCp1250(p.plogin), v.kontekst, w.pblad)) return;
    service::ZamkniecieNaKoniec zamkniecie(m);
    const bool zrzuty = v.obslugaBledowIZrzuty && service::flagaWlaczona(m.Testowanie);
    if (zrzuty) service::ZapiszZrzutParametrow(v.kontekst, p.plogin, {service::zrzut::Tekst("    pDane: ", p.pDane)});

    auto lista = [&] {
        service::WczytajPakiet(m.cds, p.pDane);
        if (service::PakietPusty(m.cds)) {
            w.pblad = cp("Strumień jest pusty");
            return false;
        }
        const std::string xml = service::XmlDlaBazy(m.cds);
        ado::TRADOStoredProc& sp = m.sp(v.komponent);
        sp.close();
        sp.beginExecution();
        sp.setParam("@P_ID_FIRMY", Value(p.pID_FIRMY));
        sp.setParam("@P_XML", Value(xml));
        sp.open();
        datasets::TClientDataSet& wynik = m.*v.wynik;
        m.OtworzWynik(wynik, m.*v.dostawca);
        w.pDane = service::ZwrocPakiet(wynik);
        w.wynik = service::WynikWykonano;
        return true;
    };
    if (!v.obslugaBledowIZrzuty) {
        lista();
        return;
    }
    try {
        if (lista() && zrzuty)
            service::ZapiszZrzutParametrow(v.kontekst, p.plogin,
                                           {service::zrzut::Tekst("    pDane out: ", *w.pDane)});
    } catch (const std::exception& e) {
        w.pDane.reset();
        w.wynik = service::WynikBlad;
        w.pblad = cp("Wystąpił błąd podczas wykonywania metody ") + e.what();
        service::ZapiszLog(w.pblad, v.kontekst);
    }
}

}  // namespace dravolen::sales
