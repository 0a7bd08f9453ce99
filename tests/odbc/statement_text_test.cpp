/*
 * Checks the text work done before a statement is prepared: which procedure names may be called,
 * how the ODBC call escape is written, and how :name parameters become ? markers. No connection is
 * opened; each test feeds strings and parameter lists to a function and compares the text or the
 * error that comes back. The two helpers build the parameter lists, whose values stay empty
 * because the expected texts depend on the parameters alone.
 */
#include <gtest/gtest.h>

#include "platform/ado/error.h"
#include "platform/ado/param_values.h"
#include "platform/odbc/statement_text.h"

namespace dravolen::odbc {
namespace {

using ado::BoundParam;
using ado::parseParamList;

std::vector<BoundParam> bound(const std::vector<ado::ParamSpec>& specs) {
    std::vector<BoundParam> out;
    for (const auto& s : specs) out.push_back(BoundParam{s, Value()});
    return out;
}

// Puts the return value ahead of the declared parameters, the position that makes callText write
// "? =". An empty declaration leaves just the return value, so the call then has no parentheses.
std::vector<BoundParam> withReturnValue(const char* declaration) {
    std::vector<ado::ParamSpec> specs{ado::returnValueParam()};
    for (auto& s : parseParamList(declaration)) specs.push_back(s);
    return bound(specs);
}

TEST(StatementTextTest, AcceptsOnlyPlainProcedureNames) {
    const std::pair<const char*, bool> cases[] = {
        {"ZWROC_UZYTKOWNIKA;1", true},
        {"ZWROC_UZYTKOWNIKA", true},
        {"dbo.API_ZWROC_ID_MPZ;1", true},
        {"log_hurt_rejestry_zakupu_dodaj_16_3_0;1", true},
        {"_x1", true},
        {"", false},
        {";1", false},
        {"X;2", false},
        {"X;1;1", false},
        {"1ABC", false},
        {"A B", false},
        {"A;DROP PROCEDURE B", false},
        {"A(1)", false},
        {"A--", false},
        {"a.b.c", false},
        {"dbo.", false},
        {".x", false},
        {"[dbo].[x]", false},
        {"Zwr\xF3\x9C\xE6", false},
        {"#tymczasowa", false},
    };
    for (const auto& [name, valid] : cases) EXPECT_EQ(isValidProcedureName(name), valid) << name;
    // 128 characters is the longest single name accepted; one more is refused.
    std::string longest(128, 'P'), tooLong(129, 'P');
    EXPECT_TRUE(isValidProcedureName(longest));
    EXPECT_FALSE(isValidProcedureName(tooLong));
}

TEST(StatementTextTest, CallsTheProcedureWithoutItsGroupNumber) {
    EXPECT_EQ(callableProcedureName("ZWROC_UZYTKOWNIKA;1"), "ZWROC_UZYTKOWNIKA");
    EXPECT_EQ(callableProcedureName("dbo.POBIERZ_WD;1"), "dbo.POBIERZ_WD");
    EXPECT_THROW(callableProcedureName("X; EXEC xp_cmdshell 'dir'"), ado::DatabaseError);
}

TEST(StatementTextTest, OneMarkerPerParameterAndTheReturnValueFirst) {
    struct Case {
        std::vector<BoundParam> params;
        const char* expected;
    };
    // With a return value, three declared parameters make four bound ones: one marker before
    // "call" and three inside the parentheses. Without it, all three go inside. Direction changes
    // nothing in the text.
    const Case cases[] = {
        {withReturnValue("@ID_FIRMY dec(10), @MPZ str(10), @ID_MPZ dec(10) out"),
         "{? = call API_ZWROC_ID_MPZ(?, ?, ?)}"},
        {withReturnValue("@NAZWA str(100), @WARTOSC str(200) io, @ID_ROK int io"),
         "{? = call API_ZWROC_ID_MPZ(?, ?, ?)}"},
        {withReturnValue(""), "{? = call API_ZWROC_ID_MPZ}"},
        {bound(parseParamList("@U str(255), @ID dec(10) out, @HASLO str(255) out")),
         "{call API_ZWROC_ID_MPZ(?, ?, ?)}"},
        {{}, "{call API_ZWROC_ID_MPZ}"},
    };
    for (const auto& c : cases) EXPECT_EQ(callText("API_ZWROC_ID_MPZ", c.params), c.expected);
}

TEST(StatementTextTest, NamedParametersBecomeMarkersInOrderOfAppearance) {
    // One name is stored with @ and one without, and the queries vary the case, so a match has to
    // ignore both. The markers are indexes into this list: :rok, :ROK, :Id_Dokumentu_Alt give 1,
    // 1, 0, a repeated name repeating its index.
    auto params = bound({{"id_dokumentu_alt", ado::ParamType::Guid, 38, 0, ado::Direction::Input},
                         {"@ROK", ado::ParamType::Integer, 0, 0, ado::Direction::Input}});
    struct Case {
        const char* text;
        const char* expected;
        std::vector<size_t> markers;
    };
    const Case cases[] = {
        {"select * from dok_ksieg where id_dokumentu_alt=:id_dokumentu_alt",
         "select * from dok_ksieg where id_dokumentu_alt=?", {0}},
        {"where rok=:rok or rok=:ROK+1 and id=:Id_Dokumentu_Alt", "where rok=? or rok=?+1 and id=?", {1, 1, 0}},
        {"select ':rok', [a:rok], \"b:rok\" -- :rok\n, :rok", "select ':rok', [a:rok], \"b:rok\" -- :rok\n, ?", {1}},
        {"select 'it''s :rok' /* :rok */ , :rok", "select 'it''s :rok' /* :rok */ , ?", {1}},
        {"select x::rok, a : b, :", "select x::rok, a : b, :", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        MarkedQuery q = markNamedParameters(c.text, params);
        EXPECT_EQ(q.text, c.expected);
        EXPECT_EQ(q.markers, c.markers);
    }
}

TEST(StatementTextTest, ANameWithoutItsParameterIsRefused) {
    try {
        markNamedParameters("select 1 where a=:brak", bound(parseParamList("@ROK int")));
        // Reached when nothing was thrown; without it the test would pass silently.
        ADD_FAILURE() << "accepted";
    } catch (const ado::DatabaseError& e) {
        EXPECT_STREQ(e.what(), "Parameter 'brak' not found");
    }
}

}  // namespace
}  // namespace dravolen::odbc
