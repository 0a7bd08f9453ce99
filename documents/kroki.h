#pragma once
// How the steps of a step-by-step document posting end: a failure that a
// step catches becomes a KoniecKroku carrying the call's error text, and
// the engine handles it in one place (text, rollback, log line).
#include <exception>
#include <string>

#include "platform/datasets/client_dataset.h"
#include "platform/text/codepage.h"
#include "service/wyniki.h"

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
// failure's message, and with a rollback when `wycofaj`. A KoniecKroku
// raised inside passes unchanged.
template <class F>
void Krok(const char* prefiks, F&& krok, bool wycofaj = false) {
    try {
        krok();
    } catch (const KoniecKroku&) {
        throw;
    } catch (const std::exception& e) {
        throw KoniecKroku{cp(prefiks) + e.what(), true, wycofaj};
    }
}

// A field read the way the platform's fields answer: Null as empty text.
inline std::string tekstPola(const datasets::TClientDataSet& ds, std::string_view pole) {
    return ds.FieldByName(pole).asString();
}

}  // namespace dravolen::documents
