/*
 * Gives step-by-step postings their common frame: login, version check, the steps, and a
 * connection closed on either way out. A step stops the run by throwing KoniecKroku, which is
 * turned into the answer inside the login frame, while other exceptions pass through to the caller
 * after the closing. The posting call and the symbol check are helpers for use within such steps.
 */
#include "documents/kroki.h"

#include <utility>

#include "service/ksiegowanie.h"
#include "service/log.h"
#include "service/sprawdzenia.h"
#include "service/wykonanie_procedury.h"

namespace dravolen::documents {

void DodajKsiegowanieBA(service::TKsiegowanie& m, const Value& idDokumentuAlt, const KsiegowanieBA& k) {
    service::UstawParametry(m.sp("spDodajKsiegowanie_BA_3_0_0"),
                            {{"@ID_DOKUMENTU_ALT", idDokumentuAlt},
                             {"@ID_KSIEGOWANIA_ALT", k.idKsiegowaniaAlt},
                             {"@KONTO", k.konto},
                             {"@KWOTA_WN", k.kwotaWn},
                             {"@KWOTA_MA", k.kwotaMa},
                             {"@MPK", k.mpk},
                             {"@KOMENTARZ", k.komentarz},
                             {"@WYROZNIK", k.wyroznik},
                             {"@TRANSAKCJA", k.transakcja},
                             {"@KOREKTA", k.korekta},
                             {"@TERMIN_ZAPLATY", k.terminZaplaty},
                             {"@DATA_WYSTAWIENIA", k.dataWystawienia},
                             {"@AUTO", k.znacznikAuto}})
        .execProc();
}

void ZakonczKroki(service::TKsiegowanie& m, const KoniecKroku& k, std::string& pblad, std::int32_t& wynik,
                  const std::string& kontekst) {
    // The answer is stored first, so it stands even if the rollback or the log line raises.
    wynik = k.wynik;
    pblad = k.tekst;
    if (k.wycofaj) service::WycofajPoBledzie(m);
    if (k.log) service::ZapiszLog(k.tekst, kontekst);
}

void PoZalogowaniu(service::TKsiegowanie& m, const std::string& login, std::string& pblad, const std::string& kontekst,
                   const std::function<void()>& kroki, const std::function<void()>& blokKoncowy) {
    // On a failed login neither the steps nor the final block run, and the connection is not
    // closed here.
    if (!service::ZalogujDoMetody(m, login, pblad, kontekst)) return;
    auto koniec = [&] {
        // Runs while the connection is still open, so the final block can use the database.
        if (blokKoncowy) blokKoncowy();
        m.ZamknijPolaczenie();
    };
    try {
        kroki();
    } catch (...) {
        koniec();
        throw;
    }
    koniec();
}

void WykonajKrokiMetody(service::TKsiegowanie& m, const std::string& login, std::string& pblad, std::int32_t& wynik,
                        const std::string& kontekst, const std::function<void()>& kroki) {
    pblad.clear();
    // Set before the login because a failed login and a refused version both return without
    // touching wynik.
    wynik = service::WynikBlad;
    PoZalogowaniu(m, login, pblad, kontekst, [&] {
        std::u16string bladWersji;
        // Leaves only the lambda, so PoZalogowaniu still closes the connection.
        if (service::SprawdzWersjeVAMFK(m, login, bladWersji) != 0) return;
        try {
            kroki();
        } catch (const KoniecKroku& k) {
            ZakonczKroki(m, k, pblad, wynik, kontekst);
        }
    });
}

void SprawdzSymbolDokumentu(service::TKsiegowanie& m, std::int32_t idFirmy, const std::string& symbol,
                            const char* typ, const std::string* typWTekscie, bool logBledu) {
    int odpowiedz = 0;
    Krok("Błąd podczas sprawdzania symbolu dokumentu -> ",
         [&] { odpowiedz = service::SprawdzDokumentSlownik(m, idFirmy, symbol, typ); }, false, logBledu);
    std::string odmowa =
        service::OdmowaSlownikaDokumentow(odpowiedz, symbol, typWTekscie ? *typWTekscie : std::string(typ));
    // An empty text means the symbol was accepted. The refusal is thrown with the default flags,
    // so it is logged without a rollback whatever logBledu says.
    if (!odmowa.empty()) throw KoniecKroku{std::move(odmowa)};
}

}  // namespace dravolen::documents
