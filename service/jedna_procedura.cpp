/*
 * Runs one interface method as a single stored-procedure call driven by a table row. Wykonaj
 * checks the update flag, logs in, copies the parameters to the database log, posts and closes the
 * connection, with the parameter dump before or after the login as the row says. Result, error
 * text and returned message gather in o_, which ZwrocOdpowiedz later writes to the caller's
 * pointers. Dump and database-log failures are only logged, while a failed posting becomes the
 * answer.
 */
#include "service/jedna_procedura.h"

#include <exception>
#include <vector>

#include "platform/text/codepage.h"
#include "service/interface/ksiegowanie_interfejs.h"
#include "service/ksiegowanie.h"
#include "service/log.h"
#include "service/wykonanie_procedury.h"

namespace dravolen::service {
namespace {

// Row texts and literals here are UTF-8, but log lines and pblad are Windows-1250, so they are
// converted before being joined with other text.
std::string cp(const char* utf8) { return text::utf8ToCp1250(utf8); }

void UstawZArgumentow(ado::TRADOStoredProc& sp, std::span<const ParametrProcedury> parametry,
                      const ArgumentyMetody& argumenty) {
    sp.beginExecution();  // whatever is not named goes as Null
    for (const ParametrProcedury& p : parametry) sp.setParam(p.procedury, argumenty.wartosc(p.interfejsu));
}

// The component, which lives on between calls, lets go of the arguments
// when its execution is over: they read the caller's texts, and a value
// kept would need a copy of a whole packet when the call ends.
struct ZwolnijArgumenty {
    ado::TRADOStoredProc& sp;
    // Also runs when filling or executing raises, and then before the catch block starts. Outputs
    // have to be read while the guard is still in scope.
    ~ZwolnijArgumenty() { sp.beginExecution(); }
};

class JednaProcedura {
public:
    JednaProcedura(TKsiegowanie& m, const WierszJednejProcedury& w, const ArgumentyMetody& a)
        : m_(m), w_(w), a_(a) {}

    OdpowiedzJednejProcedury Wykonaj() {
        // Nothing has been opened yet, so this return needs no ZamknijPolaczenie.
        if (w_.flagaAktualizacji && !FlagaAktualizacji()) return o_;
        if (w_.miejsceZrzutu == MiejsceZrzutu::PrzedLogowaniem) Zrzut("");
        o_.wynik = WynikBlad;
        if (!Logowanie()) return o_;
        try {
            if (w_.miejsceZrzutu == MiejsceZrzutu::PoLogowaniu) Zrzut(w_.kontekst);
            LogBazy();
            Posting();
        } catch (...) {
            // LogBazy and Posting handle std::exception themselves, so what arrives here is
            // another type or a failure raised inside their handlers. The connection is closed
            // before it travels on.
            m_.ZamknijPolaczenie();
            throw;
        }
        m_.ZamknijPolaczenie();
        return o_;
    }

private:
    void Koniec(const std::string& tekst) {
        o_.pblad = tekst;
        ZapiszLog(tekst, w_.kontekst);
    }

    bool FlagaAktualizacji() {
        // The comparison is exact: "t" or an empty text is refused with WynikBlad and a logged
        // message.
        const std::string flaga = a_.tekst("pAKTUALIZUJ");
        if (flaga == "T" || flaga == "N") return true;
        o_.wynik = WynikBlad;
        Koniec(cp("Parametr \"pAKTUALIZUJ\" może przyjmować wartości \"T\" lub \"N\""));
        return false;
    }

    bool Logowanie() { return ZalogujDoMetody(m_, a_.tekst("plogin"), o_.pblad, w_.kontekst); }

    void Zrzut(const std::string& kontekst, bool poBledzie = false) {
        // The ordinary call and the one after an error answer to different rules, so a run writes
        // at most one dump: a PoBledzie row skips the first, a Zawsze row the second.
        const bool wlaczony =
            poBledzie ? w_.zrzut == RegulaZrzutu::PoBledzie
                      : w_.zrzut == RegulaZrzutu::Zawsze ||
                            (w_.zrzut == RegulaZrzutu::GdyTestowanie && flagaWlaczona(m_.Testowanie));
        if (!wlaczony) return;
        try {
            std::vector<zrzut::Pozycja> pozycje;
            for (const EtykietaZrzutu& e : w_.etykiety)
                pozycje.push_back(e.nullJakoPusty && a_.wartosc(e.parametr).isNull()
                                      ? zrzut::Tekst(e.etykieta, std::u16string_view())
                                      : a_.pozycjaZrzutu(e.etykieta, e.parametr));
            ZapiszZrzutParametrowCzesciami(a_.wartosc("plogin").asWString(), pozycje, kontekst);
        } catch (const std::exception& e) {
            ZapiszLog(cp("Wystąpił błąd podczas zapisywania parametrów -> ") + e.what(), kontekst);
        }
    }

    // Outside any transaction; its failure is only logged.
    void LogBazy() {
        // Comes before Posting, so the parameters of a posting that fails later have already been
        // offered to the log.
        if (!w_.komponentLogu || !flagaWlaczona(m_.ZapisacLogDoBazy)) return;
        try {
            ado::TRADOStoredProc& sp = m_.sp(w_.komponentLogu);
            ZwolnijArgumenty zwolnij{sp};
            UstawZArgumentow(sp, w_.parametryLogu, a_);
            sp.execProc();
        } catch (const std::exception& e) {
            ZapiszLog(cp(w_.bladLogu ? w_.bladLogu : "") + e.what(), w_.kontekst);
        }
    }

    // One execution without transaction commands; a failure rolls back
    // whatever the procedure left open.
    void Posting() {
        try {
            if (w_.logPrzed) ZapiszLog(cp(w_.logPrzed), w_.kontekst);
            ado::TRADOStoredProc& sp = m_.sp(w_.komponent);
            ZwolnijArgumenty zwolnij{sp};
            UstawZArgumentow(sp, w_.parametry, a_);
            sp.execProc();
            // With WartoscZwrocona a procedure returning 3 gives wynik 3; with ZeroPoWykonaniu the
            // same call gives WynikWykonano.
            o_.wynik = w_.wynik == RegulaWyniku::WartoscZwrocona ? sp.param("@RETURN_VALUE").asInt32()
                                                                 : WynikWykonano;
            if (w_.komunikatZwrotny) {
                const Value komunikat = sp.param(w_.komunikatZwrotny);
                // A Null still sets the optional, so the caller's text is replaced by an empty one
                // rather than left as it was.
                o_.komunikat = komunikat.isNull() ? std::u16string() : komunikat.asWString();
            }
            if (w_.logPo) ZapiszLog(cp(w_.logPo), w_.kontekst);
        } catch (const std::exception& e) {
            // Reset because a step after the call, such as reading the message, may raise when
            // wynik already holds the procedure's result.
            o_.wynik = WynikBlad;
            o_.pblad = cp(w_.prefiksBledu) + e.what();
            // The rollback comes before the log line and the dump, so the transaction is not held
            // open while they are written.
            WycofajPoBledzie(m_);
            ZapiszLog(o_.pblad, w_.kontekst);
            Zrzut(w_.kontekst, true);
        }
    }

    TKsiegowanie& m_;
    const WierszJednejProcedury& w_;
    const ArgumentyMetody& a_;
    OdpowiedzJednejProcedury o_;
};

}  // namespace

OdpowiedzJednejProcedury WykonajJednaProcedure(TKsiegowanie& m, const WierszJednejProcedury& wiersz,
                                               const ArgumentyMetody& argumenty) {
    return JednaProcedura(m, wiersz, argumenty).Wykonaj();
}

const com::MethodDescription& OpisMetody(const char* nazwa) {
    const com::MethodDescription* opis = IKsiegowanie::description().findByName(std::string_view(nazwa));
    // A row's kontekst serves as this lookup key too, so a misspelt one raises here, before any
    // login.
    if (!opis) throw std::logic_error(std::string("No interface method ") + nazwa);
    return *opis;
}

void ZwrocOdpowiedz(const OdpowiedzJednejProcedury& odpowiedz, com::BSTR* pblad, com::LONG* wynik,
                    com::BSTR* tekstZwrotny) {
    if (odpowiedz.komunikat && tekstZwrotny) {
        // Allocated before the old string is freed, so a raising allocation leaves the caller's
        // text intact.
        com::BSTR nowy = com::allocBstr(*odpowiedz.komunikat);
        com::SysFreeString(*tekstZwrotny);
        *tekstZwrotny = nowy;
    }
    // Without an error text the caller's pblad is left untouched.
    if (pblad && !odpowiedz.pblad.empty()) {
        com::SysFreeString(*pblad);
        *pblad = com::allocBstr(text::cp1250ToUtf16(odpowiedz.pblad));
    }
    if (wynik) *wynik = odpowiedz.wynik;
}

}  // namespace dravolen::service
