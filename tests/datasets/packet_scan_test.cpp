// The direct row scan against the document reader: packets in the form
// datasets write are scanned, with the values the document reader gives;
// any other form is left to the document reader, with its result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/datasets/client_dataset.h"
#include "platform/text/codepage.h"
#include "tests/datasets/packets.h"

namespace dravolen::datasets {
namespace {

using testing::packet;

// Loads the same packet text through PacketReading::Scan, Document and Auto and compares the
// results, with the document reader as the reference. contentOf turns a loaded dataset into one
// text, so a single comparison covers rows, fields, params and saved form. One table lists rows
// the scan must accept; another lists packets it must turn down by returning false, after which
// Auto must still give the document reader's rows or error. Both tables are run again as UTF-16
// COM strings. The fields below give one column each of integer, 8-bit text, wide text, amount and
// date.
const std::string kFields =
    "<FIELD attrname=\"ID\" fieldtype=\"i4\"/><FIELD attrname=\"T\" fieldtype=\"string\" WIDTH=\"60\"/>"
    "<FIELD attrname=\"W\" fieldtype=\"string.uni\" WIDTH=\"60\"/><FIELD attrname=\"K\" fieldtype=\"r8\" "
    "SUBTYPE=\"Money\"/><FIELD attrname=\"D\" fieldtype=\"dateTime\"/>";

// Everything a caller can see of a loaded dataset, as one text.
std::string contentOf(TClientDataSet& ds) {
    std::string out = std::to_string(ds.RecordCount()) + " rows, " + std::to_string(ds.ChangeCount()) + " changes\n";
    for (const auto& f : ds.Fields()) out += f.name + ":" + fieldTypeName(f.kind) + ":" + f.subtype + " ";
    for (const auto& [name, value] : ds.PacketParams()) out += name + "=" + value + " ";
    out += "\n";
    // Walks from First whatever row the dataset was on, and leaves it at the end, so a test that
    // reads fields afterwards must call First again.
    for (ds.First(); !ds.Eof(); ds.Next()) {
        for (int i = 0; i < ds.FieldCount(); ++i) {
            const Value& v = ds.FieldValue(i);
            // The kind goes in beside the text, so two values that print alike but differ in type
            // do not pass as equal.
            out += std::to_string(static_cast<int>(v.kind())) + ":" + v.debugText() + "|";
        }
        out += "\n";
    }
    // The saved packet adds what the walk over the visible rows cannot show, such as replaced
    // records and the change log.
    return out + ds.SaveToXml();
}

// Lets a PacketError through, so it suits packets that must load: an unreadable one fails the
// test. documentContentOrError is for packets that may be refused.
std::string documentContent(const std::string& xml) {
    TClientDataSet ds;
    ds.LoadFromXml(xml, PacketReading::Document);
    return contentOf(ds);
}

// What a COM string's packet gives: its rows, or the loader's error.
std::string comStringContent(const std::u16string& xml) {
    try {
        TClientDataSet ds;
        // The explicit view picks the overload for wide strings, which is called here without a
        // reading mode.
        ds.LoadFromXml(std::u16string_view(xml));
        return contentOf(ds);
    } catch (const PacketError& e) {
        return std::string("error: ") + e.what();
    }
}

// Gives errors the same "error: " form as comStringContent, so that two refusals compare equal
// just when their messages agree.
std::string documentContentOrError(const std::string& xml) {
    try {
        return documentContent(xml);
    } catch (const PacketError& e) {
        return std::string("error: ") + e.what();
    }
}

// Holds the rows alone; the test wraps them with kFields, so a case can use the attributes ID, T,
// W, K and D.
struct ScanCase {
    const char* what;
    std::string rows;
};

void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.what; }

class ScannedPackets : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScannedPackets, GiveWhatTheDocumentReaderGives) {
    const std::string xml = packet(kFields, GetParam().rows);
    TClientDataSet scanned;
    // Scan is asked for by name because Auto would hide a refusal: it would fall back to the
    // document reader and the contents would still match. The assertion is fatal, since a declined
    // load leaves nothing to compare.
    ASSERT_TRUE(scanned.LoadFromXml(xml, PacketReading::Scan)) << xml;
    EXPECT_EQ(contentOf(scanned), documentContent(xml));
    TClientDataSet automatic;
    automatic.LoadFromXml(xml);
    EXPECT_EQ(contentOf(automatic), documentContent(xml));
}

// The same packet handed over as a COM string reads as its Windows-1250 text.
TEST_P(ScannedPackets, AsAComStringGiveWhatItsTextGives) {
    const std::string xml = packet(kFields, GetParam().rows);
    // The conversion widens the packet's bytes, for example B3 to U+0142, while references such as
    // "&#x4E2D;" stay written out and are resolved by the loader.
    EXPECT_EQ(comStringContent(text::cp1250ToUtf16(xml)), documentContent(xml));
}

// Values sit where a quick reader could part from the full one. Integers include both ends of i4
// and 42 behind twenty zeros, so counting digits is not enough to refuse a number. Amounts include
// 922337203685477.5807, the largest a 64-bit count of ten-thousandths holds, and a fifth decimal
// on either side of rounding. Longer texts come before shorter and missing ones, so anything left
// over from an earlier row would show. Polish letters stand in the first, eighth and ninth place
// of a value, and beside references.
INSTANTIATE_TEST_SUITE_P(
    Packet, ScannedPackets,
    ::testing::Values(
        ScanCase{"double quotes", "<ROW ID=\"1\" T=\"abc\" W=\"\xBF\xF3\xB3w\" K=\"12.50\" D=\"20240115T10:20:30000\"/>"},
        ScanCase{"single quotes", "<ROW ID='1' T='a\"b' W='x' K='-0.25' D='20240115'/>"},
        ScanCase{"both quotes in one row", "<ROW ID=\"1\" T='it\"s' W=\"it's\"/>"},
        ScanCase{"the five named references", "<ROW T=\"&lt;a&gt; &amp; &quot;b&quot; &apos;c&apos;\" W=\"&amp;&lt;\"/>"},
        ScanCase{"numeric references", "<ROW ID=\"&#49;&#x32;\" T=\"&#380;&#xF3;&#x142;&#10;&#9;\" W=\"&#x4E2D;&#128512;\"/>"},
        ScanCase{"a character the code page lacks", "<ROW T=\"a&#x4E2D;b\" W=\"a&#x4E2D;b\"/>"},
        ScanCase{"references beside Polish letters", "<ROW T=\"\xBF&amp;\xF3\" K=\"1&#46;5\"/>"},
        ScanCase{"blanks and line breaks between attributes and rows",
                 "\r\n <ROW\tID=\"1\"\r\n  T=\"a\" />\n\t<ROW ID=\"2\"/>\r\n"},
        ScanCase{"attributes out of field order", "<ROW D=\"20240115\" T=\"b\" ID=\"7\"/><ROW T=\"c\" ID=\"8\"/>"},
        ScanCase{"unknown attributes", "<ROW X=\"1\" ID=\"1\" Y:z=\"&amp;\"/>"},
        ScanCase{"empty rows", "<ROW/><ROW />"},
        ScanCase{"row states", "<ROW ID=\"1\" T=\"a\" RowState=\"1\"/><ROW RowState=\"8\" T=\"b\"/>"
                               "<ROW RowState=\"4\" ID=\"3\"/><ROW ID=\"4\" RowState=\"2\"/>"},
        ScanCase{"integers of every form", "<ROW ID=\"+7\"/><ROW ID=\"-2147483648\"/><ROW ID=\"2147483647\"/>"
                                           "<ROW ID=\"0007\"/><ROW ID=\"-0\"/><ROW ID=\"000000000000000000042\"/>"},
        ScanCase{"amounts of every form",
                 "<ROW K=\"+1.5\"/><ROW K=\".5\"/><ROW K=\"5.\"/><ROW K=\"-0\"/><ROW K=\"-0.0001\"/>"
                 "<ROW K=\"12345678901234.5678\"/><ROW K=\"-99999999999999.9999\"/><ROW K=\"123456789012345.5\"/>"
                 "<ROW K=\"922337203685477.5807\"/><ROW K=\"1.23455\"/><ROW K=\"1.23454\"/><ROW K=\"1e3\"/>"
                 "<ROW K=\"1E300\"/><ROW K=\"00012.30\"/>"},
        ScanCase{"dates of every form",
                 "<ROW D=\"20240115\"/><ROW D=\"20240115T10:20:30\"/><ROW D=\"20240115 10:20:30999\"/>"
                 "<ROW D=\"20240115t23:59:59999\"/><ROW D=\"00010101T00:00:00000\"/><ROW D=\"99991231\"/>"
                 "<ROW D=\"18991230T12:00:00000\"/><ROW D=\"18991229T06:00:00000\"/>"},
        ScanCase{"texts that grow and shrink from row to row",
                 "<ROW T=\"a long text of more than the small buffer\"/><ROW T=\"short\"/>"
                 "<ROW T=\"an even longer text of more than the small buffer holds\"/><ROW/><ROW T=\"\"/>"
                 "<ROW T=\"x\" ID=\"1\"/>"},
        ScanCase{"Polish letters in every place of a value",
                 "<ROW T=\"\xB3\" W=\"\xB3\xB3\xB3\xB3\xB3\xB3\xB3\xB3\xB3\"/><ROW T=\"abcdefg\xB3\" W=\"abcdefgh\xB3\"/>"
                 "<ROW T=\"\xB3&amp;abcdefgh\" W=\"abcdefgh&lt;\xB3\"/>"},
        ScanCase{"a hash and apostrophes in double quotes", "<ROW T=\"#1 it's 'x'\" W=\"##''#\"/>"}));

TEST(PacketScan, AChangeLogAndModifiedRowsReadAsTheDocumentReaderReadsThem) {
    // CHANGE_LOG is read in groups of three: "3 1 8" makes the third row the edited form of the
    // first. The first visible row therefore shows T from the third, while K still has the 1 of
    // the row it replaced, 10000 in ten-thousandths.
    const std::string xml = packet(kFields,
                                   "<ROW ID=\"1\" T=\"a\" K=\"1\"/><ROW ID=\"2\" T=\"b\"/>"
                                   "<ROW T=\"nowy\" K=\"\" D=\"\"/><ROW ID=\"9\"/><ROW ID=\"2\"/>",
                                   "<PARAMS LCID=\"1045\" CHANGE_LOG=\"3 1 8 4 0 4 5 2 2\"/>");
    TClientDataSet scanned;
    ASSERT_TRUE(scanned.LoadFromXml(xml, PacketReading::Scan));
    EXPECT_EQ(contentOf(scanned), documentContent(xml));
    scanned.First();
    EXPECT_EQ(scanned.FieldByName("T").asString(), "nowy");
    EXPECT_EQ(scanned.FieldByName("K").asCurrency(), Currency::fromScaled(10000));  // left empty: unchanged
}

TEST(PacketScan, ReferencesAreReadAsTheirCharacters) {
    TClientDataSet ds;
    ASSERT_TRUE(ds.LoadFromXml(packet(kFields, "<ROW ID=\"&#52;2\" T=\"&lt;&#x17C;&amp;&#x4E2D;\" W=\"&#x4E2D;\"/>"),
                               PacketReading::Scan));
    EXPECT_EQ(ds.FieldByName("ID").asInt(), 42);
    // The 8-bit column gets the byte BF for U+017C but a question mark for U+4E2D, which
    // Windows-1250 lacks; the wide column keeps that character.
    EXPECT_EQ(ds.FieldByName("T").asString(), "<\xBF&?");
    EXPECT_EQ(ds.FieldByName("W").asWString(), u"\u4E2D");
}

// A changed record starts from the one it replaces; an empty text in it is
// a value of its own (the field becomes ""), while an empty number or date
// leaves the field as it was. Both readers, each against the values.
struct EmptiedText {
    const char* what;
    std::string rows, params;
    // The length of the list also fixes the number of visible rows: two entries mean that the
    // replaced records are hidden and one row is left.
    std::vector<std::string> texts;  // T of each row, then W
};

void PrintTo(const EmptiedText& c, std::ostream* os) { *os << c.what; }

class EmptiedTexts : public ::testing::TestWithParam<EmptiedText> {};

TEST_P(EmptiedTexts, AnEmptyTextOfAChangedRowEmptiesTheField) {
    const std::string xml = packet(kFields, GetParam().rows, GetParam().params);
    for (PacketReading reading : {PacketReading::Document, PacketReading::Scan, PacketReading::Auto}) {
        TClientDataSet ds;
        ASSERT_TRUE(ds.LoadFromXml(xml, reading)) << static_cast<int>(reading);
        std::vector<std::string> texts;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            // Null gets a text of its own, because asString alone might not tell it from the empty
            // text this test is about.
            texts.push_back(ds.FieldByName("T").isNull() ? "<null>" : ds.FieldByName("T").asString());
            texts.push_back(ds.FieldByName("W").isNull() ? "<null>" : text::utf16ToCp1250(ds.FieldByName("W").asWString()));
        }
        EXPECT_EQ(texts, GetParam().texts) << static_cast<int>(reading);
        ds.First();
        // 15000 is the 1.5 of the first record. No later record in the table gives K a value: it
        // is either empty or missing, and both must leave the amount standing. First is needed
        // again as the loop above ran to the end.
        EXPECT_EQ(ds.FieldByName("K").asCurrency(), Currency::fromScaled(15000)) << static_cast<int>(reading);
    }
}

// In the row states case the second row has no W at all, so W keeps "b" while the empty T is
// cleared: missing and empty differ. That case links the two rows by RowState 1 and 8 without a
// change log. In the chain, record 3 replaces record 2, which replaces record 1, so K has to come
// through two steps.
INSTANTIATE_TEST_SUITE_P(
    Packet, EmptiedTexts,
    ::testing::Values(
        EmptiedText{"change log", "<ROW ID=\"1\" T=\"a\" W=\"b\" K=\"1.5\"/><ROW T=\"\" W=\"\" K=\"\"/>",
                    "<PARAMS CHANGE_LOG=\"2 1 8\"/>", {"", ""}},
        EmptiedText{"row states", "<ROW RowState=\"1\" ID=\"1\" T=\"a\" W=\"b\" K=\"1.5\"/><ROW RowState=\"8\" T=\"\" K=\"\"/>",
                    "<PARAMS/>", {"", "b"}},
        EmptiedText{"a chain of edits", "<ROW ID=\"1\" T=\"a\" W=\"b\" K=\"1.5\"/><ROW T=\"x\"/><ROW W=\"\" T=\"\"/>",
                    "<PARAMS CHANGE_LOG=\"2 1 8 3 2 8\"/>", {"", ""}}));

// Holds a whole packet, unlike ScanCase, because some cases break the text outside the rows.
struct DeclineCase {
    const char* what;
    std::string xml;
};

void PrintTo(const DeclineCase& c, std::ostream* os) { *os << c.what; }

class DeclinedPackets : public ::testing::TestWithParam<DeclineCase> {};

// Declined by the scan, read by the document reader alike through Auto:
// the same rows, or the same error.
TEST_P(DeclinedPackets, AreLeftToTheDocumentReader) {
    const std::string& xml = GetParam().xml;
    TClientDataSet scanned;
    // A refusal is a plain false, not an exception, and leaves the dataset closed, so that Auto
    // can start over with the other reader.
    EXPECT_FALSE(scanned.LoadFromXml(xml, PacketReading::Scan)) << xml;
    EXPECT_FALSE(scanned.Active());
    std::string expected, actual;
    try {
        expected = documentContent(xml);
    } catch (const PacketError& e) {
        expected = std::string("error: ") + e.what();
    }
    try {
        TClientDataSet automatic;
        automatic.LoadFromXml(xml);
        actual = contentOf(automatic);
    } catch (const PacketError& e) {
        actual = std::string("error: ") + e.what();
    }
    // Both sides are either contents or "error: " with the message, so Auto must match in outcome
    // and in wording.
    EXPECT_EQ(actual, expected);
}

TEST_P(DeclinedPackets, AsAComStringAreReadAsTheirText) {
    const std::string& xml = GetParam().xml;
    EXPECT_EQ(comStringContent(text::cp1250ToUtf16(xml)), documentContentOrError(xml));
}

// Three sorts of packet are mixed here. Some are good XML in a form the scan does not follow, such
// as comments, CDATA, a document type or blanks around the equals sign. Some are broken XML:
// unpaired quotes, a repeated attribute, a reference without its semicolon. The rest hold values
// their column cannot take, such as 2147483648, one above the i4 limit, or 1E400, beyond a double.
// The comment holding "<ROWDATA>" would mislead a plain search for that tag, which would stop
// inside the comment.
INSTANTIATE_TEST_SUITE_P(
    Packet, DeclinedPackets,
    ::testing::Values(
        DeclineCase{"a comment in the rows", packet(kFields, "<ROW ID=\"1\"/><!-- x --><ROW ID=\"2\"/>")},
        DeclineCase{"a comment holding the rows tag",
                    "<?xml version=\"1.0\"?><!-- <ROWDATA> --><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" + kFields +
                        "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW ID=\"1\"/></ROWDATA></DATAPACKET>"},
        DeclineCase{"a CDATA section", packet(kFields, "<ROW ID=\"1\"/><![CDATA[<ROW ID=\"2\"/>]]>")},
        DeclineCase{"a processing instruction", packet(kFields, "<?pi x?><ROW ID=\"1\"/>")},
        DeclineCase{"text between rows", packet(kFields, "<ROW ID=\"1\"/>x<ROW ID=\"2\"/>")},
        DeclineCase{"a child element", packet(kFields, "<ROW ID=\"1\"><X/></ROW>")},
        DeclineCase{"an element of another name", packet(kFields, "<ROWS ID=\"1\"/><ROW ID=\"2\"/>")},
        DeclineCase{"an unknown entity", packet(kFields, "<ROW T=\"a&nbsp;b\"/>")},
        DeclineCase{"a reference without its semicolon", packet(kFields, "<ROW T=\"a&amp b\"/>")},
        DeclineCase{"an upper-case hexadecimal reference", packet(kFields, "<ROW T=\"&#X41;\"/>")},
        DeclineCase{"a reference to NUL", packet(kFields, "<ROW T=\"a&#0;b\"/>")},
        DeclineCase{"a tab in a value", packet(kFields, "<ROW T=\"a\tb\"/>")},
        DeclineCase{"a line break in a value", packet(kFields, "<ROW T=\"a\r\nb\"/>")},
        DeclineCase{"blanks around the equals sign", packet(kFields, "<ROW ID = \"1\"/>")},
        DeclineCase{"no blank between attributes", packet(kFields, "<ROW ID=\"1\"T=\"a\"/>")},
        DeclineCase{"quotes that do not pair", packet(kFields, "<ROW T='a\"/>")},
        DeclineCase{"a field given twice", packet(kFields, "<ROW ID=\"1\" ID=\"2\"/>")},
        DeclineCase{"a value that does not fit", packet(kFields, "<ROW ID=\"x\"/>")},
        DeclineCase{"an integer out of the field's range", packet(kFields, "<ROW ID=\"2147483648\"/>")},
        DeclineCase{"an integer of too many digits", packet(kFields, "<ROW ID=\"-9999999999999999999999\"/>")},
        DeclineCase{"an amount of two points", packet(kFields, "<ROW K=\"1.2.3\"/>")},
        DeclineCase{"an amount beyond a double", packet(kFields, "<ROW K=\"1E400\"/>")},
        DeclineCase{"a Polish letter in an amount", packet(kFields, "<ROW K=\"1\xB3\"/>")},
        DeclineCase{"an impossible date", packet(kFields, "<ROW D=\"20240230\"/>")},
        DeclineCase{"a date with a letter for a digit", packet(kFields, "<ROW D=\"2024011xT10:20:30000\"/>")},
        DeclineCase{"a date with a misplaced colon", packet(kFields, "<ROW D=\"20240115T10:2030:000\"/>")},
        DeclineCase{"a broken row state", packet(kFields, "<ROW RowState=\"z\"/>")},
        DeclineCase{"a document type", "<!DOCTYPE DATAPACKET><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" + kFields +
                                           "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW ID=\"1\"/></ROWDATA></DATAPACKET>"},
        DeclineCase{"an element after the rows",
                    "<DATAPACKET><METADATA><FIELDS>" + kFields +
                        "</FIELDS></METADATA><ROWDATA><ROW ID=\"1\"/></ROWDATA><X/></DATAPACKET>"},
        DeclineCase{"a second root", packet(kFields, "<ROW ID=\"1\"/>") + "<X/>"},
        DeclineCase{"an unclosed row", packet(kFields, "<ROW ID=\"1\"")},
        DeclineCase{"rows outside the packet", "<X><ROWDATA><ROW ID=\"1\"/></ROWDATA></X>"}));

// The scan reads the caller's bytes and nothing past them: a packet given as
// the front of a longer text loads as the packet alone.
TEST(PacketScan, ReadsNothingPastTheGivenText) {
    const std::string xml = packet(kFields,
                                   "<ROW ID=\"1\" T=\"a&amp;b \xB3\" K=\"1.5\" D=\"20240115T10:20:30000\"/>"
                                   "<ROW ID=\"2\" T=\"\" D=\"20240115T10:20:30000\"/><ROW ID=\"3\" T=\"c\"/>");
    const std::string expected = documentContent(xml);
    // Each tail would carry on the packet if it were read: a closing quote, another attribute with
    // a tag end, a further row.
    for (const std::string& after : {std::string("\""), std::string(" T=\"x\"/>"), std::string("<ROW ID=\"4\"/>")}) {
        const std::string longer = xml + after;
        TClientDataSet scanned;
        // The view ends in the middle of the longer string, with no terminating zero there, so the
        // length is the one sign of where to stop.
        ASSERT_TRUE(scanned.LoadFromXml(std::string_view(longer).substr(0, xml.size()), PacketReading::Scan)) << after;
        EXPECT_EQ(contentOf(scanned), expected) << after;
    }
    // Cut anywhere inside the rows, the text is no packet the scan reads.
    const std::size_t rows = xml.find("<ROWDATA>") + 9;
    // rows is the offset just past "<ROWDATA>", nine characters long. The last cut still leaves at
    // least eleven characters off, so none of the shortened texts is a whole packet.
    for (std::size_t cut = rows; cut < xml.size() - 10; cut += 7) {
        TClientDataSet scanned;
        EXPECT_FALSE(scanned.LoadFromXml(std::string_view(xml).substr(0, cut), PacketReading::Scan)) << cut;
    }
}

// Names short and long, and names that begin like another, read as their
// own columns in every order; the last row ends close to the packet's end.
TEST(PacketScan, FieldNamesOfEveryLengthReadAsTheirColumns) {
    // n29 and n29x have the same length and differ in their last letter alone, so neither the
    // length nor the first 28 letters can tell them apart. ID is likewise the start of ID_X.
    const std::string n13(13, 'A'), n14(14, 'B'), n29(29, 'C'), n29x = std::string(28, 'C') + "X", n30(30, 'D'),
        n40(40, 'E');
    std::string fields;
    for (const std::string& n : {std::string("ID"), std::string("ID_X"), n13, n14, n29, n29x, n30, n40})
        fields += "<FIELD attrname=\"" + n + "\" fieldtype=\"string\" WIDTH=\"20\"/>";
    auto row = [](const std::vector<std::string>& names) {
        std::string r = "<ROW";
        // A value tells its place in the row, not its field. In the second row ID comes second and
        // reads "v1", n40 reads "v2" and n13, the last of seven, "v6"; a value put in the wrong
        // column is seen at once.
        for (std::size_t i = 0; i < names.size(); ++i) r += " " + names[i] + "=\"v" + std::to_string(i) + "\"";
        return r + "/>";
    };
    const std::string xml = packet(fields, row({"ID", "ID_X", n13, n14, n29, n30, n40}) +
                                               row({"ID_X", "ID", n40, n30, n29, n14, n13}) + row({n13, n30}) + row({n14, n29x}) +
                                               row({"ID_X"}) + row({"ID"}));
    TClientDataSet scanned;
    ASSERT_TRUE(scanned.LoadFromXml(xml, PacketReading::Scan));
    EXPECT_EQ(contentOf(scanned), documentContent(xml));
    scanned.First();
    scanned.Next();
    EXPECT_EQ(scanned.FieldByName("ID").asString(), "v1");
    EXPECT_EQ(scanned.FieldByName(n40).asString(), "v2");
    EXPECT_EQ(scanned.FieldByName(n13).asString(), "v6");
    // From the second row to the fourth, which gives n14 and n29x: the value must land in n29x and
    // leave its near twin n29 Null.
    scanned.Next();
    scanned.Next();
    EXPECT_TRUE(scanned.FieldByName(n29).isNull());
    EXPECT_EQ(scanned.FieldByName(n29x).asString(), "v1");
}

// A repeated date reads alike in every row, and a different one after it as itself.
TEST(PacketScan, RepeatedDatesReadAsEachRowGivesThem) {
    // The empty D in row 4 stands between two equal dates, so it must read as Null and not as the
    // date before it, and row 5 must have its date again. Row 6 is the bare day with which the
    // first text begins: a comparison that stopped at the shorter length would wrongly add the
    // time.
    const std::string xml = packet(kFields,
                                   "<ROW ID=\"1\" D=\"20240115T10:20:30000\"/><ROW ID=\"2\" D=\"20240115T10:20:30000\"/>"
                                   "<ROW ID=\"3\" D=\"20240116T10:20:30000\"/><ROW ID=\"4\" D=\"\"/>"
                                   "<ROW ID=\"5\" D=\"20240116T10:20:30000\"/><ROW ID=\"6\" D=\"20240115\"/>");
    TClientDataSet scanned;
    ASSERT_TRUE(scanned.LoadFromXml(xml, PacketReading::Scan));
    EXPECT_EQ(contentOf(scanned), documentContent(xml));
}

// A COM string is read a piece of rows at a time: rows of several pieces,
// Polish letters, references, a date repeated across the pieces' ends and
// characters outside the code page read as the whole text reads; a fault
// in the last piece, or text after the rows, is the document reader's.
TEST(PacketScan, AComStringOfManyPiecesReadsAsItsWholeText) {
    std::u16string rows;
    // The number in T changes with i % 97 and D is left out of every third row, so neighbouring
    // rows differ in length and content, and a row lost or doubled where two pieces meet changes
    // the result.
    for (int i = 0; i < 50000; ++i) {
        rows += u"<ROW ID=\"" + text::cp1250ToUtf16(std::to_string(i)) + u"\" T=\"\u017C\u00F3\u0142w " +
                text::cp1250ToUtf16(std::to_string(i % 97)) + u"\" W=\"a&amp;b\U0001F600\" K=\"1.5\"" +
                (i % 3 ? u" D=\"20240115T10:20:30000\"" : u"") + u"/>\r\n";
    }
    // The bar marks where the rows go; the fields contain none, so the first one found is it.
    // Cutting there lets the large wide text be put in without converting it.
    const std::u16string head = text::cp1250ToUtf16(packet(kFields, "|"));
    const std::size_t bar = head.find(u'|');
    const std::u16string whole = head.substr(0, bar) + rows + head.substr(bar + 1);
    // Guards the test itself: with a text of more than 3 * 2^20 UTF-16 units the rows cannot
    // shrink unnoticed to a size that one piece might hold.
    ASSERT_GT(whole.size(), std::size_t{3} << 20);
    const std::string expected = documentContent(text::utf16ToCp1250(whole));
    EXPECT_EQ(comStringContent(whole), expected);

    // The fault comes after 50000 good rows, when earlier pieces have already been taken in. The
    // outcome must still be the document reader's for the whole text, with no rows left over or
    // counted twice from the attempt given up.
    for (const std::u16string& fault : {std::u16string(u"<ROW ID=\"x\"/>"), std::u16string(u"<ROW ID=\"1\"><X/></ROW>"),
                                        std::u16string(u"<!-- x -->")}) {
        const std::u16string faulty = head.substr(0, bar) + rows + fault + head.substr(bar + 1);
        EXPECT_EQ(comStringContent(faulty), documentContentOrError(text::utf16ToCp1250(faulty)))
            << text::utf16ToUtf8(fault);
    }
    // Here the packet itself is complete and the extra element follows its root, so the text
    // behind the last row has to be looked at as well.
    const std::u16string after = whole + u"<X/>";
    EXPECT_EQ(comStringContent(after), documentContentOrError(text::utf16ToCp1250(after)));
}

}  // namespace
}  // namespace dravolen::datasets
