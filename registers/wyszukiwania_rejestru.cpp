/*
 * Carries out the lookup steps of a posting and turns each outcome into a signal to go on or stop.
 * The bool steps hand their result back through a reference and return true, or end the call
 * through `k_` and return false. Finding and adding the accounting document have no such answer:
 * their exceptions reach the caller. The object holds only references, so the service, the
 * `koniec` object and the call's parameters must outlive it.
 */
#include "registers/wyszukiwania_rejestru.h"

#include <exception>

#include "platform/text/codepage.h"
#include "service/dokument_ksiegowy.h"
#include "service/sprawdzenia.h"
#include "service/wykonanie_procedury.h"
#include "service/wyniki.h"

namespace dravolen::registers {
namespace {
// Meant for the UTF-8 literals of this file only. Symbols and exception messages are appended to
// the converted text as they come, so converting a joined string would change them as well.
std::string cp(const char* utf8) { return text::utf8ToCp1250(utf8); }
}  // namespace

bool IdentyfikatorRejestru(const service::KoniecKroku& koniec, const std::string& idRejestru) {
    return !idRejestru.empty() || koniec.Odpowiedz(cp("Identyfikator rejestru nie może by pusty "));
}

bool WyszukiwaniaRejestru::RokObrotowy(std::int32_t& idRok) const {
    try {
        ado::TRADOStoredProc& sp = service::UstawParametry(
            m_.sp("spZwrocIDRok"), {{"@ID_FIRMY", d_.pID_FIRMY}, {"@ROK", d_.pROK}, {"@MIESIAC", d_.pMIESIAC}});
        sp.execProc();
        idRok = sp.param("@ID_ROK").asInt32();
        // `idRok` is written only when both the call and the integer conversion succeed; either
        // failing ends in the catch below.
        return true;
    } catch (const std::exception& e) {
        return k_.Koniec(cp("Błąd podczas odczytywania identyfikatora roku -> ") + e.what());
    }
}

bool WyszukiwaniaRejestru::SlownikRejestrow(const std::string& rodzaj, Value& idRejestruSlownik,
                                           bool logowacBlad) const {
    // Declared outside the try because the count is judged after it. A count of 1 gives no refusal
    // and the step returns true; with 2 it returns false although `idRejestruSlownik` is already
    // overwritten, so use that value only after true.
    std::int32_t ilosc = 0;
    try {
        // The in/out parameters get no value from the caller.
        ado::TRADOStoredProc& sp = service::UstawParametry(
            m_.sp("spZwrocIdRejestru"), {{"@ID_FIRMY", d_.pID_FIRMY}, {"@SYMBOL", d_.pSYMBOL_REJESTRU}, {"@RODZAJ", rodzaj}});
        sp.execProc();
        idRejestruSlownik = sp.param("@ID_REJESTRU");
        ilosc = sp.param("@ILOSC").asInt32();
    } catch (const std::exception& e) {
        const std::string tekst = cp("Błąd podczas odczytywania identyfikatora rejestru -> ") + e.what();
        // `logowacBlad` governs only this exception path; the refusal by count below goes through
        // Koniec whatever the flag says.
        return logowacBlad ? k_.Koniec(tekst) : k_.Odpowiedz(tekst);
    }
    const std::string odmowa = service::OdmowaSlownikaRejestrow(ilosc, d_.pSYMBOL_REJESTRU, rodzaj);
    return odmowa.empty() || k_.Koniec(odmowa);
}

bool WyszukiwaniaRejestru::SlownikDokumentow(const std::string& typ) const {
    try {
        const std::string odmowa = service::OdmowaSlownikaDokumentow(
            service::SprawdzDokumentSlownik(m_, d_.pID_FIRMY, d_.pSYMBOL_DOKUMENTU, typ), d_.pSYMBOL_DOKUMENTU, typ);
        return odmowa.empty() || k_.Koniec(odmowa);
    } catch (const std::exception& e) {
        return k_.Koniec(cp("Błąd podczas sprawdzania symbolu dokumentu -> ") + e.what());
    }
}

bool WyszukiwaniaRejestru::Centrum(const std::string& symbol, Value& id, const char* brak, const char* prefiksBledu,
                                   bool logowacBlad) const {
    try {
        id = service::ZwrocIdMpz(m_, d_.pID_FIRMY, symbol);
    } catch (const std::exception& e) {
        const std::string tekst = cp(prefiksBledu) + e.what();
        return logowacBlad ? k_.Koniec(tekst) : k_.Odpowiedz(tekst);
    }
    // `brak` must bring its own opening bracket, since only the closing one is added: "(" with
    // symbol "A1" ends as "(A1)". An empty symbol passes with a Null `id`, which the caller must
    // accept.
    if (id.isNull() && !symbol.empty()) return k_.Koniec(cp(brak) + symbol + ")");
    return true;
}

Value WyszukiwaniaRejestru::DokumentNrObcy(const Value& idMpz, const Value& idDokumentu, std::int32_t& ilosc) const {
    Value liczba;
    const Value znaleziony = ZwrocDokumentNrObcy(m_, d_.pID_FIRMY, idMpz, d_.pSYMBOL_DOKUMENTU, d_.pDATA_WYSTAWIENIA_DOK,
                                                 d_.pROK, d_.pMIESIAC, idDokumentu, liczba);
    // The count is handed back unjudged, so the caller decides what none or several documents
    // mean.
    ilosc = liczba.asInt32();
    return znaleziony;
}

void WyszukiwaniaRejestru::NowyDokument(const Value& idDokumentu, const Value& idMpz, const std::string& typ) const {
    service::DodajDokumentKsiegowy(m_, service::DokumentRejestru(d_, idDokumentu, idMpz, typ));
}

}  // namespace dravolen::registers
