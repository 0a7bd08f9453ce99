// Warehouse documents posted by one procedure: the packet goes as text,
// unread, with the values the step-by-step versions worked with, to
// DODAJ_DOKUMENT_MAGAZYNOWY_HURT (13_5_0, 16_6_0) or, for the sibling
// system's document, to DODAJ_DOKUMENT_MAGAZYNOWY_VAMTEL. Each method is a
// row of the shared runner (service/jedna_procedura.h).
#include <array>

#include "documents/metody_dokumentow.h"
#include "service/jedna_procedura.h"

namespace dravolen::service::metody {
namespace {

constexpr std::array<ParametrProcedury, 7> kParametry_13_5_0{{
    {"@P_DANE", "Dane"},
    {"@P_ID_FIRMY", "pID_FIRMY"},
    {"@P_MPZ", "pMPZ"},
    {"@P_ID_KLUCZ_OBCY", "pID_KLUCZ_OBCY"},
    {"@P_AKTUALIZUJ", "pAKTUALIZUJ"},
    {"@P_SPRZEDAWCA", "pSPRZEDAWCA"},
    {"@P_DOKUMENTY_PRZYJECIA", "pDokumentyPrzyjecia"},
}};
constexpr auto kParametry_16_6_0 = polacz(kParametry_13_5_0, std::array<ParametrProcedury, 2>{{
    {"@P_TYP_DOKUMENTU_POWIAZANEGO", "pTypDokumentuPowiazanego"},
    {"@P_DATA_DOKUMENTU_POWIAZANEGO", "pDataDokumentuPowiazanego"},
}});

// The labels of the step-by-step 13_3_0; 16_6_0 adds the linked document,
// its date empty when Null.
constexpr std::array<EtykietaZrzutu, 7> kZrzut_13_5_0{{
    {"    pDane:", "Dane"},
    {"    pID_FIRMY: ", "pID_FIRMY"},
    {"    pMPZ: ", "pMPZ"},
    {"    pID_KLUCZ_OBCY: ", "pID_KLUCZ_OBCY"},
    {"    pAKTUALIZUJ: ", "pAKTUALIZUJ"},
    {"    pSPRZEDAWCA: ", "pSPRZEDAWCA"},
    {"    pDokumentyPrzyjecia: ", "pDokumentyPrzyjecia"},
}};
constexpr auto kZrzut_16_6_0 = polacz(kZrzut_13_5_0, std::array<EtykietaZrzutu, 2>{{
    {"    pTypDokumentuPowiazanego: ", "pTypDokumentuPowiazanego"},
    {"    pDataDokumentuPowiazanego: ", "pDataDokumentuPowiazanego", true},
}});

constexpr const char* kPrefiks = "Błąd podczas księgowania dokumentu magazynowego -> ";

const WierszJednejProcedury kDM_13_5_0{
    .kontekst = "HurtDokumentMagazynowyDodaj_13_5_0",
    .komponent = "spDodajDokumentMagazynowyHurt",
    .parametry = kParametry_13_5_0,
    .prefiksBledu = kPrefiks,
    .zrzut = RegulaZrzutu::Zawsze,
    .etykiety = kZrzut_13_5_0,
    .flagaAktualizacji = true,
};

const WierszJednejProcedury kDM_16_6_0{
    .kontekst = "HurtDokumentMagazynowyDodaj_16_6_0",
    .komponent = "spDodajDokumentMagazynowyHurt_16_6_0",
    .parametry = kParametry_16_6_0,
    .prefiksBledu = kPrefiks,
    .zrzut = RegulaZrzutu::Zawsze,
    .etykiety = kZrzut_16_6_0,
    .flagaAktualizacji = true,
    .komunikatZwrotny = "@P_KOMUNIKAT_Z_KSIEGOWAN",
};

constexpr ParametrProcedury kParametryVamtel[] = {
    {"@P_DANE", "pDane"},
    {"@P_ID_FIRMY", "pIdFirmy"},
    {"@P_MPZ", "pMPZ"},
    {"@P_DATA_WYSTAWIENIA", "pDataWystawienia"},
    {"@P_SYMBOL_DOKUMENTU", "pSymbolDokumentu"},
    {"@P_MAGAZYN", "pMagazyn"},
    {"@P_AKTUALIZUJ", "pAKTUALIZUJ"},
};

// No dump; "Start" before the procedure, "Koniec" only after it returned.
const WierszJednejProcedury kVamtel{
    .kontekst = "VamtelDokumentMagazynowyDodaj",
    .komponent = "spDMVamtel",
    .parametry = kParametryVamtel,
    .prefiksBledu = "Błąd podczas księgowania dokumentu magazynowego VamTel-a -> ",
    .flagaAktualizacji = true,
    .logPrzed = "Start",
    .logPo = "Koniec",
};

}  // namespace

const WierszJednejProcedury& WierszDokumentuMagazynowegoHurt(WersjaDokumentuMagazynowegoHurt wersja) {
    switch (wersja) {
        case WersjaDokumentuMagazynowegoHurt::V13_5_0: return kDM_13_5_0;
        case WersjaDokumentuMagazynowegoHurt::V16_6_0: return kDM_16_6_0;
        case WersjaDokumentuMagazynowegoHurt::Vamtel: break;
    }
    return kVamtel;
}

}  // namespace dravolen::service::metody
