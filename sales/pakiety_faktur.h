#pragma once
// The packet methods that hand the caller's invoices to the database row
// after row: the cancellation of sales invoices and the binding of
// e-invoices (one transaction per row, a failed row marked in its BLAD and
// the packet answered with the change log of the edits), and the invoices
// issued to fiscal receipts (no transactions, stopping at the first failure).
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "service/interface/parametry_metod.h"

namespace dravolen::service {
class TKsiegowanie;
}

namespace dravolen::sales {

// The parameters of the three methods; they name their packet and error
// text Dane and blad, or pDane and pblad.
struct ParametryPakietuFaktur {
    std::u16string_view plogin;
    std::u16string_view Dane;
    std::u16string_view pDane;
    std::int32_t pID_FIRMY = 0;
};

struct WyjsciaPakietuFaktur {
    com::BSTR* blad = nullptr;
    com::BSTR* pblad = nullptr;
    com::BSTR* Dane = nullptr;
    com::BSTR* pDane = nullptr;
    com::LONG* wynik = nullptr;
};

// How a packet method with one transaction per row handles its rows.
struct OpisWierszyFaktur {
    const char* kontekst;
    const char* bladWiersza;  // a row's failure, before the message (UTF-8)
    const char* bladMetody;   // a failure outside the rows, before the message (UTF-8)
    bool sprawdzenieWersji;
    // The dump when TESTOWANIE is on: pID_FIRMY's line or not, the packet's
    // label, and the header of the returned packet's dump (nullptr: none).
    bool zrzutFirmy;
    const char* etykietaPakietu;
    const char* naglowekZrzutuWyniku;
    // Sets the parameters from the current row of the module's cds, runs
    // the procedure in a transaction and writes what it answers into the row.
    void (*wiersz)(service::TKsiegowanie& m, const ParametryPakietuFaktur& p);
    // A packet that cannot be read, or that lacks one of these fields, fails
    // the call itself before any row is handled (nullptr: the packet's
    // failures are answered as failures outside the rows).
    const std::initializer_list<const char*>* wymaganePola = nullptr;
};

// HurtRejestrSprzedazyAnuluj: rows of WierszAnulowania.
extern const OpisWierszyFaktur kAnulowanieFaktur;
// HurtWiazanieEFaktur: rows of WierszEFaktury.
extern const OpisWierszyFaktur kWiazanieEFaktur;

// A row of WierszAnulowania: the component (API_ANULUJ_FA or API_ANULUJ_DM)
// run for its ID_KLUCZ_OBCY in a transaction, the answered status written
// into its BLAD (empty for Null).
void AnulujKluczWiersza(service::TKsiegowanie& m, const char* komponent);

void PrzejdzWierszeFaktur(service::TKsiegowanie& m, const OpisWierszyFaktur& o, const ParametryPakietuFaktur& p,
                          const WyjsciaPakietuFaktur& w);

// HurtZapiszFakturyDoParag: rows of WierszFakturyDoParagonu.
void ZapiszFakturyDoParagonow(service::TKsiegowanie& m, const char* kontekst, const ParametryPakietuFaktur& p,
                              const WyjsciaPakietuFaktur& w);

}  // namespace dravolen::sales

namespace dravolen::service::metody {

DRAVOLEN_CIALO_METODY(HurtRejestrSprzedazyAnuluj, sales::ParametryPakietuFaktur, sales::WyjsciaPakietuFaktur,
                      sales::PrzejdzWierszeFaktur, sales::kAnulowanieFaktur)
DRAVOLEN_CIALO_METODY(HurtWiazanieEFaktur, sales::ParametryPakietuFaktur, sales::WyjsciaPakietuFaktur,
                      sales::PrzejdzWierszeFaktur, sales::kWiazanieEFaktur)
DRAVOLEN_CIALO_METODY(HurtZapiszFakturyDoParag, sales::ParametryPakietuFaktur, sales::WyjsciaPakietuFaktur,
                      sales::ZapiszFakturyDoParagonow, "HurtZapiszFakturyDoParag")

}  // namespace dravolen::service::metody
