// The step-by-step purchase posting: what a register leaves in the
// accounting database, its replacement, the refusals and the fault walk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/rejestry/zakup_fixture.h"

using dravolen::Value;
using namespace dravolen::testing;

namespace {

constexpr const char* k870 = "HurtRejestrZakupuDodaj_8_7_0";

class RejestrZakupu : public ZakupTest {
  protected:
    struct Stan {
        std::int64_t rejestry, pozycje, klucze, dokumenty, przelewy;
        bool operator==(const Stan&) const = default;
    };
    Stan stan() {
        return {control().count("rejestry_zakupu"), control().count("pozycje_rejestru_zakupu"),
                control().count("klucze_obce"), control().count("dok_ksieg"), control().count("przelewy")};
    }
    Zakup zRachunkiem() {
        Zakup z;
        z["pRACHUNEK_BANKOWY"] = Value(kRachunek);
        return z;
    }
};

TEST_F(RejestrZakupu, NewKeyBooksDocumentHeaderKeyPositionsAndTransfer) {
    OdpowiedzZakupu o = wyslij(k870, zRachunkiem());
    ASSERT_EQ(o.hr, 0) << o.bladCom;
    EXPECT_EQ(o.blad, "");
    EXPECT_EQ(o.wynik, 0);
    const Value dokument = o.idDokumentu;
    ASSERT_FALSE(dokument.isNull());
    auto h = control().query(
        "SELECT rodzaj, numer, id_dokumentu_alt, id_mpz, id_mpk, kwota, kwota_netto, kwota_vat, konto, odliczenie_vat"
        " FROM rejestry_zakupu WHERE id_rejestru_alt = ?",
        {Value(kRejestrZakupu)});
    ASSERT_EQ(h.rows.size(), 1u);
    EXPECT_EQ(h.rows[0][0].asString(), "RZK");
    EXPECT_EQ(h.rows[0][1].asInt(), 1);
    EXPECT_EQ(h.rows[0][2].asString(), dokument.asString());
    EXPECT_DOUBLE_EQ(h.rows[0][5].asDouble(), 369.0);
    EXPECT_DOUBLE_EQ(h.rows[0][6].asDouble(), 300.0);
    EXPECT_DOUBLE_EQ(h.rows[0][7].asDouble(), 69.0);
    EXPECT_EQ(ile("SELECT count(*) FROM dok_ksieg WHERE id_dokumentu_alt = ? AND typ = 'RZK' AND symbol = 'FZK'"
                  " AND symbol_waluty = 'PLN'",
                  {dokument}),
              1);
    EXPECT_EQ(ile("SELECT count(*) FROM klucze_obce WHERE id_klucz_obcy = ? AND id_rejestru_alt = ?",
                  {Value(kRejestrZakupu), Value(kRejestrZakupu)}),
              1);
    auto p = control().query(
        "SELECT p.id_mpk_netto, p.id_mpk_vat, p.konto_vat FROM pozycje_rejestru_zakupu p"
        " JOIN rejestry_zakupu r ON r.id_rejestru = p.id_rejestru ORDER BY p.id_pozycji");
    ASSERT_EQ(p.rows.size(), 2u);
    EXPECT_EQ(p.rows[0][0].asInt(), 1);  // MPZ1: the profit centre's own identifier
    EXPECT_TRUE(p.rows[0][1].isNull());  // an empty cost centre
    EXPECT_EQ(p.rows[1][2].asString(), "");
    auto t = control().query("SELECT realizacja, planowany_termin_platnosci FROM przelewy WHERE id_ksiegowania_alt = ?",
                             {Value(kRejestrZakupu)});
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(t.rows[0][0].asString(), "N");
    EXPECT_TRUE(t.rows[0][1].isNull());
    EXPECT_EQ(ile("SELECT count(*) FROM rachunki_kontrahentow WHERE rachunek = ?", {Value(kRachunek)}), 1);
    EXPECT_EQ(wierszeLogu(k870), 0);  // a call that succeeds logs nothing
    EXPECT_FALSE(modul().conn.connected());
}

TEST_F(RejestrZakupu, SameKeyAgainIsRefusedOrReplacedKeepingNumberAndDocument) {
    Zakup z;
    ASSERT_EQ(wyslij(k870, z).wynik, 0);
    const Value numer = jedna("SELECT numer FROM rejestry_zakupu");
    const Value dokument = jedna("SELECT id_dokumentu_alt FROM rejestry_zakupu");

    OdpowiedzZakupu n = wyslij(k870, z);
    EXPECT_EQ(n.wynik, 90001);
    EXPECT_EQ(n.blad, std::string("Zapis o takim kluczu został zaksięgowany -> ") + kRejestrZakupu);
    EXPECT_EQ(wierszeLogu(k870), 0);

    z["pAKTUALIZUJ"] = Value("T");
    z["pNUMER_REJESTRU"] = Value(77);  // the replaced register's number wins
    z["pKWOTA"] = Value(dravolen::Currency::fromScaled(3700000));
    OdpowiedzZakupu t = wyslij(k870, z);
    EXPECT_EQ(t.blad, "");
    EXPECT_EQ(t.wynik, 90002);
    EXPECT_EQ(control().count("rejestry_zakupu"), 1);
    EXPECT_EQ(jedna("SELECT numer FROM rejestry_zakupu"), numer);
    EXPECT_EQ(jedna("SELECT id_dokumentu_alt FROM rejestry_zakupu").asString(), dokument.asString());
    EXPECT_EQ(t.idDokumentu.asString(), dokument.asString());
    EXPECT_DOUBLE_EQ(jedna("SELECT kwota FROM rejestry_zakupu").asDouble(), 370.0);
    EXPECT_EQ(control().count("dok_ksieg"), 1);
    EXPECT_EQ(control().count("pozycje_rejestru_zakupu"), 2);
}

// The earlier register of a key is deleted only after every read-only
// refusal has passed: a refused replacement leaves it as it was.
struct OdmowaZastapienia {
    const char* nazwa;
    const char* parametr;
    const char* wartosc;
    const char* blad;
};

void PrintTo(const OdmowaZastapienia& c, std::ostream* os) { *os << c.nazwa; }

class ReplacementRefusals : public RejestrZakupu, public ::testing::WithParamInterface<OdmowaZastapienia> {};

TEST_P(ReplacementRefusals, KeepTheEarlierRegister) {
    const auto& c = GetParam();
    Zakup z;
    ASSERT_EQ(wyslij(k870, z).wynik, 0);
    const Stan przed = stan();
    z["pAKTUALIZUJ"] = Value("T");
    z[c.parametr] = Value(c.wartosc);
    OdpowiedzZakupu o = wyslij(k870, z);
    EXPECT_EQ(o.wynik, -1);
    EXPECT_EQ(o.blad, c.blad);
    EXPECT_EQ(stan(), przed);
    EXPECT_TRUE(control().calls("USUN_REJESTR_ZAKUPU").empty());
    EXPECT_EQ(wierszeLogu(k870), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Odmowy, ReplacementRefusals,
    ::testing::Values(
        OdmowaZastapienia{"Dictionary", "pSYMBOL_DOKUMENTU", "XX",
                          "Nie odnaleziono w słowniku dokumentu o podanym symbolu -> XX"},
        OdmowaZastapienia{"ProfitCentre", "pMPZ", "MPZ9", "Nie odnaleziono MPZ o podanym symbolu (MPZ9)"},
        OdmowaZastapienia{"CostCentre", "pMPK", "MPK9", "Nie odnaleziono MPK o podanym symbolu (MPK9)"},
        OdmowaZastapienia{"Register", "pSYMBOL_REJESTRU", "RQ",
                          "Nie odnaleziono w słowniku rejestru o podanym symbolu -> RQ"},
        OdmowaZastapienia{"BankAccount", "pRACHUNEK_BANKOWY", "61109010140000071219812875",
                          "Podany rachunek bankowy nie jest poprawny!"}),
    [](const auto& info) { return std::string(info.param.nazwa); });

// The positions' cost centres are resolved before the earlier register is
// deleted, in every step-by-step version: an unknown MPK or MPK_VAT of a
// later row refuses the replacement and leaves the register, its positions,
// key and document as they were. An unknown MPK is answered without a log
// line, an unknown MPK_VAT with one.
TEST_F(RejestrZakupu, UnknownPositionCostCentreKeepsTheReplacedRegisterInEveryVersion) {
    struct Przypadek {
        const char* mpk;
        const char* mpkVat;
        const char* blad;
        int wierszeLogu;
    } przypadki[] = {
        {"MPK9", "", "Nie odnaleziono MPK o podanym symbolu (MPK9)", 0},
        {"MPK1", "MPK8", "Nie odnaleziono MPK o podanym symbolu (MPK8)", 1},
    };
    const char* wersje[] = {"HurtRejestrZakupuDodaj",        "HurtRejestrZakupuDodaj_7_1_0",
                            "HurtRejestrZakupuDodaj_8_7_0",  "HurtRejestrZakupuDodaj_10_1_0",
                            "HurtRejestrZakupuDodaj_11_4_0", "HurtRejestrZakupuDodaj_12_7_0",
                            "HurtRejestrZakupuDodaj_13_4_0", "HurtRejestrZakupuDodaj_13_5_0"};
    int n = 0;
    for (const char* metoda : wersje)
        for (const auto& c : przypadki) {
            SCOPED_TRACE(std::string(metoda) + " " + c.blad);
            Zakup z;
            z["pID_REJESTRU_ALT"] = Value("{5A3E0001-0000-4000-8000-0000000007" + std::to_string(10 + n++) + "}");
            ASSERT_EQ(wyslij(metoda, z).wynik, 0);
            const auto przed = control().query(
                "SELECT id_rejestru_alt, numer, id_dokumentu_alt FROM rejestry_zakupu ORDER BY id_rejestru");
            const Stan stanPrzed = stan();
            z["pAKTUALIZUJ"] = Value("T");
            z["Dane"] = Value(pakietZakupu({PozycjaZakupu{}, PozycjaZakupu{"200.00", "46.00", "402-2", "", c.mpk, c.mpkVat}}));
            control().clear();
            const int logPrzed = wierszeLogu(metoda);
            OdpowiedzZakupu o = wyslij(metoda, z);
            EXPECT_EQ(o.wynik, -1);
            EXPECT_EQ(o.blad, c.blad);
            EXPECT_EQ(wierszeLogu(metoda) - logPrzed, c.wierszeLogu);
            EXPECT_TRUE(control().calls("USUN_REJESTR_ZAKUPU").empty());
            EXPECT_EQ(stan(), stanPrzed);
            EXPECT_EQ(control()
                          .query("SELECT id_rejestru_alt, numer, id_dokumentu_alt FROM rejestry_zakupu ORDER BY "
                                 "id_rejestru")
                          .rows,
                      przed.rows);
        }
}

TEST_F(RejestrZakupu, PlannedTransferGuardsTheReplacement) {
    ASSERT_EQ(wyslij(k870, zRachunkiem()).wynik, 0);
    Zakup z = zRachunkiem();
    z["pAKTUALIZUJ"] = Value("T");
    const Stan przed = stan();
    OdpowiedzZakupu o = wyslij(k870, z);
    EXPECT_EQ(o.wynik, -1);
    EXPECT_EQ(o.blad, "Nie można usunąć faktury ze względu na istniejący przelew");
    EXPECT_EQ(stan(), przed);
}

TEST_F(RejestrZakupu, InvalidBankAccountIsRefusedBeforeAnyDocumentOrRegister) {
    struct Case {
        const char* numer;
        const char* blad;
    } cases[] = {
        {"6110901014000007121981287",
         "Podany rachunek bankowy nie jest poprawny!Błędna długość numeru konta bankowego w standardzie IBAN!\r"
         "Oczekiwano: 26 (wraz z liczbą kontrolną)!"},
        {"61109010140000071219812875", "Podany rachunek bankowy nie jest poprawny!"},
        {"6110901014000007121981287X", "Podany rachunek bankowy nie jest poprawny!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.numer);
        Zakup z;
        z["pRACHUNEK_BANKOWY"] = Value(c.numer);
        const Stan przed = stan();
        OdpowiedzZakupu o = wyslij(k870, z);
        EXPECT_EQ(o.wynik, -1);
        EXPECT_EQ(o.blad, c.blad);
        EXPECT_EQ(stan(), przed);
    }
}

TEST_F(RejestrZakupu, IdenticalRegisterUnderANewKeyAnswers90001WithoutText) {
    ASSERT_EQ(wyslij(k870, Zakup{}).wynik, 0);
    control().exec("DELETE FROM klucze_obce");
    OdpowiedzZakupu o = wyslij(k870, Zakup{});
    EXPECT_EQ(o.wynik, 90001);
    EXPECT_EQ(o.blad, "");
    EXPECT_EQ(wierszeLogu(k870), 0);
}

// A register posted before under another key is compared with the call:
// the refusal names what differs, the header or the positions.
TEST_F(RejestrZakupu, ARegisterPostedBeforeNamesWhatDiffers) {
    struct Case {
        const char* what;
        const char* parameter;
        Value value;
        const char* blad;
    } cases[] = {
        {"header", "pKWOTA", Value(dravolen::Currency::fromScaled(3700000)),
         "Rejestr o podanym identyfikatorze został już zaksięgowany ale ma niezgodne pola \"TRANSAKCJA\", "
         "\"KONTO\" lub \"KWOTA\" -> "},
        // The same gross amount, split otherwise between net and VAT.
        {"positions", "Dane",
         Value(pakietZakupu({PozycjaZakupu{"110.00", "13.00"}, PozycjaZakupu{"200.00", "46.00", "402-2", "", "MPK1", "MPK1"}})),
         "Rejestr o podanym identyfikatorze został już zaksięgowany ale ma niezgodne pozycje rejestru -> "},
    };
    ASSERT_EQ(wyslij(k870, Zakup{}).wynik, 0);
    control().exec("DELETE FROM klucze_obce");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Zakup z;
        z[c.parameter] = c.value;
        OdpowiedzZakupu o = wyslij(k870, z);
        EXPECT_EQ(o.wynik, -1);
        EXPECT_EQ(o.blad, std::string(c.blad) + kRejestrZakupu);
        EXPECT_EQ(control().count("rejestry_zakupu"), 1);
    }
}

TEST_F(RejestrZakupu, ParameterFaultsAreAnsweredBeforeAnyWrite) {
    struct Case {
        const char* parametr;
        const char* wartosc;
        const char* metoda;
        const char* blad;
    } cases[] = {
        {"pAKTUALIZUJ", "t", k870, "Parametr \"pAKTUALIZUJ\" może przyjmować wartości \"T\" lub \"N\""},
        {"pODLICZENIE_VAT", "inny", k870,
         "Pole \"ODLICZENIE_VAT\" przyjmuje wyłącznie wartości \"DATA_WPLYWU\" lub \"TERMIN_ZAPLATY\". Podano : INNY"},
        {"pODLICZENIE_VAT", "xyz", "HurtRejestrZakupuDodaj_12_7_0",
         "Pole \"ODLICZENIE_VAT\" przyjmuje wyłącznie wartości \"DATA_WPLYWU\", \"TERMIN_ZAPLATY\" lub \"INNY\". "
         "Podano : XYZ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wartosc);
        Zakup z;
        z[c.parametr] = Value(c.wartosc);
        control().clear();
        OdpowiedzZakupu o = wyslij(c.metoda, z);
        EXPECT_EQ(o.hr, 0);
        EXPECT_EQ(o.wynik, -1);
        EXPECT_EQ(o.blad, c.blad);
        for (const auto& e : control().journal()) EXPECT_NE(e.op, "BEGIN") << e.name;
    }
}

TEST_F(RejestrZakupu, WrongKindAndEmptyPacketFailTheCallItself) {
    Zakup z;
    z["pTYP_DOKUMENTU"] = Value("rzx");
    OdpowiedzZakupu o = wyslij(k870, z);
    EXPECT_NE(o.hr, 0);
    EXPECT_EQ(o.bladCom, "Niepoprawny rodzaj rejestru -> \"RZX\"");
    EXPECT_EQ(o.blad, "");
    EXPECT_FALSE(modul().conn.connected());
    Zakup pusty;
    pusty["Dane"] = Value(pakietZakupu({}));
    o = wyslij(k870, pusty);
    EXPECT_NE(o.hr, 0);
    EXPECT_EQ(o.bladCom, "Nie można zaksięgować rejestru bez pozycji");
    EXPECT_FALSE(modul().conn.connected());
    EXPECT_EQ(wierszeLogu(k870), 0);
}

TEST_F(RejestrZakupu, CostCentreNotFoundIsLoggedOnlyForTheVatAmount) {
    PozycjaZakupu netto, vat;
    netto.mpk = "MPK9";
    vat.mpkVat = "MPK8";
    Zakup z;
    z["Dane"] = Value(pakietZakupu({netto}));
    OdpowiedzZakupu o = wyslij(k870, z);
    EXPECT_EQ(o.blad, "Nie odnaleziono MPK o podanym symbolu (MPK9)");
    EXPECT_EQ(wierszeLogu(k870), 0);
    z["Dane"] = Value(pakietZakupu({vat}));
    o = wyslij(k870, z);
    EXPECT_EQ(o.blad, "Nie odnaleziono MPK o podanym symbolu (MPK8)");
    EXPECT_EQ(wierszeLogu(k870), 1);
    EXPECT_EQ(control().count("rejestry_zakupu"), 0);
}

TEST_F(RejestrZakupu, ParameterDumpUnderTestowanie) {
    writeIni("ZAPISAC_BLAD_DO_PLIKU=T\r\nTESTOWANIE=t\r\nCZY_DEBUGOWANIE=N\r\nZAPISAC_LOG_DO_BAZY=N\r\n");
    object->Release();
    object = new dravolen::service::KsiegowanieObiekt();
    Zakup z;
    z["pSPRZEDAWCA"] = Value("Dostawca");
    ASSERT_EQ(wyslij("HurtRejestrZakupuDodaj_10_1_0", z).wynik, 0);
    const std::string l = dravolen::text::cp1250ToUtf8(log());
    const std::string oczekiwany =
        "PARAMETRY:\r\n    pLogin: test\r\n    pNOWY_DOKUMENT:N\r\n    pTYP_DOKUMENTU:RZK\r\n"
        "    pSYMBOL_DOKUMENTU:FZK\r\n    pDATA_WYSTAWIENIA_DOK: 2026-03-10 00:00:00\r\n    pROK: 2026\r\n"
        "    pMIESIAC: 3\r\n    pID_REJESTRU_ALT: " +
        std::string(kRejestrZakupu) +
        "\r\n    pSYMBOL_REJESTRU: RZ\r\n    pMPZ: MPZ1\r\n    pMPK: MPK1\r\n    pID_FIRMY: 1\r\n"
        "    pTRANSAKCJA: FZ/7/2026\r\n    pWYROZNIK: W\r\n    pKONTO: 202-1\r\n    pKOMENTARZ: Faktura FZ/7/2026\r\n"
        "    pDATA_WYSTAWIENIA: 2026-03-08 00:00:00\r\n    pDATA_WPLYWU: 2026-03-10 00:00:00\r\n"
        "    pTERMIN_ZAPLATY: 2026-04-07 00:00:00\r\n    pKWOTA: 369,00\r\n    pODLICZENIE_VAT: DATA_WPLYWU\r\n"
        "    pPLATNOSC_OD_DATY: DATA_WPLYWU\r\n    pWERYFIKACJA: N\r\n    pAKTUALIZUJ: N\r\n"
        "    pRACHUNEK_BANKOWY: \r\n    pSPRZEDAWCA: Dostawca\r\n    pDane: <?xml";
    EXPECT_NE(l.find("(HurtRejestrZakupuDodaj_10_1_0) - " + oczekiwany), std::string::npos) << l;
    // The versions before 8_7_0 write no dump.
    ASSERT_EQ(wyslij("HurtRejestrZakupuDodaj_7_1_0", Zakup{}).wynik, 90001);
    EXPECT_EQ(wierszeLogu("HurtRejestrZakupuDodaj_7_1_0"), 0);
}

// One write of the posting and what its failure answers.
enum Wymaga { Zawsze = 0, Rachunku = 1, Sprzedawcy = 2 };
struct Zapis {
    const char* procedura;
    int nr;
    const char* prefiks;  // pblad before the message, UTF-8
    bool zostajeRejestr;  // the transfer's failure leaves the posted register
    int wymaga = Zawsze;  // the versions that make this write
};

const Zapis kZapisy[] = {
    {"SPRAWDZ_UTWORZ_KONTO", 1, "Błąd podczas tworzenia konta brutto -> ", false},
    {"SPRAWDZ_UTWORZ_KONTO", 2, "Błąd podczas tworzenia konta netto (402-1) -> ", false},
    {"SPRAWDZ_UTWORZ_KONTO", 3, "Błąd podczas tworzenia konta vat (221-1) -> ", false},
    {"SPRAWDZ_UTWORZ_KONTO", 4, "Błąd podczas tworzenia konta netto (402-2) -> ", false},
    {"API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY", 1, "Błąd podczas dodawania dokumentu [2]-> ", false},
    {"DODAJ_REJESTR_ZAKUPU", 1, "Błąd podczas dodawania rejestru zakupu -> ", false},
    {"API_DODAJ_KLUCZE_OBCE", 1, "Błąd podczas dodawania rejestru zakupu -> ", false},
    {"API_UZUPELNIJ_SPRZEDAWCE", 1, "Błąd podczas dodawania rejestru zakupu -> ", false, Sprzedawcy},
    {"DODAJ_POZYCJE_REJESTRU_ZAKUPU", 1, "Błąd podczas dodawania rejestru zakupu -> ", false},
    {"DODAJ_POZYCJE_REJESTRU_ZAKUPU", 2, "Błąd podczas dodawania rejestru zakupu -> ", false},
    {"API_SPRAWDZ_RACHUNEK_BANKOWY_KTH", 1,
     "Wystąpił błąd podczas sprawdzania rachunku bankowego (61109010140000071219812874)", true, Rachunku},
    {"API_DODAJ_PRZELEW", 1, "Wystąpił błąd podczas dodawania przelewu [{5A3E0001-0000-4000-8000-000000000021}] ",
     true, Rachunku},
};

struct WersjaKrokowa {
    const char* metoda;
    int ma;  // Rachunku | Sprzedawcy
};

void PrintTo(const WersjaKrokowa& c, std::ostream* os) { *os << c.metoda; }

class FaultWalk : public RejestrZakupu, public ::testing::WithParamInterface<WersjaKrokowa> {};

TEST_P(FaultWalk, EveryFailedWriteLeavesNothingOfTheCallButWhatPbladReports) {
    const std::string metoda = GetParam().metoda;
    const Stan przed = stan();
    for (const Zapis& z : kZapisy) {
        if ((z.wymaga & GetParam().ma) != z.wymaga) continue;
        SCOPED_TRACE(std::string(z.procedura) + " #" + std::to_string(z.nr));
        control().exec("DELETE FROM przelewy");
        control().exec("DELETE FROM rejestry_zakupu");
        control().exec("DELETE FROM klucze_obce");
        control().exec("DELETE FROM dok_ksieg WHERE id_dokumentu_alt NOT IN (SELECT id_dokumentu_alt FROM rejestry_zakupu)");
        control().clear();
        const std::string message = std::string("odmowa ") + z.procedura;
        control().injectFailure(z.procedura, z.nr, message);
        Zakup zakup;
        zakup["pRACHUNEK_BANKOWY"] = Value(kRachunek);
        zakup["pSPRZEDAWCA"] = Value("Dostawca");
        const int linie = wierszeLogu(metoda);
        OdpowiedzZakupu o = wyslij(metoda, zakup);
        ASSERT_EQ(o.hr, 0) << o.bladCom;
        EXPECT_EQ(o.wynik, -1);
        ASSERT_EQ(control().calls(z.procedura).size(), static_cast<size_t>(z.nr)) << "the walk is out of step";
        EXPECT_EQ(o.blad, z.prefiks + message);
        const Stan po = stan();
        if (z.zostajeRejestr) {
            EXPECT_EQ(po.rejestry, 1);
            EXPECT_EQ(po.pozycje, 2);
            EXPECT_EQ(po.przelewy, 0);
        } else {
            EXPECT_EQ(po, przed);  // the document this call created is gone again
        }
        EXPECT_EQ(wierszeLogu(metoda), linie + 1);
        EXPECT_NE(log().find(cp(("(" + metoda + ") - " + o.blad).c_str())), std::string::npos);
        int otwarte = 0;
        for (const auto& e : control().journal()) {
            if (e.op == "BEGIN") ++otwarte;
            if (e.op == "COMMIT" || e.op == "ROLLBACK") otwarte = 0;
        }
        EXPECT_EQ(otwarte, 0);
        EXPECT_FALSE(modul().conn.connected());
    }
}

INSTANTIATE_TEST_SUITE_P(Wersje, FaultWalk,
                         ::testing::Values(WersjaKrokowa{"HurtRejestrZakupuDodaj", Zawsze},
                                           WersjaKrokowa{"HurtRejestrZakupuDodaj_7_1_0", Zawsze},
                                           WersjaKrokowa{"HurtRejestrZakupuDodaj_8_7_0", Rachunku},
                                           WersjaKrokowa{"HurtRejestrZakupuDodaj_10_1_0", Rachunku | Sprzedawcy},
                                           WersjaKrokowa{"HurtRejestrZakupuDodaj_11_4_0", Rachunku | Sprzedawcy},
                                           WersjaKrokowa{"HurtRejestrZakupuDodaj_12_7_0", Rachunku | Sprzedawcy},
                                           WersjaKrokowa{"HurtRejestrZakupuDodaj_13_4_0", Rachunku | Sprzedawcy},
                                           WersjaKrokowa{"HurtRejestrZakupuDodaj_13_5_0", Rachunku | Sprzedawcy}),
                         [](const auto& info) { return std::string(info.param.metoda); });

// A failed position whose compensating deletion fails too: pblad names
// both, each text logged, and the register stays as the deletion left it.
// A replacement that fails after deleting the earlier register leaves no
// register of the key, and the document that it emptied goes too.
TEST_F(RejestrZakupu, AFailedReplacementDeletesTheDocumentItEmptied) {
    Zakup z;
    ASSERT_EQ(wyslij(k870, z).wynik, 0);
    ASSERT_EQ(control().count("dok_ksieg"), 1);
    control().clear();
    control().injectFailure("DODAJ_REJESTR_ZAKUPU", 1, "odmowa");
    z["pAKTUALIZUJ"] = Value("T");
    OdpowiedzZakupu o = wyslij(k870, z);
    EXPECT_EQ(o.wynik, -1);
    EXPECT_EQ(o.blad, "Błąd podczas dodawania rejestru zakupu -> odmowa");
    EXPECT_EQ(control().count("dok_ksieg"), 0);
}

TEST_F(RejestrZakupu, FailedDeletionOfTheCompensationIsAppended) {
    control().injectFailure("DODAJ_POZYCJE_REJESTRU_ZAKUPU", 2, "odmowa pozycji");
    control().injectFailure("USUN_REJESTR_ZAKUPU", 1, "odmowa usuwania");
    OdpowiedzZakupu o = wyslij(k870, Zakup{});
    EXPECT_EQ(o.wynik, -1);
    EXPECT_EQ(o.blad, std::string("Błąd podczas dodawania rejestru zakupu -> odmowa pozycji") +
                          "Błąd podczas usuwania rejestru -> " + kRejestrZakupu + " odmowa usuwania");
    EXPECT_EQ(control().count("rejestry_zakupu"), 1);
    EXPECT_EQ(control().count("pozycje_rejestru_zakupu"), 1);
    EXPECT_EQ(wierszeLogu(k870), 2);
    EXPECT_TRUE(control().calls("API_USUN_PUSTY_DOKUMENT").empty());
}

// A header refused because another caller's register has the identifier:
// that register stays, and only the document this call made is removed.
TEST_F(RejestrZakupu, RefusedHeaderLeavesTheOtherCallersRegister) {
    ASSERT_EQ(wyslij(k870, Zakup{}).wynik, 0);
    control().exec("DELETE FROM klucze_obce");
    // The intra-Community comparison does not see the domestic register.
    Zakup z;
    z["pTYP_DOKUMENTU"] = Value("RZW");
    z["pSYMBOL_DOKUMENTU"] = Value("FZW");
    z["pSYMBOL_REJESTRU"] = Value("RZW");
    const Stan przed = stan();
    OdpowiedzZakupu o = wyslij(k870, z);
    EXPECT_EQ(o.wynik, -1);
    EXPECT_EQ(o.blad.rfind("Błąd podczas dodawania rejestru zakupu UE -> ", 0), 0u) << o.blad;
    EXPECT_EQ(stan(), przed);
    EXPECT_TRUE(control().calls("USUN_REJESTR_ZAKUPU").empty());
    ASSERT_EQ(control().calls("API_USUN_PUSTY_DOKUMENT").size(), 1u);
}

// A compensation whose register deletion answers no document hands no
// Null identifier to the empty-document deletion.
TEST_F(RejestrZakupu, NullDocumentOfTheDeletionIsNotDeleted) {
    control().injectFailure("DODAJ_POZYCJE_REJESTRU_ZAKUPU", 1, "odmowa");
    dravolen::accountingdb::ForcedAnswer brak;
    brak.outputs = {{"@NUMER_REJESTRU", Value()}, {"@ID_DOKUMENTU_ALT", Value()}};
    control().forceAnswer("USUN_REJESTR_ZAKUPU", 1, brak);
    OdpowiedzZakupu o = wyslij(k870, Zakup{});
    EXPECT_EQ(o.wynik, -1);
    EXPECT_EQ(o.blad, "Błąd podczas dodawania rejestru zakupu -> odmowa");
    EXPECT_TRUE(control().calls("API_USUN_PUSTY_DOKUMENT").empty());
    EXPECT_TRUE(o.idDokumentu.isNull());
}

}  // namespace

namespace {

// A failed position of a register booked into a document that another
// register holds: the register goes, the document stays and is not offered.
TEST_F(RejestrZakupu, FoundDocumentIsLeftToItsOtherRegisters) {
    ASSERT_EQ(wyslij(k870, Zakup{}).wynik, 0);
    const Value dokument = jedna("SELECT id_dokumentu_alt FROM rejestry_zakupu");
    Zakup z;
    z["pID_REJESTRU_ALT"] = Value("{5A3E0001-0000-4000-8000-000000000022}");
    control().clear();
    control().injectFailure("DODAJ_POZYCJE_REJESTRU_ZAKUPU", 1, "odmowa");
    OdpowiedzZakupu o = wyslij(k870, z);
    EXPECT_EQ(o.wynik, -1);
    EXPECT_EQ(o.blad, "Błąd podczas dodawania rejestru zakupu -> odmowa");
    EXPECT_EQ(o.idDokumentu.asString(), dokument.asString());
    EXPECT_EQ(control().calls("USUN_REJESTR_ZAKUPU").size(), 1u);
    EXPECT_TRUE(control().calls("API_USUN_PUSTY_DOKUMENT").empty());
    EXPECT_EQ(control().count("rejestry_zakupu"), 1);
    EXPECT_EQ(control().count("dok_ksieg"), 1);
}

}  // namespace

namespace {

// The document choice: the caller's document when it fits, a new one under
// the caller's identifier or a new identifier, or one found by its data.
struct WyborDokumentu {
    const char* nazwa;
    const char* nowy;       // pNOWY_DOKUMENT
    const char* dokument;   // pID_DOKUMENTU_ALT; nullptr: Null
    bool istnieje;          // the caller's document is in dok_ksieg, fitting the call
    bool nowyUtworzony;     // a document is created
    bool zIdentyfikatoremWolajacego;
};

void PrintTo(const WyborDokumentu& c, std::ostream* os) { *os << c.nazwa; }

class DocumentChoice : public RejestrZakupu, public ::testing::WithParamInterface<WyborDokumentu> {};

constexpr const char* kDokumentWolajacego = "{D0C00000-0000-4000-8000-000000000001}";

TEST_P(DocumentChoice, UsesOrCreates) {
    const auto& c = GetParam();
    if (c.istnieje)
        control().exec(
            "INSERT INTO dok_ksieg (id_dokumentu_alt, id_firmy, id_mpz, typ, symbol, data_wystawienia, rok, miesiac,"
            " numer, symbol_waluty) VALUES (?, 1, 1, 'RZK', 'FZK', ?, 2026, 3, 1, 'PLN')",
            {Value(kDokumentWolajacego), Value(dzien(2026, 3, 10))});
    Zakup z;
    z["pNOWY_DOKUMENT"] = Value(c.nowy);
    z["pID_DOKUMENTU_ALT"] = c.dokument ? Value(c.dokument) : Value();
    const auto przed = control().count("dok_ksieg");
    OdpowiedzZakupu o = wyslij(k870, z);
    ASSERT_EQ(o.blad, "");
    ASSERT_EQ(o.wynik, 0);
    EXPECT_EQ(control().calls("API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY").size(), c.nowyUtworzony ? 1u : 0u);
    EXPECT_EQ(control().count("dok_ksieg"), przed + (c.nowyUtworzony ? 1 : 0));
    if (c.zIdentyfikatoremWolajacego) {
        EXPECT_EQ(o.idDokumentu.asString(), kDokumentWolajacego);
    }
    EXPECT_EQ(jedna("SELECT id_dokumentu_alt FROM rejestry_zakupu").asString(), o.idDokumentu.asString());
    // "T" asks the database about the caller's document, anything else looks it up by its data.
    const bool sprawdzany = std::string(c.nowy) == "t" && c.dokument;
    EXPECT_EQ(control().calls("API_SPRAWDZ_DOKUMENT_2").size(), sprawdzany ? 1u : 0u);
    EXPECT_EQ(control().calls("API_ZWROC_DOKUMENT_NR_OBCY").size(), std::string(c.nowy) == "t" ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Dokumenty, DocumentChoice,
    ::testing::Values(WyborDokumentu{"CallersFits", "t", kDokumentWolajacego, true, false, true},
                      WyborDokumentu{"CallersUnknown", "t", kDokumentWolajacego, false, true, true},
                      WyborDokumentu{"NullAndNew", "t", nullptr, false, true, false},
                      WyborDokumentu{"FoundByItsData", "N", nullptr, true, false, false},
                      WyborDokumentu{"NoneFound", "N", nullptr, false, true, false}),
    [](const auto& info) { return std::string(info.param.nazwa); });

TEST_F(RejestrZakupu, RegisterSymbolOfAnotherKindNamesTheKind) {
    Zakup z;
    z["pTYP_DOKUMENTU"] = Value("rzw");
    z["pSYMBOL_DOKUMENTU"] = Value("FZW");
    z["pSYMBOL_REJESTRU"] = Value("RZ");
    OdpowiedzZakupu o = wyslij(k870, z);
    EXPECT_EQ(o.wynik, -1);
    EXPECT_EQ(o.blad, "W słowniku znaleziono rejestr o podanym symbolu, ale jest niezgodny z podanym typem -> RZ,RZW");
}

}  // namespace

namespace {

// A commit that fails at any write of the posting: the write is rolled
// back with its transaction, and what the call made before it is undone
// as the failed write's step says; a failed transfer leaves the register.
TEST_F(RejestrZakupu, EveryFailedCommitIsRolledBackAndCompensated) {
    // The commits of a complete 8_7_0 posting with a bank account: four
    // accounts, the document, the header, two positions, the supplier's
    // account and the transfer.
    constexpr int kCommity = 10;
    for (int n = 1; n <= kCommity; ++n) {
        SCOPED_TRACE("commit #" + std::to_string(n));
        control().exec("DELETE FROM przelewy");
        control().exec("DELETE FROM rejestry_zakupu");
        control().exec("DELETE FROM klucze_obce");
        control().exec("DELETE FROM dok_ksieg");
        control().clear();
        control().injectCommitFailure(n, "odmowa zatwierdzenia");
        OdpowiedzZakupu o = wyslij(k870, zRachunkiem());
        EXPECT_EQ(o.wynik, -1);
        EXPECT_NE(o.blad.find("odmowa zatwierdzenia"), std::string::npos) << o.blad;
        const Stan po = stan();
        const bool zostaje = n >= 9;  // the register was complete before the transfer's commits
        EXPECT_EQ(po.rejestry, zostaje ? 1 : 0);
        EXPECT_EQ(po.pozycje, zostaje ? 2 : 0);
        EXPECT_EQ(po.klucze, zostaje ? 1 : 0);
        EXPECT_EQ(po.dokumenty, zostaje ? 1 : 0);
        EXPECT_EQ(po.przelewy, 0);
        EXPECT_FALSE(modul().conn.connected());
    }
    control().clear();
    control().exec("DELETE FROM przelewy");
    control().exec("DELETE FROM rejestry_zakupu");
    control().exec("DELETE FROM klucze_obce");
    EXPECT_EQ(wyslij(k870, zRachunkiem()).wynik, 0);
    EXPECT_EQ(control().count("przelewy"), 1);
}

}  // namespace
