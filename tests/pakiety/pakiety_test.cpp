// Packets as the methods read, write into and give back their parameters.
#include <gtest/gtest.h>

#include <string>

#include "platform/text/codepage.h"
#include "service/pakiety.h"

namespace dravolen::service {
namespace {

using datasets::PacketError;
using datasets::TClientDataSet;

const std::u16string kPakiet =
    u"<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
    u"<FIELD attrname=\"ID\" fieldtype=\"i4\"/><FIELD attrname=\"NAZWA\" fieldtype=\"string\" WIDTH=\"40\"/>"
    u"<FIELD attrname=\"BLAD\" fieldtype=\"string\" WIDTH=\"256\"/></FIELDS><PARAMS/></METADATA><ROWDATA>"
    u"<ROW ID=\"1\" NAZWA=\"\u017B\u00F3\u0142w\" BLAD=\"\"/><ROW ID=\"2\" NAZWA=\"caf\u00E9 \u00F8\" BLAD=\"\"/>"
    u"<ROW ID=\"3\" BLAD=\"\"/><ROW ID=\"4\" BLAD=\"\"/><ROW ID=\"5\" BLAD=\"\"/></ROWDATA></DATAPACKET>";

TEST(Pakiety, APacketWithTwoErrorsWrittenComesBackWithItsChangeLog) {
    TClientDataSet cds("cds");
    WczytajPakiet(cds, kPakiet);
    ASSERT_FALSE(PakietPusty(cds));
    EXPECT_EQ(cds.FieldByName("NAZWA").asWString(), u"\u017B\u00F3\u0142w");
    cds.Next();
    // A character outside Windows-1250 became "?" on the way in.
    EXPECT_EQ(cds.FieldByName("NAZWA").asWString(), u"caf\u00E9 ?");
    ZapiszPoleWiersza(cds, "BLAD", u"B\u0142\u0105d konta");
    cds.Next();
    cds.Next();
    ZapiszPoleWiersza(cds, "BLAD", "inny");

    // The dataset is closed by giving the packet back, so reads of its fields and rows have to
    // come before this call.
    std::u16string odpowiedz = ZwrocPakiet(cds);
    EXPECT_FALSE(cds.Active());
    // The log is made of triples: new record, the record it replaces, and the kind of change, 8
    // for modified. 6 2 8 says record 6 is the changed row 2, and 7 4 8 that record 7 is the
    // changed row 4.
    EXPECT_NE(odpowiedz.find(u"CHANGE_LOG=\"6 2 8 7 4 8\""), std::u16string::npos);
    EXPECT_NE(odpowiedz.find(u"<ROW RowState=\"8\" ID=\"2\" NAZWA=\"caf\u00E9 ?\" BLAD=\"B\u0142\u0105d konta\"/>"),
              std::u16string::npos);

    // Loading the answer applies the log: five rows in their old order with the new texts in
    // place, not seven records.
    TClientDataSet ponownie;
    WczytajPakiet(ponownie, odpowiedz);
    std::vector<std::u16string> bledy;
    for (; !ponownie.Eof(); ponownie.Next()) bledy.push_back(ponownie.FieldByName("BLAD").asWString());
    EXPECT_EQ(bledy, (std::vector<std::u16string>{u"", u"B\u0142\u0105d konta", u"", u"inny", u""}));
}

// An answer of many pieces written straight into a COM string: the text
// ZwrocPakiet gives, every row and change in it, the string the parameter
// held replaced.
TEST(Pakiety, AnAnswerWrittenIntoTheComStringIsTheWholePacket) {
    std::u16string wiersze;
    for (int i = 1; i <= 3000; ++i)
        wiersze += u"<ROW ID=\"" + text::utf8ToUtf16(std::to_string(i)) + u"\" NAZWA=\"\u017B\u00F3\u0142w\" BLAD=\"\"/>";
    // The search text ends in a blank, so it finds the first row and not "<ROWDATA>", which stays
    // in the header part.
    const std::u16string pakiet = kPakiet.substr(0, kPakiet.find(u"<ROW ")) + wiersze + u"</ROWDATA></DATAPACKET>";
    // Loads the packet and changes rows 3, 6, 9 and so on. It runs on two datasets because
    // ZwrocPakiet closes the one it is given, so the expected text needs its own copy.
    auto zBledami = [&](TClientDataSet& cds) {
        WczytajPakiet(cds, pakiet);
        for (int i = 1; !cds.Eof(); cds.Next(), ++i)
            if (i % 3 == 0) ZapiszPoleWiersza(cds, "BLAD", u"B\u0142\u0105d " + text::utf8ToUtf16(std::to_string(i)));
    };
    TClientDataSet wzor, cds;
    zBledami(wzor);
    zBledami(cds);
    const std::u16string oczekiwana = ZwrocPakiet(wzor);
    // Guards the test itself: at 131072 UTF-16 units or fewer the answer might not need several
    // pieces.
    ASSERT_GT(oczekiwana.size(), std::size_t{2} << 16);  // several pieces

    com::BSTR odpowiedz = com::allocBstr(pakiet);
    // The string goes in by address holding the old packet and comes out holding the answer. The
    // caller owns the result and frees it below; a view taken before the call must not be used
    // after it.
    ZwrocPakietCom(cds, &odpowiedz);
    EXPECT_TRUE(com::bstrView(odpowiedz) == oczekiwana);
    TClientDataSet ponownie;
    WczytajPakiet(ponownie, com::bstrView(odpowiedz));
    // The dataset is read after this, so it must not keep a view into the freed string.
    com::SysFreeString(odpowiedz);
    EXPECT_EQ(ponownie.RecordCount(), 3000);
    // 3000 rows with each third one changed; row 3000 is itself a multiple of 3, hence the last
    // text below.
    EXPECT_EQ(ponownie.ChangeCount(), 1000);
    std::u16string ostatni;
    for (; !ponownie.Eof(); ponownie.Next()) ostatni = ponownie.FieldByName("BLAD").asWString();
    EXPECT_EQ(ostatni, u"B\u0142\u0105d 3000");
}

TEST(Pakiety, MetadataWithoutRowsIsEmptyAndNoPacketCannotBeRead) {
    TClientDataSet cds;
    WczytajPakiet(cds, u"<DATAPACKET Version=\"2.0\"><METADATA><FIELDS/><PARAMS/></METADATA><ROWDATA/></DATAPACKET>");
    EXPECT_TRUE(PakietPusty(cds));
    // An empty text and a cut one are errors, unlike the packet above that is whole but has no
    // rows.
    EXPECT_THROW(WczytajPakiet(cds, u""), PacketError);
    EXPECT_THROW(WczytajPakiet(cds, u"<DATAPACKET"), PacketError);
}

TEST(Pakiety, TheDeclarationSentToTheDatabaseNamesTheEncoding) {
    TClientDataSet cds;
    WczytajPakiet(cds, kPakiet);
    std::string xml = XmlDlaBazy(cds);
    // Finding the text at position 0 tests the beginning alone. The double blanks belong to the
    // expected text.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"windows-1250\"  standalone=\"yes\"?>  <DATAPACKET", 0), 0u) << xml;
    // A declaration in capitals is recognised, and one later in the text is rewritten too, not
    // just the first.
    EXPECT_EQ(UstawKodowanieXml("<?XML VERSION=\"1.0\"?><a/><?xml version=\"1.0\"?>"),
              "<?xml version=\"1.0\" encoding=\"windows-1250\" ?><a/><?xml version=\"1.0\" encoding=\"windows-1250\" ?>");
    // Another version number is no match, so the text comes back unchanged and names no encoding.
    EXPECT_EQ(UstawKodowanieXml("<?xml version=\"1.1\"?>"), "<?xml version=\"1.1\"?>");
}

}  // namespace
}  // namespace dravolen::service
