#pragma once
// An internal register (WWK or WWU) as the trade system sends it to any
// version of HurtRejestrWewnetrznyDodaj, called through IDispatch by the
// parameters' names, over the demo database of the service fixture.
#include <map>
#include <string>
#include <vector>

#include "tests/rejestry/zakup_fixture.h"
#include "tests/support/dziennik.h"
#include "tests/support/wywolanie.h"

namespace dravolen::testing {

inline constexpr const char* kWew_1 = "HurtRejestrWewnetrznyDodaj";
inline constexpr const char* kWew_11_4_0 = "HurtRejestrWewnetrznyDodaj_11_4_0";
inline constexpr const char* kWew_13_4_0 = "HurtRejestrWewnetrznyDodaj_13_4_0";
inline constexpr const char* kWersjeWewnetrzne[] = {kWew_1, kWew_11_4_0, kWew_13_4_0};

inline constexpr const char* kRejestrWew = "{7E100000-0000-4000-8000-000000000001}";
inline constexpr const char* kKluczWew = "{7E200000-0000-4000-8000-000000000001}";

// The context of a version's log lines (11_4_0 names another version).
inline std::string kontekstWewnetrzny(const std::string& metoda) {
    return metoda == kWew_11_4_0 ? "HurtRejestrWewnetrznyDodaj_11_5_0" : metoda;
}

inline bool maParametr(const std::string& metoda, const char* nazwa) {
    const com::MethodDescription* opis = service::IKsiegowanie::description().findByName(std::string_view(metoda));
    return opis && opis->paramIndex(text::utf8ToUtf16(nazwa)) >= 0;
}

// One row of the packet pPozycje; every field is sent as it stands.
struct PozycjaWewnetrzna {
    std::string kontoVat, kontoVatWn, stawka, netto, vat, komentarz;
};

inline std::string pakietWewnetrzny(const std::vector<PozycjaWewnetrzna>& wiersze) {
    std::string r;
    for (const auto& w : wiersze)
        r += "<ROW KONTO_VAT=\"" + w.kontoVat + "\" KONTO_VAT_WN=\"" + w.kontoVatWn + "\" SYMBOL_ST_VAT=\"" + w.stawka +
             "\" KWOTA_NETTO=\"" + w.netto + "\" KWOTA_VAT=\"" + w.vat + "\" KOMENTARZ_VAT=\"" + w.komentarz + "\"/>";
    return "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
           "<FIELD attrname=\"KONTO_VAT\" fieldtype=\"string\" WIDTH=\"25\"/>"
           "<FIELD attrname=\"KONTO_VAT_WN\" fieldtype=\"string\" WIDTH=\"25\"/>"
           "<FIELD attrname=\"SYMBOL_ST_VAT\" fieldtype=\"string\" WIDTH=\"4\"/>"
           "<FIELD attrname=\"KWOTA_NETTO\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>"
           "<FIELD attrname=\"KWOTA_VAT\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>"
           "<FIELD attrname=\"KOMENTARZ_VAT\" fieldtype=\"string\" WIDTH=\"30\"/>"
           "</FIELDS><PARAMS/></METADATA><ROWDATA>" +
           r + "</ROWDATA></DATAPACKET>";
}

// The two positions of the tests: the first with both VAT accounts, the
// second with the debit one only.
inline std::vector<PozycjaWewnetrzna> dwiePozycje() {
    return {{"221-1", "221-2", "23", "100", "23", "Pozycja 1"}, {"", "222-1", "8", "50", "4", "Pozycja 2"}};
}

// Every parameter of the version by name: the WWK register of the demo
// company, or the WWU one for rodzaj "WWU" in any case.
inline std::map<std::string, Value> rejestrWewnetrzny(const std::string& metoda, const std::string& rodzaj = "WWK") {
    const bool wwk = text::upperAscii(rodzaj) == "WWK";
    std::map<std::string, Value> p = {
        {"plogin", Value("test")},
        {"pWersjaProtokolu", Value(24)},
        {"pPozycje", Value(pakietWewnetrzny(dwiePozycje()))},
        {"pRODZAJ", Value(rodzaj)},
        {"pID_REJESTRU_ALT", Value(kRejestrWew)},
        {"pID_DOKUMENTU_ALT", Value()},
        {"pID_KLUCZ_OBCY", Value(kKluczWew)},
        {"pSYMBOL_DOKUMENTU", Value(wwk ? "FWK" : "FWU")},
        {"pMIESIAC", Value(3)},
        {"pROK", Value(2026)},
        {"pDATA_WYSTAWIENIA_DOK", Value(dzien(2026, 3, 10))},
        {"pSYMBOL_REJESTRU", Value(wwk ? "WWK" : "WWU")},
        {"pMPZ", Value("MPZ1")},
        {"pID_FIRMY", Value(1)},
        {"pTRANSAKCJA", Value("WW/1/2026")},
        {"pWYROZNIK", Value("W")},
        {"pKOREKTA", Value("KOR/1")},
        {"pID_KONTRAHENTA", Value("K0001")},
        {"pKOMENTARZ", Value("Rejestr WW/1/2026")},
        {"pDATA_WYSTAWIENIA", Value(dzien(2026, 3, 8))},
        {"pDATA_SPRZEDAZY", Value(dzien(2026, 3, 7))},
        {"pKWOTA", Value(Currency::fromScaled(1770000))},
        {"pWERYFIKACJA", Value("N")},
    };
    if (maParametr(metoda, "pAKTUALIZUJ")) p["pAKTUALIZUJ"] = Value("N");
    if (maParametr(metoda, "pID_REJESTRU_ZAKUPU")) p["pID_REJESTRU_ZAKUPU"] = Value("");
    return p;
}

class WewnetrznyTest : public ZakupTest {
  protected:
    Wywolanie wyslij(const std::string& metoda, const std::map<std::string, Value>& p) {
        return wywolaj(object, metoda, p);
    }
    struct Stan {
        std::int64_t rejestry, pozycje, klucze, dokumenty;
        bool operator==(const Stan&) const = default;
    };
    Stan stan() {
        return {control().count("rejestry_wewnetrzne"), control().count("pozycje_rejestru_wewnetrznego"),
                control().count("klucze_obce"), control().count("dok_ksieg")};
    }
    // The accounting document holding the call's data, with no register.
    void dokumentZDanymi(const std::string& id, const std::string& symbol = "FWK") {
        control().exec(
            "INSERT INTO dok_ksieg (id_dokumentu_alt, id_firmy, id_mpz, typ, symbol, data_wystawienia, rok, miesiac,"
            " numer, symbol_waluty) VALUES (?, 1, 1, 'WWK', ?, ?, 2026, 3, 1, 'PLN')",
            {Value(id), Value(symbol), Value(dzien(2026, 3, 10))});
    }
};

}  // namespace dravolen::testing
