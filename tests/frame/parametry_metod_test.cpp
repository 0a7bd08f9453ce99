// Interface parameters handed to a posting's record by their names.
#include <gtest/gtest.h>

#include "platform/com/variant.h"
#include "service/interface/parametry_metod.h"
#include "service/jedna_procedura.h"
#include "tests/support/service_fixture.h"

namespace com = dravolen::com;
namespace parametry = dravolen::service::parametry;
using dravolen::Value;
using dravolen::testing::Text;

namespace {

// Fields of some parameters of HurtRejestrZakupuDodaj_7_1_0, in another
// order than the method's, and one that the method does not have.
struct Zakup {
    std::int32_t pROK = 0, pMIESIAC = 0;
    std::string pMPZ, pMPK, pBrak = "nietknięty";
    std::u16string_view Dane;
    Value pNUMER_REJESTRU = Value("przed"), pID_DOKUMENTU_ALT, pKOREKTA;
    dravolen::DateTime pDATA_WPLYWU, pTERMIN_ZAPLATY;
    dravolen::Currency pKWOTA;
};
struct Wyjscia {
    com::BSTR* pblad = nullptr;
    com::VARIANT* pID_DOKUMENTU_ALT = nullptr;
    com::LONG* wynik = nullptr;
};

TEST(ParametryMetod, EachFieldTakesTheParameterOfItsName) {
    Text login("demo"), dane(u"<pakiet/>"), nowy("T"), typ("RZK"), symDok("FZ"), id("{1}"), symRej("RZ"),
        mpz("MPZ1"), mpk("MPK2"), tr("FZ/1"), wyr("W"), konto("202-1"), kom("k"), odl("DATA_WPLYWU"), plat("p"),
        weryf("N"), akt("N");
    com::Variant dokument(com::variantFromValue(Value("{D}"))), numer(com::variantFromValue(Value(17))),
        korekta(com::variantFromValue(Value()));
    com::BSTR blad = nullptr;
    com::LONG wynik = 5;
    com::CY kwota;
    kwota.int64 = 1234500;
    Zakup p;
    Wyjscia w;
    parametry::Wczytaj_HurtRejestrZakupuDodaj_7_1_0(p, w, login, &blad, 24, dane, dokument.get(), nowy, typ, symDok,
                                                    46000.0, 3, 2026, id, *numer.get(), symRej, mpz, mpk, 1, tr, wyr,
                                                    *korekta.get(), konto, kom, 46001.0, 46002.0, 46003.0, kwota,
                                                    odl, plat, weryf, akt, &wynik);
    EXPECT_EQ(p.pROK, 2026);
    EXPECT_EQ(p.pMIESIAC, 3);
    EXPECT_EQ(p.pMPZ, "MPZ1");
    EXPECT_EQ(p.pMPK, "MPK2");
    EXPECT_EQ(p.pBrak, "nietknięty");
    EXPECT_EQ(p.Dane, u"<pakiet/>");
    EXPECT_EQ(p.pNUMER_REJESTRU.asInt(), 17);
    EXPECT_EQ(p.pID_DOKUMENTU_ALT.asString(), "{D}");
    EXPECT_TRUE(p.pKOREKTA.isNull());
    EXPECT_EQ(p.pDATA_WPLYWU.days, 46002.0);
    EXPECT_EQ(p.pTERMIN_ZAPLATY.days, 46003.0);
    EXPECT_EQ(p.pKWOTA.scaled, 1234500);
    EXPECT_EQ(w.pblad, &blad);
    EXPECT_EQ(w.pID_DOKUMENTU_ALT, dokument.get());
    EXPECT_EQ(w.wynik, &wynik);
}

TEST(ParametryMetod, AMethodWithoutTheParameterLeavesTheFieldAsItWas) {
    Text login("demo"), dane(u"<pakiet/>"), s("x");
    com::Variant dokument(com::variantFromValue(Value())), korekta(com::variantFromValue(Value()));
    com::BSTR blad = nullptr;
    com::LONG wynik = 0;
    com::CY kwota{};
    Zakup p;
    Wyjscia w;
    // The first version has no register number.
    parametry::Wczytaj_HurtRejestrZakupuDodaj(p, w, login, &blad, 24, dane, dokument.get(), s, s, s, 46000.0, 3,
                                              2026, s, s, s, s, 1, s, s, *korekta.get(), s, s, 46001.0, 46002.0,
                                              46003.0, kwota, s, s, s, s, &wynik);
    EXPECT_EQ(p.pNUMER_REJESTRU.asString(), "przed");
    EXPECT_EQ(p.pMPZ, "x");
}

// The arguments of a method posted by one procedure read the caller's
// texts where they lie, the [in] ones and the [in, out] one alike; a value
// of one kept past the arguments is its own copy, which the caller's text
// changing and going leaves as it was.
TEST(ArgumentyMetody, TextsAreTheCallersForTheCallAndAValueKeptPastItIsItsOwn) {
    com::BSTR login = com::allocBstr(u"demo"), dane = com::allocBstr(u"<pakiet>\u017C</pakiet>");
    com::BSTR blad = nullptr;
    com::LONG wynik = 0;
    dravolen::service::OdpowiedzMetody gdzie;
    Value zatrzymany;
    {
        const dravolen::service::ArgumentyMetody a = dravolen::service::ZbierzArgumenty(
            dravolen::service::OpisMetody("HurtDokumentMagazynowyAnuluj"), gdzie, login, &blad, 24, &dane, &wynik);
        ASSERT_NE(a.wartosc("plogin").wideText(), nullptr);
        ASSERT_NE(a.wartosc("pDane").wideText(), nullptr);
        EXPECT_EQ(a.wartosc("plogin").wideText()->data(), login);
        EXPECT_EQ(a.wartosc("pDane").wideText()->data(), dane);
        EXPECT_EQ(a.wartosc("pWersjaProtokolu").asInt(), 24);
        EXPECT_EQ(gdzie.blad, &blad);
        EXPECT_EQ(gdzie.tekstZwrotny, &dane);
        EXPECT_EQ(gdzie.wynik, &wynik);
        zatrzymany = a.wartosc("pDane");
    }
    ASSERT_NE(zatrzymany.wideText(), nullptr);
    EXPECT_NE(zatrzymany.wideText()->data(), dane);
    dane[0] = u'X';
    com::SysFreeString(dane);
    com::SysFreeString(login);
    EXPECT_EQ(zatrzymany.asWString(), u"<pakiet>\u017C</pakiet>");
}

}  // namespace
