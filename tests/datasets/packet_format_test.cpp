// The XML data packet: column types, Null and empty texts, the code page,
// unreadable and hostile texts.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>

#include "platform/datasets/client_dataset.h"
#include "platform/text/oledate.h"
#include "tests/datasets/packets.h"

namespace dravolen::datasets {
namespace {

using testing::packet;

// Loads small XML packets into a TClientDataSet and checks the field values, the text SaveToXml
// writes back and the PacketError raised for packets that cannot be read. packet() wraps FIELD and
// ROW texts, with an optional third text after the fields, into a whole packet. A loaded dataset
// stands on its first row, so the tests read fields at once and call Next for the second. A table
// of TypeCase entries drives the column type checks; the other tests build their own packets.
// Expected dates come from this helper, which turns calendar parts into the day number a DateTime
// holds.
double oleDate(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    double out = 0;
    // EXPECT rather than ASSERT: the fatal form returns without a value, which a function
    // returning double cannot do. A date that cannot be encoded is therefore recorded as a failure
    // and the function still returns.
    EXPECT_TRUE(text::encodeDate({y, mo, d, h, mi, s, ms}, out));
    return out;
}

// One column type with one value. text and written are separate because saving brings values to
// one form: "-0.10" comes back as "-0.1", "false" as "FALSE", and a blank between date and time as
// "T".
struct TypeCase {
    const char* field;    // FIELD attributes after attrname
    const char* text;     // the value in the ROW
    Value expected;       // as the dataset holds it
    const char* written;  // as the dataset writes it back
};

// GoogleTest finds this overload through the type's namespace; without it a failing case would be
// shown as a dump of the struct's bytes.
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.field << " " << c.text; }

class FieldTypes : public ::testing::TestWithParam<TypeCase> {};

TEST_P(FieldTypes, ReadAsTheirValueAndWrittenBackInThePacketForm) {
    const TypeCase& c = GetParam();
    TClientDataSet ds;
    // The text goes into the attribute as it stands, so a case must not hold a bare quote, "&" or
    // "<".
    ds.LoadFromXml(packet(std::string("<FIELD attrname=\"V\" ") + c.field + "/>",
                          std::string("<ROW V=\"") + c.text + "\"/>"));
    EXPECT_EQ(ds.FieldByName("V"), c.expected);
    std::string saved = ds.SaveToXml();
    // The whole ROW element is searched for, up to its closing "/>", so an added attribute such as
    // RowState on an unchanged row would fail here too.
    EXPECT_NE(saved.find(std::string("<ROW V=\"") + c.written + "\"/>"), std::string::npos) << saved;
}

// Integer cases sit at the ends of their ranges, and 9007199254740993 is 2^53 + 1, which a double
// cannot hold, so i8 must not pass through one. Currency counts ten-thousandths: 1234.5678 is
// 12345678 and -0.10 is -1000. A fixed column of 2 decimals therefore gives a Currency, while one
// of 8 decimals gives a double. Dates include day zero, 1899-12-30, and one before it; a bare time
// is held on day zero. The bin.hex columns carry Base64 despite their name.
INSTANTIATE_TEST_SUITE_P(
    Packet, FieldTypes,
    ::testing::Values(
        TypeCase{"fieldtype=\"string\" WIDTH=\"10\"", "abc", Value("abc"), "abc"},
        TypeCase{"fieldtype=\"string\" WIDTH=\"38\" SUBTYPE=\"Guid\"", "{0A1B2C3D-0000-0000-0000-00000000000F}",
                 Value("{0A1B2C3D-0000-0000-0000-00000000000F}"), "{0A1B2C3D-0000-0000-0000-00000000000F}"},
        TypeCase{"fieldtype=\"string.uni\" WIDTH=\"20\"", "\xBF\xF3\xB3w", Value(u"\u017C\u00F3\u0142w"),
                 "\xBF\xF3\xB3w"},
        TypeCase{"fieldtype=\"i1\"", "-128", Value(std::int64_t{-128}), "-128"},
        TypeCase{"fieldtype=\"i2\"", "32767", Value(std::int64_t{32767}), "32767"},
        TypeCase{"fieldtype=\"I4\"", "-12", Value(std::int64_t{-12}), "-12"},
        TypeCase{"fieldtype=\"i8\"", "9007199254740993", Value(std::int64_t{9007199254740993}), "9007199254740993"},
        TypeCase{"fieldtype=\"ui1\"", "255", Value(std::int64_t{255}), "255"},
        TypeCase{"fieldtype=\"ui2\"", "65535", Value(std::int64_t{65535}), "65535"},
        TypeCase{"fieldtype=\"ui4\"", "4294967295", Value(std::int64_t{4294967295}), "4294967295"},
        TypeCase{"fieldtype=\"r8\"", "1.5E-7", Value(1.5e-7), "1.5e-07"},
        TypeCase{"fieldtype=\"r4\"", "0.25", Value(0.25), "0.25"},
        TypeCase{"fieldtype=\"r8\" SUBTYPE=\"Money\"", "1234.5678", Value(Currency::fromScaled(12345678)), "1234.5678"},
        TypeCase{"fieldtype=\"fixed\" DECIMALS=\"2\" WIDTH=\"18\"", "-0.10", Value(Currency::fromScaled(-1000)), "-0.1"},
        TypeCase{"fieldtype=\"fixedFMT\" DECIMALS=\"8\" WIDTH=\"32\"", "0.12345678", Value(0.12345678), "0.12345678"},
        TypeCase{"fieldtype=\"boolean\"", "TRUE", Value(true), "TRUE"},
        TypeCase{"fieldtype=\"boolean\"", "false", Value(false), "FALSE"},
        TypeCase{"fieldtype=\"date\"", "20240229", Value(DateTime{oleDate(2024, 2, 29)}), "20240229"},
        TypeCase{"fieldtype=\"dateTime\"", "20230115T10:20:30500",
                 Value(DateTime{oleDate(2023, 1, 15, 10, 20, 30, 500)}), "20230115T10:20:30500"},
        TypeCase{"fieldtype=\"dateTime\"", "20230115 10:20:30000",
                 Value(DateTime{oleDate(2023, 1, 15, 10, 20, 30)}), "20230115T10:20:30000"},
        TypeCase{"fieldtype=\"dateTime\"", "18991230T00:00:00000", Value(DateTime{0}), "18991230T00:00:00000"},
        TypeCase{"fieldtype=\"dateTime\"", "18000101T12:00:00000",
                 Value(DateTime{oleDate(1800, 1, 1, 12)}), "18000101T12:00:00000"},
        TypeCase{"fieldtype=\"SQLdateTime\"", "20991231T23:59:59999",
                 Value(DateTime{oleDate(2099, 12, 31, 23, 59, 59, 999)}), "20991231T23:59:59999"},
        TypeCase{"fieldtype=\"time\"", "07:08:09000", Value(DateTime{oleDate(1899, 12, 30, 7, 8, 9)}), "07:08:09000"},
        TypeCase{"fieldtype=\"bin.hex\" SUBTYPE=\"Text\"", "QUJDxQ==", Value(std::string("ABC\xC5")), "QUJDxQ=="},
        TypeCase{"fieldtype=\"bin.hex\" SUBTYPE=\"WideText\"", "QQBBAQ==", Value(u"A\u0141"), "QQBBAQ=="},
        TypeCase{"fieldtype=\"bin.hex\" SUBTYPE=\"Binary\"", "AAH/", Value(Bytes{0, 1, 255}), "AAH/"}),
    [](const ::testing::TestParamInfo<TypeCase>& info) {
        // Test names must be unique and hold just letters, digits and underscores. The index makes
        // them unique; the rest is taken from after the first quote of the field text, so the
        // first case becomes "0_stringWIDTH10". The field text must contain a quote, or strstr
        // returns null.
        std::string name = std::to_string(info.index) + "_";
        for (const char* c = std::strstr(info.param.field, "\"") + 1; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        return name;
    });

TEST(PacketFormat, ValuesThatDoNotFitTheirTypeAreRefused) {
    // Field attributes and value are joined by a bar and split below, so "fieldtype="i2"|40000"
    // becomes an i2 column holding 40000, which is above 32767. The other cases break a range, a
    // number's form, the calendar or the encoding, one fault to a packet.
    for (const char* c : {"fieldtype=\"i2\"|40000", "fieldtype=\"i4\"|1.5", "fieldtype=\"ui1\"|-1",
                          "fieldtype=\"r8\"|1,5", "fieldtype=\"boolean\"|yes", "fieldtype=\"date\"|20230230",
                          "fieldtype=\"dateTime\"|20230115X10:20:30000", "fieldtype=\"dateTime\"|20230115T25:00:00000",
                          "fieldtype=\"bin.hex\"|@@@", "fieldtype=\"fixed\"|abc"}) {
        std::string s = c;
        auto bar = s.find('|');
        TClientDataSet ds;
        EXPECT_THROW(ds.LoadFromXml(packet("<FIELD attrname=\"V\" " + s.substr(0, bar) + "/>",
                                           "<ROW V=\"" + s.substr(bar + 1) + "\"/>")),
                     PacketError)
            << c;
    }
}

TEST(PacketFormat, AMissingAttributeIsNullAndAnEmptyOneAnEmptyText) {
    TClientDataSet ds;
    // D is missing in the first row and empty in the second; both must read as Null, since an
    // empty text is a value for text columns alone. Saving then leaves D out of both rows, so the
    // difference between missing and empty is not kept for a date.
    ds.LoadFromXml(packet(testing::kIdBladFields + "<FIELD attrname=\"D\" fieldtype=\"dateTime\"/>",
                          "<ROW ID=\"1\" BLAD=\"\"/><ROW BLAD=\"x\" D=\"\"/>"));
    EXPECT_FALSE(ds.FieldByName("BLAD").isNull());
    EXPECT_EQ(ds.FieldByName("BLAD").asString(), "");
    EXPECT_TRUE(ds.FieldByName("D").isNull());
    ds.Next();
    EXPECT_TRUE(ds.FieldByName("ID").isNull());
    EXPECT_TRUE(ds.FieldByName("D").isNull());
    std::string saved = ds.SaveToXml();
    EXPECT_NE(saved.find("<ROW ID=\"1\" BLAD=\"\"/><ROW BLAD=\"x\"/>"), std::string::npos) << saved;
}

TEST(PacketFormat, FieldAttributesAndParamsSurviveARoundTrip) {
    TClientDataSet ds;
    // The second field is given as DECIMALS, WIDTH, SUBTYPE, LINK and must come back as SUBTYPE,
    // DECIMALS, WIDTH, LINK: known attributes take the writer's order, and LINK, which has no
    // member checked here, is kept after them.
    ds.LoadFromXml(packet("<FIELD attrname=\"ID\" fieldtype=\"i4\" required=\"true\" readonly=\"true\" hidden=\"true\"/>"
                          "<FIELD attrname=\"K\" fieldtype=\"fixed\" DECIMALS=\"2\" WIDTH=\"18\" SUBTYPE=\"X\" LINK=\"a\"/>",
                          "", "<PARAMS LCID=\"1045\" DEFAULT_ORDER=\"1\"/>"));
    // Fatal on purpose: the lines below index the first two fields.
    ASSERT_EQ(ds.FieldCount(), 2);
    EXPECT_TRUE(ds.Fields()[0].required && ds.Fields()[0].readOnly && ds.Fields()[0].hidden);
    EXPECT_EQ(ds.Fields()[1].width, 18);
    EXPECT_EQ(ds.Fields()[1].decimals, 2);
    std::string saved = ds.SaveToXml();
    EXPECT_NE(saved.find("<FIELD attrname=\"ID\" fieldtype=\"i4\" required=\"true\" readonly=\"true\" hidden=\"true\"/>"
                         "<FIELD attrname=\"K\" fieldtype=\"fixed\" SUBTYPE=\"X\" DECIMALS=\"2\" WIDTH=\"18\" LINK=\"a\"/>"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("<PARAMS LCID=\"1045\" DEFAULT_ORDER=\"1\"/>"), std::string::npos);
}

// The 8-bit text of a packet is Windows-1250, whatever its declaration says.
TEST(PacketFormat, PolishLettersAndMarkupCharactersGoInAndOutUnchanged) {
    const std::string polish = "Za\xBF\xF3\xB3\xE6 g\xEA\x9C" "l\xB9 ja\x9F\xF1 \xA3\xA5\x8C\xAF\x8F\xC6\xCA\xD1\xD3";
    // Line break and tab matter as much as the markup characters. Left raw in an attribute, XML
    // would turn them into blanks on the next reading, so the reload at the end of the loop fails
    // unless they are saved as references.
    const std::string markup = "a&b<c>d\"e'f\r\ng\th";
    for (const char* declaration : {"<?xml version=\"1.0\" encoding=\"windows-1250\" standalone=\"yes\"?>",
                                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", ""}) {
        std::string p = packet("<FIELD attrname=\"NAZWA\" fieldtype=\"string\" WIDTH=\"100\"/>",
                               "<ROW NAZWA=\"" + polish + "\"/><ROW NAZWA=\"a&amp;b&lt;c&gt;d&quot;e'f&#13;&#10;g&#9;h\"/>");
        // Swaps the declaration packet() puts in front; the empty string removes it altogether.
        p.replace(0, testing::kDeclaration.size(), declaration);
        TClientDataSet ds;
        ds.LoadFromXml(p);
        EXPECT_EQ(ds.FieldByName("NAZWA").asString(), polish) << declaration;
        ds.Next();
        EXPECT_EQ(ds.FieldByName("NAZWA").asString(), markup);
        std::string saved = ds.SaveToXml();
        EXPECT_NE(saved.find("NAZWA=\"" + polish + "\""), std::string::npos);
        TClientDataSet again;
        again.LoadFromXml(saved);
        again.Next();
        EXPECT_EQ(again.FieldByName("NAZWA").asString(), markup);
    }
}

TEST(PacketFormat, AUnicodeColumnKeepsCharactersTheCodePageLacks) {
    TClientDataSet ds;
    // Two characters come as references and one as the byte B3, which is U+0142 in Windows-1250,
    // so both ways into a wide column are mixed in one value. U+1F600 takes two UTF-16 units. The
    // reload shows that saving finds a form for characters the 8-bit text has no byte for.
    ds.LoadFromXml(packet("<FIELD attrname=\"U\" fieldtype=\"string.uni\" WIDTH=\"40\"/>", "<ROW U=\"&#x4E2D;&#x1F600;\xB3\"/>"));
    const std::u16string expected = u"\u4E2D\U0001F600\u0142";
    EXPECT_EQ(ds.FieldByName("U").asWString(), expected);
    TClientDataSet again;
    again.LoadFromXml(ds.SaveToXml());
    EXPECT_EQ(again.FieldByName("U").asWString(), expected);
}

TEST(PacketFormat, MetadataWithoutRowsIsAnEmptyPacket) {
    // The second packet has no ROWDATA element at all. Either way the dataset is open with its
    // fields known, stands at its end at once, and reading a field there gives Null instead of an
    // exception.
    for (const std::string& p : {packet(testing::kIdBladFields, ""),
                                 testing::kDeclaration + "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" +
                                     testing::kIdBladFields + "</FIELDS><PARAMS/></METADATA></DATAPACKET>"}) {
        TClientDataSet ds;
        ds.LoadFromXml(p);
        EXPECT_TRUE(ds.Active());
        EXPECT_TRUE(ds.Eof());
        EXPECT_EQ(ds.RecordCount(), 0);
        EXPECT_TRUE(ds.FieldByName("BLAD").isNull());
        EXPECT_EQ(ds.FieldCount(), 2);
    }
}

TEST(PacketFormat, TextsThatAreNoDataPacketCannotBeLoaded) {
    const std::string good = testing::kFiveRows;
    const std::vector<std::string> bad = {
        "",
        "   \r\n",
        "to nie jest pakiet",
        "<?xml version=\"1.0\"?>",
        "<INNY/>",
        "<DATAPACKET Version=\"2.0\"/>",
        good.substr(0, good.size() / 2),
        good.substr(0, good.size() - 1),
        packet("<FIELD attrname=\"N\" fieldtype=\"nested\"><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/></FIELDS></FIELD>", ""),
        packet("<FIELD attrname=\"N\" fieldtype=\"blob\"/>", ""),
        packet("<FIELD fieldtype=\"i4\"/>", ""),
        packet("<FIELD attrname=\"A\" fieldtype=\"i4\"/><FIELD attrname=\"a\" fieldtype=\"i4\"/>", ""),
        packet("<FIELD attrname=\"A\" fieldtype=\"string\" WIDTH=\"-3\"/>", ""),
    };
    for (const auto& text : bad) {
        TClientDataSet ds("cds");
        // Loading a good packet first shows that a failed load closes the dataset: the five rows
        // from before must not stay readable under the new error.
        ds.LoadFromXml(good);
        EXPECT_THROW(ds.LoadFromXml(text), PacketError) << text;
        EXPECT_FALSE(ds.Active());
    }
}

TEST(PacketFormat, ANestedFieldIsRefusedByName) {
    TClientDataSet ds;
    try {
        ds.LoadFromXml(packet("<FIELD attrname=\"POZYCJE\" fieldtype=\"nested\"/>", ""));
        // FAIL leaves the test at once; without it a load that wrongly succeeded would pass
        // unnoticed, as nothing would reach the catch.
        FAIL();
    } catch (const PacketError& e) {
        EXPECT_STREQ(e.what(), "Nested dataset field 'POZYCJE' is not supported");
    }
}

TEST(PacketFormat, HostilePacketsFailCleanly) {
    // Many fields times many empty rows would take memory out of all proportion.
    std::string fields;
    for (int i = 0; i < 2000; ++i) fields += "<FIELD attrname=\"F" + std::to_string(i) + "\" fieldtype=\"i4\"/>";
    std::string rows;
    // 20000 rows of six characters are about 120 KB of text, yet with 2000 fields they ask for 40
    // million values.
    for (int i = 0; i < 20000; ++i) rows += "<ROW/>";
    TClientDataSet ds;
    EXPECT_THROW(ds.LoadFromXml(packet(fields, rows)), PacketError);


    // Entities of a document type are not expanded.
    std::string withEntities = "<?xml version=\"1.0\"?><!DOCTYPE DATAPACKET [<!ENTITY a \"aaaaaaaaaa\">"
                               "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>" +
                               packet(testing::kIdBladFields, "<ROW ID=\"1\" BLAD=\"&b;\"/>").substr(testing::kDeclaration.size());
    // Refusing the packet and loading it unexpanded are both accepted. Expanded, "&b;" would be
    // ten times ten letters, 100 in all; left alone it is at most its own three characters, hence
    // the limit.
    try {
        ds.LoadFromXml(withEntities);
        EXPECT_LE(ds.FieldByName("BLAD").asString().size(), 3u);
    } catch (const PacketError&) {
    }
}

// Elements nested inside a row belong to no field of ours, and the rows
// hold nothing but ROW elements: the packet is refused as unreadable however
// deep they go, and nothing follows them down. Nested elements where the
// loader never looks (in the metadata) are left alone.
TEST(PacketFormat, ElementsNestedInARowAreRefusedAtAnyDepth) {
    auto nested = [](int depth) {
        std::string s;
        // Depth 2 gives "<a><a></a></a>". At 200000 levels, code that calls itself once per level
        // could run out of stack, in reading as well as in freeing the tree.
        for (int i = 0; i < depth; ++i) s += "<a>";
        for (int i = 0; i < depth; ++i) s += "</a>";
        return s;
    };
    const std::string row = "<ROW ID=\"1\" BLAD=\"x\"/>";
    for (int depth : {1, 2, 200000}) {
        SCOPED_TRACE(depth);
        for (const std::string& rows : {"<ROW ID=\"1\">" + nested(depth) + "</ROW>",
                                        row + "<ROW ID=\"2\">x" + nested(depth) + "</ROW>" + row,
                                        row + nested(depth) + row}) {
            // Scan is left out because it answers an unsuitable form with false, where these two
            // throw.
            for (PacketReading reading : {PacketReading::Auto, PacketReading::Document}) {
                TClientDataSet ds("cds");
                EXPECT_THROW(ds.LoadFromXml(packet(testing::kIdBladFields, rows), reading), PacketError);
                EXPECT_FALSE(ds.Active());
            }
        }
        TClientDataSet inMetadata;
        inMetadata.LoadFromXml(packet(testing::kIdBladFields, row, "<PARAMS/>" + nested(depth)));
        EXPECT_EQ(inMetadata.RecordCount(), 1);
    }
}

// A small packet as the platform's datasets write it: field properties as
// PARAM children, the FIELD attributes in their order, the declaration and
// its two blanks. Saved unchanged it is the same text; edited, it keeps its
// properties and puts the change log first in PARAMS.
TEST(PacketFormat, ACallersPacketComesBackInItsOwnForm) {
    const std::string metadataStart =
        "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"ID\" fieldtype=\"i4\" required=\"true\"><PARAM Name=\"ORIGIN\" Value=\"POZYCJE.ID\" "
        "Roundtrip=\"True\"/><PARAM Name=\"PROVFLAGS\" Value=\"3\" Type=\"i4\" Roundtrip=\"True\"/></FIELD>"
        "<FIELD attrname=\"ID_MPK\" fieldtype=\"string\" SUBTYPE=\"Guid\" WIDTH=\"38\"/>"
        "<FIELD attrname=\"KWOTA\" fieldtype=\"fixed\" DECIMALS=\"2\" WIDTH=\"18\"/>"
        "<FIELD attrname=\"BLAD\" fieldtype=\"string\" WIDTH=\"256\"><PARAM Name=\"ORIGIN\" "
        "Value=\"POZYCJE.BLAD\" Roundtrip=\"True\"/></FIELD></FIELDS>";
    const std::string rows =
        "<ROW ID=\"1\" ID_MPK=\"{0A1B2C3D-0000-0000-0000-00000000000F}\" KWOTA=\"12.5\" BLAD=\"\"/>"
        "<ROW ID=\"2\" KWOTA=\"-3\" BLAD=\"\"/>";
    const std::string callers = metadataStart + "<PARAMS LCID=\"1045\" MD_SEMANTICS=\"3\"/></METADATA><ROWDATA>" +
                                rows + "</ROWDATA></DATAPACKET>";
    for (PacketReading reading : {PacketReading::Auto, PacketReading::Document}) {
        TClientDataSet ds;
        ASSERT_TRUE(ds.LoadFromXml(callers, reading));
        ASSERT_EQ(ds.Fields()[0].properties.size(), 2u);
        EXPECT_EQ(ds.Fields()[0].properties[1][2], (std::pair<std::string, std::string>("Type", "i4")));
        EXPECT_EQ(ds.SaveToXml(), callers);

        ds.Next();
        ds.Edit();
        // The literal is split before "d" because a hex escape takes in all hex digits that
        // follow, and "d" is one.
        ds.SetFieldValue("BLAD", Value("b\xB3\xB9" "d"));
        ds.Post();
        // CHANGE_LOG="3 2 8" says that record 3 replaces record 2 as an edit. The old row stays in
        // its place, marked RowState 1, and the new one is appended with RowState 8 and its full
        // set of values, including the untouched KWOTA.
        EXPECT_EQ(ds.SaveToXml(),
                  metadataStart + "<PARAMS CHANGE_LOG=\"3 2 8\" LCID=\"1045\" MD_SEMANTICS=\"3\"/></METADATA><ROWDATA>" +
                      "<ROW ID=\"1\" ID_MPK=\"{0A1B2C3D-0000-0000-0000-00000000000F}\" KWOTA=\"12.5\" BLAD=\"\"/>"
                      "<ROW RowState=\"1\" ID=\"2\" KWOTA=\"-3\" BLAD=\"\"/>"
                      "<ROW RowState=\"8\" ID=\"2\" KWOTA=\"-3\" BLAD=\"b\xB3\xB9" "d\"/></ROWDATA></DATAPACKET>");
        TClientDataSet again;
        again.LoadFromXml(ds.SaveToXml());
        EXPECT_EQ(again.Fields()[3].properties, ds.Fields()[3].properties);
    }
}

}  // namespace
}  // namespace dravolen::datasets
