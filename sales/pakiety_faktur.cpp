#include "sales/pakiety_faktur.h"

#include <span>
#include <utility>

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

using datasets::TClientDataSet;
using service::TKsiegowanie;

std::string cp(const char* utf8) { return text::utf8ToCp1250(utf8); }

// The fields of a WierszEFaktury sent to API_KH_SPRAWDZ_EFAKTURE, each to
// its parameter, as the row holds it.
constexpr std::pair<const char*, const char*> kPolaEFaktury[] = {
    {"ID_FAKTURY", "@P_ID_FAKTURY"},         {"ID_EFAKTURY", "@P_ID_EFAKTURY"},
    {"TRANSAKCJA", "@P_TRANSAKCJA"},         {"ZNT", "@P_ZNT"},
    {"WARTOSC_BRUTTO", "@P_WARTOSC_BRUTTO"}, {"DATA_WYSTAWIENIA", "@P_DATA_WYSTAWIENIA"},
    {"SYMBOL_REJESTRU", "@P_SYMBOL_REJESTRU"}, {"NR_W_REJESTRZE", "@P_NUMER_REJESTRU"}};

// The fields of a WierszFakturyDoParagonu; each goes to the parameter of
// its name with "@" in front.
constexpr const char* kPolaFakturyDoParagonu[] = {"ID_KLUCZ_OBCY",
                                                  "TRANSAKCJA",
                                                  "NIP",
                                                  "NAZWA_KTH",
                                                  "DATA_WYSTAWIENIA_PARAGONU",
                                                  "DATA_WYSTAWIENIA_FAKTURY",
                                                  "WARTOSC_FAKTURY"};

// Writes one field of the current row (edit, assign, post); a failure
// leaves the row as it was.
void ZapiszPole(TClientDataSet& cds, std::string_view pole, const Value& wartosc) {
    try {
        service::ZapiszPoleWiersza(cds, pole, wartosc);
    } catch (...) {
        if (cds.State() == datasets::DataSetState::Edit) cds.Cancel();
        throw;
    }
}

// How one packet method handles its rows.
struct OpisWierszy {
    const char* kontekst;
    const char* bladWiersza;  // a row's failure, before the message (UTF-8)
    const char* bladMetody;   // a failure outside the rows, before the message (UTF-8)
    bool sprawdzenieWersji;
    const char* naglowekZrzutuWyniku;  // the returned packet's dump (nullptr: none)
    // Sets the parameters from the current row, runs the procedure in a
    // transaction and writes what it answers into the row.
    void (*wiersz)(TKsiegowanie& m, const ParametryPakietuFaktur& p);
};

// Logs the dump when TESTOWANIE is on; a dump that cannot be built is
// replaced by its error line and the call goes on.
void ZapiszZrzut(TKsiegowanie& m, const char* kontekst, std::u16string_view login,
                 std::span<const service::zrzut::Pozycja> pozycje) {
    if (!service::flagaWlaczona(m.Testowanie)) return;
    try {
        service::ZapiszLog(service::ZrzutParametrowLubBlad(login, pozycje), kontekst);
    } catch (const std::exception&) {
    }
}

void PrzejdzWiersze(TKsiegowanie& m, const OpisWierszy& o, const ParametryPakietuFaktur& p,
                    std::span<const service::zrzut::Pozycja> zrzut, OdpowiedzPakietu& w) {
    w.pblad.clear();
    w.wynik = service::WynikBlad;
    w.dane.reset();
    if (!service::ZalogujLubZglos(m, text::utf16ToCp1250(p.plogin), o.kontekst, w.pblad)) return;
    service::ZamkniecieNaKoniec zamkniecie(m);
    ZapiszZrzut(m, o.kontekst, p.plogin, zrzut);
    std::u16string bladWersji;
    if (o.sprawdzenieWersji && service::SprawdzWersjeVAMFK(m, text::utf16ToCp1250(p.plogin), bladWersji) != 0)
        return;

    TClientDataSet& cds = m.cds;
    try {
        service::WczytajPakiet(cds, p.dane);
        if (service::PakietPusty(cds)) {
            w.pblad = cp("Strumień jest pusty");
            return;
        }
        for (cds.First(); !cds.Eof(); cds.Next()) {
            try {
                o.wiersz(m, p);
            } catch (const std::exception& e) {
                w.pblad = cp(o.bladWiersza) + e.what();
                m.WycofajTransakcje();
                service::ZapiszLog(w.pblad, o.kontekst);
                ZapiszPole(cds, "BLAD", Value(w.pblad));
            }
        }
        std::u16string dane = service::ZwrocPakiet(cds);
        w.wynik = service::WynikWykonano;
        if (o.naglowekZrzutuWyniku && service::flagaWlaczona(m.Testowanie))
            service::ZapiszLog(text::utf16ToCp1250(text::utf8ToUtf16(o.naglowekZrzutuWyniku) + dane), o.kontekst);
        w.dane = std::move(dane);
    } catch (const std::exception& e) {
        w.pblad = cp(o.bladMetody) + e.what();
        service::ZapiszLog(w.pblad, o.kontekst);
        try {
            if (cds.Active()) ZapiszPole(cds, "BLAD", Value(w.pblad));
        } catch (const std::exception&) {
            // The row cannot take the text; the answer still carries it.
        }
    }
}

void AnulujWiersz(TKsiegowanie& m, const ParametryPakietuFaktur&) {
    ado::TRADOStoredProc& sp = service::UstawParametry(
        m.sp("spAnulujFA"), {{"@ID_KLUCZ_OBCY", m.cds.FieldByName("ID_KLUCZ_OBCY")}, {"@STATUS", Value()}});
    service::WykonajWTransakcji(m, sp);
    const Value& status = sp.param("@STATUS");
    ZapiszPole(m.cds, "BLAD", Value(status.isNull() ? std::string() : status.asString()));
}

void WiazWiersz(TKsiegowanie& m, const ParametryPakietuFaktur& p) {
    ado::TRADOStoredProc& sp = m.sp("spSprawdzEfakture");
    sp.beginExecution();
    sp.setParam("@P_ID_FIRMY", Value(p.pID_FIRMY));
    for (const auto& [pole, parametr] : kPolaEFaktury) sp.setParam(parametr, m.cds.FieldByName(pole));
    sp.setParam("@P_ZNALEZIONO", Value(false));
    service::WykonajWTransakcji(m, sp);
    const Value& znaleziono = sp.param("@P_ZNALEZIONO");
    if (!znaleziono.isNull() && znaleziono.asBool()) ZapiszPole(m.cds, "ZNALEZIONO", Value("T"));
}

constexpr OpisWierszy kAnulowanie = {"HurtRejestrSprzedazyAnuluj", "Wystąpił błąd podczas anulowania pozycji -> ",
                                     "Wystąpił błąd podczas anulowania pozycji 2-> ", true, nullptr, AnulujWiersz};
constexpr OpisWierszy kWiazanie = {"HurtWiazanieEFaktur", "Wystąpił błąd podczas wyszukiwania faktury: ",
                                   "Wystąpił błąd podczas wykonywania metody: ", false,
                                   "PARAMETRYout:\r\n    pDane: ", WiazWiersz};

}  // namespace

void AnulujFakturySprzedazy(TKsiegowanie& m, const ParametryPakietuFaktur& p, OdpowiedzPakietu& w) {
    const service::zrzut::Pozycja zrzut[] = {service::zrzut::Tekst("    pDane:", p.dane)};
    PrzejdzWiersze(m, kAnulowanie, p, zrzut, w);
}

void WiazEFaktury(TKsiegowanie& m, const ParametryPakietuFaktur& p, OdpowiedzPakietu& w) {
    const service::zrzut::Pozycja zrzut[] = {service::zrzut::Liczba("    pID_FIRMY: ", p.pID_FIRMY),
                                             service::zrzut::Tekst("    pDane: ", p.dane)};
    PrzejdzWiersze(m, kWiazanie, p, zrzut, w);
}

void ZapiszFakturyDoParagonow(TKsiegowanie& m, const ParametryPakietuFaktur& p, OdpowiedzMetody& w) {
    constexpr const char* kontekst = "HurtZapiszFakturyDoParag";
    w.pblad.clear();
    w.wynik = service::WynikBlad;
    if (!service::ZalogujLubZglos(m, text::utf16ToCp1250(p.plogin), kontekst, w.pblad)) return;
    service::ZamkniecieNaKoniec zamkniecie(m);
    const service::zrzut::Pozycja zrzut[] = {service::zrzut::Tekst("    pDane: ", p.dane)};
    ZapiszZrzut(m, kontekst, p.plogin, zrzut);
    std::u16string bladWersji;
    if (service::SprawdzWersjeVAMFK(m, text::utf16ToCp1250(p.plogin), bladWersji) != 0) return;

    TClientDataSet& cds = m.cds;
    try {
        service::WczytajPakiet(cds, p.dane);
    } catch (const std::exception& e) {
        w.wynik = service::WynikBladStrumienia;
        w.pblad = cp("Błąd podczas wczytywania strumienia : ") + e.what();
        return;
    }
    try {
        // No transaction commands: the database stores each row as it runs.
        ado::TRADOStoredProc& sp = m.sp("spFakturyDoParag_2_5_3");
        for (; !cds.Eof(); cds.Next()) {
            sp.beginExecution();
            for (const char* pole : kPolaFakturyDoParagonu) sp.setParam("@" + std::string(pole), cds.FieldByName(pole));
            sp.execProc();
        }
        cds.Close();
        w.wynik = service::WynikWykonano;
    } catch (const std::exception& e) {
        w.wynik = service::WynikBladZapisuFaktur;
        w.pblad = cp("Błąd podczas zapisywania faktur do paragonów : ") + e.what();
        service::ZapiszLog(w.pblad, kontekst);
    }
}

}  // namespace dravolen::sales
