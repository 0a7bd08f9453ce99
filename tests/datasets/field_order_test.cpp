// Fields read by name in any order, changing from row to row and after a
// reload with other fields: each read gives its own field's value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/datasets/client_dataset.h"
#include "tests/datasets/packets.h"

namespace dravolen::datasets {
namespace {

const std::string kFields =
    "<FIELD attrname=\"A\" fieldtype=\"i4\"/><FIELD attrname=\"BB\" fieldtype=\"i4\"/>"
    "<FIELD attrname=\"CCC\" fieldtype=\"i4\"/><FIELD attrname=\"DDDD\" fieldtype=\"i4\"/>";

// Row r holds 10 r + k in its k-th field.
std::string rows(int count) {
    std::string out;
    for (int r = 1; r <= count; ++r)
        out += "<ROW A=\"" + std::to_string(10 * r) + "\" BB=\"" + std::to_string(10 * r + 1) + "\" CCC=\"" +
               std::to_string(10 * r + 2) + "\" DDDD=\"" + std::to_string(10 * r + 3) + "\"/>";
    return out;
}

TEST(FieldOrder, EveryOrderReadsItsOwnFields) {
    const std::vector<std::string> names = {"A", "BB", "CCC", "DDDD"};
    // Orders of the field numbers, one per row in turn: declared, reversed,
    // shuffled, repeated reads, a name in another letter case.
    const std::vector<std::vector<int>> orders = {{0, 1, 2, 3}, {3, 2, 1, 0}, {2, 0, 3, 1}, {1, 1, 3, 3, 0}, {2}};
    TClientDataSet ds("cds");
    ds.LoadFromXml(testing::packet(kFields, rows(12)));
    int r = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        ++r;
        for (int round = 0; round < 2; ++round)
            for (int k : orders[r % orders.size()]) {
                SCOPED_TRACE("row " + std::to_string(r) + " field " + names[k]);
                EXPECT_EQ(ds.FieldByName(names[k]).asInt(), 10 * r + k);
            }
        EXPECT_EQ(ds.FieldByName("ccc").asInt(), 10 * r + 2);
    }
    EXPECT_EQ(r, 12);
    // Fewer fields after a reload: the order learnt before does not outlive them.
    ds.LoadFromXml(testing::packet("<FIELD attrname=\"BB\" fieldtype=\"i4\"/>", "<ROW BB=\"7\"/>"));
    EXPECT_EQ(ds.FieldByName("BB").asInt(), 7);
    EXPECT_THROW(ds.FieldByName("DDDD"), std::exception);
    ds.Close();
    EXPECT_THROW(ds.FieldByName("BB"), std::exception);
}

}  // namespace
}  // namespace dravolen::datasets
