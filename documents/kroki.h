#pragma once
// How the steps of a step-by-step document posting end: a failure that a
// step catches becomes a KoniecKroku carrying the call's error text, and
// the engine handles it in one place (text, rollback, log line).
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "platform/com/bstr.h"
#include "platform/datasets/client_dataset.h"
#include "platform/value/value.h"
#include "platform/text/codepage.h"
#include "service/sprawdzenia.h"
#include "service/wyniki.h"

namespace dravolen::service {
class TKsiegowanie;
}

namespace dravolen::documents {

// The service's Polish texts are Windows-1250.
inline std::string cp(const char* utf8) { return text::utf8ToCp1250(utf8); }

// The end of a call in a step: the text for pblad, whether it is logged,
// whether a rollback is sent, and wynik.
struct KoniecKroku {
    std::string tekst;
    bool log = true;
    bool wycofaj = false;
    int wynik = service::WynikBlad;
};

// Runs a step; any failure in it ends the call with prefix (UTF-8) + the
// failure's message, with a rollback when `wycofaj` and a log line unless
// told otherwise. A KoniecKroku raised inside passes unchanged.
template <class F>
void Krok(const char* prefiks, F&& krok, bool wycofaj = false, bool log = true) {
    try {
        krok();
    } catch (const KoniecKroku&) {
        throw;
    } catch (const std::exception& e) {
        throw KoniecKroku{cp(prefiks) + e.what(), log, wycofaj};
    }
}

// How the engine handles a step's end: wynik and pblad from it, the
// rollback it asks for, and its log line under the method's context.
void ZakonczKroki(service::TKsiegowanie& m, const KoniecKroku& k, std::string& pblad, std::int32_t& wynik,
                  const std::string& kontekst);

// The login at the start of a method and the connection closed after the
// steps, also when they raise, with the method's own final block (when
// given) just before; nothing runs when the login fails.
void PoZalogowaniu(service::TKsiegowanie& m, const std::string& login, std::string& pblad, const std::string& kontekst,
                   const std::function<void()>& kroki, const std::function<void()>& blokKoncowy = {});

// The whole run of a step body: pblad emptied and wynik -1, the login,
// the version check, then the steps, whose end a KoniecKroku gives
// (ZakonczKroki); the connection is closed after them. The steps set
// wynik when they succeed.
void WykonajKrokiMetody(service::TKsiegowanie& m, const std::string& login, std::string& pblad, std::int32_t& wynik,
                        const std::string& kontekst, const std::function<void()>& kroki);

// A field read the way the platform's fields answer: Null as empty text.
inline std::string tekstPola(const datasets::TClientDataSet& ds, std::string_view pole) {
    return ds.FieldByName(pole).asString();
}

// Runs a posting and hands its answer (pblad in Windows-1250, wynik) back
// through the interface's own pointers, also when the posting raises.
template <class Wynik, class Wyjscia, class Praca>
void WykonajIZwroc(const Wyjscia& wy, Praca&& praca) {
    Wynik w;
    auto zwroc = [&] {
        if (wy.pblad && !w.pblad.empty()) *wy.pblad = com::allocBstr(text::cp1250ToUtf16(w.pblad));
        if (wy.wynik) *wy.wynik = w.wynik;
    };
    try {
        praca(w);
    } catch (...) {
        zwroc();
        throw;
    }
    zwroc();
}

// The identifier API_ZWROC_ID_MPZ answers for a profit- or cost-centre
// symbol (Null when there is none); a database failure is raised.
using service::ZwrocIdMpz;

// One posting of API_DODAJ_KSIEGOWANIE_BA (spDodajKsiegowanie_BA_3_0_0)
// into a document, its values sent as they are (Null stays Null);
// @ID_KSIEGOWANIA_RK and @ID_KLUCZ_OBCY go Null. No transaction commands:
// the caller's transaction holds it.
struct KsiegowanieBA {
    Value idKsiegowaniaAlt, konto, kwotaWn, kwotaMa, mpk, komentarz, wyroznik, transakcja, korekta, terminZaplaty,
        dataWystawienia;
    const char* znacznikAuto = "N";
};
void DodajKsiegowanieBA(service::TKsiegowanie& m, const Value& idDokumentuAlt, const KsiegowanieBA& k);

// The document dictionary's verdict on a symbol for a document type: ends
// the call with the dictionary's texts when the symbol is missing or of
// another type (that text names `typWTekscie`, or the type asked for when
// it is null), or with "Błąd podczas sprawdzania symbolu dokumentu -> "
// when the check fails, logged when `logBledu`.
void SprawdzSymbolDokumentu(service::TKsiegowanie& m, std::int32_t idFirmy, const std::string& symbol,
                            const char* typ, const std::string* typWTekscie = nullptr, bool logBledu = true);

}  // namespace dravolen::documents
