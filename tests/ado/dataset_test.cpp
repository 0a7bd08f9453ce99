/*
 * Checks how a stored procedure dataset carries its sort order over close and reopen, and what is
 * left of it once its connection closes. The fixture forces one and the same three-row answer on
 * the first four executions, so a change in the order of names() comes from the dataset's sort and
 * not from the data. The tests set an order, cycle close and open, and then read both the rows and
 * the fields that hold the order.
 */
#include <gtest/gtest.h>

#include "platform/ado/error.h"
#include "platform/ado/param_values.h"
#include "platform/ado/stored_proc.h"
#include "tests/accountingdb/embedded_fixture.h"

namespace dravolen::ado {
namespace {

// A component whose every open reads the same three rows, forced on the
// procedure for its first opens.
class SortKeepingTest : public testing::EmbeddedDatabaseTest {
protected:
    void SetUp() override {
        EmbeddedDatabaseTest::SetUp();
        accountingdb::ForcedAnswer answer;
        answer.rows = RowSet{{{"NAZWA", FieldType::String, 20}, {"KWOTA", FieldType::Currency, 0}},
                             {{Value("beta"), Value(Currency::fromScaled(20000))},
                              {Value("Alfa"), Value(Currency::fromScaled(30000))},
                              {Value("gamma"), Value(Currency::fromScaled(10000))}}};
        // Answers are forced by execution number, and the longest test opens the procedure four
        // times.
        for (int nth = 1; nth <= 4; ++nth) control().forceAnswer("ZWROC_UZYTKOWNIKA", nth, answer);
        connect(conn);
    }

    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (proc.first(); !proc.eof(); proc.next()) out.push_back(proc.fieldByName("NAZWA").asString());
        return out;
    }

    Connection conn;
    // Built from conn, so it has to stay declared after it: members are constructed in this order
    // and destroyed in reverse.
    TRADOStoredProc proc{conn, "spLista", "ZWROC_UZYTKOWNIKA;1", parseParamList("@UZYTKOWNIK str(255)")};
};

TEST_F(SortKeepingTest, FirstOpenIsUnsorted) {
    proc.open();
    EXPECT_EQ(proc.sort(), u"");
    EXPECT_EQ(names(), (std::vector<std::string>{"beta", "Alfa", "gamma"}));
}

TEST_F(SortKeepingTest, OrderSetWhileOpenIsInForceAfterReopen) {
    proc.open();
    proc.setSort(u"NAZWA");
    EXPECT_EQ(names(), (std::vector<std::string>{"Alfa", "beta", "gamma"}));
    proc.close();
    proc.open();
    EXPECT_EQ(proc.sort(), u"NAZWA");
    EXPECT_EQ(proc.SortowanieZapamietane, u"NAZWA");
    EXPECT_EQ(names(), (std::vector<std::string>{"Alfa", "beta", "gamma"}));

    // The amounts are 2 for beta, 3 for Alfa and 1 for gamma, so falling KWOTA gives the same
    // order as NAZWA. Rising KWOTA below gives gamma, beta, Alfa and tells the two apart.
    proc.setSort(u"KWOTA DESC, NAZWA");
    proc.close();
    proc.open();
    EXPECT_EQ(names(), (std::vector<std::string>{"Alfa", "beta", "gamma"}));
    proc.setSort(u"KWOTA");
    proc.close();
    proc.open();
    EXPECT_EQ(proc.sort(), u"KWOTA");
    EXPECT_EQ(names(), (std::vector<std::string>{"gamma", "beta", "Alfa"}));
}

TEST_F(SortKeepingTest, WithoutKeepingTheOrderAtCloseStillReturnsButIsNotRemembered) {
    proc.ZachowajSortowanie = false;
    proc.open();
    proc.setSort(u"KWOTA");
    proc.close();
    EXPECT_EQ(proc.SortowaniePrzyZamknieciu, "KWOTA");
    EXPECT_EQ(proc.SortowanieZapamietane, u"");
    proc.open();
    EXPECT_EQ(names(), (std::vector<std::string>{"gamma", "beta", "Alfa"}));
}

TEST_F(SortKeepingTest, ClosingTheConnectionClosesTheDataset) {
    proc.open();
    ASSERT_TRUE(proc.active());
    conn.close();
    EXPECT_FALSE(proc.active());
    // A loop of the kind names() uses ends at once on the closed dataset, while reading a field is
    // an error.
    EXPECT_TRUE(proc.eof());
    EXPECT_THROW(proc.fieldByName("NAZWA"), DatabaseError);
}

}  // namespace
}  // namespace dravolen::ado
