#pragma once
// A sales register as the trade system sends it to HurtRejestrSprzedazyDodaj_9_6_0,
// and what comes back, over the demo database of the service fixture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/error_info.h"
#include "platform/com/variant.h"
#include "platform/com/variant_value.h"
#include "platform/text/codepage.h"
#include "platform/text/oledate.h"
#include "tests/support/service_fixture.h"

namespace dravolen::testing {

inline double oleDate(int y, int m, int d, int h = 0, int n = 0) {
    text::OleDate out = 0;
    text::encodeDate({y, m, d, h, n, 0, 0}, out);
    return out;
}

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
    std::string netto = "100.00", vat = "23.00", kontoNetto = "700", kontoVat = "221";
    std::string mpkNetto = "MPK1", mpkVat = "";
    std::string row() const {
        return "<ROW KWOTA_NETTO=\"" + netto + "\" KWOTA_VAT=\"" + vat + "\" KONTO_NETTO=\"" +
               kontoNetto + "\" KONTO_VAT=\"" + kontoVat + "\" MPK_NETTO=\"" + mpkNetto +
               "\" MPK_VAT=\"" + mpkVat +
               "\" SYMBOL_ST_VAT=\"23\" KOMENTARZ_NETTO=\"towary\" KOMENTARZ_VAT=\"VAT 23%\" "
               "WALUTA_NETTO=\"" +
               netto + "\" WALUTA_VAT=\"" + vat + "\"/>";
    }
};

inline std::string pozycjeFields() {
    std::string f;
    for (const char* n : {"KWOTA_NETTO", "KWOTA_VAT", "WALUTA_NETTO", "WALUTA_VAT"})
        f += field(n, kMoney);
    for (const char* n : {"KONTO_NETTO", "KONTO_VAT", "MPK_NETTO", "MPK_VAT", "SYMBOL_ST_VAT",
                          "KOMENTARZ_NETTO", "KOMENTARZ_VAT"})
        f += field(n, kText);
    f += field("ID_MPK_NETTO", "fieldtype=\"i4\"") + field("ID_MPK_VAT", "fieldtype=\"i4\"");
    return f;
}

inline std::string pozycje(const std::vector<Pozycja>& rows) {
    std::string r;
    for (const auto& p : rows) r += p.row();
    return packet(pozycjeFields(), r);
}

// Postings of the register: each a debit or a credit of one account.
struct Ksiegowanie {
    std::string id, konto, wn = "0", ma = "0";
};

inline std::string ksiegowania(const std::vector<Ksiegowanie>& rows) {
    std::string f = field("ID_KSIEGOWANIA_ALT", kGuid) + field("KONTO", kText) +
                    field("KWOTA_WN", kMoney) + field("KWOTA_MA", kMoney) + field("MPK", kText) +
                    field("KOMENTARZ", kText) + field("WYROZNIK", kText) +
                    field("TRANSAKCJA", kText) + field("KOREKTA", kText) +
                    field("TERMIN_ZAPLATY", "fieldtype=\"dateTime\"") +
                    field("DATA_WYSTAWIENIA", "fieldtype=\"dateTime\"") +
                    field("ID_KSIEGOWANIA_RK", kGuid) + field("AUTO", kText);
    std::string r;
    for (const auto& k : rows)
        r +=
            "<ROW ID_KSIEGOWANIA_ALT=\"" + k.id + "\" KONTO=\"" + k.konto + "\" KWOTA_WN=\"" +
            k.wn + "\" KWOTA_MA=\"" + k.ma +
            "\" MPK=\"MPK1\" KOMENTARZ=\"FV/1\" WYROZNIK=\"\" TRANSAKCJA=\"FV/1/2026\" KOREKTA=\"\""
            " TERMIN_ZAPLATY=\"20260414T00:00:00000\" DATA_WYSTAWIENIA=\"20260315T00:00:00000\" "
            "AUTO=\"N\"/>";
    return packet(f, r);
}

inline std::string aktualizacje(const std::vector<std::string>& ids) {
    std::string r;
    for (const auto& id : ids) r += "<ROW ID_KSIEGOWANIA=\"" + id + "\"/>";
    return packet(field("ID_KSIEGOWANIA", kGuid), r);
}

// The values of one call; the defaults post a domestic register in PLN.
struct Rejestr {
    std::string login = "test";
    std::string pozycje = testing::pozycje({Pozycja{}});
    std::string ksiegowania;
    std::string transakcjePowiazane;
    std::string doAktualizacji;
    std::string typ = "RS";
    Value idRejestru;
    Value idDokumentu;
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
    std::int64_t kwota = 1230000, waluta = 1230000;  // ten-thousandths
    std::string symbolWaluty = "PLN";
    std::int64_t kursKsieg = 10000, kursVat = 10000;
    std::string okrDaty = "", obslugaKsiegowan = "N", weryfikacja = "N", aktualizuj = "N",
                rodzajFaktury = "";
    Value dataPotwKorKlient;
};

struct Odpowiedz {
    com::HRESULT hr = 0;
    int wynik = 0;
    std::string blad;     // pblad, UTF-8
    std::string bladCom;  // the error object's text of a failed call, UTF-8
    Value idRejestru, idDokumentu;
};

inline Odpowiedz wyslij(service::KsiegowanieObiekt* object, const Rejestr& r) {
    auto cy = [](std::int64_t v) {
        com::CY c;
        c.int64 = v;
        return c;
    };
    com::Variant klucz(com::variantFromValue(r.klucz)), korekta(com::variantFromValue(r.korekta));
    com::Variant obPodatk(com::variantFromValue(r.dataObPodatk)),
        potwKor(com::variantFromValue(r.dataPotwKor));
    com::Variant potwKorKlient(com::variantFromValue(r.dataPotwKorKlient));
    com::Variant idRejestru(com::variantFromValue(r.idRejestru)),
        idDokumentu(com::variantFromValue(r.idDokumentu));
    OutText blad;
    Odpowiedz o;
    Text login(r.login.c_str()), pozycje(r.pozycje.c_str()), ksieg(r.ksiegowania.c_str()),
        transakcje(r.transakcjePowiazane.c_str()), doAkt(r.doAktualizacji.c_str()),
        typ(r.typ.c_str()), symDok(r.symbolDokumentu.c_str()), symRej(r.symbolRejestru.c_str()),
        mpz(r.mpz.c_str()), mpk(r.mpk.c_str()), transakcja(r.transakcja.c_str()),
        wyroznik(r.wyroznik.c_str()), konto(r.konto.c_str()), komentarz(r.komentarz.c_str()),
        symWal(r.symbolWaluty.c_str()), okr(r.okrDaty.c_str()), obsluga(r.obslugaKsiegowan.c_str()),
        weryf(r.weryfikacja.c_str()), aktualizuj(r.aktualizuj.c_str()),
        rodzajFaktury(r.rodzajFaktury.c_str());
    com::LONG wynik = 12345;
    o.hr = object->HurtRejestrSprzedazyDodaj_9_6_0(
        login, &blad, 24, pozycje, ksieg, transakcje, doAkt, typ, idRejestru.get(),
        idDokumentu.get(), *klucz.get(), symDok, r.miesiac, r.rok, r.dataDokumentu, symRej, mpz,
        mpk, r.firma, transakcja, wyroznik, *korekta.get(), konto, komentarz, r.dataWystawienia,
        r.dataSprzedazy, *obPodatk.get(), *potwKor.get(), r.terminZaplaty, cy(r.kwota),
        cy(r.waluta), symWal, cy(r.kursKsieg), cy(r.kursVat), okr, obsluga, weryf, aktualizuj,
        rodzajFaktury, *potwKorKlient.get(), &wynik);
    o.wynik = wynik;
    o.blad = blad.str();
    o.idRejestru = com::valueFromVariant(*idRejestru.get());
    o.idDokumentu = com::valueFromVariant(*idDokumentu.get());
    if (com::failed(o.hr)) {
        com::ErrorDetails err;
        if (com::takeErrorInfo(err)) o.bladCom = text::utf16ToUtf8(err.description);
    }
    return o;
}

class SprzedazTest : public ServiceTest {
  protected:
    Odpowiedz wyslij(const Rejestr& r) { return testing::wyslij(object, r); }

    // The first cell of a query, or Null when it has no row.
    Value jedna(const std::string& sql, const std::vector<Value>& params = {}) {
        auto rows = control().query(sql, params);
        return rows.rows.empty() ? Value() : rows.rows[0][0];
    }
    std::int64_t ile(const std::string& sql, const std::vector<Value>& params = {}) {
        return jedna(sql, params).asInt();
    }
    // A text the service writes, from its UTF-8 spelling here.
    static std::string cp(const char* utf8) { return text::utf8ToCp1250(utf8); }
};

}  // namespace dravolen::testing
