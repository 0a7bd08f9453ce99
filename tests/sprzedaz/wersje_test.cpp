// The step-by-step sales posting in every protocol version: the journal of
// a full register, call by call and parameter by parameter, against the
// components each version uses; and what each version adds or lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/sprzedaz/sprzedaz_fixture.h"

namespace {

using namespace dravolen::testing;
using dravolen::Value;

// Posts one fully filled sales register through each protocol version of the service and compares
// the calls recorded by the test database with a table of expected ones. The expected journals
// start from the 9_6_0 list and are edited step by step into those of the other versions, so a
// change to that list reaches them all. The fixtures seed company 94, build the requests and turn
// the recorded journal into the same text form as the table. The remaining tests cover what single
// versions add: the parameter dump, the seller, the fiscalisation flag, document lookup and
// replacement by key. The database and its journal are shared by all posts within a test, so a
// test clears the journal before the call it examines and gives further registers a key of their
// own.
constexpr const char* kRejestr = "{B0000000-0000-4000-8000-0000000000B1}";
constexpr const char* kDokument = "{D0000000-0000-4000-8000-0000000000D1}";
constexpr const char* kKlucz = "{6B1D2C3A-0000-4000-8000-000000000001}";
// inny() finds this exact text in the posting packet and overwrites 38 characters from there, so
// it must remain a braced GUID of that length.
constexpr const char* kKsiegowanie = "{A0000000-0000-4000-8000-000000000011}";
// Has to match the posting that SetUp() inserts under document 90; the GUID is typed out again in
// that SQL.
constexpr const char* kAktualizowane = "{C0000000-0000-4000-8000-0000000000C1}";
constexpr const char* kAplikacja = "{760E0659-20CC-465D-AE3E-35CC67741E80}";
// Stands for a GUID that the call makes itself.
constexpr const char* kNowyGuid = "<new GUID>";

// One call as the journal holds it: the procedure and every parameter of
// its component, in order, as text.
struct Wywolanie {
    std::string procedura;
    // A vector of pairs and not a map, because the comparison covers the order of the parameters
    // as well as their values.
    std::vector<std::pair<std::string, std::string>> parametry;

    // Drops the parameter by name and returns the call itself, so that edits can be chained. A
    // name that is not there is passed over without a failure, so a misspelt one shows up only
    // later, as a difference in the journal.
    Wywolanie& bez(const std::string& nazwa) {
        std::erase_if(parametry, [&](const auto& p) { return p.first == nazwa; });
        return *this;
    }
    // Sets a parameter, appending it when the component has it last.
    Wywolanie& z(const std::string& nazwa, const std::string& wartosc) {
        // A parameter already present keeps its place and only its value changes. To move one to
        // the end it must first be removed with bez(), as the 12_1_0 header does with its flag.
        for (auto& p : parametry)
            if (p.first == nazwa) {
                p.second = wartosc;
                return *this;
            }
        parametry.emplace_back(nazwa, wartosc);
        return *this;
    }
};
using Dziennik = std::vector<Wywolanie>;

// Gives the first call of that name for editing in place. The reference lasts only until calls are
// inserted into or erased from the journal. A missing name fails the test but still returns the
// first call, so the caller has something to edit; the journal must therefore not be empty.
Wywolanie& wywolanie(Dziennik& d, const std::string& procedura) {
    for (auto& w : d)
        if (w.procedura == procedura) return w;
    ADD_FAILURE() << "no call of " << procedura;
    return d.front();
}
// Removes each call of that name, not just the first.
void usun(Dziennik& d, const std::string& procedura) {
    std::erase_if(d, [&](const Wywolanie& w) { return w.procedura == procedura; });
}
// Puts the call right behind the first one of the given name. When there is none it goes to the
// end with no failure reported, and the order check of the journal has to reveal it.
void wstawPo(Dziennik& d, const std::string& procedura, Wywolanie w) {
    auto it = std::find_if(d.begin(), d.end(), [&](const Wywolanie& x) { return x.procedura == procedura; });
    d.insert(it == d.end() ? it : it + 1, std::move(w));
}

// A full RS register of company 94 (whose rule books the automatic entry
// and the related transactions), every value apart from every other, as
// version 9_6_0 writes it.
Dziennik dziennik_9_6_0() {
    const std::string R = kRejestr, D = kDokument;
    // The identifiers come from the rows of SetUp(): 41 is the year, 52 MPZ1, 63 MPK1 and 74 the
    // register RS. "Null" is the text form of a parameter without a value. MPK1 is looked up
    // twice, first for the header and then between the accounts for the position;
    // dziennikZastapienia() relies on the position's lookup being the last API_ZWROC_ID_MPZ in the
    // list.
    return {
        {"ZWROC_ID_ROK", {{"@ID_FIRMY", "94"}, {"@ROK", "2026"}, {"@MIESIAC", "3"}, {"@ID_ROK", "Null"}}},
        {"API_ZWROC_ID_MPZ", {{"@ID_FIRMY", "94"}, {"@MPZ", "MPZ1"}, {"@ID_MPZ", "Null"}}},
        {"API_SPRAWDZ_KLUCZE_OBCE", {{"@ID_KLUCZ_OBCY", kKlucz}, {"@MPZ", "MPZ1"}, {"@ID_FIRMY", "94"}}},
        {"API_SPRAWDZ_REJESTR_SPRZ",
         {{"@P_ID_REJESTRU_ALT", R}, {"@P_ID_ROK", "41"}, {"@P_TRANSAKCJA", "FV/1/2026"},
          {"@P_KONTO", "203-006125-000001"}, {"@P_KWOTA", "123"}, {"@P_KWOTA_NETTO", "100"},
          {"@P_KWOTA_VAT", "23"}, {"@P_ID_MPZ", "52"}}},
        {"API_ZWROC_ID_REJESTRU",
         {{"@ID_FIRMY", "94"}, {"@SYMBOL", "RS"}, {"@RODZAJ", "S"}, {"@ID_REJESTRU", "Null"}, {"@ILOSC", "Null"}}},
        {"API_SPRAWDZ_DOKUMENT_SLOWNIK", {{"@TYP_DOKUMENTU", "RS"}, {"@SYMBOL_DOKUMENTU", "FVS"}, {"@ID_FIRMY", "94"}}},
        {"API_ZWROC_ID_MPZ", {{"@ID_FIRMY", "94"}, {"@MPZ", "MPK1"}, {"@ID_MPZ", "Null"}}},
        {"API_ZWROC_DOKUMENT_WALUTA",
         {{"@P_ID_FIRMY", "94"}, {"@P_ID_MPZ", "52"}, {"@P_SYMBOL_DOKUMENTU", "FVS"},
          {"@P_DATA_WYSTAWIENIA", "2026-03-13"}, {"@P_ROK", "2026"}, {"@P_MIESIAC", "3"}, {"@P_NR_OBCY", ""},
          {"@P_SYMBOL_WALUTY", "PLN"}, {"@P_ID_DOKUMENTU_ALT", D}, {"@P_ILOSC", "Null"}}},
        {"LOG_IMPORT_REJESTRY_SPRZEDAZY",
         {{"@ID_IMPORTU", kNowyGuid}, {"@ID_REJESTRU_ALT", R}, {"@SYMBOL_DOKUMENTU", "FVS"},
          {"@SYMBOL_REJESTRU", "RS"}, {"@MPZ", "MPZ1"}, {"@MPK", "MPK1"}, {"@ID_FIRMY", "94"},
          {"@TRANSAKCJA", "FV/1/2026"}, {"@WYROZNIK", "W"}, {"@KOREKTA", "KOR/1"},
          {"@KONTO", "203-006125-000001"}, {"@KOMENTARZ", "Faktura FV/1/2026"},
          {"@DATA_WYSTAWIENIA", "2026-03-15"}, {"@DATA_SPRZEDAZY", "2026-03-14"},
          {"@DATA_OB_PODATK", "2026-03-16"}, {"@DATA_POTW_KOR", "2026-03-17"},
          {"@TERMIN_ZAPLATY", "2026-04-14"}, {"@KWOTA", "123"}, {"@PLATNOSC", "Null"}}},
        {"SPRAWDZ_UTWORZ_KONTO",
         {{"@PID_FIRMY", "94"}, {"@PKONTO", "203-006125-000001"}, {"@PROK", "2026"}, {"@PMIESIAC", "3"},
          {"@PID_ROK", "Null"}, {"@PID_KONTA", "Null"}}},
        {"SPRAWDZ_UTWORZ_KONTO",
         {{"@PID_FIRMY", "94"}, {"@PKONTO", "700"}, {"@PROK", "2026"}, {"@PMIESIAC", "3"}, {"@PID_ROK", "Null"},
          {"@PID_KONTA", "Null"}}},
        {"SPRAWDZ_UTWORZ_KONTO",
         {{"@PID_FIRMY", "94"}, {"@PKONTO", "221"}, {"@PROK", "2026"}, {"@PMIESIAC", "3"}, {"@PID_ROK", "Null"},
          {"@PID_KONTA", "Null"}}},
        {"API_ZWROC_ID_MPZ", {{"@ID_FIRMY", "94"}, {"@MPZ", "MPK1"}, {"@ID_MPZ", "Null"}}},
        {"SPRAWDZ_UTWORZ_KONTO",
         {{"@PID_FIRMY", "94"}, {"@PKONTO", "201-1"}, {"@PROK", "2026"}, {"@PMIESIAC", "3"}, {"@PID_ROK", "Null"},
          {"@PID_KONTA", "Null"}}},
        {"API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY",
         {{"@ID_DOKUMENTU_ALT", D}, {"@ID_FIRMY", "94"}, {"@ID_MPZ", "52"}, {"@DATA_WYSTAWIENIA", "2026-03-13"},
          {"@SYMBOL_DOKUMENTU", "FVS"}, {"@TYP_DOKUMENTU", "RS"}, {"@ROK", "2026"}, {"@MIESIAC", "3"},
          {"@NR_RAP", "Null"}, {"@SYMBOL_KASY", "Null"}, {"@DATA_ZAMKNIECIA_RK", "Null"},
          {"@SYMBOL_WALUTY", "PLN"}, {"@KURS", "0"}, {"@ID_RACHUNKU_WB", "Null"}, {"@NUMER_WB", "Null"},
          {"@OPIS", ""}, {"@NR_OBCY", ""}}},
        {"DODAJ_REJESTR_SPRZEDAZY",
         {{"@ID_REJESTRU_ALT", R}, {"@ID_ROK", "41"}, {"@ID_DOKUMENTU_ALT", D}, {"@ID_MPZ", "52"},
          {"@ID_MPK", "63"}, {"@ID_FIRMY", "94"}, {"@ID_REJESTRU_SLOWNIK", "74"}, {"@NUMER", "Null"},
          {"@TRANSAKCJA", "FV/1/2026"}, {"@WYROZNIK", "W"}, {"@KOREKTA", "KOR/1"},
          {"@KONTO", "203-006125-000001"}, {"@ROK", "2026"}, {"@MIESIAC", "3"},
          {"@KOMENTARZ", "Faktura FV/1/2026"}, {"@DATA_WYSTAWIENIA", "2026-03-15"},
          {"@DATA_SPRZEDAZY", "2026-03-14"}, {"@DATA_OB_PODATK", "2026-03-16"},
          {"@DATA_POTW_KOR", "2026-03-17"}, {"@TERMIN_ZAPLATY", "2026-04-14"}, {"@KWOTA", "123"},
          {"@PLATNOSC", "Null"}, {"@OKR_DATY_OB_PODATK", "DS"}, {"@WALUTA", "30"},
          {"@P_DATA_POTW_KOR_KLIENT", "2026-03-18"}, {"@P_KURS_KSIEG", "4.1"}, {"@P_KURS_VAT", "4.2"}}},
        {"API_DODAJ_KLUCZE_OBCE",
         {{"@ID_KLUCZ_OBCY", kKlucz}, {"@ID_REJESTRU_ALT", R}, {"@ID_KSIEGOWANIA_ALT", "Null"}, {"@MPZ", "MPZ1"},
          {"@ID_FIRMY", "94"}}},
        {"DODAJ_POZYCJE_REJESTRU_SPRZEDAZY",
         {{"@ID_POZYCJI_ALT", kNowyGuid}, {"@ID_ROK", "41"}, {"@ID_VAT", kNowyGuid}, {"@ID_REJESTRU_ALT", R},
          {"@ID_MPK", "63"}, {"@ID_FIRMY", "94"}, {"@ID_MPK_VAT", "52"}, {"@SYMBOL_ST_VAT", "23"},
          {"@KONTO_NETTO", "700"}, {"@KWOTA_NETTO", "100"}, {"@KONTO_VAT", "221"}, {"@KWOTA_VAT", "23"},
          {"@ROK", "Null"}, {"@KOMENTARZ", "towary"}, {"@KOMENTARZ_VAT", "VAT 23%"}, {"@P_WALUTA_NETTO", "25"},
          {"@P_WALUTA_VAT", "5.75"}, {"@P_WYROZNIK", "D"}, {"@P_ID_POZA_REJ", "Null"}}},
        {"API_DODAJ_KSIEGOWANIE_RS",
         {{"@ID_DOKUMENTU_ALT", D}, {"@ID_KSIEGOWANIA_ALT", kKsiegowanie}, {"@ID_KLUCZ_OBCY", kKlucz},
          {"@MPZ", "MPZ1"}, {"@KONTO", "201-1"}, {"@KWOTA_WN", "123"}, {"@KWOTA_MA", "0"}, {"@MPK", "MPK1"},
          {"@KOMENTARZ", "FV/1"}, {"@WYROZNIK", ""}, {"@TRANSAKCJA", "FV/1/2026"}, {"@KOREKTA", ""},
          {"@TERMIN_ZAPLATY", "2026-04-14"}, {"@DATA_WYSTAWIENIA", "2026-03-15"}, {"@ID_KSIEGOWANIA_RK", "Null"},
          {"@AUTO", "N"}, {"@P_ID_POWIAZANIA", R}, {"@P_ID_KTH_POWIAZ", "Null"}}},
        {"API_AKTUALIZUJ_TRANSAKCJE_RS",
         {{"@P_ID_REJESTRU_ALT", R}, {"@P_TRANSAKCJA", "FV/1/2026"}, {"@P_ID_KSIEGOWANIA", kAktualizowane},
          {"@P_MIESIAC", "3"}, {"@P_ROK", "2026"}}},
        {"API_RS_DO_KSIEGOWANIA_RZK", {{"@ID_REJESTRU_ALT", R}, {"@RODZAJ_FAKTURY", "FK"}}},
        {"API_DODAJ_TRANSAKCJE_POWIAZANE",
         {{"@P_ID_REJESTRU_ALT", R}, {"@P_TRANSAKCJA_POWIAZANA", "TP/1"}, {"@P_TRANSAKCJA_AKTUALNA", "FV/1/2026"},
          {"@P_ID_FIRMY", "94"}}},
    };
}

// What the header of each older component lacks.
void naglowekBezKlientaIKursow(Wywolanie& w) { w.bez("@P_DATA_POTW_KOR_KLIENT").bez("@P_KURS_KSIEG").bez("@P_KURS_VAT"); }

// Versions 1 to 8_7_0: the lookup without currency under "@..." names, the
// rate pKURS on a new document, the older header and position components.
Dziennik dziennikPrzed_9_1_0(bool powiazane, bool aktualizacje) {
    // Works on a fresh copy, so the edits below cannot leak into the journal of another version.
    Dziennik d = dziennik_9_6_0();
    Wywolanie& szukanie = wywolanie(d, "API_ZWROC_DOKUMENT_WALUTA");
    szukanie.procedura = "API_ZWROC_DOKUMENT_NR_OBCY";
    szukanie.bez("@P_SYMBOL_WALUTY");
    // Cuts the three characters "@P_" and puts "@" back: "@P_ID_FIRMY" becomes "@ID_FIRMY". This
    // holds because each parameter of this lookup starts with "@P_".
    for (auto& p : szukanie.parametry) p.first = "@" + p.first.substr(3);
    // The 9_6_0 journal has "0" here; the older versions pass on the rate given by the caller.
    wywolanie(d, "API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY").z("@KURS", "4.1234");
    naglowekBezKlientaIKursow(wywolanie(d, "DODAJ_REJESTR_SPRZEDAZY"));
    wywolanie(d, "DODAJ_POZYCJE_REJESTRU_SPRZEDAZY")
        .bez("@P_WALUTA_NETTO")
        .bez("@P_WALUTA_VAT")
        .bez("@P_WYROZNIK")
        .bez("@P_ID_POZA_REJ");
    // Without the related-transaction support the same two procedures are still called, but with
    // fewer parameters: the posting has no link to the register, and the related transaction goes
    // without the current one and the company.
    if (!powiazane) {
        wywolanie(d, "API_DODAJ_KSIEGOWANIE_RS").bez("@P_ID_POWIAZANIA").bez("@P_ID_KTH_POWIAZ");
        wywolanie(d, "API_DODAJ_TRANSAKCJE_POWIAZANE").bez("@P_TRANSAKCJA_AKTUALNA").bez("@P_ID_FIRMY");
    }
    // Removes the whole call and not its parameters. It comes after the edits because erasing
    // shifts the later calls and ends the references into them.
    if (!aktualizacje) usun(d, "API_AKTUALIZUJ_TRANSAKCJE_RS");
    return d;
}

Wywolanie sprzedawca() {
    // Despite its name, @P_ID_DOKUMENTU_ALT carries the identifier of the register here, not that
    // of the document.
    return {"API_UZUPELNIJ_SPRZEDAWCE", {{"@P_ID_DOKUMENTU_ALT", kRejestr}, {"@P_SPRZEDAWCA", "Jan Nowak"}}};
}

Dziennik dziennik_10_1_0() {
    Dziennik d = dziennik_9_6_0();
    // The seller is filled in once the header and its foreign key are written, and before the
    // first position.
    wstawPo(d, "API_DODAJ_KLUCZE_OBCE", sprzedawca());
    return d;
}

Dziennik dziennik_11_5_0() {
    Dziennik d = dziennik_10_1_0();
    // The 9_6_0 header has no such parameter, so z() appends it behind @P_KURS_VAT. The 12_1_0
    // entry later moves it.
    wywolanie(d, "DODAJ_REJESTR_SPRZEDAZY").z("@P_RSK_ZAFISKALIZOWANY", "True");
    return d;
}

// One row of the version table: the service method to call and the way to build the journal
// expected from it.
struct WersjaDziennika {
    const char* metoda;
    // A function and not a ready journal, so each test gets its own copy to edit. The lambdas in
    // the table capture nothing, which is what lets them convert to this pointer.
    Dziennik (*dziennik)();
};

// GoogleTest finds this by argument-dependent lookup and shows the method name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const WersjaDziennika& c, std::ostream* os) { *os << c.metoda; }

// The same table drives the plain posting and the replacement test, so a row added here must
// satisfy both. The method without a suffix is version 1, and the test naming below treats it
// separately.
const WersjaDziennika kWersje[] = {
    {"HurtRejestrSprzedazyDodaj", [] { return dziennikPrzed_9_1_0(false, false); }},
    {"HurtRejestrSprzedazyDodaj_8_2_0", [] { return dziennikPrzed_9_1_0(true, false); }},
    {"HurtRejestrSprzedazyDodaj_8_7_0", [] { return dziennikPrzed_9_1_0(true, true); }},
    {"HurtRejestrSprzedazyDodaj_9_1_0",
     [] {
         // The lookup with the currency; the customer's date on the header, no rates.
         Dziennik d = dziennikPrzed_9_1_0(true, true);
         // Needs a name of its own: wywolanie() takes a non-const reference and hands out a
         // reference into the journal, which a temporary could not serve.
         Dziennik z_9_6_0 = dziennik_9_6_0();
         // Assigns the whole call, name and parameters alike, while its place in the sequence
         // stays. The step becomes API_ZWROC_DOKUMENT_WALUTA with its "@P_" names and the currency
         // symbol.
         wywolanie(d, "API_ZWROC_DOKUMENT_NR_OBCY") = wywolanie(z_9_6_0, "API_ZWROC_DOKUMENT_WALUTA");
         // Lands at the end of the header, behind @WALUTA, since the two rates that follow it in
         // 9_6_0 were removed. The new document keeps the rate 4.1234 from the older journal.
         wywolanie(d, "DODAJ_REJESTR_SPRZEDAZY").z("@P_DATA_POTW_KOR_KLIENT", "2026-03-18");
         return d;
     }},
    {"HurtRejestrSprzedazyDodaj_9_6_0", dziennik_9_6_0},
    {"HurtRejestrSprzedazyDodaj_10_1_0", dziennik_10_1_0},
    {"HurtRejestrSprzedazyDodaj_11_5_0", dziennik_11_5_0},
    {"HurtRejestrSprzedazyDodaj_12_1_0",
     [] {
         Dziennik d = dziennik_11_5_0();
         Wywolanie& naglowek = wywolanie(d, "DODAJ_REJESTR_SPRZEDAZY");
         // The new name has two underscores after DODAJ. From here on a search for the old name
         // would fail, which is why the reference is taken before the renaming.
         naglowek.procedura = "DODAJ__REJESTR_SPRZEDAZY";
         // The flag is removed first so that z() appends it again. Setting it directly would leave
         // it ahead of @P_NUMER_POLKI, and the comparison goes by position.
         naglowek.bez("@P_RSK_ZAFISKALIZOWANY")
             .z("@P_NUMER_POLKI", "Null")
             .z("@P_RSK_ZAFISKALIZOWANY", "True")
             .z("@P_ID_APLIKACJI_GUID", kAplikacja);
         return d;
     }},
};

// Adds to the shared sales fixture a company whose identifiers all differ, so a value sent in the
// wrong parameter is noticed, and the builders that derive each request from one full register.
class WersjeRejestru : public dravolen::testing::SprzedazTest {
  protected:
    void SetUp() override {
        // The base has to run first, because the statements below go through the test database
        // that it provides.
        SprzedazTest::SetUp();
        // Company 94 with identifiers apart from each other, and a posting of
        // another document for the posting update.
        for (const char* sql :
             {"INSERT INTO firmy (id_firmy, nazwa) VALUES (94, 'F94')",
              "INSERT INTO rok (id_rok, id_firmy, rok) VALUES (41, 94, 2026)",
              "INSERT INTO rok_miesiace (id_rok, miesiac) VALUES (41, 3)",
              "INSERT INTO mpz (id_mpz, id_firmy, symbol, nazwa) VALUES (52, 94, 'MPZ1', 'C')",
              "INSERT INTO mpk (id_mpk, id_firmy, symbol, nazwa) VALUES (63, 94, 'MPK1', 'S')",
              "INSERT INTO slownik_dokumentow (id_firmy, typ, symbol) VALUES (94, 'RS', 'FVS'), (94, 'RSW', 'FVW')",
              "INSERT INTO slownik_rejestrow (id_rejestru, id_firmy, symbol, rodzaj) VALUES (74, 94, 'RS', 'S'), (75, 94, 'RSW', 'RSW')",
              "INSERT INTO dok_ksieg (id_dokumentu, id_dokumentu_alt, id_firmy, id_mpz, typ, symbol, rok, miesiac,"
              " symbol_waluty) VALUES (90, '{D0000000-0000-4000-8000-0000000000FF}', 94, 52, 'KP', 'FV', 2026, 3,"
              " 'PLN')",
              "INSERT INTO ksiegowania (id_ksiegowania_alt, id_dokumentu, id_klucz_obcy, mpz, konto, kwota_wn,"
              " transakcja) VALUES ('{C0000000-0000-4000-8000-0000000000C1}', 90,"
              " '{E0000000-0000-4000-8000-0000000000E1}', 'MPZ1', '201-1', 100000, 'WZ/1')"})
            control().exec(sql);
        // The seeding must not count as part of a test. Clearing affects the journal and leaves
        // the rows: the replacement test still counts its register after a clear.
        control().clear();
    }

    static Rejestr pelny(const char* metoda) {
        Rejestr r;
        r.metoda = metoda;
        // With both identifiers given by the caller, the reply and each parameter that carries
        // them are known in advance. inny() sets them back to null for tests that post several
        // registers.
        r.idRejestru = Value(kRejestr);
        r.idDokumentu = Value(kDokument);
        r.firma = 94;
        r.konto = "203-006125-000001";
        wartosciOdrebne(r);
        Pozycja p;
        // The VAT side names MPZ1 where the net side has MPK1. The two resolve to 52 and 63, so
        // @ID_MPK_VAT and @ID_MPK cannot be swapped unnoticed.
        p.mpkVat = "MPZ1";
        p.walutaNetto = "25.00";
        p.walutaVat = "5.75";
        r.pozycje = dravolen::testing::pozycje({p});
        r.obslugaKsiegowan = "T";
        r.ksiegowania = dravolen::testing::ksiegowania({{kKsiegowanie, "201-1", "123", "0"}});
        // Names the posting seeded under the other document. Versions before 8_7_0 get the same
        // register, yet their journals expect no API_AKTUALIZUJ_TRANSAKCJE_RS.
        r.doAktualizacji = dravolen::testing::aktualizacje({kAktualizowane});
        r.transakcjePowiazane = dravolen::testing::packet(
            dravolen::testing::field("TRANSAKCJA_POWIAZANA", dravolen::testing::kText),
            "<ROW TRANSAKCJA_POWIAZANA=\"TP/1\"/>");
        return r;
    }

    // Another register of the same kind under its own key and posting,
    // with new register and document identifiers.
    static Rejestr inny(Rejestr r, int n) {
        // Adding 100 keeps the number at three digits, so together with the nine zeros it fills
        // the last group of twelve: n = 0 ends in 100, n = 12 in 112. n must stay between 0 and
        // 899, and a value used twice in one test would repeat the key.
        const std::string nr = std::to_string(100 + n);
        r.klucz = Value("{6B1D2C3A-0000-4000-8000-000000000" + nr + "}");
        // 38 is the length of a GUID in braces: 32 digits, 4 hyphens and 2 braces. The packet must
        // still contain kKsiegowanie, so a register that has already been through here cannot be
        // passed in again.
        r.ksiegowania.replace(r.ksiegowania.find(kKsiegowanie), 38, "{A0000000-0000-4000-8000-000000000" + nr + "}");
        // A test that needs its own document identifier has to set it after this call, not before.
        r.idRejestru = r.idDokumentu = Value();
        return r;
    }
    static Rejestr rsw(Rejestr r) {
        // All three symbols change together, because they must match the dictionary rows seeded
        // for company 94: document FVW of type RSW, and register RSW of kind RSW.
        r.typ = r.symbolRejestru = "RSW";
        r.symbolDokumentu = "FVW";
        return r;
    }

    // The calls of the journal after the login, their values as text; a
    // GUID where the expectation has a new one counts as that.
    Dziennik zDziennika(const Dziennik& oczekiwany) {
        Dziennik d;
        for (const auto& e : control().journal()) {
            // Leaves out journal entries that are not procedure calls, and the login and context
            // calls, which the expected tables do not list.
            if (e.kind != "call" || e.name == "ZWROC_UZYTKOWNIKA" || e.name == "CONTEXT_INFO_USTAW") continue;
            Wywolanie w{e.name, {}};
            // Values are compared as text, so an amount of 25.00 sent by the caller is matched as
            // "25".
            for (const auto& [n, v] : e.params) w.parametry.emplace_back(n, v.debugText());
            d.push_back(std::move(w));
        }
        // Pairs the calls and parameters by position and stops at the shorter side; a difference
        // in number is left for the comparison to report. A value is masked only where the table
        // expects a new GUID, and only when it has the 38 characters of one and is neither the
        // register nor the document. Sending a known identifier in place of a fresh one therefore
        // still fails.
        for (std::size_t i = 0; i < d.size() && i < oczekiwany.size(); ++i)
            for (std::size_t j = 0; j < d[i].parametry.size() && j < oczekiwany[i].parametry.size(); ++j)
                if (oczekiwany[i].parametry[j].second == kNowyGuid && d[i].parametry[j].second.size() == 38 &&
                    d[i].parametry[j].second != kRejestr && d[i].parametry[j].second != kDokument)
                    d[i].parametry[j].second = kNowyGuid;
        return d;
    }
};

// Runs each test once per row of kWersje and adds the comparison of a recorded journal with an
// expected one.
class DziennikWersji : public WersjeRejestru, public ::testing::WithParamInterface<WersjaDziennika> {
  protected:
    // The journal against the table: the procedures in order, then each
    // call's parameters.
    void porownajDziennik(const Dziennik& oczekiwany) {
        const Dziennik dziennik = zDziennika(oczekiwany);
        // The names are compared on their own first, so a missing or extra call is shown as one
        // readable difference and not as a chain of shifted parameters.
        std::vector<std::string> nazwy, oczekiwaneNazwy;
        for (const auto& w : dziennik) nazwy.push_back(w.procedura);
        for (const auto& w : oczekiwany) oczekiwaneNazwy.push_back(w.procedura);
        // Has to stop here on a difference: the loop below indexes both journals with one counter
        // and needs them to be equally long. ASSERT leaves this helper only, not the test that
        // called it.
        ASSERT_EQ(nazwy, oczekiwaneNazwy);
        // EXPECT lets the loop go on, so one run shows each call whose parameters differ.
        for (std::size_t i = 0; i < dziennik.size(); ++i)
            EXPECT_EQ(dziennik[i].parametry, oczekiwany[i].parametry) << "call " << i << ": " << dziennik[i].procedura;
    }
};

TEST_P(DziennikWersji, FullRegisterWritesEachComponentWithItsValues) {
    const WersjaDziennika& v = GetParam();
    Odpowiedz o = wyslij(pelny(v.metoda));
    // A failed COM call leaves nothing worth comparing, so the test ends here with its message;
    // the service's own result and error text are checked after it.
    ASSERT_EQ(o.hr, 0) << o.bladCom;
    EXPECT_EQ(o.blad, "");
    EXPECT_EQ(o.wynik, 0);
    EXPECT_EQ(o.idRejestru.asString(), kRejestr);
    EXPECT_EQ(o.idDokumentu.asString(), kDokument);
    porownajDziennik(v.dziennik());
}

INSTANTIATE_TEST_SUITE_P(Wersje, DziennikWersji, ::testing::ValuesIn(kWersje),
                         [](const auto& info) {
                             // The prefix "HurtRejestrSprzedazyDodaj_" has 26 characters, so
                             // "HurtRejestrSprzedazyDodaj_8_2_0" gives "v8_2_0". The plain name
                             // has only 25, and substr(26) would throw on it; hence its separate
                             // "v1".
                             std::string n = info.param.metoda;
                             return n == "HurtRejestrSprzedazyDodaj" ? std::string("v1") : "v" + n.substr(26);
                         });

// The same register posted again under its key with pAKTUALIZUJ "T": no
// comparison; the positions' cost centres are resolved with the other
// read-only lookups, and only then the earlier register is deleted, its
// number and document going to the new one (the same profit centre).
Dziennik dziennikZastapienia(const WersjaDziennika& v) {
    // Starts from the journal of a first posting in the same version and edits it in place. The
    // steps depend on their order, since the searches below look at the journal as the earlier
    // edits left it.
    Dziennik d = v.dziennik();
    usun(d, "API_SPRAWDZ_REJESTR_SPRZ");
    // The positions' lookup leaves step 18 for the place before the deletion.
    auto pozycji = std::find_if(d.rbegin(), d.rend(), [](const Wywolanie& w) { return w.procedura == "API_ZWROC_ID_MPZ"; });
    // Copied before the erase, which removes the element and invalidates the iterator.
    const Wywolanie mpkPozycji = *pozycji;
    // A reverse iterator's base() points one element further on, so it has to be advanced once
    // before base() gives the element itself.
    d.erase(std::next(pozycji).base());
    // Finds the header's lookup, which is now the only one left for MPK1. The value at index 1 is
    // @MPZ, and checking it passes over the earlier lookup of MPZ1.
    auto mpk = std::find_if(d.begin(), d.end(), [](const Wywolanie& w) {
        return w.procedura == "API_ZWROC_ID_MPZ" && w.parametry.at(1).second == "MPK1";
    });
    // insert() returns the position of the new element, so the deletion below goes directly behind
    // it. The order becomes header's MPK1, position's MPK1, deletion.
    mpk = d.insert(std::next(mpk), mpkPozycji);
    d.insert(std::next(mpk), {"USUN_REJESTR_SPRZEDAZY",
                              {{"@ID_REJESTRU_ALT", kRejestr}, {"@ID_ROK", "41"}, {"@NUMER_REJESTRU", "Null"},
                               {"@ID_DOKUMENTU_ALT", "Null"}, {"@ID_MPZ", "Null"}}});
    // The document of the deleted register is found again; the number is kept.
    usun(d, "API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY");
    // Version 12_1_0 writes a kept number through its usual header procedure. The others switch to
    // a separate one, DODAJ_REJESTR_SPRZEDAZY_NUMER, with the same parameters.
    const bool jednaProceduraNaglowka = std::string(v.metoda) == "HurtRejestrSprzedazyDodaj_12_1_0";
    Wywolanie& naglowek = wywolanie(d, jednaProceduraNaglowka ? "DODAJ__REJESTR_SPRZEDAZY" : "DODAJ_REJESTR_SPRZEDAZY");
    if (!jednaProceduraNaglowka) naglowek.procedura = "DODAJ_REJESTR_SPRZEDAZY_NUMER";
    // The first posting left this "Null". The register it created has number 1, and the
    // replacement must pass that on.
    naglowek.z("@NUMER", "1");
    // Version 12_1_0 also asks which register the key belongs to, right after checking the key.
    // The insertion comes last because it may move the calls and end the reference to the header.
    if (jednaProceduraNaglowka)
        wstawPo(d, "API_SPRAWDZ_KLUCZE_OBCE",
                {"API_KLUCZE_OBCE_ZWROC_ID_REJESTRU", {{"@P_ID_KLUCZ_OBCY", kKlucz}, {"@P_ID_REJESTRU_ALT", "Null"}}});
    return d;
}

TEST_P(DziennikWersji, ReplacementDeletesTheEarlierRegisterAfterEveryLookup) {
    const WersjaDziennika& v = GetParam();
    Rejestr r = pelny(v.metoda);
    // Books the register that the second call is to replace. If this fails there is nothing to
    // delete, so the test stops.
    ASSERT_EQ(wyslij(r).wynik, 0);
    // Leaves only the calls of the replacement in the journal, while the booked register stays in
    // the database.
    control().clear();
    r.aktualizuj = "T";
    Odpowiedz o = wyslij(r);
    ASSERT_EQ(o.hr, 0) << o.bladCom;
    EXPECT_EQ(o.blad, "");
    // A successful replacement is reported as 90002 with an empty error text, not as 0.
    EXPECT_EQ(o.wynik, 90002);
    EXPECT_EQ(o.idDokumentu.asString(), kDokument);
    porownajDziennik(dziennikZastapienia(v));
    // One row proves that the earlier register is gone and was not joined by a second one.
    EXPECT_EQ(control().count("rejestry_sprzedazy"), 1);
}

// --- the parameter dump (10_1_0 on)

class ZrzutWersji : public WersjeRejestru {
  protected:
    void testowanie(const std::string& wartosc) {
        // Only TESTOWANIE varies between the tests; the other settings are written with it each
        // time. It must be called before the post it is meant to affect.
        writeIni("ZAPISAC_BLAD_DO_PLIKU=T\r\nTESTOWANIE=" + wartosc + "\r\nCZY_DEBUGOWANIE=N\r\nZAPISAC_LOG_DO_BAZY=N\r\n");
        // The object reads the settings when it is created.
        object->Release();
        object = new dravolen::service::KsiegowanieObiekt();
    }
    static std::string zrzut(const Rejestr& r, bool zafiskalizowany) {
        // The expected text is compared character for character, including the lines that have no
        // space after the colon. Both identifiers are fixed as [NULL], so the register must come
        // through doZrzutu() and inny(). Amounts have a decimal comma and two places, and one
        // below 1 has no leading zero: 0.50 is written as ",50".
        std::string t = "PARAMETRY:\r\n    pLogin: test\r\n    pTYP_DOKUMENTU:RS\r\n    pID_REJESTRU_ALT: [NULL]"
                        "\r\n    pID_DOKUMENTU_ALT: [NULL]\r\n    pID_KLUCZ_OBCY: " + r.klucz.asString() +
                        "\r\n    pSYMBOL_DOKUMENTU:FVS\r\n    pMIESIAC: 3\r\n    pROK: 2026"
                        "\r\n    pDATA_WYSTAWIENIA_DOK: 2026-03-13 00:00:00\r\n    pSYMBOL_REJESTRU: RS"
                        "\r\n    pMPZ: MPZ1\r\n    pMPK: MPK1\r\n    pID_FIRMY: 94\r\n    pTRANSAKCJA: FV/1/2026"
                        "\r\n    pWYROZNIK: W\r\n    pKONTO: 203-006125-000001\r\n    pKOMENTARZ: Faktura FV/1/2026"
                        "\r\n    pDATA_WYSTAWIENIA: 2026-03-15 00:00:00\r\n    pDATA_SPRZEDAZY: 2026-03-14 00:00:00"
                        "\r\n    pTERMIN_ZAPLATY: 2026-04-14 00:00:00\r\n    pKWOTA: 123,00\r\n    pWALUTA: ,50"
                        "\r\n    pSYMBOL_WALUTY: PLN\r\n    pKURS_KSIEG: 4,10\r\n    pKURS_VAT: 4,26"
                        "\r\n    pOKR_DATY_OB_PODATK: DS\r\n    pObslugaKsiegowan: T\r\n    pWERYFIKACJA: weryfikacja"
                        "\r\n    pAKTUALIZUJ: N\r\n    pSYMBOL_RODZAJU_FAKTURY: FK\r\n    pSPRZEDAWCA: Jan Nowak";
        // The flag has its line between the seller and the positions, and shows the caller's "t"
        // as given, although the header receives True for it.
        if (zafiskalizowany) t += "\r\n    pZafiskalizowany: t";
        return t + "\r\n    pPozycje: " + r.pozycje + "\r\n    pKsiegowania: " + r.ksiegowania +
               "\r\n    pTransakcjePowiazane: " + r.transakcjePowiazane +
               "\r\n    pKsiegowaniaDoAktualizacji: " + r.doAktualizacji;
    }
    Rejestr doZrzutu(const char* metoda) {
        Rejestr r = pelny(metoda);
        r.idRejestru = Value();
        // Amounts are held in ten-thousandths, so 5000 is 0.50, the case without a leading zero.
        // The rate below, 42599, is 4.2599 and appears rounded as 4,26.
        r.waluta = 5000;
        r.kursVat = 42599;  // a rate shows two of its four decimals
        r.weryfikacja = "weryfikacja";
        return r;
    }
};

TEST_F(ZrzutWersji, WrittenAfterTheLoginWithEachVersionsLines) {
    // The lower-case letter has to switch the dump on as well; the later tests use the capital.
    testowanie("t");
    int n = 0;
    for (const auto& [metoda, zafiskalizowany] : {std::pair{"HurtRejestrSprzedazyDodaj_10_1_0", false},
                                                  std::pair{"HurtRejestrSprzedazyDodaj_11_5_0", true},
                                                  std::pair{"HurtRejestrSprzedazyDodaj_12_1_0", true}}) {
        SCOPED_TRACE(metoda);
        // Each version posts under its own key, since all three go into the same database. inny()
        // also clears the document identifier, which the expected text needs.
        Rejestr r = inny(doZrzutu(metoda), n++);
        // The log grows over the loop. Searching from its earlier length keeps a previous
        // version's entry from satisfying the check.
        const std::string bylo = log();
        Odpowiedz o = wyslij(r);
        EXPECT_EQ(o.wynik, 0) << o.blad;
        const std::string wpis = cp(("(" + std::string(metoda) + ") - " + zrzut(r, zafiskalizowany)).c_str());
        EXPECT_NE(log().find(wpis, bylo.size()), std::string::npos) << log().substr(bylo.size());
    }
}

TEST_F(ZrzutWersji, NoneWithoutTheSettingBeforeTenOneOrBeforeTheLogin) {
    struct Przypadek {
        const char *metoda, *testowanie, *aktualizuj, *login;
    };
    int n = 0;
    // Each case differs from a dumping call in one point: the setting is off or empty, the version
    // is older than 10_1_0, the update flag is not a known letter, or the login is unknown. The
    // last two use 12_1_0 with the setting on, so only the early end of the call can explain the
    // missing dump.
    for (const Przypadek& c : {Przypadek{"HurtRejestrSprzedazyDodaj_10_1_0", "N", "N", "test"},
                               Przypadek{"HurtRejestrSprzedazyDodaj_11_5_0", "", "N", "test"},
                               Przypadek{"HurtRejestrSprzedazyDodaj_9_6_0", "T", "N", "test"},
                               Przypadek{"HurtRejestrSprzedazyDodaj", "T", "N", "test"},
                               Przypadek{"HurtRejestrSprzedazyDodaj_12_1_0", "T", "X", "test"},
                               Przypadek{"HurtRejestrSprzedazyDodaj_12_1_0", "T", "N", "nieznany"}}) {
        SCOPED_TRACE(std::string(c.metoda) + " " + c.testowanie + " " + c.aktualizuj + " " + c.login);
        testowanie(c.testowanie);
        Rejestr r = doZrzutu(c.metoda);
        r.aktualizuj = c.aktualizuj;
        r.login = c.login;
        // The reply is left unchecked, since only the absence of the dump matters here.
        wyslij(inny(r, n++));
        // Looks through the whole log and not just its new part, because none of the cases may
        // write a dump.
        EXPECT_EQ(log().find("PARAMETRY:"), std::string::npos);
    }
}

TEST_F(ZrzutWersji, AValueTheDumpCannotWriteIsLoggedAndTheCallGoesOn) {
    testowanie("T");
    Rejestr r = doZrzutu("HurtRejestrSprzedazyDodaj_11_5_0");
    r.dataDokumentu = 3000000.0;  // beyond the last date the dump can write
    wyslij(r);
    // The failure is logged under the method's name as a problem with writing the parameters, and
    // it must not stop the posting itself.
    EXPECT_NE(log().find(cp("(HurtRejestrSprzedazyDodaj_11_5_0) - Wystąpił błąd podczas zapisywania parametrów -> ")),
              std::string::npos);
    EXPECT_EQ(control().calls("ZWROC_ID_ROK").size(), 1u);  // the call went on past the version check
}

// A PLN document is taken from the lookup only when it also counts one.
TEST_F(WersjeRejestru, APLNLookupThatCountsNoneLeavesTheCallersDocument) {
    for (const char* metoda : {"HurtRejestrSprzedazyDodaj_8_7_0", "HurtRejestrSprzedazyDodaj_9_6_0"}) {
        SCOPED_TRACE(metoda);
        control().clear();
        // The version decides both the name of the lookup and the prefix of its parameters: "@P_"
        // from 9_1_0 on, "@" before it.
        const bool waluta = std::string(metoda).ends_with("9_6_0");
        const std::string pre = waluta ? "@P_" : "@";
        // The forced answer names a document but reports a count of 0. A service that looked at
        // the identifier alone would take it over and put the wrong document on the header.
        control().forceAnswer(waluta ? "API_ZWROC_DOKUMENT_WALUTA" : "API_ZWROC_DOKUMENT_NR_OBCY", 1,
                              {0, {{pre + "ID_DOKUMENTU_ALT", Value("{D0000000-0000-4000-8000-0000000007A1}")},
                                   {pre + "ILOSC", Value(0)}}, {}});
        // The bool serves as the number, giving the two registers keys that end in 100 and 101.
        Rejestr r = inny(pelny(metoda), waluta);
        // Set after inny(), which has just cleared it. This is the identifier the header must
        // still carry.
        r.idDokumentu = Value(kDokument);
        wyslij(r);
        auto naglowek = control().calls("DODAJ_REJESTR_SPRZEDAZY");
        ASSERT_EQ(naglowek.size(), 1u);
        EXPECT_EQ(naglowek[0].param("@ID_DOKUMENTU_ALT").asString(), kDokument);
    }
}

// --- the seller and the fiscalisation flag

TEST_F(WersjeRejestru, EmptySellerIsSentAsEmptyTextForBothKinds) {
    for (bool wewnetrzny : {false, true}) {
        SCOPED_TRACE(wewnetrzny ? "RSW" : "RS");
        control().clear();
        Rejestr r = inny(pelny("HurtRejestrSprzedazyDodaj_10_1_0"), wewnetrzny);
        // RSW registers are written by another header procedure, so the seller has to be tested
        // for both kinds.
        if (wewnetrzny) r = rsw(r);
        r.sprzedawca = "";
        Odpowiedz o = wyslij(r);
        ASSERT_EQ(o.wynik, 0) << o.blad;
        auto seller = control().calls("API_UZUPELNIJ_SPRZEDAWCE");
        ASSERT_EQ(seller.size(), 1u);
        // Checking the kind tells an empty text from a null, which asString() alone may not show.
        EXPECT_EQ(seller[0].param("@P_SPRZEDAWCA").kind(), dravolen::ValueKind::String);
        EXPECT_EQ(seller[0].param("@P_SPRZEDAWCA").asString(), "");
        // The register had no identifier in the request, so the one from the reply is compared. It
        // shows that the seller is attached to the register and not to its document.
        EXPECT_EQ(seller[0].param("@P_ID_DOKUMENTU_ALT").asString(), o.idRejestru.asString());
        EXPECT_EQ(jedna("SELECT sprzedawca FROM rejestry_sprzedazy WHERE id_rejestru_alt = ?", {o.idRejestru})
                      .asString(),
                  "");
    }
}

TEST_F(WersjeRejestru, FiscalisationFlagOnlyForTAndOnlyOnRSHeaders) {
    // Only the single letter T, in either case, sets the flag. "TAK" and " T" show that neither
    // the first letter alone nor a trimmed value is enough.
    const std::pair<const char*, const char*> przypadki[] = {
        {"T", "True"}, {"t", "True"}, {"", "False"}, {"N", "False"}, {"TAK", "False"}, {" T", "False"}};
    // Runs on across both methods: the twelve posts use 0 to 11, and the RSW register after the
    // loop takes 12.
    int n = 0;
    for (const char* metoda : {"HurtRejestrSprzedazyDodaj_11_5_0", "HurtRejestrSprzedazyDodaj_12_1_0"})
        for (const auto& [flaga, wartosc] : przypadki) {
            SCOPED_TRACE(std::string(metoda) + " '" + flaga + "'");
            control().clear();
            Rejestr r = inny(pelny(metoda), n++);
            r.zafiskalizowany = flaga;
            ASSERT_EQ(wyslij(r).wynik, 0);
            const char* naglowek = std::string(metoda).ends_with("12_1_0") ? "DODAJ__REJESTR_SPRZEDAZY"
                                                                           : "DODAJ_REJESTR_SPRZEDAZY";
            EXPECT_EQ(control().calls(naglowek).at(0).param("@P_RSK_ZAFISKALIZOWANY").debugText(), wartosc);
        }
    control().clear();
    Rejestr r = rsw(inny(pelny("HurtRejestrSprzedazyDodaj_12_1_0"), n));
    r.zafiskalizowany = "T";
    ASSERT_EQ(wyslij(r).wynik, 0);
    // The parameter must be absent altogether; sending it as False would also be wrong. at(0)
    // throws if the RSW header was never written, so the check cannot pass on a missing call.
    EXPECT_FALSE(control().calls("DODAJ_REJESTR_SPRZEDAZY_WEW").at(0).hasParam("@P_RSK_ZAFISKALIZOWANY"));
}

// --- the versions before 9_6_0

TEST_F(WersjeRejestru, OlderVersionsBookAPartlyDatedCorrectionAndPositionsWithoutCurrencyFields) {
    // Declares the position fields by hand and leaves out the currency ones, so the older versions
    // must manage without them.
    const std::string pola = dravolen::testing::field("KWOTA_NETTO", dravolen::testing::kMoney) +
                             dravolen::testing::field("KWOTA_VAT", dravolen::testing::kMoney) +
                             dravolen::testing::field("KONTO_NETTO", dravolen::testing::kText) +
                             dravolen::testing::field("KONTO_VAT", dravolen::testing::kText) +
                             dravolen::testing::field("SYMBOL_ST_VAT", dravolen::testing::kText) +
                             dravolen::testing::field("MPK_NETTO", dravolen::testing::kText) +
                             dravolen::testing::field("MPK_VAT", dravolen::testing::kText) +
                             dravolen::testing::field("KOMENTARZ_NETTO", dravolen::testing::kText) +
                             dravolen::testing::field("KOMENTARZ_VAT", dravolen::testing::kText) +
                             dravolen::testing::field("ID_MPK_NETTO", "fieldtype=\"i4\"") +
                             dravolen::testing::field("ID_MPK_VAT", "fieldtype=\"i4\"");
    int n = 0;
    for (const char* metoda : {"HurtRejestrSprzedazyDodaj", "HurtRejestrSprzedazyDodaj_8_2_0",
                               "HurtRejestrSprzedazyDodaj_8_7_0", "HurtRejestrSprzedazyDodaj_9_1_0"}) {
        SCOPED_TRACE(metoda);
        Rejestr r = inny(pelny(metoda), n++);
        r.wyroznik = "OUFK";
        // With both confirmation dates null the correction is only partly dated. The versions
        // before 9_6_0 accept that, and the last part of the test expects -1 from 9_6_0.
        r.dataPotwKor = r.dataPotwKorKlient = Value();
        r.pozycje = dravolen::testing::packet(
            pola, "<ROW KWOTA_NETTO=\"-100\" KWOTA_VAT=\"-23\" KONTO_NETTO=\"700\" KONTO_VAT=\"221\" SYMBOL_ST_VAT=\"23\""
                  " MPK_NETTO=\"MPK1\" MPK_VAT=\"\" KOMENTARZ_NETTO=\"k\" KOMENTARZ_VAT=\"v\"/>");
        // In ten-thousandths this is -123, the sum of the position's -100 net and -23 VAT.
        r.kwota = -1230000;
        Odpowiedz o = wyslij(r);
        EXPECT_EQ(o.wynik, 0) << o.blad;
        EXPECT_EQ(o.blad, "");
    }
    // Version 9_6_0 refuses the same correction.
    Rejestr r = inny(pelny("HurtRejestrSprzedazyDodaj_9_6_0"), n);
    r.wyroznik = "OUFK";
    r.dataPotwKor = r.dataPotwKorKlient = Value();
    r.pozycje = dravolen::testing::pozycje({Pozycja{"-100.00", "-23.00", "700", "221", "MPK1", "", "", ""}});
    EXPECT_EQ(wyslij(r).wynik, -1);
}

TEST_F(WersjeRejestru, OlderVersionsLookUpOnlyPLNAndGiveANewDocumentTheCallersRate) {
    int n = 0;
    for (const char* metoda : {"HurtRejestrSprzedazyDodaj", "HurtRejestrSprzedazyDodaj_8_7_0",
                               "HurtRejestrSprzedazyDodaj_9_1_0"})
        for (const char* waluta : {"pln", "EUR"}) {
            SCOPED_TRACE(std::string(metoda) + " " + waluta);
            control().clear();
            Rejestr r = inny(pelny(metoda), n);
            // Key and document take the same n, which is raised only here. The six posts get
            // documents ending in 310 to 315, so none meets a document left by an earlier one.
            r.idDokumentu = Value("{D0000000-0000-4000-8000-0000000003" + std::to_string(10 + n++) + "}");
            // The lower-case "pln" is treated like a foreign currency, which shows that the symbol
            // is compared exactly, case included.
            r.symbolWaluty = waluta;
            Odpowiedz o = wyslij(r);
            ASSERT_EQ(o.wynik, 0) << o.blad;
            // Both lookup names are checked, because 9_1_0 uses a different one from the versions
            // before it.
            EXPECT_TRUE(control().calls("API_ZWROC_DOKUMENT_NR_OBCY").empty());
            EXPECT_TRUE(control().calls("API_ZWROC_DOKUMENT_WALUTA").empty());
            auto dokument = control().calls("API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY");
            ASSERT_EQ(dokument.size(), 1u);
            EXPECT_EQ(dokument[0].param("@ID_DOKUMENTU_ALT").asString(), r.idDokumentu.asString());
            // With no lookup made, the document is created under the caller's identifier and with
            // the caller's rate.
            EXPECT_EQ(dokument[0].param("@KURS").debugText(), "4.1234");
            EXPECT_EQ(o.idDokumentu.asString(), r.idDokumentu.asString());
        }
}

TEST_F(WersjeRejestru, PLNDocumentFoundByTheLookupIsUsedWithoutARate) {
    // The row agrees with the register in company, MPZ, type, symbol, year, month and currency, so
    // that the lookup can find it.
    control().exec("INSERT INTO dok_ksieg (id_dokumentu_alt, id_firmy, id_mpz, typ, symbol, rok, miesiac, symbol_waluty)"
                   " VALUES ('{D0000000-0000-4000-8000-0000000004A1}', 94, 52, 'RS', 'FVS', 2026, 3, 'PLN')");
    Rejestr r = pelny("HurtRejestrSprzedazyDodaj_8_2_0");
    // With no identifiers in the request, the one in the reply can only have come from the lookup.
    r.idRejestru = r.idDokumentu = Value();
    Odpowiedz o = wyslij(r);
    ASSERT_EQ(o.wynik, 0) << o.blad;
    EXPECT_EQ(o.idDokumentu.asString(), "{D0000000-0000-4000-8000-0000000004A1}");
    // A found document is not created again, and that call is the one that would have carried the
    // rate.
    EXPECT_TRUE(control().calls("API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY").empty());
}

TEST_F(WersjeRejestru, FirstVersionCutsThePostingCommentToItsWidth) {
    const std::string komentarz(60, 'k');
    // The second case is the control: the same 60 characters must pass through version 8_2_0
    // whole, so the cut to 30 belongs to the first version alone. The widths also serve as
    // distinct numbers for inny().
    for (const auto& [metoda, szerokosc] : {std::pair{"HurtRejestrSprzedazyDodaj", 30u},
                                            std::pair{"HurtRejestrSprzedazyDodaj_8_2_0", 60u}}) {
        SCOPED_TRACE(metoda);
        control().clear();
        Rejestr r = inny(pelny(metoda), szerokosc);
        // The replaced text KOMENTARZ="FV/1" is 16 characters long, quotes included. Only the
        // posting's comment changes; that of the register stays as it was.
        r.ksiegowania.replace(r.ksiegowania.find("KOMENTARZ=\"FV/1\""), 16, "KOMENTARZ=\"" + komentarz + "\"");
        ASSERT_EQ(wyslij(r).wynik, 0);
        EXPECT_EQ(control().calls("API_DODAJ_KSIEGOWANIE_RS").at(0).param("@KOMENTARZ").asString(),
                  komentarz.substr(0, szerokosc));
    }
}

TEST_F(WersjeRejestru, CustomersConfirmationDateOfNineOneReachesOnlyTheRSHeader) {
    Rejestr r = rsw(inny(pelny("HurtRejestrSprzedazyDodaj_9_1_0"), 0));
    ASSERT_EQ(wyslij(r).wynik, 0);
    // Goes through the whole journal, so the date may not turn up in any other call either.
    for (const auto& e : control().journal())
        EXPECT_FALSE(e.hasParam("@P_DATA_POTW_KOR_KLIENT")) << e.name;
    // Makes sure the RSW header was really written; without it the loop above would prove nothing.
    EXPECT_EQ(control().calls("DODAJ_REJESTR_SPRZEDAZY_WEW").size(), 1u);
}

// --- 12_1_0: the register to replace found by its key

class ZamianaPoKluczu : public WersjeRejestru {
  protected:
    // Books the register that the test then replaces, under kRejestr and the common key, and
    // clears the journal so that only the second call is counted. The document is left to the
    // service.
    Odpowiedz zaksieguj(const char* typ) {
        Rejestr r = pelny("HurtRejestrSprzedazyDodaj_12_1_0");
        if (std::string(typ) == "RSW") r = rsw(r);
        r.idDokumentu = Value();
        Odpowiedz o = wyslij(r);
        EXPECT_EQ(o.wynik, 0) << o.blad;
        control().clear();
        return o;
    }
    // Builds the second request with the same key but a register identifier of the test's choice.
    // The key is what makes it a replacement, so it must not go through inny().
    Rejestr ponownie(const char* typ, const char* id) {
        Rejestr r = pelny("HurtRejestrSprzedazyDodaj_12_1_0");
        if (std::string(typ) == "RSW") r = rsw(r);
        r.idRejestru = Value(id);
        r.idDokumentu = Value();
        r.aktualizuj = "T";
        return r;
    }
};

TEST_F(ZamianaPoKluczu, AnRSRegisterIsReplacedUnderTheIdentifierItWasBookedWith) {
    zaksieguj("RS");
    // The caller gives an identifier ending in B9, while the register was booked under kRejestr.
    // The service has to follow the key, and the checks below expect kRejestr in the reply, the
    // deletion and the new header.
    Odpowiedz o = wyslij(ponownie("RS", "{B0000000-0000-4000-8000-0000000000B9}"));
    EXPECT_EQ(o.wynik, 90002) << o.blad;
    EXPECT_EQ(o.idRejestru.asString(), kRejestr);
    EXPECT_EQ(control().calls("API_KLUCZE_OBCE_ZWROC_ID_REJESTRU").size(), 1u);
    EXPECT_EQ(control().calls("USUN_REJESTR_SPRZEDAZY").at(0).param("@ID_REJESTRU_ALT").asString(), kRejestr);
    auto naglowek = control().calls("DODAJ__REJESTR_SPRZEDAZY");
    ASSERT_EQ(naglowek.size(), 1u);
    EXPECT_EQ(naglowek[0].param("@ID_REJESTRU_ALT").asString(), kRejestr);
    EXPECT_EQ(naglowek[0].param("@NUMER").asInt(), 1);  // the same profit centre keeps the number
    EXPECT_EQ(control().count("rejestry_sprzedazy"), 1);
    // Together with the total of one, this shows that the surviving row has the original
    // identifier and none was stored under B9.
    EXPECT_EQ(ile("SELECT count(*) FROM rejestry_sprzedazy WHERE id_rejestru_alt = ?", {Value(kRejestr)}), 1);
}

TEST_F(ZamianaPoKluczu, AnRSWRegisterIsReplacedUnderTheCallersIdentifierWithoutALookup) {
    zaksieguj("RSW");
    // No lookup corrects the identifier for this kind, so the caller passes the one it was booked
    // with.
    Odpowiedz o = wyslij(ponownie("RSW", kRejestr));
    EXPECT_EQ(o.wynik, 90002) << o.blad;
    EXPECT_TRUE(control().calls("API_KLUCZE_OBCE_ZWROC_ID_REJESTRU").empty());
    EXPECT_EQ(control().calls("USUN_REJESTR_SPRZEDAZY_WEW").size(), 1u);
}

TEST_F(ZamianaPoKluczu, AKeyWithoutARegisterEndsTheCallWithNothingDeletedOrWritten) {
    zaksieguj("RS");
    // Keeps the key itself but takes away its register, so the service recognises the key and then
    // gets a null identifier for it.
    control().exec("UPDATE klucze_obce SET id_rejestru_alt = NULL");
    const std::int64_t rejestry = control().count("rejestry_sprzedazy");
    Odpowiedz o = wyslij(ponownie("RS", "{B0000000-0000-4000-8000-0000000000B9}"));
    EXPECT_EQ(o.wynik, -1);
    // The null cannot be turned into text, and that conversion message reaches the caller behind
    // the name of the failed step.
    EXPECT_EQ(o.blad, "Błąd podczas sprawdzania kluczy obcych -> Could not convert variant of type (Null) into type "
                      "(String)");
    EXPECT_TRUE(o.idRejestru.isNull());
    EXPECT_TRUE(control().calls("USUN_REJESTR_SPRZEDAZY").empty());
    EXPECT_TRUE(control().calls("DODAJ__REJESTR_SPRZEDAZY").empty());
    // The import log is written before the header in a normal posting, so its absence shows that
    // the call ended ahead of the first write.
    EXPECT_TRUE(control().calls("LOG_IMPORT_REJESTRY_SPRZEDAZY").empty());
    EXPECT_EQ(control().count("rejestry_sprzedazy"), rejestry);
}

}  // namespace
