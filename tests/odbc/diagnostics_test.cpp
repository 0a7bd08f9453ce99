/*
 * Checks what is made of the diagnostic records an ODBC driver leaves after a call, using literal
 * records so that no driver is needed. endsSession decides from the SQLSTATE alone whether a
 * session can go on. describe turns the records into the short text of an error, without driver
 * tags and without warnings that accompany an error, while logLines keeps each record whole with
 * its state and native error. Both take the password as their last argument and mask it.
 */
#include <gtest/gtest.h>

#include "platform/odbc/diagnostics.h"

namespace dravolen::odbc {
namespace {

TEST(DiagnosticsTest, LostConnectionsAndTimeOutsEndTheSession) {
    // States of class 08 concern the connection and HYT00 and HYT01 are time-outs. HY000 and HY008
    // begin with the same two letters as the time-outs but do not end the session, so a test for
    // "HY" would be too wide.
    const std::pair<const char*, bool> cases[] = {
        {"08S01", true}, {"08003", true}, {"08001", true}, {"HYT00", true}, {"HYT01", true},
        {"42000", false}, {"HY000", false}, {"23000", false}, {"01000", false}, {"HY008", false},
    };
    for (const auto& [state, ends] : cases) EXPECT_EQ(endsSession(state), ends) << state;
}

TEST(DiagnosticsTest, TheErrorTextIsTheServersMessageWholeWithoutTheDriversTags) {
    struct Case {
        const char* name;
        std::vector<DiagRecord> records;
        const char* text;
    };
    // Tags are removed from the front only while they name a known component, and removal stops
    // after [SQL Server]. Hence "[FreeTDS][SQL Server][FreeTDS] w treści" keeps its second
    // [FreeTDS], and the server's own [70013] survives. A group that is unknown or not closed is
    // treated as message text. Records of class 01 are skipped if there is an error among them,
    // and several errors are joined with "; " in the order they came.
    const Case cases[] = {
        {"a RAISERROR keeps its own bracketed code",
         {{"42000", "[FreeTDS][SQL Server][70013]Błąd podczas usuwania księgowań pozarejestrowych", 50000}},
         "[70013]Błąd podczas usuwania księgowań pozarejestrowych"},
        {"Microsoft's driver",
         {{"42000", "[Microsoft][ODBC Driver 18 for SQL Server][SQL Server][70013]Błąd", 50000}},
         "[70013]Błąd"},
        {"the older native client",
         {{"42000", "[Microsoft][SQL Server Native Client 11.0][SQL Server]Could not find stored procedure 'X'.",
           2812}},
         "Could not find stored procedure 'X'."},
        {"a server's message beginning with a component's name stays whole",
         {{"42000", "[FreeTDS][SQL Server][FreeTDS] w treści", 50000}},
         "[FreeTDS] w treści"},
        {"the driver manager's own error",
         {{"IM002", "[unixODBC][Driver Manager]Data source name not found and no default driver specified", 0}},
         "Data source name not found and no default driver specified"},
        {"the driver's own error",
         {{"08001", "[FreeTDS][SQL Server]Unable to connect to data source", 0}},
         "Unable to connect to data source"},
        {"no tag at all", {{"HY000", "General error", 0}}, "General error"},
        {"an unknown first group is part of the message", {{"HY000", "[x]y", 0}}, "[x]y"},
        {"an unclosed bracket", {{"HY000", "[FreeTDS][SQL Server", 0}}, "[SQL Server"},
        {"a PRINT before the error is left out",
         {{"01000", "[FreeTDS][SQL Server]Changed database context to 'FK'.", 5701},
          {"42000", "[FreeTDS][SQL Server]Could not find stored procedure 'X'.", 2812}},
         "Could not find stored procedure 'X'."},
        {"every error, in order",
         {{"23000", "[FreeTDS][SQL Server]Violation of PRIMARY KEY constraint 'PK_X'.", 2627},
          {"01000", "[FreeTDS][SQL Server]The statement has been terminated.", 3621},
          {"42000", "[FreeTDS][SQL Server][70013]Błąd", 50000}},
         "Violation of PRIMARY KEY constraint 'PK_X'.; [70013]Błąd"},
        {"only warnings: they are the text",
         {{"01004", "[FreeTDS][SQL Server]String data, right truncated", 0}},
         "String data, right truncated"},
        {"no record", {}, "The ODBC driver reported a failure without a diagnostic record"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(c.records, ""), c.text);
    }
}

TEST(DiagnosticsTest, TheLogGetsStateNativeErrorAndTheWholeMessage) {
    std::vector<DiagRecord> records{
        {"01000", "[FreeTDS][SQL Server]Changed database context to 'FK'.", 5701},
        {"42000", "[FreeTDS][SQL Server][70013]Błąd", 50000},
    };
    // Unlike describe, the log keeps the warning and the driver tags, one line for each record and
    // in the same order.
    EXPECT_EQ(logLines("call P_X", records, ""),
              (std::vector<std::string>{
                  "call P_X: SQLSTATE 01000, native error 5701: [FreeTDS][SQL Server]Changed database context to 'FK'.",
                  "call P_X: SQLSTATE 42000, native error 50000: [FreeTDS][SQL Server][70013]Błąd"}));
    // An empty list still yields one line, so a failed call is not missing from the log.
    EXPECT_EQ(logLines("disconnect", {}, ""),
              std::vector<std::string>{"disconnect: failed without a diagnostic record"});
}

// The password occurs twice in one message, so masking must not stop at the first match.
TEST(DiagnosticsTest, ThePasswordIsMaskedWhereverADriverRepeatsIt) {
    std::vector<DiagRecord> records{{"28000", "[FreeTDS]Login failed; PWD=Sekret-1, again Sekret-1", 18456}};
    std::string text = describe(records, "Sekret-1");
    EXPECT_EQ(text, "Login failed; PWD=****, again ****");
    // The size is asserted first because indexing an empty vector below would be undefined
    // behaviour.
    ASSERT_EQ(logLines("connect", records, "Sekret-1").size(), 1u);
    EXPECT_EQ(logLines("connect", records, "Sekret-1")[0],
              "connect: SQLSTATE 28000, native error 18456: [FreeTDS]Login failed; PWD=****, again ****");
}

}  // namespace
}  // namespace dravolen::odbc
