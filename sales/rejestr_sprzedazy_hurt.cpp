// The sales register posted by one procedure: the header values, the flags
// and the four packets as text go to DODAJ_REJESTR_SPRZEDAZY_HURT, which
// posts the whole register. Each protocol version is a row of the shared
// runner (service/jedna_procedura.h): its component, its parameters, its
// dump and its database log.
#include <array>
#include <cstddef>

#include "platform/text/codepage.h"
#include "sales/metody_sprzedazy.h"
#include "service/jedna_procedura.h"
#include "service/ksiegowanie.h"

namespace dravolen::service::metody {
namespace {

// The two correction confirmation dates as the posting procedure takes
// them, in every version that calls it: the customer's date under
// @P_DATA_POTW_KOR, the date of the correction's confirmation under
// @P_DATA_POTW_KOR_KLIENT.
constexpr std::array<ParametrProcedury, 2> kDatyPotwierdzenia{{
    {"@P_DATA_POTW_KOR", "pDATA_POTW_KOR_KLIENT"},
    {"@P_DATA_POTW_KOR_KLIENT", "pDATA_POTW_KOR"},
}};

// The parameters are split in two around the confirmation dates so that the crossed pair is
// written once and joined in between. The number in the array type must grow with a new row,
// because the sizes of the joined tables follow from it.
constexpr std::array<ParametrProcedury, 19> kPrzedDatami{{
    {"@P_ID_REJESTRU_ALT", "pID_REJESTRU_ALT"},
    {"@P_ID_KLUCZ_OBCY", "pID_KLUCZ_OBCY"},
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
    {"@P_DATA_SPRZEDAZY", "pDATA_SPRZEDAZY"},
}};

// The delivery date has to stay the last row: the 13_3_0 table is made by cutting exactly one
// entry off the end of the joined table. A parameter appended here would be cut in its place and
// the delivery date would reach 13_3_0.
constexpr std::array<ParametrProcedury, 20> kPoDatach{{
    {"@P_DATA_OB_PODATK", "pDATA_OB_PODATK"},
    {"@P_TERMIN_ZAPLATY", "pTERMIN_ZAPLATY"},
    {"@P_KWOTA_BRUTTO", "pKWOTA"},
    {"@P_WALUTA_BRUTTO", "pWALUTA"},
    {"@P_SYMBOL_WALUTY", "pSYMBOL_WALUTY"},
    {"@P_KURS_KSIEG", "pKURS_KSIEG"},
    {"@P_KURS_VAT", "pKURS_VAT"},
    {"@P_OKR_DATY_OB_PODATK", "pOKR_DATY_OB_PODATK"},
    {"@P_OBSLUGA_KSIEGOWAN", "pObslugaKsiegowan"},
    {"@P_WERYFIKACJA", "pWERYFIKACJA"},
    {"@P_AKTUALIZUJ", "pAKTUALIZUJ"},
    {"@P_SYMBOL_RODZAJU_FAKTURY", "pSYMBOL_RODZAJU_FAKTURY"},
    {"@P_SPRZEDAWCA", "pSPRZEDAWCA"},
    {"@P_ZAFISKALIZOWANY", "pZafiskalizowany"},
    {"@P_KOREKTA_ZBIORCZA", "pKOREKTA_ZBIORCZA"},
    {"@P_POZYCJE", "pPozycje"},
    {"@P_KSIEGOWANIA", "pKsiegowania"},
    {"@P_TRANSAKCJE_POWIAZANE", "pTransakcjePowiazane"},
    {"@P_KSIEGOWANIA_DO_AKTUALIZACJI", "pKsiegowaniaDoAktualizacji"},
    {"@P_DATA_DOSTAWY", "pDATA_DOSTAWY"},
}};

// Joins 19 + 2 + 20 = 41 parameters. The later versions extend this table, so a change in any of
// the three pieces reaches every version in this file.
constexpr auto kParametry_13_5_0 = polacz(kPrzedDatami, kDatyPotwierdzenia, kPoDatach);
// 13_3_0 has no delivery date: it goes as Null.
constexpr auto kParametry_13_3_0 = [] {
    // One element shorter than the full table, 40 of 41. The empty braces initialise the elements
    // before the copy fills them.
    std::array<ParametrProcedury, kParametry_13_5_0.size() - 1> bez{};
    std::copy(kParametry_13_5_0.begin(), kParametry_13_5_0.end() - 1, bez.begin());
    return bez;
}();
// From here each version appends its one new parameter to the table of the version before it: 42
// rows here, 43 in 16_6_0 and 44 in 18_2_0. A row added to an earlier table is therefore passed to
// the later components too.
constexpr auto kParametry_15_3_0 =
    polacz(kParametry_13_5_0, std::array<ParametrProcedury, 1>{{{"@P_RODZAJ_PLATNOSCI", "pRODZAJ_PLATNOSCI"}}});
constexpr auto kParametry_16_6_0 =
    polacz(kParametry_15_3_0, std::array<ParametrProcedury, 1>{{{"@P_TYP_FAKTURY", "pTYP_FAKTURY"}}});
constexpr auto kParametry_18_2_0 =
    polacz(kParametry_16_6_0, std::array<ParametrProcedury, 1>{{{"@P_DANE_XML", "pDaneXml"}}});

// The database's copy of the call: each value under its namesake; 13_3_0
// logs neither the delivery date nor the collective-correction flag (the
// last two rows).
constexpr ParametrProcedury kLog[] = {
    {"@p_id_rejestru_alt", "pID_REJESTRU_ALT"},
    {"@p_id_klucz_obcy", "pID_KLUCZ_OBCY"},
    {"@p_typ_dokumentu", "pTYP_DOKUMENTU"},
    {"@p_id_dokumentu_alt", "pID_DOKUMENTU_ALT"},
    {"@p_symbol_dokumentu", "pSYMBOL_DOKUMENTU"},
    {"@p_rok_ewidencji", "pROK"},
    {"@p_miesiac_ewidencji", "pMIESIAC"},
    {"@p_data_wystawienia_dok", "pDATA_WYSTAWIENIA_DOK"},
    {"@p_id_firmy", "pID_FIRMY"},
    {"@p_mpz", "pMPZ"},
    {"@p_mpk", "pMPK"},
    {"@p_symbol_rejestru", "pSYMBOL_REJESTRU"},
    {"@p_transakcja", "pTRANSAKCJA"},
    {"@p_wyroznik", "pWYROZNIK"},
    {"@p_korekta", "pKOREKTA"},
    {"@p_konto_brutto", "pKONTO"},
    {"@p_komentarz", "pKOMENTARZ"},
    {"@p_data_wystawienia", "pDATA_WYSTAWIENIA"},
    {"@p_data_sprzedazy", "pDATA_SPRZEDAZY"},
    {"@p_data_ob_podatk", "pDATA_OB_PODATK"},
    {"@p_data_potw_kor", "pDATA_POTW_KOR"},
    {"@p_data_potw_kor_klient", "pDATA_POTW_KOR_KLIENT"},
    {"@p_termin_zaplaty", "pTERMIN_ZAPLATY"},
    {"@p_kwota_brutto", "pKWOTA"},
    {"@p_waluta_brutto", "pWALUTA"},
    {"@p_symbol_waluty", "pSYMBOL_WALUTY"},
    {"@p_kurs_ksieg", "pKURS_KSIEG"},
    {"@p_kurs_vat", "pKURS_VAT"},
    {"@p_okr_daty_ob_podatk", "pOKR_DATY_OB_PODATK"},
    {"@p_obsluga_ksiegowan", "pObslugaKsiegowan"},
    {"@p_weryfikacja", "pWERYFIKACJA"},
    {"@p_aktualizuj", "pAKTUALIZUJ"},
    {"@p_symbol_rodzaju_faktury", "pSYMBOL_RODZAJU_FAKTURY"},
    {"@p_sprzedawca", "pSPRZEDAWCA"},
    {"@p_zafiskalizowany", "pZafiskalizowany"},
    {"@p_pozycje", "pPozycje"},
    {"@p_ksiegowania", "pKsiegowania"},
    {"@p_transakcje_powiazane", "pTransakcjePowiazane"},
    {"@p_ksiegowania_do_aktualizacji", "pKsiegowaniaDoAktualizacji"},
    {"@p_data_dostawy", "pDATA_DOSTAWY"},
    {"@p_korekta_zbiorcza", "pKOREKTA_ZBIORCZA"},
};

// The dump: the header values, what a version appends, the packets.
constexpr std::array<EtykietaZrzutu, 32> kZrzutNaglowka{{
    {"    pTYP_DOKUMENTU:", "pTYP_DOKUMENTU"},
    {"    pID_REJESTRU_ALT: ", "pID_REJESTRU_ALT"},
    {"    pID_DOKUMENTU_ALT: ", "pID_DOKUMENTU_ALT"},
    {"    pID_KLUCZ_OBCY: ", "pID_KLUCZ_OBCY"},
    {"    pSYMBOL_DOKUMENTU:", "pSYMBOL_DOKUMENTU"},
    {"    pMIESIAC: ", "pMIESIAC"},
    {"    pROK: ", "pROK"},
    {"    pDATA_WYSTAWIENIA_DOK: ", "pDATA_WYSTAWIENIA_DOK"},
    {"    pSYMBOL_REJESTRU: ", "pSYMBOL_REJESTRU"},
    {"    pMPZ: ", "pMPZ"},
    {"    pMPK: ", "pMPK"},
    {"    pID_FIRMY: ", "pID_FIRMY"},
    {"    pTRANSAKCJA: ", "pTRANSAKCJA"},
    {"    pWYROZNIK: ", "pWYROZNIK"},
    {"    pKONTO: ", "pKONTO"},
    {"    pKOMENTARZ: ", "pKOMENTARZ"},
    {"    pDATA_WYSTAWIENIA: ", "pDATA_WYSTAWIENIA"},
    {"    pDATA_SPRZEDAZY: ", "pDATA_SPRZEDAZY"},
    {"    pTERMIN_ZAPLATY: ", "pTERMIN_ZAPLATY"},
    {"    pKWOTA: ", "pKWOTA"},
    {"    pWALUTA: ", "pWALUTA"},
    {"    pSYMBOL_WALUTY: ", "pSYMBOL_WALUTY"},
    {"    pKURS_KSIEG: ", "pKURS_KSIEG"},
    {"    pKURS_VAT: ", "pKURS_VAT"},
    {"    pOKR_DATY_OB_PODATK: ", "pOKR_DATY_OB_PODATK"},
    {"    pObslugaKsiegowan: ", "pObslugaKsiegowan"},
    {"    pWERYFIKACJA: ", "pWERYFIKACJA"},
    {"    pAKTUALIZUJ: ", "pAKTUALIZUJ"},
    {"    pSYMBOL_RODZAJU_FAKTURY: ", "pSYMBOL_RODZAJU_FAKTURY"},
    {"    pSPRZEDAWCA: ", "pSPRZEDAWCA"},
    {"    pZafiskalizowany: ", "pZafiskalizowany"},
    {"    pKOREKTA_ZBIORCZA: ", "pKOREKTA_ZBIORCZA"},
}};
// Kept apart from the header lines so that a version's own lines can be placed between the header
// values and the packets.
constexpr std::array<EtykietaZrzutu, 4> kZrzutPakietow{{
    {"    pPozycje: ", "pPozycje"},
    {"    pKsiegowania: ", "pKsiegowania"},
    {"    pTransakcjePowiazane: ", "pTransakcjePowiazane"},
    {"    pKsiegowaniaDoAktualizacji: ", "pKsiegowaniaDoAktualizacji"},
}};
// Single-row arrays rather than plain rows, since they are joined with the larger tables as
// arrays.
constexpr std::array<EtykietaZrzutu, 1> kZrzutPlatnosci{{{"    pRODZAJ_PLATNOSCI: ", "pRODZAJ_PLATNOSCI"}}};
constexpr std::array<EtykietaZrzutu, 1> kZrzutTypuFaktury{{{"    pTYP_FAKTURY: ", "pTYP_FAKTURY"}}};
constexpr std::array<EtykietaZrzutu, 1> kZrzutXml{{{"    pDaneXml: ", "pDaneXml"}}};

// Also serves 14_2_0 and 13_3_0. It has 32 + 4 = 36 lines, and each later dump adds one.
constexpr auto kZrzut_13_5_0 = polacz(kZrzutNaglowka, kZrzutPakietow);
constexpr auto kZrzut_15_3_0 = polacz(kZrzutNaglowka, kZrzutPlatnosci, kZrzutPakietow);
// Built from the pieces and not from the 15_3_0 dump, because the invoice type has to come before
// the packets, which already close that table.
constexpr auto kZrzut_16_6_0 = polacz(kZrzutNaglowka, kZrzutPlatnosci, kZrzutTypuFaktury, kZrzutPakietow);
// Here the finished 16_6_0 dump can be extended directly, as the XML line comes after the packets:
// 38 + 1 = 39 lines.
constexpr auto kZrzut_18_2_0 = polacz(kZrzut_16_6_0, kZrzutXml);

constexpr const char* kPrefiks = "Błąd podczas księgowania rejestru sprzedaży -> ";
constexpr const char* kBladLogu = "Wystapil blad podczas zapisywania parametrow do tabeli log-> ";

// 13_5_0 and the versions that keep its frame.
constexpr WierszJednejProcedury wiersz(const char* kontekst, const char* komponent,
                                       std::span<const ParametrProcedury> parametry,
                                       std::span<const EtykietaZrzutu> etykiety, bool logBazy,
                                       bool komunikat) {
    // The row keeps spans and text pointers, not copies, so whatever is passed in must outlive the
    // table; the callers pass constexpr arrays of this namespace and string literals. The database
    // log is one switch for three fields: its component, its parameters and its error text are
    // either all set or all empty. The feedback message parameter is switched separately.
    return {
        .kontekst = kontekst,
        .komponent = komponent,
        .parametry = parametry,
        .prefiksBledu = kPrefiks,
        .zrzut = RegulaZrzutu::Zawsze,
        .miejsceZrzutu = MiejsceZrzutu::PoLogowaniu,
        .etykiety = etykiety,
        .wynik = RegulaWyniku::WartoscZwrocona,
        .flagaAktualizacji = true,
        .komponentLogu = logBazy ? "spLogHurtRejestrSprzedazy" : nullptr,
        .parametryLogu = logBazy ? std::span<const ParametrProcedury>(kLog) : std::span<const ParametrProcedury>(),
        .bladLogu = logBazy ? kBladLogu : nullptr,
        .komunikatZwrotny = komunikat ? "@P_KOMUNIKAT_Z_KSIEGOWAN" : nullptr,
    };
}

// 13_3_0 when its setting chooses this path: no dump but after a failed
// posting call, no delivery date.
constexpr WierszJednejProcedury wiersz_13_3_0() {
    // Starts from the common row with the database log on and then overrides what differs. The
    // dump labels are those of 13_5_0, since they contain no delivery date and so suit this
    // version as well.
    WierszJednejProcedury w = wiersz("HurtRejestrSprzedazyDodaj_13_3_0", "spDodajRejestrSprzedazyHurt",
                                     kParametry_13_3_0, kZrzut_13_5_0, true, false);
    w.zrzut = RegulaZrzutu::PoBledzie;
    // Shortens the log from 41 rows to 39 by position, so the delivery date and the
    // collective-correction flag must remain the last two rows of kLog. The flag is left out of
    // the log only; the posting procedure still receives it.
    w.parametryLogu = std::span<const ParametrProcedury>(kLog).first(std::size(kLog) - 2);
    return w;
}

// The order is a contract: WierszSprzedazyHurt uses the numeric value of the version as the index,
// so a row inserted or moved here without the same change in the enumeration would run another
// version's component. 13_3_0 therefore stands last, at index 5. 14_2_0 differs from 13_5_0 only
// in its context name. From 16_6_0 on, the rows have no database log and ask for the message
// parameter instead.
const WierszJednejProcedury kWiersze[] = {
    wiersz("HurtRejestrSprzedazyDodaj_13_5_0", "spDodajRejestrSprzedazyHurt", kParametry_13_5_0, kZrzut_13_5_0,
           true, false),
    wiersz("HurtRejestrSprzedazyDodaj_14_2_0", "spDodajRejestrSprzedazyHurt", kParametry_13_5_0, kZrzut_13_5_0,
           true, false),
    wiersz("HurtRejestrSprzedazyDodaj_15_3_0", "spDodajRejestrSprzedazyHurt_15_3_0", kParametry_15_3_0,
           kZrzut_15_3_0, true, false),
    wiersz("HurtRejestrSprzedazyDodaj_16_6_0", "spDodajRejestrSprzedazyHurt_16_6_0", kParametry_16_6_0,
           kZrzut_16_6_0, false, true),
    wiersz("HurtRejestrSprzedazyDodaj_18_2_0", "spDodajRejestrSprzedazyHurt_18_2_0", kParametry_18_2_0,
           kZrzut_18_2_0, false, true),
    wiersz_13_3_0(),
};

}  // namespace

// Letter case does not matter, so "t" and "T" both choose the single procedure; any other text,
// the empty one included, does not. The setting is read from the module at each call, so a changed
// value applies from the next question on.
bool JednaProceduraSprzedazy(const TKsiegowanie& m) {
    return text::upperAscii(m.NoweKsiegowanieSprzedazy) == "T";
}

// The version's value must lie between 0 and 5, as the index is used without a check. The
// reference points into a table that lives as long as the program, so the caller may keep it.
const WierszJednejProcedury& WierszSprzedazyHurt(WersjaSprzedazyHurt wersja) {
    return kWiersze[static_cast<int>(wersja)];
}

}  // namespace dravolen::service::metody
