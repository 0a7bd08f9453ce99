#include <gtest/gtest.h>

#include "platform/odbc/diagnostics.h"

namespace dravolen::odbc {
namespace {

TEST(DiagnosticsTest, LostConnectionsAndTimeOutsEndTheSession) {
    const std::pair<const char*, bool> cases[] = {
        {"08S01", true}, {"08003", true}, {"08001", true}, {"HYT00", true}, {"HYT01", true},
        {"42000", false}, {"HY000", false}, {"23000", false}, {"01000", false}, {"HY008", false},
    };
    for (const auto& [state, ends] : cases) EXPECT_EQ(endsSession(state), ends) << state;
}

TEST(DiagnosticsTest, EveryRecordWithItsStateAndWithoutComponentTags) {
    std::vector<DiagRecord> records{
        {"42000", "[FreeTDS][SQL Server]Could not find stored procedure 'X'."},
        {"01000", "[FreeTDS][SQL Server]Changed database context to 'FK'."},
    };
    EXPECT_EQ(describe(records, ""),
              "Could not find stored procedure 'X'. (SQLSTATE 42000); Changed database context to 'FK'. (SQLSTATE 01000)");
}

TEST(DiagnosticsTest, ThePasswordIsMaskedWhereverADriverRepeatsIt) {
    std::vector<DiagRecord> records{{"28000", "[FreeTDS]Login failed; PWD=Sekret-1, again Sekret-1"}};
    std::string text = describe(records, "Sekret-1");
    EXPECT_EQ(text.find("Sekret-1"), std::string::npos) << text;
    EXPECT_NE(text.find("Login failed"), std::string::npos);
}

}  // namespace
}  // namespace dravolen::odbc
