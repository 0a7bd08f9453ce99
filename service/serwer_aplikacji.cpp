/*
 * Serves the data module's providers to remote callers: finds one by name, lists its parameters,
 * runs its stored procedure with or without rows, and counts the changes of a delta it refuses.
 * Both ways of running share one frame that logs in, does the work and closes the connection.
 * Results are therefore complete copies, made while the connection is still open.
 */
#include "service/serwer_aplikacji.h"

#include <stdexcept>

#include "platform/datasets/client_dataset.h"
#include "platform/text/codepage.h"

namespace dravolen::service {
namespace {

// The procedure's parameters set anew: the given values by name, the
// others Null. Names may come without their "@".
void UstawWartosci(ado::TRADOStoredProc& sp, const WartosciParametrow& wartosci) {
    sp.beginExecution();
    for (const auto& [nazwa, wartosc] : wartosci)
        sp.setParam(nazwa.starts_with('@') ? nazwa : "@" + nazwa, wartosc);
}

// Runs `praca` on a logged-in connection and closes it whatever happens.
template <class Praca>
auto NaPolaczeniu(TKsiegowanie& m, Praca&& praca) {
    // Built before the login, so that a login failing halfway is closed too. The work's result is
    // formed before this destructor runs and is returned by value, so it must not refer to data
    // that lives only while the connection is open.
    struct Zamknij {
        TKsiegowanie& m;
        ~Zamknij() {
            try {
                m.ZamknijPolaczenie();
            } catch (...) {
                // The failure that ended the work is the one to report.
            }
        }
    } zamknij{m};
    m.ZalogujUzytkownika(std::string());
    return praca();
}

}  // namespace

const TDataSetProvider& DostawcaWedlugNazwy(const TKsiegowanie& m, std::string_view nazwa) {
    for (const TDataSetProvider* d :
         {&m.dspAktualizujTransakcjeXML_3_0_0, &m.dsListaPotwierdzonychKorektXML, &m.dsListaPotwierdzonychKorektXML_9_1_0})
        if (text::equalsNoCase(d->nazwa, nazwa)) return *d;
    throw std::runtime_error("Provider not exported: " + std::string(nazwa));
}

std::vector<ParametrDostawcy> ParametryDostawcy(const TDataSetProvider& dostawca) {
    ado::ParameterSet& parametry = dostawca.dataSet->parameters();
    std::vector<ParametrDostawcy> wynik;
    for (std::size_t i = 0; i < parametry.size(); ++i) wynik.push_back({parametry.specs()[i], parametry.at(i)});
    return wynik;
}

std::string RekordyDostawcy(TKsiegowanie& m, const TDataSetProvider& dostawca, const WartosciParametrow& wartosci,
                            int ile, int& wyslane) {
    return NaPolaczeniu(m, [&] {
        ado::TRADOStoredProc& sp = *dostawca.dataSet;
        UstawWartosci(sp, wartosci);
        // A result left open by an earlier use is closed first, so that the opening below runs
        // with the values just set.
        sp.close();
        sp.open();
        datasets::TClientDataSet wynik(dostawca.nazwa);
        m.OtworzWynik(wynik, dostawca, ile);
        // The rows are already in the client dataset, so the cursor can go before they are written
        // out as XML.
        sp.close();
        // Counted from the packet, not taken from ile: asking for 10 rows of a result with 4 gives
        // 4. If anything above throws, wyslane keeps the caller's value.
        wyslane = wynik.RecordCount();
        return wynik.SaveToXml();
    });
}

std::vector<ParametrDostawcy> WykonajDostawce(TKsiegowanie& m, const TDataSetProvider& dostawca,
                                              const WartosciParametrow& wartosci) {
    return NaPolaczeniu(m, [&] {
        UstawWartosci(*dostawca.dataSet, wartosci);
        dostawca.dataSet->execProc();
        // Read after the execution and copied, so the answer holds the output values and outlasts
        // the connection.
        return ParametryDostawcy(dostawca);
    });
}

int OdrzucZmiany(std::string_view delta, int maksBledow) {
    if (delta.empty()) return 0;
    datasets::TClientDataSet zmiany;
    zmiany.LoadFromXml(delta);
    const int odrzucone = zmiany.ChangeCount();
    // With 5 changes, a limit of 2 gives 3, a limit of 0 gives 1, and a negative limit gives all
    // 5. With 2 changes and a limit of 2 the answer is 2, as the limit is not exceeded.
    return maksBledow >= 0 && odrzucone > maksBledow ? maksBledow + 1 : odrzucone;
}

}  // namespace dravolen::service
