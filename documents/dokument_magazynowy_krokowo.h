#pragma once
// The step-by-step warehouse document posting: one engine for every
// step-by-step protocol version of HurtDokumentMagazynowyDodaj. A version
// is a row saying how its steps run: which key check, where the MPZ step
// stands, how pass 2 hands out identifiers and finds documents, how pass 3
// posts, and which dump, database log, cost-centre mapping, description
// and seller it has.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/bstr.h"
#include "platform/com/variant.h"
#include "service/wyniki.h"

namespace dravolen::service {
class TKsiegowanie;
}

namespace dravolen::documents {

enum class KontrolaKluczaDM {
    Ogolna,      // SprawdzKluczeObce, then API_USUN_DM
    Magazynowa,  // API_SPRAWDZ_DM_KH_KSIEGOWANIA, then API_USUN_DM_KH_KSIEGOWANIA
};

enum class KsiegowaniaDM {
    Zwykle,     // API_DODAJ_KSIEGOWANIE with the chained key
    Powiazane,  // the counterparty, API_DODAJ_KSIEGOWANIE_POWIAZANE and API_DODAJ_KLUCZE_OBCE
    ZKluczem,   // the counterparty and API_DODAJ_KSIEGOWANIE_RS under the caller's key
};

enum class ZrzutDM {
    Brak,
    GdyTestowanie,              // after the login when TESTOWANIE is on
    BezLoguBazyIPoBledach,      // after the login when TESTOWANIE is on and ZAPISAC_LOG_DO_BAZY is not;
                                // again after every failure that sets pblad
};

enum class LogBazyDM {
    Brak,
    GdyUstawienie,  // when ZAPISAC_LOG_DO_BAZY is on
    Zawsze,
};

struct WersjaDokumentuMagazynowego {
    const char* kontekst;
    bool sprawdzenieWersji;
    KontrolaKluczaDM kontrolaKlucza;
    bool mpzPrzedKontrolaKlucza;
    // Pass 2 gives every row a new posting id and chains the keys through them.
    bool lancuchKluczy;
    // Pass 2's document lookup: API_ZWROC_DOKUMENT_NR_OBCY, or
    // API_ZWROC_DOKUMENT_WALUTA (parameters "@P_...", with "PLN").
    bool wyszukanieZWaluta;
    KsiegowaniaDM ksiegowania;
    bool sprzedawca;
    ZrzutDM zrzut;
    LogBazyDM logBazy;
    bool mapowanieMpk;        // ID_ZNT_MPK mapped through the sibling dictionary
    bool opisDokumentu;       // OPIS of the first row goes to a new document
    bool dokumentyPrzyjecia;  // pDokumentyPrzyjecia exists
    // An unknown pMPZ, and a row's non-empty MPK that the lookup does not
    // know, are refused before anything is written.
    bool centraZnane;
};

extern const WersjaDokumentuMagazynowego kDM_1, kDM_8_2_0, kDM_9_6_0, kDM_10_1_0, kDM_10_4_0, kDM_13_3_0;

// The interface's parameters by their names; texts in Windows-1250.
struct ParametryDokumentuMagazynowego {
    std::string plogin;
    std::u16string_view Dane;
    std::int32_t pID_FIRMY = 0;
    std::string pMPZ;
    std::string pID_KLUCZ_OBCY;
    std::string pAKTUALIZUJ;
    std::string pSPRZEDAWCA;
    std::u16string_view pDokumentyPrzyjecia;
};

struct WyjsciaDokumentuMagazynowego {
    com::BSTR* pblad = nullptr;
    com::LONG* wynik = nullptr;
};

struct WynikDokumentuMagazynowego {
    std::string pblad;  // Windows-1250
    std::int32_t wynik = service::WynikBlad;
};

void DodajDokumentMagazynowy(service::TKsiegowanie& m, const WersjaDokumentuMagazynowego& wersja,
                             const ParametryDokumentuMagazynowego& p, WynikDokumentuMagazynowego& w);

void DodajDokumentMagazynowyIZwroc(service::TKsiegowanie& m, const WersjaDokumentuMagazynowego& wersja,
                                   const ParametryDokumentuMagazynowego& p, const WyjsciaDokumentuMagazynowego& wy);

}  // namespace dravolen::documents
