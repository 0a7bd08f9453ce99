// The cash report: the header values and both packets, as text, go to one
// procedure, which posts the whole report.
#include "documents/metody_dokumentow.h"
#include "service/jedna_procedura.h"

namespace dravolen::service::metody {
namespace {

constexpr ParametrProcedury kParametry[] = {
    {"@P_ID_DOKUMENTU_ALT", "pID_DOKUMENTU_ALT"},
    {"@P_SYMBOL_DOKUMENTU", "pSYMBOL_DOKUMENTU"},
    {"@P_ROK_EWIDENCJI", "pROK"},
    {"@P_MIESIAC_EWIDENCJI", "pMIESIAC"},
    {"@P_DATA_WYSTAWIENIA_DOK", "pDATA_WYSTAWIENIA"},
    {"@P_ID_FIRMY", "pID_FIRMY"},
    {"@P_MPZ", "pMPZ"},
    {"@P_NUMER_RAPORTU", "pNUMER_RAPORTU"},
    {"@P_SYMBOL_KASY", "pSYMBOL_KASY"},
    {"@P_DATA_ZAMKNIECIA_RK", "pDATA_ZAMKNIECIA_RK"},
    {"@P_SYMBOL_WALUTY", "pSYMBOL_WALUTY"},
    {"@P_POZYCJE", "pPozycje"},
    {"@P_KSIEGOWANIA", "pKsiegowania"},
};

constexpr EtykietaZrzutu kZrzut[] = {
    {"    pPozycje:", "pPozycje"},
    {"    pKsiegowania:", "pKsiegowania"},
    {"    pSYMBOL_DOKUMENTU:", "pSYMBOL_DOKUMENTU"},
    {"    pID_DOKUMENTU_ALT:", "pID_DOKUMENTU_ALT"},
    {"    pMIESIAC: ", "pMIESIAC"},
    {"    pROK: ", "pROK"},
    {"    pDATA_WYSTAWIENIA: ", "pDATA_WYSTAWIENIA"},
    {"    pMPZ: ", "pMPZ"},
    {"    pID_FIRMY: ", "pID_FIRMY"},
    {"    pNUMER_RAPORTU: ", "pNUMER_RAPORTU"},
    {"    pSYMBOL_KASY: ", "pSYMBOL_KASY"},
    {"    pDATA_ZAMKNIECIA_RK: ", "pDATA_ZAMKNIECIA_RK"},
    {"    pSYMBOL_WALUTY: ", "pSYMBOL_WALUTY"},
};

// The dump comes before the log context is set: its line has no context.
const WierszJednejProcedury kRaportKasowy{
    .kontekst = "HurtRaportKasowyDodaj",
    .komponent = "spDodajRaportKasowyHurt",
    .parametry = kParametry,
    .prefiksBledu = "Błąd podczas księgowania raportu kasowego -> ",
    .zrzut = RegulaZrzutu::GdyTestowanie,
    .miejsceZrzutu = MiejsceZrzutu::PrzedLogowaniem,
    .etykiety = kZrzut,
};

}  // namespace

const WierszJednejProcedury& WierszRaportuKasowego() { return kRaportKasowy; }

}  // namespace dravolen::service::metody
