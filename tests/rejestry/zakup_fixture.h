/*
 * Builds purchase calls from editable defaults, sends them and reads the answer back. A test
 * changes entries of a Zakup, whose Dane text pakietZakupu makes from PozycjaZakupu rows, and
 * ZakupTest::wyslij hands it to wywolaj. That function walks the parameter list of the chosen
 * method, turns the matching map values into VARIANTs, invokes the fixture's object and copies the
 * outcome into an OdpowiedzZakupu. Because the walk follows the method and not the map, one set of
 * values serves versions with different parameters. The remaining helpers look at what the call
 * left in the database and the log.
 */
#pragma once
// A purchase register as the trade system sends it to any version of
// HurtRejestrZakupuDodaj, called through IDispatch by the parameters'
// names (as `dravolen call` does), over the demo database of the service
// fixture.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/com/error_info.h"
#include "platform/com/variant.h"
#include "platform/com/variant_value.h"
#include "platform/text/codepage.h"
#include "platform/text/oledate.h"
#include "tests/support/service_fixture.h"

namespace dravolen::testing {

// Midnight of the day as an OLE date, a count of days. Pass real calendar dates; nothing here
// reports one that can't be encoded.
inline DateTime dzien(int y, int m, int d) {
    text::OleDate out = 0;
    text::encodeDate({y, m, d, 0, 0, 0, 0}, out);
    return DateTime{out};
}

// A bank account number whose IBAN check holds.
inline constexpr const char* kRachunek = "61109010140000071219812874";

// One position of the packet Dane; an empty text is sent as it is.
struct PozycjaZakupu {
    // The order of the members is part of the use: Zakup fills its second position by place, up to
    // mpkVat. The texts go into XML attributes without escaping, so a quote or an ampersand has to
    // arrive already escaped.
    std::string netto = "100.00", vat = "23.00", kontoNetto = "402-1", kontoVat = "221-1";
    std::string mpk = "MPZ1", mpkVat = "";
    std::string stawka = "23", srodkiTrwale = "N", wyroznik = "T", towarUsluga = "T";
    std::string miesiacOdliczenia = "5", rokOdliczenia = "2026";
    std::string odwrocony = "FALSE";  // CZY_VAT_ODWROCONY; empty: Null
};

// Switching off zTowarem or zOkresem removes both the field's declaration and its attribute in the
// rows, as if the sender did not know the field. That differs from a declared field with no value.
inline std::string pakietZakupu(const std::vector<PozycjaZakupu>& rows, bool zTowarem = true,
                                bool zOkresem = true) {
    auto f = [](const std::string& n, const std::string& t) { return "<FIELD attrname=\"" + n + "\" " + t + "/>"; };
    const std::string tekst = "fieldtype=\"string\" WIDTH=\"40\"", kwota = "fieldtype=\"r8\" SUBTYPE=\"Money\"",
                      liczba = "fieldtype=\"i4\"";
    std::string fields = f("KWOTA_NETTO", kwota) + f("KWOTA_VAT", kwota);
    for (const char* n : {"KONTO_NETTO", "KONTO_VAT", "MPK", "MPK_VAT", "SYMBOL_ST_VAT", "SRODKI_TRWALE", "WYROZNIK"})
        fields += f(n, tekst);
    if (zTowarem) fields += f("TOWAR_USLUGA", tekst);
    for (const char* n : {"ID_FIRMY", "ID_MPK_NETTO", "ID_MPK_VAT"}) fields += f(n, liczba);
    if (zOkresem) fields += f("MIESIAC_ODLICZENIA", liczba) + f("ROK_ODLICZENIA", liczba);
    fields += f("CZY_VAT_ODWROCONY", "fieldtype=\"boolean\"");
    std::string r;
    for (const auto& p : rows) {
        r += "<ROW KWOTA_NETTO=\"" + p.netto + "\" KWOTA_VAT=\"" + p.vat + "\" KONTO_NETTO=\"" + p.kontoNetto +
             "\" KONTO_VAT=\"" + p.kontoVat + "\" MPK=\"" + p.mpk + "\" MPK_VAT=\"" + p.mpkVat +
             "\" SYMBOL_ST_VAT=\"" + p.stawka + "\" SRODKI_TRWALE=\"" + p.srodkiTrwale + "\" WYROZNIK=\"" +
             p.wyroznik + "\"" + (zTowarem ? " TOWAR_USLUGA=\"" + p.towarUsluga + "\"" : "") +
             " ID_FIRMY=\"1\" ID_MPK_NETTO=\"99\"";
        // An empty month is left out and so reads as Null, while the year is written even when
        // empty.
        if (zOkresem)
            r += (p.miesiacOdliczenia.empty() ? "" : " MIESIAC_ODLICZENIA=\"" + p.miesiacOdliczenia + "\"") +
                 (" ROK_ODLICZENIA=\"" + p.rokOdliczenia + "\"");
        if (!p.odwrocony.empty()) r += " CZY_VAT_ODWROCONY=\"" + p.odwrocony + "\"";
        r += "/>";
    }
    return "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" + fields +
           "</FIELDS><PARAMS/></METADATA><ROWDATA>" + r + "</ROWDATA></DATAPACKET>";
}

// Shared by every default Zakup, so a second call meets the register of the first; set another
// pID_REJESTRU_ALT to post two.
inline constexpr const char* kRejestrZakupu = "{5A3E0001-0000-4000-8000-000000000021}";

// The values of one call by the interface's parameter names (texts UTF-8);
// a parameter the method lacks is not sent, one the map lacks goes empty.
struct Zakup {
    // The two positions add up to pKWOTA: 100 + 23 + 200 + 46 = 369, scaled 3690000.
    std::map<std::string, Value> p = {
        {"plogin", Value("test")},
        {"Dane", Value(pakietZakupu({PozycjaZakupu{}, PozycjaZakupu{"200.00", "46.00", "402-2", "", "MPK1", "MPK1"}}))},
        {"pID_DOKUMENTU_ALT", Value()},
        {"pNOWY_DOKUMENT", Value("N")},
        {"pTYP_DOKUMENTU", Value("RZK")},
        {"pSYMBOL_DOKUMENTU", Value("FZK")},
        {"pDATA_WYSTAWIENIA_DOK", Value(dzien(2026, 3, 10))},
        {"pMIESIAC", Value(3)},
        {"pROK", Value(2026)},
        {"pID_REJESTRU_ALT", Value(kRejestrZakupu)},
        {"pNUMER_REJESTRU", Value()},
        {"pSYMBOL_REJESTRU", Value("RZ")},
        {"pMPZ", Value("MPZ1")},
        {"pMPK", Value("MPK1")},
        {"pID_FIRMY", Value(1)},
        {"pTRANSAKCJA", Value("FZ/7/2026")},
        {"pWYROZNIK", Value("W")},
        {"pKOREKTA", Value()},
        {"pKONTO", Value("202-1")},
        {"pKOMENTARZ", Value("Faktura FZ/7/2026")},
        {"pDATA_WYSTAWIENIA", Value(dzien(2026, 3, 8))},
        {"pDATA_WPLYWU", Value(dzien(2026, 3, 10))},
        {"pTERMIN_ZAPLATY", Value(dzien(2026, 4, 7))},
        {"pKWOTA", Value(Currency::fromScaled(3690000))},
        {"pODLICZENIE_VAT", Value("DATA_WPLYWU")},
        {"pPLATNOSC_OD_DATY", Value("DATA_WPLYWU")},
        {"pWERYFIKACJA", Value("N")},
        {"pAKTUALIZUJ", Value("N")},
        {"pRACHUNEK_BANKOWY", Value("")},
        {"pSPRZEDAWCA", Value("")},
    };
    // Adds the name if it is missing. A misspelt one raises no error: wywolaj looks up declared
    // names, so the value is just not sent.
    Value& operator[](const std::string& nazwa) { return p[nazwa]; }
};

struct OdpowiedzZakupu {
    // Check this before relying on wynik, which stays 0 when the call returns no number.
    com::HRESULT hr = 0;
    int wynik = 0;
    std::string blad;     // pblad, UTF-8
    std::string bladCom;  // the error object's text of a failed call, UTF-8
    Value idDokumentu;
};

// Follows the declared type, not the value's kind. Text, number, date and currency parameters
// can't carry Null, so it becomes an empty text or 0; a VARIANT parameter takes the default
// branch, where Null can stay Null. The caller must clear the result.
inline com::VARIANT wartoscParametru(com::VARTYPE vt, const Value& v) {
    switch (vt) {
        case com::VT_BSTR: return com::makeBstr(text::utf8ToUtf16(v.isNull() ? std::string() : v.asString()));
        case com::VT_I4: return com::makeI4(v.isNull() ? 0 : v.asInt32());
        case com::VT_DATE: return com::makeDate(v.isNull() ? 0.0 : v.asDate().days);
        case com::VT_CY: return com::makeCy(v.isNull() ? 0 : v.asCurrency().scaled);
        default: {
            if (v.kind() == ValueKind::String) return com::makeBstr(text::utf8ToUtf16(v.asString()));
            return com::variantFromValue(v);
        }
    }
}

inline OdpowiedzZakupu wywolaj(service::KsiegowanieObiekt* object, const std::string& metoda, const Zakup& z) {
    const com::MethodDescription* method = service::IKsiegowanie::description().findByName(std::string_view(metoda));
    OdpowiedzZakupu o;
    if (!method) {
        ADD_FAILURE() << "no method " << metoda;
        return o;
    }
    const std::size_t count = method->dispatchParamCount();
    // values owns the data and passed is what Invoke receives. Both get their full size first,
    // because passed keeps pointers into values.
    std::vector<com::VARIANT> values(count), passed(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto& p = method->params[i];
        auto it = z.p.find(p.name);
        values[i] = wartoscParametru(p.baseType(), it == z.p.end() ? Value() : it->second);
        // Invoke expects the arguments last first: of three, parameter 0 goes to passed[2]. An
        // input is a plain copy of the VARIANT that still shares its string; others point into
        // values, where lVal has the address of the whole union, whatever the type.
        if (p.direction == com::ParamDirection::In)
            passed[count - 1 - i] = values[i];
        else if (p.baseType() == com::VT_VARIANT)
            passed[count - 1 - i] = com::makeByRef(com::VT_VARIANT, &values[i]);
        else
            passed[count - 1 - i] = com::makeByRef(p.baseType(), &values[i].lVal);
    }
    com::DISPPARAMS params{passed.data(), nullptr, static_cast<com::UINT>(count), 0};
    com::VARIANT result;
    com::VariantInit(&result);
    com::EXCEPINFO excep{};
    com::UINT argErr = 0;
    o.hr = object->Invoke(method->dispid, com::IID_NULL, 0, com::DISPATCH_METHOD, &params, &result, &excep, &argErr);
    if (o.hr == com::DISP_E_EXCEPTION) o.bladCom = text::utf16ToUtf8(com::bstrView(excep.bstrDescription));
    // Outputs were written through the pointers, so they are read from values, and before the
    // clearing below frees their strings.
    for (std::size_t i = 0; i < count; ++i) {
        const std::string nazwa = method->params[i].name;
        if (nazwa == "pblad" && values[i].vt == com::VT_BSTR)
            o.blad = text::utf16ToUtf8(com::bstrView(values[i].bstrVal));
        if (nazwa == "pID_DOKUMENTU_ALT") o.idDokumentu = com::valueFromVariant(values[i]);
    }
    if (result.vt == com::VT_I4) o.wynik = result.lVal;
    com::clearExcepInfo(&excep);
    // Clearing passed as well would free the shared strings twice.
    for (auto& v : values) com::VariantClear(&v);
    com::VariantClear(&result);
    return o;
}

class ZakupTest : public ServiceTest {
  protected:
    OdpowiedzZakupu wyslij(const std::string& metoda, const Zakup& z) { return wywolaj(object, metoda, z); }

    // The first cell of a query, or Null when it has no row.
    Value jedna(const std::string& sql, const std::vector<Value>& params = {}) {
        // A missing row and a Null cell give the same answer.
        auto rows = control().query(sql, params);
        return rows.rows.empty() ? Value() : rows.rows[0][0];
    }
    std::int64_t ile(const std::string& sql, const std::vector<Value>& params = {}) {
        return jedna(sql, params).asInt();
    }
    static std::string cp(const char* utf8) { return text::utf8ToCp1250(utf8); }
    // The log lines written under a context.
    int wierszeLogu(const std::string& kontekst) {
        // The brackets keep a shorter context from matching a longer one: HurtRejestrZakupuDodaj
        // does not count lines of HurtRejestrZakupuDodaj_13_4_0.
        const std::string t = log(), mark = "(" + kontekst + ") - ";
        int n = 0;
        for (size_t at = t.find(mark); at != std::string::npos; at = t.find(mark, at + 1)) ++n;
        return n;
    }
};

}  // namespace dravolen::testing
