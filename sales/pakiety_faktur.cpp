/*
 * Walks packets of invoice rows loaded into the shared dataset m.cds and runs a stored procedure
 * for each row. PrzejdzWierszeFaktur is the common engine: an OpisWierszyFaktur gives it the
 * texts, the switches and a row function, which works on the current row of m.cds and may write a
 * field back. A failed row gets its message in BLAD and the walk goes on, after which the updated
 * packet is the answer. ZapiszFakturyDoParagonow has its own shorter path, which stops at the
 * first failure and returns no packet.
 */
#include "sales/pakiety_faktur.h"

#include <span>
#include <vector>
#include <utility>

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
        // A failed assignment or post can leave the row in Edit state. Cancelling drops the
        // half-made change, so that it is not still pending when the loop moves to the next row.
        if (cds.State() == datasets::DataSetState::Edit) cds.Cancel();
        throw;
    }
}

// The method's packet and error text, by whichever name it gives them.
std::u16string_view Pakiet(const ParametryPakietuFaktur& p) { return p.Dane.empty() ? p.pDane : p.Dane; }
com::BSTR* Blad(const WyjsciaPakietuFaktur& w) { return w.blad ? w.blad : w.pblad; }

void Zwroc(const WyjsciaPakietuFaktur& w, const std::string& blad, int wynik) {
    service::UstawTekstCom(Blad(w), std::string_view(blad));
    *w.wynik = wynik;
}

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

}  // namespace

// Takes its key from the current row of m.cds, so the caller must have placed the cursor. @STATUS
// goes in as Null and is read back after the run; its text lands in BLAD without raising anything,
// so such a row does not count as failed in the loop. A Null status writes an empty BLAD,
// replacing any text the packet brought.
void AnulujKluczWiersza(TKsiegowanie& m, const char* komponent) {
    ado::TRADOStoredProc& sp = service::UstawParametry(
        m.sp(komponent), {{"@ID_KLUCZ_OBCY", m.cds.FieldByName("ID_KLUCZ_OBCY")}, {"@STATUS", Value()}});
    service::WykonajWTransakcji(m, sp);
    const Value& status = sp.param("@STATUS");
    ZapiszPole(m.cds, "BLAD", Value(status.isNull() ? std::string() : status.asString()));
}

void PrzejdzWierszeFaktur(TKsiegowanie& m, const OpisWierszyFaktur& o, const ParametryPakietuFaktur& p,
                          const WyjsciaPakietuFaktur& w) {
    // Holds the text of the last failed row, as each failure overwrites it. If rows 2 and 4 of 5
    // fail, the answer carries the message of row 4 together with WynikWykonano, and each of the
    // two rows has its own text in BLAD.
    std::string blad;
    if (!service::ZalogujLubZglos(m, text::utf16ToCp1250(p.plogin), o.kontekst, blad))
        return Zwroc(w, blad, service::WynikBlad);
    service::ZamkniecieNaKoniec zamkniecie(m);
    const std::u16string_view dane = Pakiet(p);
    std::vector<service::zrzut::Pozycja> zrzut;
    if (o.zrzutFirmy) zrzut.push_back(service::zrzut::Liczba("    pID_FIRMY: ", p.pID_FIRMY));
    zrzut.push_back(service::zrzut::Tekst(o.etykietaPakietu, dane));
    ZapiszZrzut(m, o.kontekst, p.plogin, zrzut);
    std::u16string bladWersji;
    if (o.sprawdzenieWersji && service::SprawdzWersjeVAMFK(m, text::utf16ToCp1250(p.plogin), bladWersji) != 0)
        return Zwroc(w, blad, service::WynikBlad);

    TClientDataSet& cds = m.cds;
    if (o.wymaganePola) {
        // Read and checked outside the handling: its failure is the call's.
        service::WczytajPakiet(cds, dane);
        // FieldByName is called for its exception alone; its result is dropped. An empty packet
        // skips the check and gets the empty-stream answer below.
        if (!service::PakietPusty(cds))
            for (const char* pole : *o.wymaganePola)
                if (cds.FindField(pole) < 0) cds.FieldByName(pole);
    }
    try {
        if (!o.wymaganePola) service::WczytajPakiet(cds, dane);
        if (service::PakietPusty(cds)) return Zwroc(w, cp("Strumień jest pusty"), service::WynikBlad);
        for (cds.First(); !cds.Eof(); cds.Next()) {
            try {
                // The row function reads the current row of m.cds, so it must not move the cursor
                // or reload the dataset.
                o.wiersz(m, p);
            } catch (const std::exception& e) {
                blad = cp(o.bladWiersza) + e.what();
                // The rollback comes before the log and the BLAD write, so that neither of them
                // runs inside the failed row's transaction and the next row does not inherit it.
                m.WycofajTransakcje();
                service::ZapiszLog(blad, o.kontekst);
                // A failure of this write is outside the inner try: it ends the walk and is
                // answered by the outer handler as a failure of the whole method.
                ZapiszPole(cds, "BLAD", Value(blad));
            }
        }
        // The answer is written straight into the COM string, then the rows go.
        com::BSTR* const odpowiedz = w.Dane ? w.Dane : w.pDane;
        try {
            service::ZwrocPakietCom(cds, odpowiedz);
        } catch (...) {
            // Closing before the rethrow makes the Active test in the outer handler false, so no
            // BLAD is written to rows that can no longer be returned.
            cds.Close();
            throw;
        }
        cds.Close();
        Zwroc(w, blad, service::WynikWykonano);
        // The rows are closed by now, so the dump takes the packet from the string just given to
        // the caller.
        if (o.naglowekZrzutuWyniku && service::flagaWlaczona(m.Testowanie)) {
            std::string wpis = text::utf16ToCp1250(text::utf8ToUtf16(o.naglowekZrzutuWyniku));
            text::utf16ToCp1250(com::bstrView(odpowiedz ? *odpowiedz : nullptr), wpis);
            service::ZapiszLog(wpis, o.kontekst);
        }
    } catch (const std::exception& e) {
        blad = cp(o.bladMetody) + e.what();
        service::ZapiszLog(blad, o.kontekst);
        try {
            // The dataset may be closed here, for instance when the packet could not be read. The
            // packet is not sent back on this path, only the text and WynikBlad.
            if (cds.Active()) ZapiszPole(cds, "BLAD", Value(blad));
        } catch (const std::exception&) {
            // The row cannot take the text; the answer still carries it.
        }
        Zwroc(w, blad, service::WynikBlad);
    }
}

namespace {

// The row's key is all that a cancellation needs, so the call's parameters go unused.
void AnulujWiersz(TKsiegowanie& m, const ParametryPakietuFaktur& /*p*/) { AnulujKluczWiersza(m, "spAnulujFA"); }

void WiazWiersz(TKsiegowanie& m, const ParametryPakietuFaktur& p) {
    ado::TRADOStoredProc& sp = m.sp("spSprawdzEfakture");
    sp.beginExecution();
    sp.setParam("@P_ID_FIRMY", Value(p.pID_FIRMY));
    for (const auto& [pole, parametr] : kPolaEFaktury) sp.setParam(parametr, m.cds.FieldByName(pole));
    // The flag is sent as false and read back after the run, so the procedure has to set it for a
    // match to count.
    sp.setParam("@P_ZNALEZIONO", Value(false));
    service::WykonajWTransakcji(m, sp);
    const Value& znaleziono = sp.param("@P_ZNALEZIONO");
    // Only a match is written. Otherwise ZNALEZIONO keeps the value the packet brought, which need
    // not be empty.
    if (!znaleziono.isNull() && znaleziono.asBool()) ZapiszPole(m.cds, "ZNALEZIONO", Value("T"));
}

}  // namespace

// The nullptr is the heading of the output dump: without one, the answered packet is not logged
// even when TESTOWANIE is on.
const OpisWierszyFaktur kAnulowanieFaktur = {"HurtRejestrSprzedazyAnuluj",
                                             "Wystąpił błąd podczas anulowania pozycji -> ",
                                             "Wystąpił błąd podczas anulowania pozycji 2-> ", true, false,
                                             "    pDane:", nullptr, AnulujWiersz};
const OpisWierszyFaktur kWiazanieEFaktur = {"HurtWiazanieEFaktur", "Wystąpił błąd podczas wyszukiwania faktury: ",
                                            "Wystąpił błąd podczas wykonywania metody: ", false, true,
                                            "    pDane: ", "PARAMETRYout:\r\n    pDane: ", WiazWiersz};

void ZapiszFakturyDoParagonow(TKsiegowanie& m, const char* kontekst, const ParametryPakietuFaktur& p,
                              const WyjsciaPakietuFaktur& w) {
    std::string blad;
    if (!service::ZalogujLubZglos(m, text::utf16ToCp1250(p.plogin), kontekst, blad))
        return Zwroc(w, blad, service::WynikBlad);
    service::ZamkniecieNaKoniec zamkniecie(m);
    const service::zrzut::Pozycja zrzut[] = {service::zrzut::Tekst("    pDane: ", p.Dane)};
    ZapiszZrzut(m, kontekst, p.plogin, zrzut);
    std::u16string bladWersji;
    if (service::SprawdzWersjeVAMFK(m, text::utf16ToCp1250(p.plogin), bladWersji) != 0)
        return Zwroc(w, blad, service::WynikBlad);

    TClientDataSet& cds = m.cds;
    try {
        // Reading has its own handler so that an unreadable packet answers WynikBladStrumienia,
        // while a failure in storing the rows answers WynikBladZapisuFaktur. This first failure is
        // only returned, not logged here.
        service::WczytajPakiet(cds, p.Dane);
    } catch (const std::exception& e) {
        return Zwroc(w, cp("Błąd podczas wczytywania strumienia : ") + e.what(), service::WynikBladStrumienia);
    }
    try {
        // No transaction commands: the database stores each row as it runs.
        ado::TRADOStoredProc& sp = m.sp("spFakturyDoParag_2_5_3");
        // An empty packet is at Eof at once, so nothing runs and the answer is WynikWykonano,
        // whereas PrzejdzWierszeFaktur reports an empty packet as an error.
        for (; !cds.Eof(); cds.Next()) {
            sp.beginExecution();
            for (const char* pole : kPolaFakturyDoParagonu) sp.setParam("@" + std::string(pole), cds.FieldByName(pole));
            // An exception here ends the loop. If row 3 of 5 fails, rows 1 and 2 stay stored and
            // rows 4 and 5 are not tried, so a repeated call sends the first two again.
            sp.execProc();
        }
        cds.Close();
        Zwroc(w, blad, service::WynikWykonano);
    } catch (const std::exception& e) {
        blad = cp("Błąd podczas zapisywania faktur do paragonów : ") + e.what();
        service::ZapiszLog(blad, kontekst);
        Zwroc(w, blad, service::WynikBladZapisuFaktur);
    }
}

}  // namespace dravolen::sales
