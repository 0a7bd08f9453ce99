#pragma once
// The step-by-step sales register posting: one engine of 25 numbered steps
// for every step-by-step protocol version of HurtRejestrSprzedazyDodaj. A
// version is a description of which components its steps call and which
// rules it applies; a value reaches a component only where the component of
// that version has a parameter for it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/value/value.h"
#include "sales/log_importu.h"
#include "sales/zapis_automatyczny.h"
#include "service/parametry_rejestru.h"

namespace dravolen::service {
class TKsiegowanie;
}

namespace dravolen::sales {

// Whether and with which lines a version writes the parameter dump after
// its login.
enum class ZrzutParametrowRejestru { Brak, Od_10_1_0, Od_11_5_0 };

// How one protocol version runs the common steps.
struct WersjaRejestruSprzedazy {
    const char* kontekst;  // the method's name, the context of its log lines
    // After step 3: the parameter dump when TESTOWANIE is "T".
    ZrzutParametrowRejestru zrzut;
    // Step 9: the correction-date rule, the VAT totals formed there. Without
    // it the totals are formed inside step 12, and only when step 12 runs.
    bool regulaDatKorekty;
    // Step 11: the clean-up error of the stray postings, and the lookup by
    // key of an RS register to replace (nullptr: the caller's identifier).
    service::BladPozarejestrowych bladPozarejestrowych;
    const char* spIdRejestruPoKluczu;
    // Step 16: the document lookup; its parameters are named "@P_..." and
    // carry the currency when wyszukanieZWaluta. Without
    // dokumentWalutyObcej only "PLN" documents are looked up and any other
    // currency always gets a new document.
    const char* spWyszukanieDokumentu;
    bool wyszukanieZWaluta;
    bool dokumentWalutyObcej;
    // Step 20: the header components (new number, kept number of a
    // replaced RS register, RSW) and the seller's component (nullptr: none).
    const char* spNaglowekRS;
    const char* spNaglowekRSNumer;
    const char* spNaglowekRSW;
    const char* spSprzedawca;
    // Steps 21 and 22.
    const char* spPozycjaRS;
    const char* spPozycjaRSW;
    const char* spKsiegowanie;
    // Step 24.
    service::WersjaTransakcjiPowiazanych transakcjePowiazane;
};

extern const WersjaRejestruSprzedazy kWersja_1;
extern const WersjaRejestruSprzedazy kWersja_8_2_0;
extern const WersjaRejestruSprzedazy kWersja_8_7_0;
extern const WersjaRejestruSprzedazy kWersja_9_1_0;
extern const WersjaRejestruSprzedazy kWersja_9_6_0;
extern const WersjaRejestruSprzedazy kWersja_10_1_0;
extern const WersjaRejestruSprzedazy kWersja_11_5_0;
extern const WersjaRejestruSprzedazy kWersja_12_1_0;

// The values of one call, texts in Windows-1250, packets as the caller sent
// them: those of every sales-type register and the sales register's own.
// Parameters that a version lacks keep their empty defaults. The members
// carry the interface's parameter names: the methods fill them by name.
struct ParametryRejestruSprzedazy : service::ParametryRejestruTypuSprzedazy {
    std::u16string_view pKsiegowania;
    std::u16string_view pTransakcjePowiazane;
    // Absent in the versions without posting updates.
    std::optional<std::u16string_view> pKsiegowaniaDoAktualizacji;
    DateTime pDATA_SPRZEDAZY;
    Value pDATA_OB_PODATK;
    Value pDATA_POTW_KOR;
    std::string pOKR_DATY_OB_PODATK;
    std::string pObslugaKsiegowan;
    std::string pSYMBOL_RODZAJU_FAKTURY;
    Value pDATA_POTW_KOR_KLIENT;
    std::string pZafiskalizowany;
};

// What the caller gets back. The two identifiers come in with the caller's
// values and go back whatever the outcome.
using WynikRejestruSprzedazy = service::WynikRejestruTypuSprzedazy;

// Runs the posting. Returns normally whatever the outcome; only the packet
// faults of step 7 (an unreadable packet, postings asked for without rows)
// and failures of closing the connection leave it as exceptions.
void DodajRejestrSprzedazyKrokowo(service::TKsiegowanie& m, const WersjaRejestruSprzedazy& wersja,
                                  const ParametryRejestruSprzedazy& p, WynikRejestruSprzedazy& w);

}  // namespace dravolen::sales
