// The client dataset in memory: cursor, fields by name, editing, providers.
#include <gtest/gtest.h>

#include <functional>

#include "platform/datasets/client_dataset.h"
#include "tests/datasets/packets.h"

namespace dravolen::datasets {
namespace {

// Runs f and returns the text of its exception. The fixed answer for no exception makes a missing
// error show up as a readable mismatch in the comparison.
std::string messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(DataSet, WalksTheRowsInPacketOrderAndStaysOnTheLastAtItsEnd) {
    TClientDataSet ds;
    ds.LoadFromXml(testing::kFiveRows);
    EXPECT_EQ(ds.RecordCount(), 5);
    std::vector<int> ids;
    // The field is asked for as "id" though the packet calls it "ID", so the walk also depends on
    // lookup without case.
    for (ds.First(); !ds.Eof(); ds.Next()) ids.push_back(ds.FieldByName("id").asInt32());
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5}));
    // Another Next at the end changes nothing, and fields still read from row 5. Loops must
    // therefore test Eof and cannot rely on a failing read.
    ds.Next();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.FieldByName("ID").asInt32(), 5);
}

TEST(DataSet, AMissingFieldNamesTheDatasetWhereItHasAName) {
    TClientDataSet named("cds"), unnamed;
    named.LoadFromXml(testing::kFiveRows);
    unnamed.LoadFromXml(testing::kFiveRows);
    EXPECT_EQ(messageOf([&] { named.FieldByName("ID_MPK_NETTO"); }), "cds: Field 'ID_MPK_NETTO' not found");
    EXPECT_EQ(messageOf([&] { unnamed.FieldByName("ID_MPK_NETTO"); }), "Field 'ID_MPK_NETTO' not found");
    // Edit comes first so that the error for a missing edit mode cannot appear in place of the one
    // about the name.
    named.Edit();
    EXPECT_EQ(messageOf([&] { named.SetFieldValue("ID_MPK_NETTO", 1); }), "cds: Field 'ID_MPK_NETTO' not found");
}

TEST(DataSet, FieldNamesCompareWithoutCaseIncludingPolishLetters) {
    TClientDataSet ds;
    // The bytes are Windows-1250: B3 B9 are ł and ą, A3 A5 their capitals. Folding only A to Z
    // would not find the field.
    ds.LoadFromXml(testing::packet("<FIELD attrname=\"\xB3\xB9ka\" fieldtype=\"i4\"/>", "<ROW \xB3\xB9ka=\"7\"/>"));
    EXPECT_EQ(ds.FieldByName("\xA3\xA5KA").asInt32(), 7);
}

TEST(DataSet, OperationsOutsideTheirStateFailWithThePlatformsMessages) {
    TClientDataSet ds("cds");
    // Nothing has been loaded yet, and that is what closed means here.
    EXPECT_EQ(messageOf([&] { ds.FieldByName("ID"); }), "cds: Cannot perform this operation on a closed dataset");
    EXPECT_EQ(messageOf([&] { ds.SaveToXml(); }), "cds: Cannot perform this operation on a closed dataset");
    ds.LoadFromXml(testing::kFiveRows);
    EXPECT_EQ(messageOf([&] { ds.SetFieldValue("BLAD", "x"); }), "cds: Dataset not in edit or insert mode");
    // Loading again replaces the five rows. A packet with fields but no rows opens the dataset, so
    // Edit and Delete now fail for want of a row, not for being closed.
    ds.LoadFromXml(testing::packet(testing::kIdBladFields, ""));
    EXPECT_EQ(messageOf([&] { ds.Edit(); }), "cds: Cannot perform this operation on an empty dataset");
    EXPECT_EQ(messageOf([&] { ds.Delete(); }), "cds: Cannot perform this operation on an empty dataset");
}

TEST(DataSet, AssignedValuesTakeTheirFieldsType) {
    TClientDataSet ds;
    ds.LoadFromXml(testing::packet(
        "<FIELD attrname=\"ID\" fieldtype=\"i2\"/><FIELD attrname=\"T\" fieldtype=\"string\" WIDTH=\"4\"/>"
        "<FIELD attrname=\"K\" fieldtype=\"r8\" SUBTYPE=\"Money\"/><FIELD attrname=\"D\" fieldtype=\"date\"/>",
        "<ROW ID=\"1\"/>"));
    ds.Edit();
    // Each value is turned into its field's type when it is set: the text "12" becomes an integer,
    // "abcdefgh" is cut to the WIDTH of 4, 2.5 becomes the currency 25000 in ten-thousandths, and
    // the date loses its .75 of a day.
    ds.SetFieldValue("ID", "12");
    ds.SetFieldValue("T", "abcdefgh");
    ds.SetFieldValue("K", 2.5);
    ds.SetFieldValue("D", DateTime{45000.75});
    // 70000 does not fit an i2, whose largest value is 32767. Both refused assignments leave the
    // 12 set before them and the edit still open, so Post can follow.
    EXPECT_THROW(ds.SetFieldValue("ID", 70000), DataSetError);
    EXPECT_THROW(ds.SetFieldValue("ID", "x"), ConversionError);
    ds.Post();
    EXPECT_EQ(ds.FieldByName("ID"), Value(std::int64_t{12}));
    EXPECT_EQ(ds.FieldByName("T").asString(), "abcd");
    ds.Edit();
    // The length is passed so that the NUL really is in the string; the field then keeps only what
    // stands before it.
    ds.SetFieldValue("T", std::string("a\0bc", 4));  // no NUL can travel in a packet
    EXPECT_EQ(ds.FieldByName("T").asString(), "a");
    ds.Post();
    EXPECT_EQ(ds.FieldByName("K"), Value(Currency::fromScaled(25000)));
    EXPECT_EQ(ds.FieldByName("D"), Value(DateTime{45000}));
}

TEST(DataSet, CancelDropsTheEditAndAPendingEditIsPostedBeforeSaving) {
    TClientDataSet ds;
    ds.LoadFromXml(testing::kFiveRows);
    ds.Edit();
    ds.SetFieldValue("BLAD", "x");
    // Reads during an edit see the pending value; Cancel brings back the loaded one and logs
    // nothing.
    EXPECT_EQ(ds.FieldByName("BLAD").asString(), "x");
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName("BLAD").asString(), "");
    EXPECT_EQ(ds.ChangeCount(), 0);
    ds.Edit();
    ds.SetFieldValue("BLAD", "y");
    // No Post is called here: SaveToXml does it, so the value is in the packet and counts as one
    // change afterwards.
    EXPECT_NE(ds.SaveToXml().find("BLAD=\"y\""), std::string::npos);
    EXPECT_EQ(ds.ChangeCount(), 1);
}

TEST(DataSet, DeletingTheLastRowEndsTheWalk) {
    TClientDataSet ds;
    ds.LoadFromXml(testing::kFiveRows);
    std::vector<int> kept;
    // The loop has no step of its own because Delete already puts the cursor on the following row;
    // a Next after it would skip one.
    for (ds.First(); !ds.Eof();) {
        if (ds.FieldByName("ID").asInt32() % 2) {
            // Rows 1, 3 and 5 go. Deleting 5, the last, must set Eof: if the cursor only fell back
            // to row 4, that row would be collected twice.
            ds.Delete();
        } else {
            kept.push_back(ds.FieldByName("ID").asInt32());
            ds.Next();
        }
    }
    EXPECT_EQ(kept, (std::vector<int>{2, 4}));
    EXPECT_EQ(ds.RecordCount(), 2);
}

TEST(DataSet, AProviderFillsItFromRowsWithoutAChangeLog) {
    // The number is the column's size and reaches the packet as WIDTH only for the text kinds. 38
    // is a GUID's 36 characters with its braces.
    std::vector<ado::FieldSpec> specs = {{"ID_FAKTURY", ado::FieldType::Guid, 38},
                                         {"DATA_OB_PODATK", ado::FieldType::DateTime, 0},
                                         {"NAZWA_FAKTURY", ado::FieldType::String, 20},
                                         {"KWOTA", ado::FieldType::Currency, 0},
                                         {"ILE", ado::FieldType::Integer, 0}};
    TClientDataSet ds("cdsListaPotwierdzonychKorektXML");
    // Values stand in the order of the specs. The second row is all nulls and is written as a bare
    // ROW element.
    ds.Fill(specs, {{Value("{00000000-0000-0000-0000-000000000001}"), Value(DateTime{45000}), Value("FV 1/2024"),
                     Value(Currency::fromScaled(15000)), Value(3)},
                    {Value(), Value(), Value(), Value(), Value()}});
    EXPECT_EQ(ds.RecordCount(), 2);
    std::string xml = ds.SaveToXml();
    EXPECT_NE(xml.find("<FIELD attrname=\"ID_FAKTURY\" fieldtype=\"string\" SUBTYPE=\"Guid\" WIDTH=\"38\"/>"
                       "<FIELD attrname=\"DATA_OB_PODATK\" fieldtype=\"dateTime\"/>"
                       "<FIELD attrname=\"NAZWA_FAKTURY\" fieldtype=\"string\" WIDTH=\"20\"/>"
                       "<FIELD attrname=\"KWOTA\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>"
                       "<FIELD attrname=\"ILE\" fieldtype=\"i4\"/>"),
              std::string::npos)
        << xml;
    // Day 45000 is 15 March 2023 and 15000 ten-thousandths are 1.5. The rows carry no RowState, so
    // filled rows count as loaded and not as inserts.
    EXPECT_NE(xml.find("<ROWDATA><ROW ID_FAKTURY=\"{00000000-0000-0000-0000-000000000001}\" "
                       "DATA_OB_PODATK=\"20230315T00:00:00000\" NAZWA_FAKTURY=\"FV 1/2024\" KWOTA=\"1.5\" ILE=\"3\"/>"
                       "<ROW/></ROWDATA>"),
              std::string::npos)
        << xml;
    // One value for five fields: a row has to match the specs.
    EXPECT_THROW(ds.Fill(specs, {{Value(1)}}), DataSetError);
}

}  // namespace
}  // namespace dravolen::datasets
