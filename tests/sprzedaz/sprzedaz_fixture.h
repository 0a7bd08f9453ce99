/*
 * Builds the argument values and XML packets for one call of a register method, makes the call
 * through the interface's method description and gathers what comes back. A test fills a Rejestr,
 * whose packet fields take the text made by pozycje, ksiegowania and aktualizacje, and passes it
 * to wyslij. That function finds the method by name, prepares one VARIANT per parameter, invokes
 * it and copies the outputs into an Odpowiedz before freeing the slots. SprzedazTest ties this to
 * the service object and adds short queries for checking what the call left in the database.
 */
#pragma once
// A sales register as the trade system sends it to a version of HurtRejestrSprzedazyDodaj,
// and what comes back, over the demo database of the service fixture.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/error_info.h"
#include "platform/com/variant.h"
#include "platform/com/variant_value.h"
#include "platform/text/codepage.h"
#include "platform/text/oledate.h"
#include "tests/support/service_fixture.h"

namespace dravolen::testing {

// An OLE date counts days from 30 December 1899, so oleDate(2026, 3, 15) gives 46096.0, and hours
// would add a fraction of a day.
inline double oleDate(int y, int m, int d, int h = 0, int n = 0) {
    text::OleDate out = 0;
    text::encodeDate({y, m, d, h, n, 0, 0}, out);
    return out;
}

// Both arguments go in unchanged, so a value holding &, < or a quote must already be escaped for
// XML.
inline std::string packet(const std::string& fields, const std::string& rows) {
    return "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET "
           "Version=\"2.0\"><METADATA><FIELDS>" +
           fields + "</FIELDS><PARAMS/></METADATA><ROWDATA>" + rows + "</ROWDATA></DATAPACKET>";
}

inline std::string field(const std::string& name, const std::string& type) {
    return "<FIELD attrname=\"" + name + "\" " + type + "/>";
}
inline const std::string kText = "fieldtype=\"string\" WIDTH=\"40\"";
inline const std::string kMoney = "fieldtype=\"r8\" SUBTYPE=\"Money\"";
inline const std::string kGuid = "fieldtype=\"string\" WIDTH=\"38\" SUBTYPE=\"Guid\"";

// One VAT position; the attributes of its ROW (an attribute left out is Null).
struct Pozycja {
    // Amounts are decimal text here, while Rejestr holds scaled integers: 100.00 net and 23.00 VAT
    // make the 123.00 that its default kwota gives as 1230000. A test that changes one side has to
    // change the other to keep them in agreement.
    std::string netto = "100.00", vat = "23.00", kontoNetto = "700", kontoVat = "221";
    std::string mpkNetto = "MPK1", mpkVat = "";
    std::string walutaNetto, walutaVat;  // empty: the PLN amounts
    // An empty mpkVat is still written, as an empty attribute, so it is not left out like a Null
    // one. SYMBOL_ST_VAT stays 23 whatever vat holds.
    std::string row() const {
        return "<ROW KWOTA_NETTO=\"" + netto + "\" KWOTA_VAT=\"" + vat + "\" KONTO_NETTO=\"" +
               kontoNetto + "\" KONTO_VAT=\"" + kontoVat + "\" MPK_NETTO=\"" + mpkNetto +
               "\" MPK_VAT=\"" + mpkVat +
               "\" SYMBOL_ST_VAT=\"23\" KOMENTARZ_NETTO=\"towary\" KOMENTARZ_VAT=\"VAT 23%\" "
               "WALUTA_NETTO=\"" +
               (walutaNetto.empty() ? netto : walutaNetto) + "\" WALUTA_VAT=\"" +
               (walutaVat.empty() ? vat : walutaVat) + "\"/>";
    }
};

// The names must match the attributes that Pozycja::row writes; the order may differ, since
// attributes are known by name.
inline std::string pozycjeFields() {
    std::string f;
    for (const char* n : {"KWOTA_NETTO", "KWOTA_VAT", "WALUTA_NETTO", "WALUTA_VAT"})
        f += field(n, kMoney);
    for (const char* n : {"KONTO_NETTO", "KONTO_VAT", "MPK_NETTO", "MPK_VAT", "SYMBOL_ST_VAT",
                          "KOMENTARZ_NETTO", "KOMENTARZ_VAT"})
        f += field(n, kText);
    // Declared here but not written by row, so both ids are Null in each position.
    f += field("ID_MPK_NETTO", "fieldtype=\"i4\"") + field("ID_MPK_VAT", "fieldtype=\"i4\"");
    return f;
}

// An empty list still gives a full packet with its field list and no rows, which differs from
// sending an empty string.
inline std::string pozycje(const std::vector<Pozycja>& rows) {
    std::string r;
    for (const auto& p : rows) r += p.row();
    return packet(pozycjeFields(), r);
}

// Postings of the register: each a debit or a credit of one account.
struct Ksiegowanie {
    // With both amounts at zero by default, a test sets just one: {id, "201-1", "123.00"} is a
    // debit of 123.00, and a credit needs "0" in third place.
    std::string id, konto, wn = "0", ma = "0";
};

// ID_KSIEGOWANIA_RK is declared but no row writes it, so it is Null in each posting.
inline std::string ksiegowania(const std::vector<Ksiegowanie>& rows) {
    std::string f = field("ID_KSIEGOWANIA_ALT", kGuid) + field("KONTO", kText) +
                    field("KWOTA_WN", kMoney) + field("KWOTA_MA", kMoney) + field("MPK", kText) +
                    field("KOMENTARZ", kText) + field("WYROZNIK", kText) +
                    field("TRANSAKCJA", kText) + field("KOREKTA", kText) +
                    field("TERMIN_ZAPLATY", "fieldtype=\"dateTime\"") +
                    field("DATA_WYSTAWIENIA", "fieldtype=\"dateTime\"") +
                    field("ID_KSIEGOWANIA_RK", kGuid) + field("AUTO", kText);
    std::string r;
    // The transaction, due date and issue date are fixed to the defaults of Rejestr. Changing
    // those in the header leaves the rows with the old values.
    for (const auto& k : rows)
        r +=
            "<ROW ID_KSIEGOWANIA_ALT=\"" + k.id + "\" KONTO=\"" + k.konto + "\" KWOTA_WN=\"" +
            k.wn + "\" KWOTA_MA=\"" + k.ma +
            "\" MPK=\"MPK1\" KOMENTARZ=\"FV/1\" WYROZNIK=\"\" TRANSAKCJA=\"FV/1/2026\" KOREKTA=\"\""
            " TERMIN_ZAPLATY=\"20260414T00:00:00000\" DATA_WYSTAWIENIA=\"20260315T00:00:00000\" "
            "AUTO=\"N\"/>";
    return packet(f, r);
}

// Carries only ids, under ID_KSIEGOWANIA and not the ID_KSIEGOWANIA_ALT used for new postings.
inline std::string aktualizacje(const std::vector<std::string>& ids) {
    std::string r;
    for (const auto& id : ids) r += "<ROW ID_KSIEGOWANIA=\"" + id + "\"/>";
    return packet(field("ID_KSIEGOWANIA", kGuid), r);
}

// The values of one call; the defaults post a domestic register in PLN.
struct Rejestr {
    std::string metoda = "HurtRejestrSprzedazyDodaj_9_6_0";
    std::string login = "test";
    // The qualification is needed because the member of the same name hides the function inside
    // this struct.
    std::string pozycje = testing::pozycje({Pozycja{}});
    // The three packets from here on are sent as empty text unless a test fills them.
    std::string ksiegowania;
    std::string transakcjePowiazane;
    std::string doAktualizacji;
    std::string typ = "RS";
    // Null by default. Both ids are also read back after the call, so a test can copy them from
    // Odpowiedz into a later Rejestr.
    Value idRejestru;
    Value idDokumentu;
    // Each Rejestr starts with this same key, so a test that needs distinct keys must set them
    // itself.
    Value klucz = "{6B1D2C3A-0000-4000-8000-000000000001}";
    std::string symbolDokumentu = "FVS";
    int miesiac = 3, rok = 2026;
    double dataDokumentu = oleDate(2026, 3, 15);
    std::string symbolRejestru = "RS", mpz = "MPZ1", mpk = "MPK1";
    int firma = 1;
    std::string transakcja = "FV/1/2026", wyroznik = "", konto = "201-1",
                komentarz = "Faktura FV/1/2026";
    Value korekta;
    double dataWystawienia = oleDate(2026, 3, 15), dataSprzedazy = oleDate(2026, 3, 14);
    Value dataObPodatk, dataPotwKor;
    double terminZaplaty = oleDate(2026, 4, 14);
    // These fill the cyVal of a currency VARIANT, which is scaled by 10000: 1230000 is 123.0000.
    std::int64_t kwota = 1230000, waluta = 1230000;  // ten-thousandths
    std::string symbolWaluty = "PLN";
    // In the same scale, 10000 is a rate of 1.0000, as fits PLN.
    std::int64_t kursKsieg = 10000, kursVat = 10000;
    std::int64_t kurs = 0;  // the single rate of the versions before 9_6_0
    std::string okrDaty = "", obslugaKsiegowan = "N", weryfikacja = "N", aktualizuj = "N",
                rodzajFaktury = "";
    Value dataPotwKorKlient;
    std::string sprzedawca, zafiskalizowany;
    // The versions posted by one procedure.
    std::string korektaZbiorcza, rodzajPlatnosci, typFaktury, komunikat, daneXml;
    Value dataDostawy;
};

// Header values apart from each other, so that a value sent under another
// parameter's name shows in a journal.
inline void wartosciOdrebne(Rejestr& r) {
    // By default this date equals dataWystawienia, and a swap of the two would not show. With the
    // 13th here, the dates run from 13 to 18 March without a repeat, sale on the 14th and issue on
    // the 15th included.
    r.dataDokumentu = oleDate(2026, 3, 13);
    r.wyroznik = "W";
    r.korekta = Value("KOR/1");
    r.dataObPodatk = Value(DateTime{oleDate(2026, 3, 16)});
    r.dataPotwKor = Value(DateTime{oleDate(2026, 3, 17)});
    r.dataPotwKorKlient = Value(DateTime{oleDate(2026, 3, 18)});
    r.kwota = 1230000;
    // 30.0000 at the kursKsieg of 4.1000 gives the 123.0000 of kwota, so the amounts still agree,
    // while the three rates differ from each other. symbolWaluty is left as it was.
    r.waluta = 300000;
    r.kurs = 41234;
    r.kursKsieg = 41000;
    r.kursVat = 42000;
    r.okrDaty = "DS";
    r.rodzajFaktury = "FK";
    r.sprzedawca = "Jan Nowak";
    r.zafiskalizowany = "t";
}

struct Odpowiedz {
    com::HRESULT hr = 0;
    int wynik = 0;
    std::string blad;     // pblad, UTF-8
    std::string bladCom;  // the error object's text of a failed call, UTF-8
    Value idRejestru, idDokumentu;
    std::string komunikat;  // pKomunikatZKsiegowan after the call, UTF-8
};

// Calls r.metoda as the interface's adapter does for a dispatch caller: one
// prepared value per parameter, found by the parameter's name; a parameter
// that the method does not have is not sent.
inline Odpowiedz wyslij(service::KsiegowanieObiekt* object, const Rejestr& r) {
    const com::MethodDescription* metoda =
        service::IKsiegowanie::description().findByName(std::string_view(r.metoda));
    // ADD_FAILURE marks the test as failed without stopping it, so the caller goes on with a
    // default Odpowiedz, whose hr is 0.
    if (!metoda) {
        ADD_FAILURE() << "no method " << r.metoda;
        return {};
    }
    // The tables cover the parameters of several method versions. They point into r instead of
    // copying, so r has to live until the slots are filled.
    const std::pair<const char*, const std::string*> teksty[] = {
        {"plogin", &r.login},
        {"pPozycje", &r.pozycje},
        {"pKsiegowania", &r.ksiegowania},
        {"pTransakcjePowiazane", &r.transakcjePowiazane},
        {"pKsiegowaniaDoAktualizacji", &r.doAktualizacji},
        {"pTYP_DOKUMENTU", &r.typ},
        {"pSYMBOL_DOKUMENTU", &r.symbolDokumentu},
        {"pSYMBOL_REJESTRU", &r.symbolRejestru},
        {"pMPZ", &r.mpz},
        {"pMPK", &r.mpk},
        {"pTRANSAKCJA", &r.transakcja},
        {"pWYROZNIK", &r.wyroznik},
        {"pKONTO", &r.konto},
        {"pKOMENTARZ", &r.komentarz},
        {"pSYMBOL_WALUTY", &r.symbolWaluty},
        {"pOKR_DATY_OB_PODATK", &r.okrDaty},
        {"pObslugaKsiegowan", &r.obslugaKsiegowan},
        {"pWERYFIKACJA", &r.weryfikacja},
        {"pAKTUALIZUJ", &r.aktualizuj},
        {"pSYMBOL_RODZAJU_FAKTURY", &r.rodzajFaktury},
        {"pSPRZEDAWCA", &r.sprzedawca},
        {"pZafiskalizowany", &r.zafiskalizowany},
        {"pKOREKTA_ZBIORCZA", &r.korektaZbiorcza},
        {"pRODZAJ_PLATNOSCI", &r.rodzajPlatnosci},
        {"pTYP_FAKTURY", &r.typFaktury},
        {"pKomunikatZKsiegowan", &r.komunikat},
        {"pDaneXml", &r.daneXml}};
    // The protocol version is fixed at 24 for all calls and cannot be set through Rejestr.
    const std::pair<const char*, int> liczby[] = {{"pWersjaProtokolu", 24},
                                                  {"pMIESIAC", r.miesiac},
                                                  {"pROK", r.rok},
                                                  {"pID_FIRMY", r.firma}};
    const std::pair<const char*, double> daty[] = {{"pDATA_WYSTAWIENIA_DOK", r.dataDokumentu},
                                                   {"pDATA_WYSTAWIENIA", r.dataWystawienia},
                                                   {"pDATA_SPRZEDAZY", r.dataSprzedazy},
                                                   {"pTERMIN_ZAPLATY", r.terminZaplaty}};
    const std::pair<const char*, std::int64_t> kwoty[] = {{"pKWOTA", r.kwota},
                                                          {"pWALUTA", r.waluta},
                                                          {"pKURS", r.kurs},
                                                          {"pKURS_KSIEG", r.kursKsieg},
                                                          {"pKURS_VAT", r.kursVat}};
    const std::pair<const char*, const Value*> warianty[] = {
        {"pID_REJESTRU_ALT", &r.idRejestru},     {"pID_DOKUMENTU_ALT", &r.idDokumentu},
        {"pID_KLUCZ_OBCY", &r.klucz},            {"pKOREKTA", &r.korekta},
        {"pDATA_OB_PODATK", &r.dataObPodatk},    {"pDATA_POTW_KOR", &r.dataPotwKor},
        {"pDATA_POTW_KOR_KLIENT", &r.dataPotwKorKlient}, {"pDATA_DOSTAWY", &r.dataDostawy}};
    // Each table writes a different member of the VARIANT union, so a name must stand in the table
    // that fits its declared type. A parameter found in no table keeps the type set below and gets
    // no value.
    auto wartosc = [&](const com::ParamDescription& d, com::VARIANT& v) {
        const std::string_view nazwa = d.name;
        // An output, read after the call, so nothing is sent in it.
        if (nazwa == "pblad") return;
        for (const auto& [n, t] : teksty)
            if (nazwa == n) v.bstrVal = com::allocBstr(text::utf8ToUtf16(*t));
        for (const auto& [n, l] : liczby)
            if (nazwa == n) v.lVal = l;
        for (const auto& [n, dd] : daty)
            if (nazwa == n) v.dblVal = dd;
        for (const auto& [n, k] : kwoty)
            if (nazwa == n) v.cyVal.int64 = k;
        // Replaces the whole VARIANT, its type included, so the type sent follows the Value held
        // in r.
        for (const auto& [n, w] : warianty)
            if (nazwa == n) v = com::variantFromValue(*w);
    };
    // Slot i belongs to parameter i in declared order, the return value included, because invoke
    // receives only the start of the array.
    std::vector<com::VARIANT> sloty(metoda->params.size());
    for (std::size_t i = 0; i < sloty.size(); ++i) {
        com::VariantInit(&sloty[i]);
        const com::ParamDescription& d = metoda->params[i];
        // VT_VARIANT says that a parameter can hold different types and is not itself the type of
        // a plain value, so such a slot starts as empty.
        sloty[i].vt = d.baseType() == com::VT_VARIANT ? static_cast<com::VARTYPE>(com::VT_EMPTY) : d.baseType();
        // A marker: if wynik comes back as 12345, the call did not write its result, which a
        // starting 0 could hide.
        if (d.direction == com::ParamDirection::Retval) sloty[i].lVal = 12345;
        else wartosc(d, sloty[i]);
    }
    Odpowiedz o;
    o.hr = metoda->invoke(static_cast<service::IKsiegowanie*>(object), sloty.data());
    // The outputs are read whether or not the call failed. Those the method does not have keep
    // their defaults in Odpowiedz.
    for (std::size_t i = 0; i < sloty.size(); ++i) {
        const std::string_view nazwa = metoda->params[i].name;
        if (metoda->params[i].direction == com::ParamDirection::Retval) o.wynik = sloty[i].lVal;
        if (nazwa == "pblad") o.blad = text::utf16ToUtf8(com::bstrView(sloty[i].bstrVal));
        if (nazwa == "pID_REJESTRU_ALT") o.idRejestru = com::valueFromVariant(sloty[i]);
        if (nazwa == "pID_DOKUMENTU_ALT") o.idDokumentu = com::valueFromVariant(sloty[i]);
        if (nazwa == "pKomunikatZKsiegowan") o.komunikat = text::utf16ToUtf8(com::bstrView(sloty[i].bstrVal));
        // Must come after the reads above, since it frees the strings they copy from, the ones
        // allocated for the call included.
        com::VariantClear(&sloty[i]);
    }
    // bladCom stays empty when the call succeeds or when no error object was left.
    if (com::failed(o.hr)) {
        com::ErrorDetails err;
        if (com::takeErrorInfo(err)) o.bladCom = text::utf16ToUtf8(err.description);
    }
    return o;
}

class SprzedazTest : public ServiceTest {
  protected:
    // Hides the free function of the same name, hence the qualified call; the object comes from
    // ServiceTest.
    Odpowiedz wyslij(const Rejestr& r) { return testing::wyslij(object, r); }

    // The first cell of a query, or Null when it has no row.
    Value jedna(const std::string& sql, const std::vector<Value>& params = {}) {
        auto rows = control().query(sql, params);
        return rows.rows.empty() ? Value() : rows.rows[0][0];
    }
    // Suits a COUNT(*), which gives a row even when nothing matches; another query may give none,
    // and asInt is then called on a Null.
    std::int64_t ile(const std::string& sql, const std::vector<Value>& params = {}) {
        return jedna(sql, params).asInt();
    }
    // A text the service writes, from its UTF-8 spelling here.
    static std::string cp(const char* utf8) { return text::utf8ToCp1250(utf8); }
};

}  // namespace dravolen::testing
