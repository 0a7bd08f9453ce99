// HurtWykonajXmlWeWy: the document routed by its marker, the answer handed
// back unchanged, and the dump of every call.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/service_fixture.h"
#include "tests/support/wywolanie.h"

namespace {

using dravolen::Value;
using namespace dravolen::testing;

// Each test sends a document by the method's name and then looks at three traces of it: the
// returned outputs, the procedure recorded in the database, and the log.
class WykonajXml : public ServiceTest {
  protected:
    // The document goes in as a wide string, so characters outside code page 1250 reach the
    // service intact.
    Wywolanie wyslij(const std::u16string& dokument, const char* login = "test") {
        return wywolaj(object, "HurtWykonajXmlWeWy", {{"plogin", Value(login)}, {"pDaneWejsciowe", Value(dokument)}});
    }
    std::u16string wyjscie(Wywolanie& w) { return w.wyjscia["pDaneWyjsciowe"].asWString(); }
    // The newest row names the procedure of the latest call, or the result is empty when none was
    // recorded. It has to be read before another document is sent.
    std::string trasa() {
        auto rows = control().query("SELECT procedura FROM zadania_xml ORDER BY id DESC LIMIT 1");
        return rows.rows.empty() ? "" : rows.rows[0][0].asString();
    }
};

// A marker is the exact opening tag. In the second document the FK tag wins although it stands
// later in the text, so the order of the table decides and not that of the document. In the first
// it is self-closed and does not count. Another letter case, a self-closed tag or an attribute
// likewise leads to the general procedure.
TEST_F(WykonajXml, TheFirstMarkerFoundInTheTablesOrderChoosesTheProcedure) {
    const std::pair<std::u16string, const char*> przypadki[] = {
        {u"<a><HurtDataDostawy>1</HurtDataDostawy><FKDataDostawyPobierz/></a>", "API_DATA_DOSTAWY_Z_HURT_DO_FK_2"},
        {u"<a><HurtDataDostawy>1</HurtDataDostawy><FKDataDostawyPobierz></FKDataDostawyPobierz></a>",
         "API_DATA_DOSTAWY_Z_FK_DO_HURT_POBIERZ_2"},
        {u"<HurtDataDostawyKomentarz>k</HurtDataDostawyKomentarz>", "API_DATA_DOSTAWY_KOMENTARZ_Z_HURT_DO_FK"},
        {u"<hurtdatadostawy>1</hurtdatadostawy>", "API_WYKONAJ_XML_WE_WY"},
        {u"<HurtDataDostawy/>", "API_WYKONAJ_XML_WE_WY"},
        {u"<HurtDataDostawy Id=\"1\">x</HurtDataDostawy>", "API_WYKONAJ_XML_WE_WY"},
        {u"<inne/>", "API_WYKONAJ_XML_WE_WY"}};
    for (const auto& [dokument, procedura] : przypadki) {
        SCOPED_TRACE(procedura);
        Wywolanie w = wyslij(dokument);
        ASSERT_EQ(w.hr, 0) << w.bladCom;
        EXPECT_EQ(w.wynik, 0) << w.blad;
        EXPECT_EQ(trasa(), procedura);
    }
    EXPECT_FALSE(modul().conn.connected());
}

TEST_F(WykonajXml, TheWideAnswerKeepsEveryCharacterAndTheRowAnswerIsItsText) {
    // The sum sign and the Japanese characters have no place in code page 1250, so a narrow
    // conversion anywhere on the way would lose them.
    Wywolanie w = wyslij(u"<zapytanie>€ ∑ 日本</zapytanie>");
    EXPECT_EQ(wyjscie(w), u"<Odpowiedz><zapytanie>€ ∑ 日本</zapytanie></Odpowiedz>");
    w = wyslij(u"<HurtDataDostawyKomentarz>abc</HurtDataDostawyKomentarz>");
    EXPECT_EQ(wyjscie(w), u"<HurtDataDostawyKomentarzPrzyjety Przyjeto=\"56\"/>");
}

TEST_F(WykonajXml, EveryCallLeavesItsDumpAndANullAnswerIsEmpty) {
    // Makes the procedure succeed with Null as its output. The caller gets an empty text, and the
    // dump still has the output's heading with nothing after it.
    control().forceAnswer("API_WYKONAJ_XML_WE_WY", 1, {0, {{"@P_DANE_WY", Value()}}, {}});
    Wywolanie w = wyslij(u"<x/>");
    EXPECT_EQ(w.wynik, 0);
    EXPECT_EQ(wyjscie(w), u"");
    EXPECT_NE(log().find("(HurtWykonajXmlWeWy) - PARAMETRY:\r\n    pLogin: test\r\n    pDaneWejsciowe:<x/>\r\n"
                         "    pDaneWyjsciowe:\r\n"),
              std::string::npos)
        << log();
}

// The request must be in the log before the error, so that a reader finds the input that led to
// it.
TEST_F(WykonajXml, AFailedProcedureRollsBackDumpsTheRequestAndLogsItsText) {
    control().injectFailure("API_WYKONAJ_XML_WE_WY", 1, "odmowa");
    Wywolanie w = wyslij(u"<x/>");
    EXPECT_EQ(w.wynik, -1);
    EXPECT_EQ(w.blad, "Błąd podczas wykonywania procedury -> odmowa");
    const std::string tekst = log();
    const auto zrzut = tekst.find("(HurtWykonajXmlWeWy) - PARAMETRY:\r\n    pLogin: test\r\n    pDaneWejsciowe:<x/>\r\n");
    const auto blad = tekst.find(dravolen::text::utf8ToCp1250("(HurtWykonajXmlWeWy) - Błąd podczas wykonywania procedury"));
    // Both positions must be real before they are compared; a missing text would be npos, the
    // largest value.
    ASSERT_NE(zrzut, std::string::npos) << tekst;
    ASSERT_NE(blad, std::string::npos);
    EXPECT_LT(zrzut, blad);
    // The output's heading is written only once there is an answer.
    EXPECT_EQ(tekst.find("pDaneWyjsciowe"), std::string::npos);
    EXPECT_TRUE(wycofanoTransakcje());
    EXPECT_FALSE(modul().conn.connected());
}

// The dump comes after the login, so a refused login leaves no trace of the document.
TEST_F(WykonajXml, AFailedLoginDumpsNothing) {
    Wywolanie w = wyslij(u"<x/>", "nieznany");
    EXPECT_EQ(w.wynik, -1);
    EXPECT_EQ(w.blad.rfind("Wystąpił błąd podczas logowania -> ", 0), 0u) << w.blad;
    EXPECT_EQ(log().find("PARAMETRY:"), std::string::npos);
}

}  // namespace
