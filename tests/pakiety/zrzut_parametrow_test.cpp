// The parameter dump and its value formats.
#include <gtest/gtest.h>

#include "platform/text/codepage.h"
#include "service/log.h"
#include "service/zrzut_parametrow.h"
#include "tests/support/temp_folder.h"

namespace dravolen::service {
namespace {

// Currency keeps four decimals, so the formatter gets 1234567.891 exactly and does the rounding to
// two itself.
Currency kwota(double v) { return Currency::fromDouble(v); }

TEST(ZrzutParametrow, AmountsUseThePolishSeparatorsWithTwoDecimals) {
    // A whole part of zero is left out, giving ",50" and "-,50". The sign is decided after
    // rounding, so -0.004 gives ",00" without a minus, and 999.995 carries into a new group of
    // digits.
    const std::pair<double, std::u16string> przypadki[] = {
        {1234567.891, u"1 234 567,89"}, {0.5, u",50"},      {-12.3, u"-12,30"}, {0, u",00"},
        {-0.004, u",00"},               {-0.5, u"-,50"},    {999.995, u"1 000,00"}, {123, u"123,00"},
        {-1000000, u"-1 000 000,00"}};
    for (const auto& [wartosc, tekst] : przypadki) EXPECT_EQ(zrzut::FormatKwoty(kwota(wartosc)), tekst) << wartosc;
    // The smallest 64-bit number has no positive counterpart, so a formatter that negates it first
    // would overflow. It stands for -922337203685477.5808.
    EXPECT_EQ(zrzut::FormatKwoty(Currency::fromScaled(INT64_MIN)), u"-922 337 203 685 477,58");
}

TEST(ZrzutParametrow, ListsTheParametersInTheirOrderInWindows1250) {
    double data = 0;
    ASSERT_TRUE(text::encodeDate({2024, 3, 7, 9, 5, 30}, data));
    std::u16string pozycje = u"<DATAPACKET/>";
    // Labels are written as given, with no blank added: "pTYP_DOKUMENTU:" runs straight into RS.
    // The login is passed apart from the list and comes first in the entry.
    std::string wpis = ZrzutParametrow(
        u"jan", {zrzut::Tekst("    pTYP_DOKUMENTU:", u"RS"), zrzut::Liczba("    pROK: ", -2024),
                 zrzut::Liczba("    pZERO: ", 0), zrzut::Data("    pDATA: ", data),
                 zrzut::Kwota("    pKWOTA: ", kwota(1234567.891)), zrzut::Wariant("    pID_ALT: ", Value()),
                 zrzut::Wariant("    pID: ", Value(u"{AB}")), zrzut::Tekst("    pKOMENTARZ: ", u""),
                 zrzut::Tekst("    pMPZ: ", u"\u0141\u00F3d\u017A \u00F8"), zrzut::Tekst("    pPOZYCJE: ", pozycje)});
    // NULL shows as [NULL] but an empty text as nothing, so the two can be told apart. The letter
    // outside Windows-1250 becomes "?". The literal is split before "d" to end the hex escape.
    EXPECT_EQ(wpis,
              "PARAMETRY:\r\n    pLogin: jan\r\n    pTYP_DOKUMENTU:RS\r\n    pROK: -2024\r\n    pZERO: 0"
              "\r\n    pDATA: 2024-03-07 09:05:30\r\n    pKWOTA: 1 234 567,89\r\n    pID_ALT: [NULL]"
              "\r\n    pID: {AB}\r\n    pKOMENTARZ: \r\n    pMPZ: \xA3\xF3" "d\x9F ?\r\n    pPOZYCJE: <DATAPACKET/>");
}

TEST(ZrzutParametrow, AValueWithoutTextFormGivesTheFailureEntry) {
    // A byte array has no text form. ZrzutParametrow throws for it, while ZrzutParametrowLubBlad
    // returns the exception's message behind a fixed opening, and the good parameter before it is
    // dropped as well.
    std::vector<zrzut::Pozycja> pozycje = {zrzut::Tekst("    pA: ", u"a"), zrzut::Wariant("    pB: ", Value(Bytes{1, 2}))};
    EXPECT_THROW(ZrzutParametrow(u"jan", pozycje), ConversionError);
    EXPECT_EQ(ZrzutParametrowLubBlad(u"jan", pozycje),
              "Wyst\xB9pi\xB3 b\xB3\xB9" "d podczas zapisywania parametr\xF3w -> "
              "Could not convert variant of type (Array Byte) into type (String)");
    // 1e300 days lies beyond any calendar date. The opening of the entry is compared, not the
    // message that follows it.
    std::vector<zrzut::Pozycja> zlaData = {zrzut::Data("    pD: ", 1e300)};
    EXPECT_EQ(ZrzutParametrowLubBlad(u"jan", zlaData).rfind("Wyst\xB9pi\xB3 b\xB3\xB9" "d", 0), 0u);
}

TEST(ZrzutParametrow, IsWrittenToTheLogUnderTheMethodsName) {
    testing::TempFolder folder;
    const std::string plik = folder.file("dravolen.log");
    // No handle is passed between these three calls: the log is shared state, so it must be set up
    // before the dump is written. The file is read after ZwolnijLog, so the check doesn't depend
    // on when the log writes out.
    InicjujLog(plik, false, true, 1000);
    ZapiszZrzutParametrow("HurtMetoda", u"jan", {zrzut::Liczba("    pROK: ", 2024)});
    ZwolnijLog();
    std::string tresc = testing::readFile(plik);
    EXPECT_NE(tresc.find("(HurtMetoda)"), std::string::npos) << tresc;
    EXPECT_NE(tresc.find("PARAMETRY:\r\n    pLogin: jan\r\n    pROK: 2024"), std::string::npos) << tresc;
}

// Written a piece at a time, the entry in the log is the one made whole: a
// packet longer than many pieces, a character of two UTF-16 units across a
// piece's border, letters outside the code page; a value without a text
// form gives the failure entry instead, and no part of the dump.
TEST(ZrzutParametrow, WrittenInPiecesTheLogHoldsTheEntryMadeWhole) {
    std::u16string pakiet = u"<DATAPACKET>" + std::u16string(64 * 1024 - 12 - 1, u'\u0105');
    pakiet += u"\U0001F600\u0416" + std::u16string(2 * 64 * 1024 + 7, u'x') + u"</DATAPACKET>";
    const Value wariant(pakiet);
    // The long text goes through both Tekst and Wariant, once first and once in the middle of the
    // list. In the third case the value without a text form comes last, when the parameter before
    // it could already have been written.
    const std::vector<std::vector<zrzut::Pozycja>> przypadki = {
        {zrzut::Tekst("    pPozycje: ", pakiet), zrzut::Liczba("    pROK: ", 2026)},
        {zrzut::Liczba("    pROK: ", 2026), zrzut::Wariant("    pDane: ", wariant), zrzut::Tekst("    pMPZ: ", u"M\u0141")},
        {zrzut::Tekst("    pA: ", u"a"), zrzut::Wariant("    pB: ", Value(Bytes{1, 2}))},
    };
    for (std::size_t i = 0; i < przypadki.size(); ++i) {
        SCOPED_TRACE(i);
        testing::TempFolder folder;
        const std::string plik = folder.file("dravolen.log");
        // Each case opens the log afresh in its own folder, so it must be released before the next
        // round.
        InicjujLog(plik, false, true, 1000);
        ZapiszZrzutParametrowCzesciami(u"jan", przypadki[i], "HurtMetoda");
        ZwolnijLog();
        const std::string tresc = testing::readFile(plik);
        const std::string wpis = ZrzutParametrowLubBlad(u"jan", przypadki[i]);
        const std::size_t od = tresc.find("(HurtMetoda) - ");
        ASSERT_NE(od, std::string::npos) << tresc.substr(0, 200);
        // 15 is the length of "(HurtMetoda) - ". Comparing all the rest of the file shows that
        // nothing but a line end follows the entry, so a part of the dump left behind would be
        // noticed.
        EXPECT_TRUE(tresc.substr(od + 15) == wpis + "\r\n") << tresc.size() << " " << wpis.size();
    }
}

}  // namespace
}  // namespace dravolen::service
