#pragma once
// The methods that hand a whole document to one stored procedure: log in,
// perhaps dump the parameters, perhaps copy them into the database's log,
// fill the one component from the interface's parameters by name, execute
// it once without transaction commands and answer with its result. A
// method is a row of WierszJednejProcedury; the runner does the rest.
//
//   constexpr ParametrProcedury kParametry[] = {{"@P_MPZ", "pMPZ"}, ...};
//   constexpr EtykietaZrzutu kZrzut[] = {{"    pMPZ: ", "pMPZ"}, ...};
//   const WierszJednejProcedury kRaport{.kontekst = "HurtRaportKasowyDodaj", ...};
//   DRAVOLEN_CIALO_JEDNEJ_PROCEDURY(HurtRaportKasowyDodaj, kRaport)
//
// and the method's parameters reach the runner by the names of the method
// table, converted by their declared types (service/argumenty_metody.h).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "service/argumenty_metody.h"
#include "service/interface/parametry_metod.h"
#include "service/wyniki.h"

namespace dravolen::service {

class TKsiegowanie;

// A procedure parameter and the interface parameter whose value it gets.
struct ParametrProcedury {
    const char* procedury;
    const char* interfejsu;
};

// A line of the dump: its label and the interface parameter written after it.
struct EtykietaZrzutu {
    const char* etykieta;
    const char* parametr;
    // A Null variant written as the empty text instead of "[NULL]".
    bool nullJakoPusty = false;
};

enum class RegulaZrzutu {
    Brak,
    GdyTestowanie,  // when TESTOWANIE is on
    Zawsze,
    // Only after a posting call that raised, after its error line.
    PoBledzie,
};

enum class MiejsceZrzutu {
    // Before the login and before the log context is set: the dump's line
    // carries no context.
    PrzedLogowaniem,
    // After a successful login, under the method's context.
    PoLogowaniu,
};

enum class RegulaWyniku {
    // wynik := @RETURN_VALUE as an integer.
    WartoscZwrocona,
    // wynik := 0 once the call has returned, whatever it answered.
    ZeroPoWykonaniu,
};

struct WierszJednejProcedury {
    // The method's interface name, also the context of its log lines.
    const char* kontekst;
    // The catalogue component and where its parameters come from.
    const char* komponent;
    std::span<const ParametrProcedury> parametry;
    // Put before the failure's message in the error text (UTF-8).
    const char* prefiksBledu;
    RegulaZrzutu zrzut = RegulaZrzutu::Brak;
    MiejsceZrzutu miejsceZrzutu = MiejsceZrzutu::PoLogowaniu;
    std::span<const EtykietaZrzutu> etykiety = {};
    RegulaWyniku wynik = RegulaWyniku::WartoscZwrocona;
    // pAKTUALIZUJ must be exactly "T" or "N", checked before the login.
    bool flagaAktualizacji = false;
    // The database's copy of the parameters, when ZAPISAC_LOG_DO_BAZY is on:
    // its component, parameters and the text logged when it fails (UTF-8;
    // the failure never stops the posting). nullptr: none.
    const char* komponentLogu = nullptr;
    std::span<const ParametrProcedury> parametryLogu = {};
    const char* bladLogu = nullptr;
    // An output of the procedure handed back through the method's [in, out]
    // text after a call that did not raise (Null as the empty text); its
    // input goes as Null. nullptr: none.
    const char* komunikatZwrotny = nullptr;
    // Texts logged right before the posting call and after it has returned
    // without raising (UTF-8). nullptr: none.
    const char* logPrzed = nullptr;
    const char* logPo = nullptr;
};

// Tables of parameters or dump labels put together from parts, in order,
// as a version's table grows out of an earlier one's.
template <class T, std::size_t... N>
constexpr auto polacz(const std::array<T, N>&... czesci) {
    std::array<T, (N + ...)> wynik{};
    std::size_t i = 0;
    ((std::copy(czesci.begin(), czesci.end(), wynik.begin() + i), i += N), ...);
    return wynik;
}

struct OdpowiedzJednejProcedury {
    std::string pblad;  // Windows-1250
    std::int32_t wynik = WynikBlad;
    std::optional<std::u16string> komunikat;  // set when the method hands one back
};

// Runs the method for arguments collected by ZbierzArgumenty. Returns
// normally whatever the outcome.
OdpowiedzJednejProcedury WykonajJednaProcedure(TKsiegowanie& m, const WierszJednejProcedury& wiersz,
                                               const ArgumentyMetody& argumenty);

// The method's description in the interface table, found by its name.
const com::MethodDescription& OpisMetody(const char* nazwa);

// Writes the answer into the method's error text (its [out] text) and wynik.
// A message goes into the [in, out] text under COM's rule: the old string
// freed, a new one allocated; nothing is written through a null pointer.
void ZwrocOdpowiedz(const OdpowiedzJednejProcedury& odpowiedz, com::BSTR* pblad, com::LONG* wynik,
                    com::BSTR* tekstZwrotny = nullptr);

// The body of such a method: the interface's own parameters in their order,
// wynik last.
template <class... A>
void UruchomJednaProcedure(TKsiegowanie& m, const WierszJednejProcedury& wiersz, const A&... a) {
    OdpowiedzMetody gdzie;
    OdpowiedzJednejProcedury odpowiedz;
    {
        const ArgumentyMetody argumenty = ZbierzArgumenty(OpisMetody(wiersz.kontekst), gdzie, a...);
        odpowiedz = WykonajJednaProcedure(m, wiersz, argumenty);
    }
    // The arguments, which read the caller's texts, are gone before the
    // answer replaces the [in, out] text.
    ZwrocOdpowiedz(odpowiedz, gdzie.blad, gdzie.wynik, gdzie.tekstZwrotny);
}

}  // namespace dravolen::service

// The body of metody::Name for a method posted by one procedure: its
// parameters collected by the names of the method table and handed to the
// runner with the method's row. Use inside namespace
// dravolen::service::metody.
#define DRAVOLEN_CIALO_JEDNEJ_PROCEDURY(Name, wiersz)                     \
    template <class... A>                                                \
        requires ::dravolen::service::parametry::Zbudowana<A...>         \
    void Name(::dravolen::service::TKsiegowanie& m, A&&... a) {          \
        ::dravolen::service::UruchomJednaProcedure(m, wiersz, a...);     \
    }
