// The sales register posted by one procedure: the one call of each version
// with every parameter, the database log, the message handed back, and the
// register booked for real, read back as a step-by-step posting reads.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "service/jedna_procedura.h"
#include "tests/sprzedaz/sprzedaz_fixture.h"
#include "tests/support/wywolanie.h"

namespace {

using namespace dravolen::testing;
using dravolen::Value;


// Posts sales registers through the object's one-procedure methods and follows each to the end:
// the recorded procedure call, the database log call, the answer handed back and the rows booked.
// A table of versions says which parameters each method appends and whether it writes the database
// log, and the parameterised tests derive their expectations from it. The register built by
// pelny() also serves the 13_3_0 tests, with a few fields changed. wyslij sends a whole register,
// while wywolaj is used where the way an argument is passed matters. A test that writes new
// settings replaces the object too.
struct WersjaHurt {
    const char* metoda;
    // The flags stand in the order in which the parameters are appended, and the test adds them to
    // its expected list in that same order.
    bool platnosc, typFaktury, komunikat, xml;  // the parameters appended after pDATA_DOSTAWY
    bool logBazy;
    const char* szerokoscKomentarza;  // of @P_KOMENTARZ
};

// GoogleTest finds this overload through the argument's type and prints the method's name for a
// failing case instead of the bytes of the struct.
void PrintTo(const WersjaHurt& c, std::ostream* os) { *os << c.metoda; }

// The parameters only grow from version to version: 15_3_0 adds the payment kind, 16_6_0 the
// invoice type and the message, 18_2_0 the XML. The database log goes the other way and ends with
// 15_3_0.
const WersjaHurt kWersjeHurt[] = {
    {"HurtRejestrSprzedazyDodaj_13_5_0", false, false, false, false, true, "30"},
    {"HurtRejestrSprzedazyDodaj_14_2_0", false, false, false, false, true, "30"},
    {"HurtRejestrSprzedazyDodaj_15_3_0", true, false, false, false, true, "90"},
    {"HurtRejestrSprzedazyDodaj_16_6_0", true, true, true, false, false, "90"},
    {"HurtRejestrSprzedazyDodaj_18_2_0", true, true, true, true, false, "90"},
};

// SprzedazWersji13_3_0 derives from this fixture and uses TEST_F, where GetParam() has no value to
// give. The helpers therefore take the method or procedure name as an argument and must not ask
// for the parameter themselves.
class SprzedazHurt : public SprzedazTest, public ::testing::WithParamInterface<WersjaHurt> {
  protected:
    // The ini is written first and the object replaced after it, so the new object starts with
    // these settings. The small t in ZAPISAC_LOG_DO_BAZY is enough to switch the log on.
    void zLogiemBazy() {
        writeIni("ZAPISAC_BLAD_DO_PLIKU=T\r\nTESTOWANIE=N\r\nCZY_DEBUGOWANIE=N\r\nZAPISAC_LOG_DO_BAZY=t\r\n");
        object->Release();
        object = new dravolen::service::KsiegowanieObiekt();
    }
    // A full register with every value apart from every other.
    static Rejestr pelny(const char* metoda) {
        Rejestr r;
        r.metoda = metoda;
        r.idRejestru = Value("{B0000000-0000-4000-8000-0000000000C7}");
        r.klucz = Value("{6B1D2C3A-0000-4000-8000-0000000000A1}");
        // The fields below are set after this call, so their values stand whatever it filled in.
        wartosciOdrebne(r);
        r.dataDostawy = Value(dravolen::DateTime{oleDate(2026, 3, 19)});
        // Flags reach the procedure letter for letter: this n is expected as n, not as N.
        r.korektaZbiorcza = "n";
        r.rodzajPlatnosci = "przelew";
        r.typFaktury = "VA";
        r.daneXml = "<dane/>";
        // The caller's own text, there to show what becomes of it: a successful call replaces it,
        // and a refused or raising call leaves it.
        r.komunikat = "od wywołującego";
        r.obslugaKsiegowan = "T";
        r.ksiegowania = ksiegowania({{"{A0000000-0000-4000-8000-0000000000A1}", "201-1", "123", "0"}});
        return r;
    }
    // The one call's parameters as text.
    std::vector<std::pair<std::string, std::string>> parametry(const char* procedura) {
        auto calls = control().calls(procedura);
        EXPECT_EQ(calls.size(), 1u) << procedura;
        std::vector<std::pair<std::string, std::string>> out;
        if (calls.empty()) return out;
        for (const auto& [n, v] : calls[0].params) out.emplace_back(n, v.debugText());
        return out;
    }
};

TEST_P(SprzedazHurt, OneCallWithEveryParameterAndTheRegisterBookedForReal) {
    const WersjaHurt& v = GetParam();
    zLogiemBazy();
    Rejestr r = pelny(v.metoda);
    Odpowiedz o = wyslij(r);
    ASSERT_EQ(o.hr, 0) << o.bladCom;
    EXPECT_EQ(o.blad, "");
    EXPECT_EQ(o.wynik, 0);
    // The in/out identifiers come back as they went.
    EXPECT_EQ(o.idRejestru.asString(), r.idRejestru.asString());
    EXPECT_TRUE(o.idDokumentu.isNull());

    // The part common to the table's versions, ending at the delivery date; what a version adds
    // comes after it.
    std::vector<std::pair<std::string, std::string>> oczekiwane = {
        {"@P_ID_REJESTRU_ALT", r.idRejestru.asString()}, {"@P_ID_KLUCZ_OBCY", r.klucz.asString()},
        {"@P_TYP_DOKUMENTU", "RS"}, {"@P_ID_DOKUMENTU_ALT", "Null"}, {"@P_SYMBOL_DOKUMENTU", "FVS"},
        {"@P_ROK_EWIDENCJI", "2026"}, {"@P_MIESIAC_EWIDENCJI", "3"}, {"@P_DATA_WYSTAWIENIA_DOK", "2026-03-13"},
        {"@P_ID_FIRMY", "1"}, {"@P_MPZ", "MPZ1"}, {"@P_MPK", "MPK1"}, {"@P_SYMBOL_REJESTRU", "RS"},
        {"@P_TRANSAKCJA", "FV/1/2026"}, {"@P_WYROZNIK", "W"}, {"@P_KOREKTA", "KOR/1"}, {"@P_KONTO_BRUTTO", "201-1"},
        {"@P_KOMENTARZ", "Faktura FV/1/2026"}, {"@P_DATA_WYSTAWIENIA", "2026-03-15"},
        {"@P_DATA_SPRZEDAZY", "2026-03-14"}, {"@P_DATA_OB_PODATK", "2026-03-16"},
        // The decided pairing: crossed.
        {"@P_DATA_POTW_KOR", "2026-03-18"}, {"@P_DATA_POTW_KOR_KLIENT", "2026-03-17"},
        {"@P_TERMIN_ZAPLATY", "2026-04-14"}, {"@P_KWOTA_BRUTTO", "123"}, {"@P_WALUTA_BRUTTO", "30"},
        {"@P_SYMBOL_WALUTY", "PLN"}, {"@P_KURS_KSIEG", "4.1"}, {"@P_KURS_VAT", "4.2"},
        {"@P_OKR_DATY_OB_PODATK", "DS"}, {"@P_OBSLUGA_KSIEGOWAN", "T"}, {"@P_WERYFIKACJA", "N"},
        {"@P_AKTUALIZUJ", "N"}, {"@P_SYMBOL_RODZAJU_FAKTURY", "FK"}, {"@P_SPRZEDAWCA", "Jan Nowak"},
        {"@P_ZAFISKALIZOWANY", "t"}, {"@P_KOREKTA_ZBIORCZA", "n"}, {"@P_POZYCJE", r.pozycje},
        {"@P_KSIEGOWANIA", r.ksiegowania}, {"@P_TRANSAKCJE_POWIAZANE", ""}, {"@P_KSIEGOWANIA_DO_AKTUALIZACJI", ""},
        {"@P_DATA_DOSTAWY", "2026-03-19"}};
    if (v.platnosc) oczekiwane.emplace_back("@P_RODZAJ_PLATNOSCI", "przelew");
    if (v.typFaktury) oczekiwane.emplace_back("@P_TYP_FAKTURY", "VA");
    // Null is sent although the register carries the caller's text: the parameter only brings an
    // answer back.
    if (v.komunikat) oczekiwane.emplace_back("@P_KOMUNIKAT_Z_KSIEGOWAN", "Null");
    if (v.xml) oczekiwane.emplace_back("@P_DANE_XML", "<dane/>");
    EXPECT_EQ(parametry("DODAJ_REJESTR_SPRZEDAZY_HURT"), oczekiwane);

    // No transaction commands around the call.
    for (const auto& e : control().journal()) EXPECT_NE(e.op, "BEGIN") << e.name;

    // The database log, each date under its namesake.
    if (v.logBazy) {
        // This is not the call's list in small letters. The confirmation dates are not crossed,
        // @p_okr_daty_ob_podatk holds D where the call has DS, and @p_korekta_zbiorcza comes last
        // instead of standing before the items.
        const std::vector<std::pair<std::string, std::string>> oczekiwanyLog = {
            {"@p_id_rejestru_alt", r.idRejestru.asString()}, {"@p_id_klucz_obcy", r.klucz.asString()},
            {"@p_typ_dokumentu", "RS"}, {"@p_id_dokumentu_alt", "Null"}, {"@p_symbol_dokumentu", "FVS"},
            {"@p_rok_ewidencji", "2026"}, {"@p_miesiac_ewidencji", "3"}, {"@p_data_wystawienia_dok", "2026-03-13"},
            {"@p_id_firmy", "1"}, {"@p_mpz", "MPZ1"}, {"@p_mpk", "MPK1"}, {"@p_symbol_rejestru", "RS"},
            {"@p_transakcja", "FV/1/2026"}, {"@p_wyroznik", "W"}, {"@p_korekta", "KOR/1"}, {"@p_konto_brutto", "201-1"},
            {"@p_komentarz", "Faktura FV/1/2026"}, {"@p_data_wystawienia", "2026-03-15"},
            {"@p_data_sprzedazy", "2026-03-14"}, {"@p_data_ob_podatk", "2026-03-16"},
            // Each confirmation date under its namesake.
            {"@p_data_potw_kor", "2026-03-17"}, {"@p_data_potw_kor_klient", "2026-03-18"},
            {"@p_termin_zaplaty", "2026-04-14"}, {"@p_kwota_brutto", "123"}, {"@p_waluta_brutto", "30"},
            {"@p_symbol_waluty", "PLN"}, {"@p_kurs_ksieg", "4.1"}, {"@p_kurs_vat", "4.2"},
            {"@p_okr_daty_ob_podatk", "D"}, {"@p_obsluga_ksiegowan", "T"}, {"@p_weryfikacja", "N"},
            {"@p_aktualizuj", "N"}, {"@p_symbol_rodzaju_faktury", "FK"}, {"@p_sprzedawca", "Jan Nowak"},
            {"@p_zafiskalizowany", "t"}, {"@p_pozycje", r.pozycje}, {"@p_ksiegowania", r.ksiegowania},
            {"@p_transakcje_powiazane", ""}, {"@p_ksiegowania_do_aktualizacji", ""},
            {"@p_data_dostawy", "2026-03-19"}, {"@p_korekta_zbiorcza", "n"}};
        EXPECT_EQ(parametry("log_hurt_rejestry_sprzedazy_dodaj"), oczekiwanyLog);
        EXPECT_EQ(control().count("log_hurt_rejestry_sprzedazy"), 1);
    } else {
        EXPECT_TRUE(control().calls("log_hurt_rejestry_sprzedazy_dodaj").empty());
    }

    // The message: handed back by the versions that have it.
    if (v.komunikat) {
        // rfind with position 0 matches only at the very start, so this is a test for a prefix;
        // what follows the identifier is left open.
        EXPECT_EQ(o.komunikat.rfind("Zaksięgowano rejestr " + r.idRejestru.asString(), 0), 0u) << o.komunikat;
    }

    // Read back with the query of a step-by-step posting.
    auto header = control().query(
        "SELECT rodzaj, numer, konto, kwota, data_potw_kor, data_potw_kor_klient, sprzedawca, zafiskalizowany"
        " FROM rejestry_sprzedazy WHERE id_rejestru_alt = ?",
        {r.idRejestru});
    ASSERT_EQ(header.rows.size(), 1u);
    EXPECT_EQ(header.rows[0][0].asString(), "RS");
    EXPECT_EQ(header.rows[0][1].asInt(), 1);
    EXPECT_EQ(header.rows[0][2].asString(), "201-1");
    // The dates are crossed twice and end up right. The register's 17 March travels in
    // @P_DATA_POTW_KOR_KLIENT, and the procedure stores it as data_potw_kor. Uncrossing the call
    // alone would swap the two columns.
    EXPECT_DOUBLE_EQ(header.rows[0][4].asDouble(), oleDate(2026, 3, 17));
    EXPECT_DOUBLE_EQ(header.rows[0][5].asDouble(), oleDate(2026, 3, 18));
    EXPECT_EQ(header.rows[0][6].asString(), "Jan Nowak");
    // The flag sent as a small t is stored as 1.
    EXPECT_EQ(header.rows[0][7].asInt(), 1);
    EXPECT_EQ(ile("SELECT count(*) FROM pozycje_rejestru_sprzedazy p JOIN rejestry_sprzedazy r"
                  " ON r.id_rejestru = p.id_rejestru WHERE r.id_rejestru_alt = ?",
                  {r.idRejestru}),
              1);
    EXPECT_EQ(ile("SELECT count(*) FROM klucze_obce WHERE id_klucz_obcy = ? AND id_rejestru_alt = ?",
                  {r.klucz, r.idRejestru}),
              1);
    // The foreign key joins the parts: its own row points to the register, and the posting carries
    // both the key and the register's identifier as id_powiazania.
    EXPECT_EQ(ile("SELECT count(*) FROM ksiegowania WHERE id_klucz_obcy = ? AND id_powiazania = ?",
                  {r.klucz, r.idRejestru}),
              1);
    EXPECT_FALSE(modul().conn.connected());
}

TEST_P(SprzedazHurt, AnswersPassThroughAndARaisingCallRollsBack) {
    const WersjaHurt& v = GetParam();
    Rejestr r = pelny(v.metoda);
    ASSERT_EQ(wyslij(r).wynik, 0);
    // The same key again: the procedure's 90001 with an empty pblad.
    control().clear();
    Odpowiedz o = wyslij(r);
    EXPECT_EQ(o.wynik, 90001);
    EXPECT_EQ(o.blad, "");
    // Replaced under its key: 90002.
    r.aktualizuj = "T";
    o = wyslij(r);
    EXPECT_EQ(o.wynik, 90002) << o.blad;
    // Two postings went through under one key, yet one register remains: the second replaced the
    // first.
    EXPECT_EQ(control().count("rejestry_sprzedazy"), 1);
    // A forced -1 passes through as well.
    control().clear();
    control().forceAnswer("DODAJ_REJESTR_SPRZEDAZY_HURT", 1, {-1, {}, {}});
    o = wyslij(r);
    EXPECT_EQ(o.wynik, -1);
    // Here -1 is the procedure's own result and comes without a text. The raising call below also
    // ends in -1 but fills blad, so the number alone does not tell the two apart.
    EXPECT_EQ(o.blad, "");
    // A raising call: the prefix, the rollback, the caller's message kept.
    control().clear();
    // clear() starts the count of calls again, so call 1 is the next one despite the calls made
    // earlier in this test.
    control().injectFailure("DODAJ_REJESTR_SPRZEDAZY_HURT", 1, "odmowa");
    o = wyslij(r);
    EXPECT_EQ(o.wynik, -1);
    EXPECT_EQ(o.blad, "Błąd podczas księgowania rejestru sprzedaży -> odmowa");
    if (v.komunikat) {
        EXPECT_EQ(o.komunikat, "od wywołującego");
    }
    EXPECT_TRUE(wycofanoTransakcje());
    EXPECT_FALSE(modul().conn.connected());
}

TEST_P(SprzedazHurt, RefusedFlagOrFailedLoginWritesNothingAndLeavesTheMessage) {
    const WersjaHurt& v = GetParam();
    // Each pair has one wrong value: a small t as the update flag with a known login, then a valid
    // N with an unknown login. The ini's log setting accepts a small t, this flag does not.
    for (const auto& [flaga, login] : {std::pair{"t", "test"}, std::pair{"N", "nieznany"}}) {
        SCOPED_TRACE(std::string(flaga) + " " + login);
        control().clear();
        Rejestr r = pelny(v.metoda);
        r.aktualizuj = flaga;
        r.login = login;
        Odpowiedz o = wyslij(r);
        EXPECT_EQ(o.wynik, -1);
        EXPECT_NE(o.blad, "");
        EXPECT_TRUE(control().calls("DODAJ_REJESTR_SPRZEDAZY_HURT").empty());
        // Both refusals come before the point where the parameters would be dumped to the log.
        EXPECT_EQ(log().find("PARAMETRY:"), std::string::npos);
        if (v.komunikat) {
            EXPECT_EQ(o.komunikat, "od wywołującego");
        }
    }
}

// The common prefix of the method names is 26 characters long, so substr(26) leaves the version
// and a test is named v13_5_0, for example. A method with a longer or shorter prefix would need
// another offset, since GoogleTest takes only letters, digits and underscores in these names.
INSTANTIATE_TEST_SUITE_P(Wersje, SprzedazHurt, ::testing::ValuesIn(kWersjeHurt),
                         [](const auto& info) { return "v" + std::string(info.param.metoda).substr(26); });

// The message of 16_6_0 goes back through a parameter that the type
// library declares [in]: written under COM's ownership rule after a call
// that did not raise, and only where the caller's pointer leads.
class KomunikatZKsiegowan : public SprzedazTest {
  protected:
    // The caller gives the key because each call needs a fresh one: with the update flag at N, a
    // key that is already booked answers 90001 and books nothing new.
    std::map<std::string, Value> argumenty(const char* klucz) {
        return {{"plogin", Value("test")}, {"pPozycje", Value(Rejestr{}.pozycje)}, {"pTYP_DOKUMENTU", Value("RS")},
                {"pID_KLUCZ_OBCY", Value(klucz)}, {"pSYMBOL_DOKUMENTU", Value("FVS")}, {"pMIESIAC", Value(3)},
                {"pROK", Value(2026)}, {"pDATA_WYSTAWIENIA_DOK", Value(dravolen::DateTime{oleDate(2026, 3, 15)})},
                {"pSYMBOL_REJESTRU", Value("RS")}, {"pMPZ", Value("MPZ1")}, {"pMPK", Value("MPK1")},
                {"pID_FIRMY", Value(1)}, {"pTRANSAKCJA", Value("FV/9/2026")}, {"pKONTO", Value("201-1")},
                {"pKWOTA", Value(dravolen::Currency::fromScaled(1230000))}, {"pSYMBOL_WALUTY", Value("PLN")},
                {"pObslugaKsiegowan", Value("N")}, {"pAKTUALIZUJ", Value("N")},
                {"pKomunikatZKsiegowan", Value("od klienta")}};
    }
};

TEST_F(KomunikatZKsiegowan, ByReferenceTheCallerGetsTheMessageByValueOrOmittedNothingIsHarmed) {
    using dravolen::testing::Przekazanie;
    // The three ways a client can pass the message, each with a key of its own so that each books
    // its own register.
    const std::pair<Przekazanie, const char*> przypadki[] = {
        {Przekazanie::PrzezReferencje, "{6B1D2C3A-0000-4000-8000-0000000009A1}"},
        {Przekazanie::PrzezWartosc, "{6B1D2C3A-0000-4000-8000-0000000009A2}"},
        {Przekazanie::Pominiety, "{6B1D2C3A-0000-4000-8000-0000000009A3}"}};
    for (const auto& [jak, klucz] : przypadki) {
        SCOPED_TRACE(klucz);
        auto w = dravolen::testing::wywolaj(object, "HurtRejestrSprzedazyDodaj_16_6_0", argumenty(klucz),
                                            {{"pKomunikatZKsiegowan", jak}});
        ASSERT_EQ(w.hr, 0) << w.bladCom;
        EXPECT_EQ(w.wynik, 0) << w.blad;
        const std::string komunikat = dravolen::text::utf16ToUtf8(w.wyjscia["pKomunikatZKsiegowan"].asWString());
        if (jak == Przekazanie::PrzezReferencje) {
            EXPECT_EQ(komunikat.rfind("Zaksięgowano rejestr ", 0), 0u) << komunikat;
        } else if (jak == Przekazanie::PrzezWartosc) {
            EXPECT_EQ(komunikat, "od klienta");  // the caller's own string, untouched
        }
        // The register has to be booked however the message was passed, including the omitted
        // case, whose text is not checked.
        EXPECT_EQ(ile("SELECT count(*) FROM klucze_obce WHERE id_klucz_obcy = ?", {Value(klucz)}), 1);
    }
}

TEST_F(KomunikatZKsiegowan, ANullMessageEmptiesTheTextAndANullPointerIsLeftAlone) {
    dravolen::service::OdpowiedzJednejProcedury odpowiedz;
    odpowiedz.wynik = 0;
    odpowiedz.komunikat = std::u16string();
    // The old string must be a real BSTR, because under COM's rule whoever replaces it also frees
    // it.
    dravolen::com::BSTR tekst = dravolen::com::allocBstr(u"stary");
    // A start value other than 0 makes the written result visible.
    dravolen::com::LONG wynik = 5;
    dravolen::service::ZwrocOdpowiedz(odpowiedz, nullptr, &wynik, &tekst);
    EXPECT_EQ(dravolen::com::bstrView(tekst), u"");
    EXPECT_EQ(wynik, 0);
    dravolen::service::ZwrocOdpowiedz(odpowiedz, nullptr, &wynik, nullptr);  // no pointer: nothing written
    // The test owns the string tekst points to now, which is the replacement and not the one it
    // allocated.
    dravolen::com::SysFreeString(tekst);
    // Through the object: a procedure answering Null empties the caller's text.
    control().forceAnswer("DODAJ_REJESTR_SPRZEDAZY_HURT", 1, {0, {{"@P_KOMUNIKAT_Z_KSIEGOWAN", Value()}}, {}});
    auto w = dravolen::testing::wywolaj(object, "HurtRejestrSprzedazyDodaj_16_6_0",
                                        argumenty("{6B1D2C3A-0000-4000-8000-0000000009B1}"));
    EXPECT_EQ(w.wynik, 0);
    EXPECT_EQ(w.wyjscia["pKomunikatZKsiegowan"].asWString(), u"");
    // A second call on the object sends Null as the message's input again.
    control().clear();
    w = dravolen::testing::wywolaj(object, "HurtRejestrSprzedazyDodaj_16_6_0",
                                   argumenty("{6B1D2C3A-0000-4000-8000-0000000009B2}"));
    // The journal was cleared after the first call, so the one entry here is the second call, and
    // its Null is the input and not the first call's output.
    ASSERT_EQ(control().calls("DODAJ_REJESTR_SPRZEDAZY_HURT").size(), 1u);
    EXPECT_TRUE(control().calls("DODAJ_REJESTR_SPRZEDAZY_HURT")[0].param("@P_KOMUNIKAT_Z_KSIEGOWAN").isNull());
}

// 13_3_0: the path chosen by NOWE_KSIEGOWANIE_SPRZEDAZY as the object
// holds it when the call begins.
class SprzedazWersji13_3_0 : public SprzedazHurt {
  protected:
    // wartosc goes into the settings a new object starts with, wSekcjiLoginu into the login
    // section beside the connection data. The two can disagree, and the login test below relies on
    // that.
    void ustawienie(const std::string& wartosc, const std::string& wSekcjiLoginu = "") {
        writeIni("ZAPISAC_BLAD_DO_PLIKU=T\r\nTESTOWANIE=N\r\nCZY_DEBUGOWANIE=N\r\nZAPISAC_LOG_DO_BAZY=T\r\n"
                 "NOWE_KSIEGOWANIE_SPRZEDAZY=" + wartosc + "\r\n",
                 "SERWER=localhost\r\nBAZA=ksiegi\r\nUZYTKOWNIK=ksiegowy\r\n" + wSekcjiLoginu);
        object->Release();
        object = new dravolen::service::KsiegowanieObiekt();
    }
    // The number makes both the key and the posting's identifier unique: n = 5 ends them in
    // 000000000815. It has to stay between 0 and 89, as 10 + n must have two digits to fill the
    // last group of twelve. Using a number twice in one test would repeat a key.
    Rejestr rejestr(int n) {
        Rejestr r = pelny("HurtRejestrSprzedazyDodaj_13_3_0");
        r.klucz = Value("{6B1D2C3A-0000-4000-8000-0000000008" + std::to_string(10 + n) + "}");
        // With no identifier going in, the two paths can be told apart by what comes back.
        r.idRejestru = Value();
        r.ksiegowania = ksiegowania({{"{A0000000-0000-4000-8000-0000000008" + std::to_string(10 + n) + "}", "201-1", "123", "0"}});
        r.korektaZbiorcza = "T";
        return r;
    }
    // Looks through the whole journal, so a test that sends more than one register has to call
    // clear() in between, or an earlier call would still answer yes.
    bool jednaProcedura() { return !control().calls("DODAJ_REJESTR_SPRZEDAZY_HURT").empty(); }
};

TEST_F(SprzedazWersji13_3_0, TheSettingChoosesThePath) {
    // Only the single letter counts, small or capital; TAK and an empty value take the
    // step-by-step path like N.
    const std::pair<const char*, bool> przypadki[] = {{"t", true}, {"T", true}, {"N", false}, {"", false}, {"TAK", false}};
    int n = 0;
    for (const auto& [wartosc, jedna] : przypadki) {
        SCOPED_TRACE(wartosc);
        ustawienie(wartosc);
        control().clear();
        Odpowiedz o = wyslij(rejestr(n++));
        EXPECT_EQ(o.wynik, 0) << o.blad;
        EXPECT_EQ(jednaProcedura(), jedna);
        if (jedna) {
            auto call = control().calls("DODAJ_REJESTR_SPRZEDAZY_HURT").at(0);
            EXPECT_TRUE(call.param("@P_DATA_DOSTAWY").isNull());
            EXPECT_EQ(call.param("@P_KOREKTA_ZBIORCZA").asString(), "T");
            EXPECT_EQ(call.param("@P_DATA_POTW_KOR").debugText(), "2026-03-18");  // crossed
            // This local hides the fixture's log(), which is why the text log is read through
            // this->log() below.
            auto log = control().calls("log_hurt_rejestry_sprzedazy_dodaj").at(0);
            EXPECT_TRUE(log.param("@p_data_dostawy").isNull());
            // The flag does reach the posting as T, but this version logs it as Null, unlike
            // 13_5_0, which logs the value.
            EXPECT_TRUE(log.param("@p_korekta_zbiorcza").isNull());
            EXPECT_EQ(log.param("@p_data_potw_kor").debugText(), "2026-03-17");  // its namesake
            EXPECT_TRUE(o.idRejestru.isNull());                                 // not written
            EXPECT_EQ(this->log().find("PARAMETRY:"), std::string::npos);        // no dump on success
        } else {
            // The double underscore belongs to the name: this is the procedure of the step-by-step
            // path, not a variant spelling of the other.
            EXPECT_EQ(control().calls("DODAJ__REJESTR_SPRZEDAZY").size(), 1u);
            // The steps hand back a new identifier, a GUID with its braces, where the one
            // procedure leaves the caller's Null.
            EXPECT_EQ(o.idRejestru.asString().size(), 38u);
        }
    }
}

TEST_F(SprzedazWersji13_3_0, AFailedPostingCallWritesItsErrorLineAndThenTheDump) {
    ustawienie("T");
    control().injectFailure("DODAJ_REJESTR_SPRZEDAZY_HURT", 1, "odmowa");
    Odpowiedz o = wyslij(rejestr(0));
    EXPECT_EQ(o.wynik, -1);
    EXPECT_EQ(o.blad, "Błąd podczas księgowania rejestru sprzedaży -> odmowa");
    // The log holds CP1250 bytes, so the pattern with Polish letters goes through cp(), while the
    // ASCII one is searched as it is.
    const std::string tekst = log();
    const auto blad = tekst.find(cp("(HurtRejestrSprzedazyDodaj_13_3_0) - Błąd podczas księgowania"));
    const auto zrzut = tekst.find("(HurtRejestrSprzedazyDodaj_13_3_0) - PARAMETRY:\r\n    pLogin: test");
    // npos is the largest value of its type, so without these checks a missing dump would pass the
    // comparison of positions.
    ASSERT_NE(blad, std::string::npos);
    ASSERT_NE(zrzut, std::string::npos);
    EXPECT_LT(blad, zrzut);
    // Searching from the dump's start keeps the error line out of it, and the two names in one
    // pattern fix that the items follow the flag directly.
    EXPECT_NE(tekst.find("    pKOREKTA_ZBIORCZA: T\r\n    pPozycje: ", zrzut), std::string::npos);
}

TEST_F(SprzedazWersji13_3_0, TheLoginSectionsValueGovernsOnlyTheNextCall) {
    // The object starts with N, while the login section says T.
    ustawienie("N", "NOWE_KSIEGOWANIE_SPRZEDAZY=T\r\n");
    EXPECT_EQ(wyslij(rejestr(0)).wynik, 0);
    EXPECT_FALSE(jednaProcedura());
    control().clear();
    // The path is chosen before the login section is taken up. The first call therefore still goes
    // step by step and leaves T in the object for this one, so replacing the object between the
    // calls would undo the effect.
    EXPECT_EQ(wyslij(rejestr(1)).wynik, 0);
    EXPECT_TRUE(jednaProcedura());
}

TEST_F(SprzedazWersji13_3_0, AfterAnotherVersionOnTheObjectTheDeliveryDateAndTheLoggedFlagStillGoAsNull) {
    ustawienie("T");
    // This version fills the delivery date with 2026-03-19 and logs the flag as n. If the
    // component kept either, the next call would show it in place of Null.
    Rejestr r = pelny("HurtRejestrSprzedazyDodaj_13_5_0");  // the same component, with a delivery date
    ASSERT_EQ(wyslij(r).wynik, 0);
    control().clear();
    ASSERT_EQ(wyslij(rejestr(5)).wynik, 0);
    EXPECT_TRUE(control().calls("DODAJ_REJESTR_SPRZEDAZY_HURT").at(0).param("@P_DATA_DOSTAWY").isNull());
    auto log = control().calls("log_hurt_rejestry_sprzedazy_dodaj").at(0);
    EXPECT_TRUE(log.param("@p_data_dostawy").isNull());
    EXPECT_TRUE(log.param("@p_korekta_zbiorcza").isNull());
}

TEST_F(SprzedazWersji13_3_0, AFailingDatabaseLogIsOnlyLoggedAndThePostingFollows) {
    for (const char* metoda : {"HurtRejestrSprzedazyDodaj_13_5_0", "HurtRejestrSprzedazyDodaj_15_3_0"}) {
        SCOPED_TRACE(metoda);
        // N here does not turn these two versions to the step-by-step path: the posting below is
        // still expected in the one procedure, so the setting does not govern them.
        ustawienie("N");
        control().injectFailure("log_hurt_rejestry_sprzedazy_dodaj", 1, "brak miejsca");
        // Each version gets its own number, 6 or 7, as the second would otherwise meet a key that
        // is already booked.
        Rejestr r = rejestr(std::string(metoda).ends_with("13_5_0") ? 6 : 7);
        r.metoda = metoda;
        Odpowiedz o = wyslij(r);
        EXPECT_EQ(o.wynik, 0);
        // The caller is not told about the log that failed; only the text log holds it.
        EXPECT_EQ(o.blad, "");
        EXPECT_EQ(control().calls("DODAJ_REJESTR_SPRZEDAZY_HURT").size(), 1u);
        EXPECT_NE(log().find("(" + std::string(metoda) +
                             ") - Wystapil blad podczas zapisywania parametrow do tabeli log-> brak miejsca"),
                  std::string::npos);
        // Starts the count again, so that the failure set for call 1 also meets the second
        // version.
        control().clear();
    }
}

// The embedded procedure also books the related transactions and moves the
// postings of the update list to the register's transaction.
TEST_F(SprzedazWersji13_3_0, TheOneProcedureBooksRelatedTransactionsAndPostingUpdates) {
    // The document gets the fixed number 90 so that the posting below can refer to it.
    control().exec("INSERT INTO dok_ksieg (id_dokumentu, id_dokumentu_alt, id_firmy, id_mpz, typ, symbol, rok, miesiac,"
                   " symbol_waluty) VALUES (90, '{D0000000-0000-4000-8000-0000000000FF}', 1, 1, 'KP', 'FV', 2026, 3, 'PLN')");
    // The posting starts under the transaction WZ/1 and under a foreign key that is not the
    // register's, so only the update list can tie it to this register.
    control().exec("INSERT INTO ksiegowania (id_ksiegowania_alt, id_dokumentu, id_klucz_obcy, mpz, konto, kwota_wn,"
                   " transakcja) VALUES ('{C0000000-0000-4000-8000-0000000000C1}', 90,"
                   " '{E0000000-0000-4000-8000-0000000000E1}', 'MPZ1', '201-1', 100000, 'WZ/1')");
    Rejestr r = pelny("HurtRejestrSprzedazyDodaj_15_3_0");
    r.transakcjePowiazane =
        packet(field("TRANSAKCJA_POWIAZANA", kText), "<ROW TRANSAKCJA_POWIAZANA=\"TP/1\"/><ROW TRANSAKCJA_POWIAZANA=\"TP/2\"/>");
    // The list names the posting by its identifier alone; the new transaction comes from the
    // register, which moves WZ/1 to FV/1/2026.
    r.doAktualizacji = aktualizacje({"{C0000000-0000-4000-8000-0000000000C1}"});
    Odpowiedz o = wyslij(r);
    ASSERT_EQ(o.wynik, 0) << o.blad;
    // Two rows in the packet, TP/1 and TP/2, give two records, both tied to the register and to
    // its current transaction.
    EXPECT_EQ(ile("SELECT count(*) FROM transakcje_powiazane WHERE id_rejestru_alt = ? AND transakcja_aktualna = ?",
                  {r.idRejestru, Value("FV/1/2026")}),
              2);
    EXPECT_EQ(jedna("SELECT transakcja FROM ksiegowania WHERE id_ksiegowania_alt = '{C0000000-0000-4000-8000-0000000000C1}'")
                  .asString(),
              "FV/1/2026");
}

}  // namespace
