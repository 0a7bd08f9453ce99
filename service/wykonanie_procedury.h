#pragma once
// Small helpers for running a catalogue component: its inputs set in one
// go, executed in a short transaction of its own or for its return value.
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "service/ksiegowanie.h"

namespace dravolen::service {

using WartoscParametru = std::pair<std::string_view, Value>;

// Sets the inputs by name; those not named go as Null, also when an earlier
// use of the component set them and never reached its execution.
inline ado::TRADOStoredProc& UstawParametry(ado::TRADOStoredProc& sp, std::initializer_list<WartoscParametru> wartosci) {
    sp.beginExecution();
    for (const auto& [nazwa, wartosc] : wartosci) sp.setParam(nazwa, wartosc);
    return sp;
}

// Begin, execute, commit; a failure is raised and the caller rolls back.
inline void WykonajWTransakcji(TKsiegowanie& m, ado::TRADOStoredProc& sp) {
    m.RozpocznijTransakcje();
    sp.execProc();
    m.ZatwierdzTransakcje();
}

// Executes in whatever transaction state the connection is in and answers
// @RETURN_VALUE as an integer.
inline int WykonajIZwrocWynik(ado::TRADOStoredProc& sp) {
    sp.execProc();
    return sp.param("@RETURN_VALUE").asInt32();
}

// Rolls back what is open, inside a handler: a failure of the rollback
// itself adds nothing to the failure being handled.
inline void WycofajPoBledzie(TKsiegowanie& m) {
    try {
        m.WycofajTransakcje();
    } catch (const std::exception&) {
    }
}

// The login at the start of a method: true when the caller is logged in;
// otherwise the connection is closed, `pblad` holds "Wystąpił błąd podczas
// logowania -> " + the message (Windows-1250) and that text is logged
// under the method's context.
bool ZalogujDoMetody(TKsiegowanie& m, const std::string& login, std::string& pblad, const std::string& kontekst);

}  // namespace dravolen::service
