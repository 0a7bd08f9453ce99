// The purchase register posted by one procedure (DODAJ_REJESTR_ZAKUPU_HURT):
// three rows of the single-procedure runner that differ in their component,
// the database log of the first and the further XML of the last.
#include "registers/metody_rejestrow.h"

namespace dravolen::service::metody {
namespace {

// Every interface parameter but the protocol version, as the caller passed it.
constexpr ParametrProcedury kParametry[] = {
    {"@P_ID_REJESTRU_ALT", "pID_REJESTRU_ALT"},
    {"@P_TYP_DOKUMENTU", "pTYP_DOKUMENTU"},
    {"@P_ID_DOKUMENTU_ALT", "pID_DOKUMENTU_ALT"},
    {"@P_SYMBOL_DOKUMENTU", "pSYMBOL_DOKUMENTU"},
    {"@P_ROK_EWIDENCJI", "pROK"},
    {"@P_MIESIAC_EWIDENCJI", "pMIESIAC"},
    {"@P_DATA_WYSTAWIENIA_DOK", "pDATA_WYSTAWIENIA_DOK"},
    {"@P_ID_FIRMY", "pID_FIRMY"},
    {"@P_MPZ", "pMPZ"},
    {"@P_MPK", "pMPK"},
    {"@P_SYMBOL_REJESTRU", "pSYMBOL_REJESTRU"},
    {"@P_TRANSAKCJA", "pTRANSAKCJA"},
    {"@P_WYROZNIK", "pWYROZNIK"},
    {"@P_KOREKTA", "pKOREKTA"},
    {"@P_KONTO_BRUTTO", "pKONTO"},
    {"@P_KOMENTARZ", "pKOMENTARZ"},
    {"@P_DATA_WYSTAWIENIA", "pDATA_WYSTAWIENIA"},
    {"@P_DATA_WPLYWU", "pDATA_WPLYWU"},
    {"@P_DATA_VAT_DOSTAWCY", "pDATA_VAT_DOSTAWCY"},
    {"@P_TERMIN_ZAPLATY", "pTERMIN_ZAPLATY"},
    {"@P_KWOTA_BRUTTO", "pKWOTA"},
    {"@P_WALUTA_BRUTTO", "pWALUTA"},
    {"@P_SYMBOL_WALUTY", "pSYMBOL_WALUTY"},
    {"@P_KURS_KSIEG", "pKURS_KSIEG"},
    {"@P_KURS_VAT", "pKURS_VAT"},
    {"@P_NOWY_DOKUMENT", "pNOWY_DOKUMENT"},
    {"@P_NUMER_REJESTRU", "pNUMER_REJESTRU"},
    {"@P_ODLICZENIE_VAT", "pODLICZENIE_VAT"},
    {"@P_PLATNOSC_OD_DATY", "pPLATNOSC_OD_DATY"},
    {"@P_WERYFIKACJA", "pWERYFIKACJA"},
    {"@P_AKTUALIZUJ", "pAKTUALIZUJ"},
    {"@P_RACHUNEK_BANKOWY", "pRACHUNEK_BANKOWY"},
    {"@P_SPRZEDAWCA", "pSPRZEDAWCA"},
    {"@P_POZYCJE", "Dane"},
    {"@P_DANE_XML", "pDaneXml"},
};
// 16_3_0 and 17_2_0 have no further XML.
constexpr std::span<const ParametrProcedury> kBezXml{kParametry, std::size(kParametry) - 1};

// Parameters of the log procedure, which only ZLogiem attaches to a row. They draw on the same
// source names as kParametry but leave out pDaneXml, which the row with a log does not pass to its
// procedure either. A parameter added to kParametry has to be added here by hand if the log is to
// keep it.
constexpr ParametrProcedury kParametryLogu[] = {
    {"@p_id_rejestru_alt", "pID_REJESTRU_ALT"},
    {"@p_id_dokumentu_alt", "pID_DOKUMENTU_ALT"},
    {"@p_nowy_dokument", "pNOWY_DOKUMENT"},
    {"@p_typ_dokumentu", "pTYP_DOKUMENTU"},
    {"@p_symbol_dokumentu", "pSYMBOL_DOKUMENTU"},
    {"@p_data_wystawienia_dok", "pDATA_WYSTAWIENIA_DOK"},
    {"@p_miesiac_ewidencji", "pMIESIAC"},
    {"@p_rok_ewidencji", "pROK"},
    {"@p_numer", "pNUMER_REJESTRU"},
    {"@p_symbol_rejestru", "pSYMBOL_REJESTRU"},
    {"@p_mpz", "pMPZ"},
    {"@p_mpk", "pMPK"},
    {"@p_id_firmy", "pID_FIRMY"},
    {"@p_transakcja", "pTRANSAKCJA"},
    {"@p_wyroznik", "pWYROZNIK"},
    {"@p_korekta", "pKOREKTA"},
    {"@p_konto_brutto", "pKONTO"},
    {"@p_komentarz", "pKOMENTARZ"},
    {"@p_data_wystawienia", "pDATA_WYSTAWIENIA"},
    {"@p_data_wplywu", "pDATA_WPLYWU"},
    {"@p_termin_zaplaty", "pTERMIN_ZAPLATY"},
    {"@p_kwota_brutto", "pKWOTA"},
    {"@p_odliczenie_vat", "pODLICZENIE_VAT"},
    {"@p_platnosc_od_daty", "pPLATNOSC_OD_DATY"},
    {"@p_weryfikacja", "pWERYFIKACJA"},
    {"@p_aktualizuj", "pAKTUALIZUJ"},
    {"@p_rachunek_bankowy", "pRACHUNEK_BANKOWY"},
    {"@p_sprzedawca", "pSPRZEDAWCA"},
    {"@p_pozycje", "Dane"},
    {"@p_data_vat_dostawcy", "pDATA_VAT_DOSTAWCY"},
    {"@p_waluta_brutto", "pWALUTA"},
    {"@p_symbol_waluty", "pSYMBOL_WALUTY"},
    {"@p_kurs_ksieg", "pKURS_KSIEG"},
    {"@p_kurs_vat", "pKURS_VAT"},
};

// Lines of the parameter dump, label first and source name second. The pDaneXml line has to stay
// last, because kZrzutBezXml is made by cutting off the final entry; a label added after it would
// drop the wrong line from the rows without further XML. pID_DOKUMENTU_ALT goes to the procedure
// but has no line here.
constexpr EtykietaZrzutu kZrzut[] = {
    {"    pNOWY_DOKUMENT:", "pNOWY_DOKUMENT"},
    {"    pTYP_DOKUMENTU:", "pTYP_DOKUMENTU"},
    {"    pSYMBOL_DOKUMENTU:", "pSYMBOL_DOKUMENTU"},
    {"    pDATA_WYSTAWIENIA_DOK: ", "pDATA_WYSTAWIENIA_DOK"},
    {"    pROK: ", "pROK"},
    {"    pMIESIAC: ", "pMIESIAC"},
    {"    pID_REJESTRU_ALT: ", "pID_REJESTRU_ALT"},
    {"    pNUMER_REJESTRU: ", "pNUMER_REJESTRU"},
    {"    pSYMBOL_REJESTRU: ", "pSYMBOL_REJESTRU"},
    {"    pMPZ: ", "pMPZ"},
    {"    pMPK: ", "pMPK"},
    {"    pID_FIRMY: ", "pID_FIRMY"},
    {"    pTRANSAKCJA: ", "pTRANSAKCJA"},
    {"    pWYROZNIK: ", "pWYROZNIK"},
    {"    pKOREKTA: ", "pKOREKTA"},
    {"    pKONTO: ", "pKONTO"},
    {"    pKOMENTARZ: ", "pKOMENTARZ"},
    {"    pDATA_WYSTAWIENIA: ", "pDATA_WYSTAWIENIA"},
    {"    pDATA_WPLYWU: ", "pDATA_WPLYWU"},
    {"    pTERMIN_ZAPLATY: ", "pTERMIN_ZAPLATY"},
    {"    pKWOTA: ", "pKWOTA"},
    {"    pWALUTA: ", "pWALUTA"},
    {"    pSYMBOL_WALUTY: ", "pSYMBOL_WALUTY"},
    {"    pKURS_KSIEG: ", "pKURS_KSIEG"},
    {"    pKURS_VAT: ", "pKURS_VAT"},
    {"    pODLICZENIE_VAT: ", "pODLICZENIE_VAT"},
    {"    pPLATNOSC_OD_DATY: ", "pPLATNOSC_OD_DATY"},
    {"    pWERYFIKACJA: ", "pWERYFIKACJA"},
    {"    pAKTUALIZUJ: ", "pAKTUALIZUJ"},
    {"    pRACHUNEK_BANKOWY: ", "pRACHUNEK_BANKOWY"},
    {"    pSPRZEDAWCA: ", "pSPRZEDAWCA"},
    {"    pDATA_VAT_DOSTAWCY: ", "pDATA_VAT_DOSTAWCY"},
    {"    pDane: ", "Dane"},
    {"    pDaneXml: ", "pDaneXml"},
};
// Of the 34 labels in kZrzut the span covers the first 33 and so ends at pDane, in step with
// kBezXml, which covers 34 of the 35 parameters. It views the array and copies nothing.
constexpr std::span<const EtykietaZrzutu> kZrzutBezXml{kZrzut, std::size(kZrzut) - 1};

// Builds what the three rows share. The form without further XML is the starting point, so a row
// that has it must go through ZXml, and the log fields keep their defaults unless ZLogiem fills
// them. Both names are passed as string literals, which live for the whole program.
constexpr WierszJednejProcedury WierszZakupu(const char* kontekst, const char* komponent) {
    return {.kontekst = kontekst,
            .komponent = komponent,
            .parametry = kBezXml,
            .prefiksBledu = "Błąd podczas księgowania rejestru zakupu -> ",
            .zrzut = RegulaZrzutu::GdyTestowanie,
            .miejsceZrzutu = MiejsceZrzutu::PoLogowaniu,
            .etykiety = kZrzutBezXml};
}
// Takes the row by value and returns the changed copy, so it can wrap WierszZakupu inside one
// constant expression without altering any other row.
constexpr WierszJednejProcedury ZLogiem(WierszJednejProcedury w) {
    w.komponentLogu = "log_hurt_rejestry_zakupu_dodaj_16_3_0";
    w.parametryLogu = kParametryLogu;
    // Text for a failed log write, kept apart from prefiksBledu, which the posting itself uses.
    w.bladLogu = "Wystapil blad podczas zapisywania parametrow do tabeli log-> ";
    return w;
}
constexpr WierszJednejProcedury ZXml(WierszJednejProcedury w) {
    // Both spans are widened together, parametry from 34 to 35 entries and etykiety from 33 to 34.
    // Changing one alone would pass the further XML without dumping it, or dump a value the
    // procedure is not given.
    w.parametry = kParametry;
    w.etykiety = kZrzut;
    return w;
}

constexpr WierszJednejProcedury kZakup_16_3_0 =
    ZLogiem(WierszZakupu("HurtRejestrZakupuDodaj_16_3_0", "spDodajRejestrZakupuHurt_16_3_0"));
constexpr WierszJednejProcedury kZakup_17_2_0 =
    WierszZakupu("HurtRejestrZakupuDodaj_17_2_0", "spDodajRejestrZakupuHurt_17_2_0");
constexpr WierszJednejProcedury kZakup_19_7_0 =
    ZXml(WierszZakupu("HurtRejestrZakupuDodaj_19_7_0", "spDodajRejestrZakupuHurt_19_7_0"));

}  // namespace

// The accessors return references to constants with static storage, so a caller may keep the
// reference for the life of the program.
const WierszJednejProcedury& WierszZakupu_16_3_0() { return kZakup_16_3_0; }
const WierszJednejProcedury& WierszZakupu_17_2_0() { return kZakup_17_2_0; }
const WierszJednejProcedury& WierszZakupu_19_7_0() { return kZakup_19_7_0; }

}  // namespace dravolen::service::metody
