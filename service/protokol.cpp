/*
 * Decides whether the database's protocol and the calling program's can be served, and words the
 * refusal. The database's entry is read by a stored procedure into two optional numbers, a table
 * of ordered rules turns them and the program's number into a verdict, and the verdict is turned
 * into a Windows-1250 text. Reading needs a connection that is already open; the verdict and its
 * text need none.
 */
#include "service/protokol.h"

#include <algorithm>
#include <iterator>

#include "platform/text/codepage.h"
#include "service/interface/tozsamosc.h"
#include "service/ksiegowanie.h"

namespace dravolen::service {
namespace {

// Both ends are included: with the present limits 1 and 24 pass, 0 and 25 do not.
bool wZakresie(int protokol) {
    return protokol >= MinimalnaWersjaProtokoluCOM && protokol <= WersjaProtokoluCOM;
}

// One row of the decision table. The tests capture nothing, so they convert to plain function
// pointers and the table can be constexpr.
struct RegulaProtokolu {
    WerdyktProtokolu werdykt;
    bool (*dotyczy)(const ProtokolBazy& baza, int protokolProgramu);
};

// The rules in the order they are tried; the last one always applies. The
// minimum only has to be there: its value takes part in no comparison.
constexpr RegulaProtokolu kReguly[] = {
    {WerdyktProtokolu::BrakWpisow, [](const ProtokolBazy& b, int) { return !b.wersja || !b.minimum; }},
    {WerdyktProtokolu::NiezgodneWersje, [](const ProtokolBazy& b, int) { return !wZakresie(*b.wersja); }},
    {WerdyktProtokolu::NiezgodneWersje, [](const ProtokolBazy&, int p) { return !wZakresie(p); }},
    {WerdyktProtokolu::NieobslugiwanyProtokol,
     [](const ProtokolBazy& b, int) {
         // Reached only for a database number inside the range. Just the database's number is
         // looked up here: a program with protocol 2 against a database with 24 is accepted.
         return std::find(std::begin(NieobslugiwaneProtokolyBazy), std::end(NieobslugiwaneProtokolyBazy),
                          *b.wersja) != std::end(NieobslugiwaneProtokolyBazy);
     }},
    {WerdyktProtokolu::Zgodny, [](const ProtokolBazy&, int) { return true; }},
};

std::string cp(const char* utf8) { return text::utf8ToCp1250(utf8); }

}  // namespace

// The first matching rule wins, so the order decides between verdicts. Database 3 with program 30
// gives NiezgodneWersje, as the range rules come before the list of unserved protocols; database 3
// with program 24 gives NieobslugiwanyProtokol. The rules after the first read baza.wersja without
// a test, so the missing-entry rule must stay at the top.
WerdyktProtokolu OcenProtokol(const ProtokolBazy& baza, int protokolProgramu) {
    for (const auto& regula : kReguly)
        if (regula.dotyczy(baza, protokolProgramu)) return regula.werdykt;
    return WerdyktProtokolu::Zgodny;
}

std::string KomunikatProtokolu(WerdyktProtokolu werdykt, const ProtokolBazy& baza, int protokolProgramu) {
    switch (werdykt) {
        case WerdyktProtokolu::BrakWpisow: return cp("Brak w tabeli wpisów o obowiązujących protokołach ");
        case WerdyktProtokolu::NiezgodneWersje:
            // Dereferencing needs a present wersja. OcenProtokol gives this verdict, and the next
            // one, only after the missing-entry rule has let the database's numbers through.
            return cp("Niezgodne wersje protokołów. \r\nProtokół bazy : ") + std::to_string(*baza.wersja) + "." +
                   "\r\n" + cp("Protokół com-a : ") + std::to_string(WersjaProtokoluCOM) + "." + "\r\n" +
                   cp("Protokół programu księgującego : ") + std::to_string(protokolProgramu) + "." + "\r\n" +
                   cp("Minimalny protokół com-a : ") + std::to_string(MinimalnaWersjaProtokoluCOM) + ".";
        case WerdyktProtokolu::NieobslugiwanyProtokol:
            return cp("Protokół ") + std::to_string(*baza.wersja) + cp(" nie jest obsługiwany.");
        case WerdyktProtokolu::Zgodny: return {};
    }
    return {};
}

ProtokolBazy OdczytajProtokolBazy(TKsiegowanie& m) {
    auto& sp = m.sp("spWersjaProtokolu");
    sp.beginExecution();
    sp.setParam("@P_ID_APLIKACJI", Value(com::formatGuid(CLSID_Ksiegowanie)));
    sp.setParam("@P_WERSJA_PROTOKOLU", Value());
    sp.setParam("@P_WERSJA_PROTOKOLU_MIN", Value());
    sp.execProc();
    // Null stays apart from zero: a Null leads to BrakWpisow, whereas a protocol of 0 would count
    // as present and end as NiezgodneWersje.
    auto liczba = [&](const char* nazwa) -> std::optional<int> {
        const Value& v = sp.param(nazwa);
        if (v.isNull()) return std::nullopt;
        return v.asInt32();
    };
    ProtokolBazy wynik;
    wynik.wersja = liczba("@P_WERSJA_PROTOKOLU");
    wynik.minimum = liczba("@P_WERSJA_PROTOKOLU_MIN");
    return wynik;
}

}  // namespace dravolen::service
