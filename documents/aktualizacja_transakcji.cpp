// Transaction updates: the caller's packet goes as XML text to
// API_AKTUALIZUJ_TRANSAKCJE_XML, which answers the postings to update with
// their new values; each is updated by API_AKTUALIZUJ_TRANSAKCJE, a failed
// row keeps its error in BLAD, and the answered list goes back in Dane.
#include "documents/aktualizacja_transakcji.h"

#include "documents/kroki.h"
#include "service/ksiegowanie.h"
#include "service/log.h"
#include "service/odpowiedz_com.h"
#include "service/pakiety.h"
#include "service/przebieg_metody.h"
#include "service/sprawdzenia.h"
#include "service/wykonanie_procedury.h"
#include "service/wyniki.h"

namespace dravolen::documents {
namespace {

// The fields of an answered row and the parameters that take them.
constexpr std::pair<const char*, const char*> kPola[] = {{"ID_KSIEGOWANIA_ALT", "@P_ID_KSIEGOWANIA_ALT"},
                                                         {"TRANSAKCJA", "@P_TRANSAKCJA"},
                                                         {"KONTO", "@P_KONTO"},
                                                         {"DATA", "@P_DATA"},
                                                         {"MPK", "@P_MPK"}};

void Zwroc(const WyjsciaAktualizacjiTransakcji& w, const std::string& blad, int wynik) {
    service::UstawTekstCom(w.blad, std::string_view(blad));
    if (w.wynik) *w.wynik = wynik;
}

}  // namespace

void AktualizujTransakcje(service::TKsiegowanie& m, const char* kontekst, const ParametryAktualizacjiTransakcji& p,
                          const WyjsciaAktualizacjiTransakcji& w) {
    if (w.wynik) *w.wynik = service::WynikBlad;
    std::string blad;
    if (!service::ZalogujDoMetody(m, p.plogin, blad, kontekst)) return Zwroc(w, blad, service::WynikBlad);
    service::ZamkniecieNaKoniec zamkniecie(m);
    std::u16string bladWersji;
    if (service::SprawdzWersjeVAMFK(m, p.plogin, bladWersji) != 0) return Zwroc(w, blad, service::WynikBlad);

    service::WczytajPakiet(m.cds, p.Dane);
    if (service::PakietPusty(m.cds)) return Zwroc(w, cp("Strumień jest pusty"), service::WynikBlad);
    ado::TRADOStoredProc& lista = m.sp("spAktualizujTransakcjeXML_3_0_0");
    lista.close();
    lista.beginExecution();
    lista.setParam("@P_XML", Value(service::XmlDlaBazy(m.cds)));
    lista.open();
    datasets::TClientDataSet& wiersze = m.cdsAktualizujTransakcjeXML_3_0_0;
    m.OtworzWynik(wiersze, m.dspAktualizujTransakcjeXML_3_0_0);

    // One row at a time, without transaction commands; a failed row does
    // not stop the others.
    for (wiersze.First(); !wiersze.Eof(); wiersze.Next()) {
        try {
            ado::TRADOStoredProc& sp = m.sp("spAktualizujTransakcje_3_0_0");
            sp.beginExecution();
            for (const auto& [pole, parametr] : kPola) sp.setParam(parametr, wiersze.FieldByName(pole));
            sp.execProc();
        } catch (const std::exception& e) {
            const std::string tekst = cp("Wystąpił błąd podczas aktualizacji transakcji -> ") + e.what();
            service::WycofajPoBledzie(m);
            service::ZapiszLog(tekst, kontekst);
            service::ZapiszPoleWiersza(wiersze, "BLAD", Value(tekst));
        }
    }
    const std::u16string odpowiedz = service::ZwrocPakiet(wiersze);
    service::UstawTekstCom(w.Dane, std::u16string_view(odpowiedz));
    Zwroc(w, blad, service::WynikWykonano);
}

}  // namespace dravolen::documents
