// Edits kept as the change log through saving and loading again.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/datasets/client_dataset.h"
#include "tests/datasets/packets.h"

namespace dravolen::datasets {
namespace {

using testing::kFiveRows;
using testing::kIdBladFields;
using testing::packet;

// The content between the tags, without them; 9 is the length of "<ROWDATA>". Both tags must be
// present, as the search results are not checked.
std::string rowData(const std::string& xml) {
    auto b = xml.find("<ROWDATA>"), e = xml.find("</ROWDATA>");
    return xml.substr(b + 9, e - b - 9);
}

// The whole PARAMS element including its closing "/>", which the extra 2 takes in. It holds for a
// self-closing element.
std::string paramsOf(const std::string& xml) {
    auto b = xml.find("<PARAMS"), e = xml.find("/>", b);
    return xml.substr(b, e - b + 2);
}

// Collects one column in walking order and leaves the cursor at the end. A null is written as
// "<null>", so it stays distinct from an empty text.
std::vector<std::string> column(TClientDataSet& ds, const char* name) {
    std::vector<std::string> out;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        Value v = ds.FieldByName(name);
        out.push_back(v.isNull() ? "<null>" : v.asString());
    }
    return out;
}

// Writes BLAD into the rows with the given IDs, as a method answers a packet.
void writeErrors(TClientDataSet& ds, std::map<int, std::string> errors) {
    // Editing during the walk relies on Post leaving the cursor on the same row. Rows without an
    // entry are skipped before Edit and so leave no change behind.
    for (ds.First(); !ds.Eof(); ds.Next()) {
        auto it = errors.find(ds.FieldByName("ID").asInt32());
        if (it == errors.end()) continue;
        ds.Edit();
        ds.SetFieldValue("BLAD", it->second);
        ds.Post();
    }
}

TEST(ChangeLog, TwoEditsOfFiveRowsAreGivenBackAsModifiedRows) {
    TClientDataSet ds("cds");
    ds.LoadFromXml(kFiveRows);
    writeErrors(ds, {{2, "brak konta"}, {4, "z\xB3y MPK"}});
    std::string answer = ds.SaveToXml();

    // The log is a list of triples: the change's record number, its original's number and the
    // kind, counted from 1 over the written rows. "6 2 8" says record 6 is the modified form of
    // record 2, and "7 4 8" says the same of records 7 and 4.
    EXPECT_EQ(paramsOf(answer), "<PARAMS CHANGE_LOG=\"6 2 8 7 4 8\"/>");
    EXPECT_EQ(rowData(answer),
              "<ROW ID=\"1\" BLAD=\"\"/><ROW RowState=\"1\" ID=\"2\" BLAD=\"\"/><ROW ID=\"3\" BLAD=\"\"/>"
              "<ROW RowState=\"1\" ID=\"4\" BLAD=\"\"/><ROW ID=\"5\" BLAD=\"\"/>"
              "<ROW RowState=\"8\" ID=\"2\" BLAD=\"brak konta\"/><ROW RowState=\"8\" ID=\"4\" BLAD=\"z\xB3y MPK\"/>");

    TClientDataSet again;
    again.LoadFromXml(answer);
    // Seven records are read back as five rows, as each modified record takes the place of its
    // original. The column checks below show the order is kept too.
    EXPECT_EQ(again.RecordCount(), 5);
    EXPECT_EQ(again.ChangeCount(), 2);
    EXPECT_EQ(column(again, "BLAD"), (std::vector<std::string>{"", "brak konta", "", "z\xB3y MPK", ""}));
    EXPECT_EQ(column(again, "ID"), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    // Saving what was loaded gives the same text, so a packet can travel back and forth without
    // its log growing.
    EXPECT_EQ(again.SaveToXml(), answer);
}

// The second edit overwrites the record of the first instead of adding another. One triple
// remains, and its original still has the empty BLAD from the packet, not "pierwszy".
TEST(ChangeLog, EditingARowTwiceKeepsOneChangeWithTheFirstOriginal) {
    TClientDataSet ds;
    ds.LoadFromXml(kFiveRows);
    writeErrors(ds, {{3, "pierwszy"}});
    writeErrors(ds, {{3, "drugi"}});
    std::string answer = ds.SaveToXml();
    EXPECT_EQ(paramsOf(answer), "<PARAMS CHANGE_LOG=\"6 3 8\"/>");
    EXPECT_NE(answer.find("<ROW RowState=\"1\" ID=\"3\" BLAD=\"\"/>"), std::string::npos);
    EXPECT_NE(answer.find("<ROW RowState=\"8\" ID=\"3\" BLAD=\"drugi\"/>"), std::string::npos);
}

// The insert comes first and becomes record 6 with original 0, as it has none, and kind 4. The
// deletion of record 2 follows as record 7 with kind 2. The new row has no BLAD attribute because
// that field was never set, while the deleted row repeats its empty one.
TEST(ChangeLog, InsertAndDeleteAreLoggedInTheOrderMade) {
    TClientDataSet ds;
    ds.LoadFromXml(kFiveRows);
    ds.Append();
    ds.SetFieldValue("ID", 6);
    ds.Post();
    ds.First();
    ds.Next();  // ID 2
    ds.Delete();
    EXPECT_EQ(ds.FieldByName("ID").asInt32(), 3);  // the cursor moves to the next row
    std::string answer = ds.SaveToXml();
    EXPECT_EQ(paramsOf(answer), "<PARAMS CHANGE_LOG=\"6 0 4 7 2 2\"/>");
    EXPECT_NE(answer.find("<ROW RowState=\"4\" ID=\"6\"/><ROW RowState=\"2\" ID=\"2\" BLAD=\"\"/>"), std::string::npos);

    TClientDataSet again;
    again.LoadFromXml(answer);
    // The deleted row stays hidden after loading and the inserted one stands at the end.
    EXPECT_EQ(column(again, "ID"), (std::vector<std::string>{"1", "3", "4", "5", "6"}));
    EXPECT_EQ(again.ChangeCount(), 2);
    EXPECT_EQ(again.SaveToXml(), answer);
}

TEST(ChangeLog, AnInsertedRowDeletedAgainLeavesNoTrace) {
    TClientDataSet ds;
    ds.LoadFromXml(kFiveRows);
    ds.Append();
    ds.SetFieldValue("ID", 6);
    ds.Post();
    // The cursor is still on the row just posted, so this removes the insert. With nothing left to
    // log, the packet carries no CHANGE_LOG at all.
    ds.Delete();
    EXPECT_EQ(ds.RecordCount(), 5);
    EXPECT_EQ(ds.SaveToXml().find("CHANGE_LOG"), std::string::npos);
}

// The platform's own form: the original without RowState, the modified
// record holding only the values that changed, CHANGE_LOG naming the pair.
TEST(ChangeLog, APlatformPacketWithEditsLoadsItsCurrentValues) {
    // Record 3 modifies record 1 but gives only BLAD, so its ID must come from the original.
    // Record 4 is an insert without BLAD, which therefore reads as null.
    TClientDataSet ds;
    ds.LoadFromXml(packet(kIdBladFields,
                          "<ROW ID=\"1\" BLAD=\"a\"/><ROW ID=\"2\" BLAD=\"b\"/><ROW RowState=\"8\" BLAD=\"nowy\"/>"
                          "<ROW RowState=\"4\" ID=\"9\"/>",
                          "<PARAMS LCID=\"1045\" CHANGE_LOG=\"3 1 8 4 0 4\"/>"));
    EXPECT_EQ(column(ds, "ID"), (std::vector<std::string>{"1", "2", "9"}));
    EXPECT_EQ(column(ds, "BLAD"), (std::vector<std::string>{"nowy", "b", "<null>"}));
    EXPECT_EQ(ds.ChangeCount(), 2);
    std::string saved = ds.SaveToXml();
    // The change log goes first, the other parameters after it as they came.
    EXPECT_EQ(paramsOf(saved), "<PARAMS CHANGE_LOG=\"3 1 8 4 0 4\" LCID=\"1045\"/>");
    // On saving, the original gains its RowState mark and the modified record is written in full,
    // with the ID it did not carry when loaded.
    EXPECT_NE(saved.find("<ROW RowState=\"1\" ID=\"1\" BLAD=\"a\"/>"), std::string::npos);
    EXPECT_NE(saved.find("<ROW RowState=\"8\" ID=\"1\" BLAD=\"nowy\"/>"), std::string::npos);
}

// Record 2 changes record 1 and record 3 changes record 2. The values add up along the chain: BLAD
// "b" comes from the first edit, ID 7 from the second. Saving folds the chain into a single change
// of the loaded row.
TEST(ChangeLog, AChainOfEditsEndsInItsLastValues) {
    TClientDataSet ds;
    ds.LoadFromXml(packet(kIdBladFields,
                          "<ROW ID=\"1\" BLAD=\"a\"/><ROW RowState=\"8\" BLAD=\"b\"/><ROW RowState=\"8\" ID=\"7\"/>",
                          "<PARAMS CHANGE_LOG=\"2 1 8 3 2 8\"/>"));
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName("ID").asInt32(), 7);
    EXPECT_EQ(ds.FieldByName("BLAD").asString(), "b");
    EXPECT_EQ(paramsOf(ds.SaveToXml()), "<PARAMS CHANGE_LOG=\"2 1 8\"/>");
}

// With no log to name the pairs, the modified record belongs to the RowState 1 row before it and
// takes its ID from there. The RowState 2 row counts as a deletion: it is in ChangeCount but not
// among the rows.
TEST(ChangeLog, WithoutChangeLogRowStatesPairEachEditWithItsOriginal) {
    TClientDataSet ds;
    ds.LoadFromXml(packet(kIdBladFields,
                          "<ROW RowState=\"1\" ID=\"1\" BLAD=\"a\"/><ROW RowState=\"8\" BLAD=\"b\"/>"
                          "<ROW ID=\"2\"/><ROW RowState=\"2\" ID=\"3\"/>"));
    EXPECT_EQ(column(ds, "BLAD"), (std::vector<std::string>{"b", "<null>"}));
    EXPECT_EQ(ds.ChangeCount(), 2);
}

// Without the log an edit replaces the row's values and a deletion removes the row for good, so
// the saved packet looks like one that was never edited.
TEST(ChangeLog, SwitchedOffTheEditsGoIntoTheRows) {
    TClientDataSet ds;
    ds.LoadFromXml(kFiveRows);
    ds.SetLogChanges(false);
    writeErrors(ds, {{1, "x"}});
    // The walk in writeErrors ended behind the last row, so the cursor has to return to row 1
    // before the deletion.
    ds.First();
    ds.Delete();
    std::string saved = ds.SaveToXml();
    EXPECT_EQ(saved.find("CHANGE_LOG"), std::string::npos);
    EXPECT_EQ(saved.find("RowState"), std::string::npos);
    EXPECT_EQ(ds.RecordCount(), 4);
}

// Rows given the same text (a run of rows getting its document's
// identifier) keep it apart: a later edit of one leaves the others and
// their originals as they were, with or without the change log.
TEST(ChangeLog, RowsGivenTheSameTextKeepTheirOwnThroughLaterEdits) {
    // Rows 1 to 3 first share "x". Then 2 becomes "y", 3 is given "x" again, 4 gets "y" and 1
    // becomes "z". If rows shared storage, one of these edits would show in another row or in an
    // original.
    for (const bool logChanges : {true, false}) {
        SCOPED_TRACE(logChanges ? "with the change log" : "without it");
        TClientDataSet ds;
        ds.LoadFromXml(kFiveRows);
        ds.SetLogChanges(logChanges);
        writeErrors(ds, {{1, "x"}, {2, "x"}, {3, "x"}});
        writeErrors(ds, {{2, "y"}});
        writeErrors(ds, {{3, "x"}, {4, "y"}});
        writeErrors(ds, {{1, "z"}});
        EXPECT_EQ(column(ds, "BLAD"), (std::vector<std::string>{"z", "y", "x", "y", ""}));
        const std::string rows = rowData(ds.SaveToXml());
        // The change records keep the order in which the rows were first edited: row 1 was edited
        // last but still comes first.
        if (logChanges)
            EXPECT_EQ(rows,
                      "<ROW RowState=\"1\" ID=\"1\" BLAD=\"\"/><ROW RowState=\"1\" ID=\"2\" BLAD=\"\"/>"
                      "<ROW RowState=\"1\" ID=\"3\" BLAD=\"\"/><ROW RowState=\"1\" ID=\"4\" BLAD=\"\"/>"
                      "<ROW ID=\"5\" BLAD=\"\"/><ROW RowState=\"8\" ID=\"1\" BLAD=\"z\"/>"
                      "<ROW RowState=\"8\" ID=\"2\" BLAD=\"y\"/><ROW RowState=\"8\" ID=\"3\" BLAD=\"x\"/>"
                      "<ROW RowState=\"8\" ID=\"4\" BLAD=\"y\"/>");
        else
            EXPECT_EQ(rows,
                      "<ROW ID=\"1\" BLAD=\"z\"/><ROW ID=\"2\" BLAD=\"y\"/><ROW ID=\"3\" BLAD=\"x\"/>"
                      "<ROW ID=\"4\" BLAD=\"y\"/><ROW ID=\"5\" BLAD=\"\"/>");
    }
}

// Edits of one field at a time, as the postings write identifiers into the
// rows: the other fields keep their values, the original stays as loaded
// for the change log, and each kind of row (loaded, edited from a loaded
// change, appended, unlogged) ends with every edit.
struct FieldEdits {
    // One starting state for the same three edits. rows and params make up the packet to load, and
    // savedRows is the exact ROWDATA content expected afterwards. what only names the case in the
    // test output.
    const char* what;
    const char* rows;
    const char* params;
    bool logChanges;
    bool append;  // the edits go to a row appended before them
    const char* savedRows;
};

// Lets a failing case be printed by its name; without it GoogleTest would show the struct's bytes.
void PrintTo(const FieldEdits& c, std::ostream* os) { *os << c.what; }

class EditsOfOneField : public ::testing::TestWithParam<FieldEdits> {};

TEST_P(EditsOfOneField, LeaveTheOtherFieldsAndTheOriginalAsTheyWere) {
    const FieldEdits& c = GetParam();
    // Adds a text and an integer field after ID and BLAD, so an edit of one field has neighbours
    // of other types that it could damage.
    const std::string fields = kIdBladFields + "<FIELD attrname=\"MPK\" fieldtype=\"string\" WIDTH=\"10\"/>"
                                               "<FIELD attrname=\"ID_MPK\" fieldtype=\"i4\"/>";
    TClientDataSet ds;
    ds.LoadFromXml(packet(fields, c.rows, c.params));
    ds.SetLogChanges(c.logChanges);
    // An appended row gets only ID and MPK here, leaving BLAD and ID_MPK null for the edits to
    // fill. The other cases edit the first row of the packet.
    if (c.append) {
        ds.Append();
        ds.SetFieldValue("ID", 9);
        ds.SetFieldValue("MPK", std::string("MPK9"));
        ds.Post();
    } else {
        ds.First();
    }
    // Read before the edits and used only to explain a failure.
    const std::string before = ds.FieldByName("BLAD").isNull() ? "<null>" : ds.FieldByName("BLAD").asString();
    // ID_MPK is written twice with BLAD between, each in its own Edit and Post, so the last value
    // must win without losing the text. The first element is spelled as a pair to fix the list's
    // type. The literal is split before "d" because d is a hex digit and would be read into the
    // escape.
    for (const auto& [field, value] : {std::pair{"ID_MPK", Value(17)}, {"BLAD", Value(std::string("b\xB3\xB9" "d"))},
                                       {"ID_MPK", Value(18)}}) {
        ds.Edit();
        ds.SetFieldValue(field, value);
        ds.Post();
    }
    EXPECT_EQ(ds.FieldByName("ID_MPK").asInt32(), 18) << "before the edits BLAD was " << before;
    EXPECT_EQ(ds.FieldByName("BLAD").asString(), "b\xB3\xB9" "d");
    // Attributes come out in field order, not in the order of assignment, and a null field is left
    // out.
    EXPECT_EQ(rowData(ds.SaveToXml()), c.savedRows);
}

// In "changed in the packet" the edits go into the change record already loaded, so the result
// still has one modified record: it keeps MPK3 while the original keeps MPK1. In "appended" the
// edits stay part of the insert, with RowState 4 and no modified record beside it.
INSTANTIATE_TEST_SUITE_P(
    ChangeLog, EditsOfOneField,
    ::testing::Values(
        FieldEdits{"loaded", "<ROW ID=\"1\" BLAD=\"a\" MPK=\"MPK1\"/><ROW ID=\"2\" MPK=\"MPK2\"/>", "<PARAMS/>", true,
                   false,
                   "<ROW RowState=\"1\" ID=\"1\" BLAD=\"a\" MPK=\"MPK1\"/><ROW ID=\"2\" MPK=\"MPK2\"/>"
                   "<ROW RowState=\"8\" ID=\"1\" BLAD=\"b\xB3\xB9" "d\" MPK=\"MPK1\" ID_MPK=\"18\"/>"},
        FieldEdits{"changed in the packet",
                   "<ROW ID=\"1\" BLAD=\"a\" MPK=\"MPK1\"/><ROW RowState=\"8\" MPK=\"MPK3\"/>",
                   "<PARAMS CHANGE_LOG=\"2 1 8\"/>", true, false,
                   "<ROW RowState=\"1\" ID=\"1\" BLAD=\"a\" MPK=\"MPK1\"/>"
                   "<ROW RowState=\"8\" ID=\"1\" BLAD=\"b\xB3\xB9" "d\" MPK=\"MPK3\" ID_MPK=\"18\"/>"},
        FieldEdits{"appended", "<ROW ID=\"1\" BLAD=\"a\" MPK=\"MPK1\"/>", "<PARAMS/>", true, true,
                   "<ROW ID=\"1\" BLAD=\"a\" MPK=\"MPK1\"/>"
                   "<ROW RowState=\"4\" ID=\"9\" BLAD=\"b\xB3\xB9" "d\" MPK=\"MPK9\" ID_MPK=\"18\"/>"},
        FieldEdits{"without a change log", "<ROW ID=\"1\" BLAD=\"a\" MPK=\"MPK1\"/><ROW ID=\"2\" MPK=\"MPK2\"/>",
                   "<PARAMS/>", false, false,
                   "<ROW ID=\"1\" BLAD=\"b\xB3\xB9" "d\" MPK=\"MPK1\" ID_MPK=\"18\"/><ROW ID=\"2\" MPK=\"MPK2\"/>"}));

// Each kind of change as the writer puts it down: every loaded row in its
// place (a changed or deleted one as its original, marked RowState 1), then
// the changes in the order made. A caller's dataset reads the unmarked rows
// as rows that stand, so a deleted row's original must carry its mark.
struct WrittenChange {
    const char* what;
    // The steps run in this order, which also decides the order of the records expected in
    // changeLog and rows.
    std::vector<std::string> steps;  // "edit ID TEXT", "delete ID", "append ID"
    const char* changeLog;
    const char* rows;
};

void PrintTo(const WrittenChange& c, std::ostream* os) { *os << c.what; }

class WrittenChanges : public ::testing::TestWithParam<WrittenChange> {};

TEST_P(WrittenChanges, AreTheOriginalsMarkedAndTheChangesInTheirOrder) {
    TClientDataSet ds;
    ds.LoadFromXml(kFiveRows);
    for (const std::string& step : GetParam().steps) {
        // Split at blanks, so the text of an edit is a single word; it stays empty for the other
        // verbs.
        std::istringstream words(step);
        std::string verb, text;
        int id = 0;
        words >> verb >> id >> text;
        // Handled before the search, because the ID does not exist yet.
        if (verb == "append") {
            ds.Append();
            ds.SetFieldValue("ID", id);
            ds.Post();
            continue;
        }
        // The end has to be tested too: past it the cursor still reads the last row, so the ID
        // alone would never stop the walk.
        for (ds.First(); !ds.Eof() && ds.FieldByName("ID").asInt32() != id; ds.Next()) {
        }
        // Without this stop a misspelled ID would edit or delete the last row and the case would
        // test something else.
        ASSERT_FALSE(ds.Eof()) << step;
        if (verb == "delete") {
            ds.Delete();
        } else {
            ds.Edit();
            ds.SetFieldValue("BLAD", text);
            ds.Post();
        }
    }
    const std::string saved = ds.SaveToXml();
    EXPECT_EQ(paramsOf(saved), std::string("<PARAMS CHANGE_LOG=\"") + GetParam().changeLog + "\"/>");
    EXPECT_EQ(rowData(saved), GetParam().rows);
}

// An edited row that is then deleted leaves one record of kind 2 with the loaded values; the "x"
// is gone. In the last case the numbers continue after the five loaded rows: deletion 6 of record
// 5, edit 7 of record 1, insert 8 without an original.
INSTANTIATE_TEST_SUITE_P(
    Kinds, WrittenChanges,
    ::testing::Values(
        WrittenChange{"a deleted row", {"delete 2"}, "6 2 2",
                      "<ROW ID=\"1\" BLAD=\"\"/><ROW RowState=\"1\" ID=\"2\" BLAD=\"\"/><ROW ID=\"3\" BLAD=\"\"/>"
                      "<ROW ID=\"4\" BLAD=\"\"/><ROW ID=\"5\" BLAD=\"\"/><ROW RowState=\"2\" ID=\"2\" BLAD=\"\"/>"},
        WrittenChange{"an edited row deleted", {"edit 3 x", "delete 3"}, "6 3 2",
                      "<ROW ID=\"1\" BLAD=\"\"/><ROW ID=\"2\" BLAD=\"\"/><ROW RowState=\"1\" ID=\"3\" BLAD=\"\"/>"
                      "<ROW ID=\"4\" BLAD=\"\"/><ROW ID=\"5\" BLAD=\"\"/><ROW RowState=\"2\" ID=\"3\" BLAD=\"\"/>"},
        WrittenChange{"an edit, a deletion and an insert", {"delete 5", "edit 1 a", "append 6"}, "6 5 2 7 1 8 8 0 4",
                      "<ROW RowState=\"1\" ID=\"1\" BLAD=\"\"/><ROW ID=\"2\" BLAD=\"\"/><ROW ID=\"3\" BLAD=\"\"/>"
                      "<ROW ID=\"4\" BLAD=\"\"/><ROW RowState=\"1\" ID=\"5\" BLAD=\"\"/>"
                      "<ROW RowState=\"2\" ID=\"5\" BLAD=\"\"/><ROW RowState=\"8\" ID=\"1\" BLAD=\"a\"/>"
                      "<ROW RowState=\"4\" ID=\"6\"/>"}));

TEST(ChangeLog, AnInconsistentChangeLogIsRefused) {
    // In turn: an incomplete triple, a record beyond the three rows, a record that is its own
    // original, an unknown kind, an original placed after its change, a number that is not one,
    // and two changes of the same original where a chain would name record 2.
    for (const char* log : {"1 2", "9 1 8", "2 2 8", "2 1 0", "2 3 8", "x 1 8", "2 1 8 3 1 8"}) {
        TClientDataSet ds;
        std::string p = packet(kIdBladFields, "<ROW ID=\"1\"/><ROW ID=\"2\"/><ROW ID=\"3\"/>",
                               std::string("<PARAMS CHANGE_LOG=\"") + log + "\"/>");
        EXPECT_THROW(ds.LoadFromXml(p), PacketError) << log;
        // A refused packet leaves the dataset closed, not half loaded.
        EXPECT_FALSE(ds.Active());
    }
}

}  // namespace
}  // namespace dravolen::datasets
