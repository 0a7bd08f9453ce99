// Card payments and the payment split: each hands its data, unread, to one
// procedure and only frames the call; 0 once the procedure has returned,
// whatever it answered.
#include "documents/metody_dokumentow.h"
#include "service/jedna_procedura.h"

namespace dravolen::service::metody {
namespace {

constexpr ParametrProcedury kParametryKart[] = {
    {"@P_ID_FIRMY", "pID_FIRMY"},
    {"@P_MPZ", "pMPZ"},
    {"@P_ID_DOKUMENTU_ALT", "pID_DOKUMENTU_ALT"},
    {"@P_DATA_WYSTAWIENIA_DOK", "pDATA_WYSTAWIENIA"},
    {"@P_SYMBOL_DOKUMENTU", "pSYMBOL_DOKUMENTU"},
    {"@P_ROK", "pROK"},
    {"@P_MIESIAC", "pMIESIAC"},
    {"@P_AKTUALIZACJA", "pAKTUALIZACJA"},
    {"@P_KSIEGOWANIA", "pDane"},
};

constexpr EtykietaZrzutu kZrzutKart[] = {
    {"    pID_DOKUMENTU_ALT: ", "pID_DOKUMENTU_ALT"},
    {"    pID_FIRMY: ", "pID_FIRMY"},
    {"    pMPZ: ", "pMPZ"},
    {"    pDATA_WYSTAWIENIA: ", "pDATA_WYSTAWIENIA"},
    {"    pSYMBOL_DOKUMENTU: ", "pSYMBOL_DOKUMENTU"},
    {"    pROK: ", "pROK"},
    {"    pMIESIAC: ", "pMIESIAC"},
    {"    pAKTUALIZACJA: ", "pAKTUALIZACJA"},
    {"    pObciazeniaZbiorcze: ", "pObciazeniaZbiorcze"},
    {"    pDane: ", "pDane"},
};

// The dump on every call after the login.
const WierszJednejProcedury kPlatnosciKartami{
    .kontekst = "HurtPlatnosciKartami",
    .komponent = "spPlatnosciKartami",
    .parametry = kParametryKart,
    .prefiksBledu = "Błąd podczas ksiegowania dokumentu: ",
    .zrzut = RegulaZrzutu::Zawsze,
    .etykiety = kZrzutKart,
    .wynik = RegulaWyniku::ZeroPoWykonaniu,
};

constexpr ParametrProcedury kParametryPodzialu[] = {
    {"@p_id_firmy", "pIdFirmy"},
    {"@p_mpz", "pMPZ"},
    {"@p_dane", "pDane"},
};

// "pMpz" is the dump's own spelling of pMPZ.
constexpr EtykietaZrzutu kZrzutPodzialu[] = {
    {"    pIdFirmy: ", "pIdFirmy"},
    {"    pMpz: ", "pMPZ"},
    {"    pDane: ", "pDane"},
};

const WierszJednejProcedury kPodzialZaplat{
    .kontekst = "HurtPodzialZaplat",
    .komponent = "spPodzialZaplat",
    .parametry = kParametryPodzialu,
    .prefiksBledu = "Wystąpił błąd podczas wykonywania metody: ",
    .zrzut = RegulaZrzutu::GdyTestowanie,
    .etykiety = kZrzutPodzialu,
    .wynik = RegulaWyniku::ZeroPoWykonaniu,
};

}  // namespace

const WierszJednejProcedury& WierszPlatnosciKartami() { return kPlatnosciKartami; }
const WierszJednejProcedury& WierszPodzialuZaplat() { return kPodzialZaplat; }

}  // namespace dravolen::service::metody
