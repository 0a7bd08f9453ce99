/*
 * Prepares a complete export posting, sends it and reads back what it left behind. Position rows
 * become an XML data packet, which Eksport holds among its default values; a test overrides single
 * values by name. Before the call, argumentyEksportu drops what the chosen method does not take,
 * so one Eksport serves the whole family. EksportTest makes the call on the service object and
 * offers queries and a log count for checking the result. Its SetUp has to run first, as it adds
 * the cost centre that the default second position refers to.
 */
#pragma once
// An export register as the trade system sends it to any version of
// HurtRejestrEksportowyDodaj, called through IDispatch by the parameters'
// names over the demo database of the service fixture.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/text/codepage.h"
#include "platform/text/oledate.h"
#include "tests/support/service_fixture.h"
#include "tests/support/wywolanie.h"

namespace dravolen::testing {

// The time parts are all zero, so the result is a whole day.
inline DateTime dzienEksportu(int y, int m, int d) {
    text::OleDate out = 0;
    text::encodeDate({y, m, d, 0, 0, 0, 0}, out);
    return DateTime{out};
}

// The register's identifier and its foreign key differ in the first group, so a test can see which
// of them reached a given parameter.
inline constexpr const char* kRejestrEksportowy = "{E5E00001-0000-4000-8000-000000000001}";
inline constexpr const char* kKluczEksportu = "{E5E00002-0000-4000-8000-000000000001}";

// One position of pPozycje; every field is sent as it stands.
struct PozycjaEksportu {
    // The order of the fields matters: Eksport fills its second position by place, not by name, so
    // a new field belongs at the end.
    std::string netto = "100.00", vat = "0.00", kontoNetto = "701-1", kontoVat = "";
    std::string mpkNetto = "MPZ1", mpkVat = "", stawka = "0", komentarzNetto = "Towar A", komentarzVat = "";
    std::string walutaNetto = "25.00", walutaVat = "0.00";
};

// Writes the field descriptions first and then one ROW per position. Values are joined in
// unchanged, so a text containing a quote, & or < must come already escaped.
inline std::string pakietEksportu(const std::vector<PozycjaEksportu>& rows) {
    auto f = [](const std::string& n, const std::string& t) { return "<FIELD attrname=\"" + n + "\" " + t + "/>"; };
    const std::string tekst = "fieldtype=\"string\" WIDTH=\"40\"", kwota = "fieldtype=\"r8\" SUBTYPE=\"Money\"";
    std::string fields;
    for (const char* n : {"KWOTA_NETTO", "KWOTA_VAT", "WALUTA_NETTO", "WALUTA_VAT"}) fields += f(n, kwota);
    for (const char* n : {"KONTO_NETTO", "KONTO_VAT", "MPK_NETTO", "MPK_VAT", "SYMBOL_ST_VAT", "KOMENTARZ_NETTO",
                          "KOMENTARZ_VAT"})
        fields += f(n, tekst);
    // These two are described in the metadata, but no row gives them a value; the cost centres
    // travel as symbols in MPK_NETTO and MPK_VAT.
    for (const char* n : {"ID_MPK_NETTO", "ID_MPK_VAT"}) fields += f(n, "fieldtype=\"i4\"");
    std::string r;
    for (const auto& p : rows)
        r += "<ROW KWOTA_NETTO=\"" + p.netto + "\" KWOTA_VAT=\"" + p.vat + "\" WALUTA_NETTO=\"" + p.walutaNetto +
             "\" WALUTA_VAT=\"" + p.walutaVat + "\" KONTO_NETTO=\"" + p.kontoNetto + "\" KONTO_VAT=\"" + p.kontoVat +
             "\" MPK_NETTO=\"" + p.mpkNetto + "\" MPK_VAT=\"" + p.mpkVat + "\" SYMBOL_ST_VAT=\"" + p.stawka +
             "\" KOMENTARZ_NETTO=\"" + p.komentarzNetto + "\" KOMENTARZ_VAT=\"" + p.komentarzVat + "\"/>";
    return "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" + fields +
           "</FIELDS><PARAMS/></METADATA><ROWDATA>" + r + "</ROWDATA></DATAPACKET>";
}

// The versions of the family and what each adds.
struct WersjaEksportu {
    const char* metoda;
    bool kursy;       // pKURS_KSIEG and pKURS_VAT, the currency lookup, the positions' currency amounts
    bool sprzedawca;  // the seller in the header's transaction and the dump
};

inline const WersjaEksportu kWersjeEksportu[] = {
    {"HurtRejestrEksportowyDodaj", false, false},
    {"HurtRejestrEksportowyDodaj_9_6_0", true, false},
    {"HurtRejestrEksportowyDodaj_10_1_0", true, true},
};

// The values of one call by parameter name (texts UTF-8), good for every
// version: a parameter that a version lacks is left out when it is sent.
struct Eksport {
    // The amounts agree with the two positions. Currency is scaled by 10000, so pKWOTA 3460000 is
    // 346.00 = 100 + 200 + 46, and pWALUTA 865000 is 86.50 = 25 + 50 + 11.50; at pKURS 4.00 the
    // second gives the first. The other rates are 4.10 and 4.20, so a mixed-up rate shows. Change
    // a position and the totals must follow.
    std::map<std::string, Value> p = {
        {"plogin", Value("test")},
        {"pWersjaProtokolu", Value(24)},
        {"pPozycje", Value(pakietEksportu({PozycjaEksportu{}, PozycjaEksportu{"200.00", "46.00", "701-2", "222-1",
                                                                               "MPK7", "MPK7", "23", "Towar B",
                                                                               "VAT B", "50.00", "11.50"}}))},
        {"pTYP_DOKUMENTU", Value("RSE")},
        {"pID_REJESTRU_ALT", Value(kRejestrEksportowy)},
        {"pID_DOKUMENTU_ALT", Value()},
        {"pID_KLUCZ_OBCY", Value(kKluczEksportu)},
        {"pSYMBOL_DOKUMENTU", Value("FVE")},
        {"pMIESIAC", Value(3)},
        {"pROK", Value(2026)},
        {"pDATA_WYSTAWIENIA_DOK", Value(dzienEksportu(2026, 3, 12))},
        {"pSYMBOL_REJESTRU", Value("RSE")},
        {"pMPZ", Value("MPZ1")},
        {"pMPK", Value("MPK1")},
        {"pID_FIRMY", Value(1)},
        {"pTRANSAKCJA", Value("FE/1/2026")},
        {"pWYROZNIK", Value("E")},
        {"pKOREKTA", Value()},
        {"pKONTO", Value("201-2")},
        {"pKOMENTARZ", Value("Eksport FE/1/2026")},
        {"pDATA_WYSTAWIENIA", Value(dzienEksportu(2026, 3, 10))},
        {"pDATA_ODPRAWY_CELNEJ", Value(dzienEksportu(2026, 3, 11))},
        {"pDATA_POTW_ODPRAWY", Value(dzienEksportu(2026, 3, 14))},
        {"pTERMIN_ZAPLATY", Value(dzienEksportu(2026, 4, 9))},
        {"pKWOTA", Value(Currency::fromScaled(3460000))},
        {"pWALUTA", Value(Currency::fromScaled(865000))},
        {"pSYMBOL_WALUTY", Value("PLN")},
        {"pKURS", Value(Currency::fromScaled(40000))},
        {"pKURS_KSIEG", Value(Currency::fromScaled(41000))},
        {"pKURS_VAT", Value(Currency::fromScaled(42000))},
        {"pWERYFIKACJA", Value("N")},
        {"pAKTUALIZUJ", Value("N")},
        {"pSPRZEDAWCA", Value("Jan Sprzedawca")},
    };
    // An unknown name is added as a new entry and later dropped by argumentyEksportu, so a
    // misspelt override has no effect on the call.
    Value& operator[](const std::string& nazwa) { return p[nazwa]; }
};

// The call's parameters that the method has.
inline std::map<std::string, Value> argumentyEksportu(const std::string& metoda, const Eksport& e) {
    // An unknown method name gives an empty set of arguments instead of an error here.
    const com::MethodDescription* opis = service::IKsiegowanie::description().findByName(std::string_view(metoda));
    std::map<std::string, Value> argumenty;
    if (opis)
        for (const auto& [nazwa, wartosc] : e.p)
            if (opis->paramIndex(text::utf8ToUtf16(nazwa)) >= 0) argumenty[nazwa] = wartosc;
    return argumenty;
}

class EksportTest : public ServiceTest {
  protected:
    void SetUp() override {
        ServiceTest::SetUp();
        control().exec("INSERT INTO mpk (id_mpk, id_firmy, symbol) VALUES (7, 1, 'MPK7')");
        // Comes last, so that a test starts with the insert above already cleared from the
        // control's record.
        control().clear();
    }
    // Sends the call with the parameters the method has.
    Wywolanie wyslij(const std::string& metoda, const Eksport& e) {
        return testing::wywolaj(object, metoda, argumentyEksportu(metoda, e));
    }
    // Takes the first column of the first row. No row gives Null, the same as a stored Null.
    Value jedna(const std::string& sql, const std::vector<Value>& params = {}) {
        auto rows = control().query(sql, params);
        return rows.rows.empty() ? Value() : rows.rows[0][0];
    }
    // Meant for count queries, which return a row even when nothing matches, so there is a number
    // to convert.
    std::int64_t ile(const std::string& sql, const std::vector<Value>& params = {}) {
        return jedna(sql, params).asInt();
    }
    // Counts the occurrences of "(kontekst) - " in the whole log, so a line holding the mark twice
    // counts as two.
    int wierszeLogu(const std::string& kontekst) {
        const std::string t = log(), mark = "(" + kontekst + ") - ";
        int n = 0;
        for (size_t at = t.find(mark); at != std::string::npos; at = t.find(mark, at + 1)) ++n;
        return n;
    }
    // Literals in the tests are UTF-8; text kept in CP1250 can only be searched for in this form.
    static std::string cp(const std::string& utf8) { return text::utf8ToCp1250(utf8); }
};

}  // namespace dravolen::testing
