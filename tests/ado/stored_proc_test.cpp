/*
 * Runs stored procedures and queries against the embedded database and checks what reached it and
 * what came back. Tests set parameters by name or by position, execute, and then read the recorded
 * calls through control() or the outputs on the component. control() also shapes coming
 * executions, with an injected failure or a forced answer for a given call number. Parameter
 * values live for one execution: what was not set since the last one goes out as null.
 */
#include <gtest/gtest.h>

#include "platform/ado/error.h"
#include "platform/ado/param_values.h"
#include "platform/ado/query.h"
#include "platform/ado/screen_cursor.h"
#include "platform/ado/stored_proc.h"
#include "platform/text/codepage.h"
#include "tests/accountingdb/embedded_fixture.h"

namespace dravolen::ado {
namespace {

class StoredProcTest : public testing::EmbeddedDatabaseTest {
protected:
    void SetUp() override {
        EmbeddedDatabaseTest::SetUp();
        connect(conn);
        // Cleared after connecting, so that anything recorded during the setup stays out and index
        // 0 is the test's own first execution.
        control().clear();
    }

    Connection conn;
    // The procedure is named here with the suffix ;1, while control() is asked for it by the bare
    // name.
    TRADOStoredProc context{conn, "spContextInfoUstaw", "CONTEXT_INFO_USTAW;1",
                            parseParamList("@P_ID_UZYTKOWNIKA int, @P_ID_UZYTKOWNIKA_KONTEKST int, "
                                           "@P_UZYTKOWNIK str(30)")};
};

TEST_F(StoredProcTest, SecondExecutionSendsNullForEverythingItDidNotSet) {
    context.setParam("@P_ID_UZYTKOWNIKA", 7);
    context.setParam("@P_ID_UZYTKOWNIKA_KONTEKST", 3);
    context.setParam("@P_UZYTKOWNIK", "ksiegowy");
    context.execProc();
    // Only the user id is set again, so the second call has to carry 8, null, null. Had the 3 and
    // "ksiegowy" stayed, it would run with values meant for the first call.
    context.setParam("@P_ID_UZYTKOWNIKA", 8);
    context.execProc();

    auto calls = control().calls("CONTEXT_INFO_USTAW");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].param("@P_ID_UZYTKOWNIKA_KONTEKST"), Value(std::int64_t{3}));
    EXPECT_EQ(calls[0].param("@P_UZYTKOWNIK"), Value("ksiegowy"));
    EXPECT_EQ(calls[1].param("@P_ID_UZYTKOWNIKA"), Value(std::int64_t{8}));
    EXPECT_TRUE(calls[1].param("@P_ID_UZYTKOWNIKA_KONTEKST").isNull());
    EXPECT_TRUE(calls[1].param("@P_UZYTKOWNIK").isNull());
}

TEST_F(StoredProcTest, ValuesSetBeforeAnAbandonedExecutionAreForgottenByBeginExecution) {
    context.setParam("@P_UZYTKOWNIK", "stale");
    // No execution has run since the value was set, so nothing else has dropped it; without this
    // call "stale" would go out together with the user id.
    context.beginExecution();
    context.setParam("@P_ID_UZYTKOWNIKA", 1);
    context.execProc();
    EXPECT_TRUE(control().calls("CONTEXT_INFO_USTAW").at(0).param("@P_UZYTKOWNIK").isNull());
}

TEST_F(StoredProcTest, NameOutsideTheListFailsBeforeAnythingIsExecuted) {
    try {
        // The name is checked against the component's own list at once, which is why no call is
        // recorded afterwards.
        context.setParam("@P_NIEZNANY", 1);
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_STREQ(e.what(), "spContextInfoUstaw: Parameter '@P_NIEZNANY' not found");
    }
    EXPECT_THROW(context.param("@P_NIEZNANY"), DatabaseError);
    EXPECT_TRUE(control().calls("CONTEXT_INFO_USTAW").empty());
}

TEST_F(StoredProcTest, ComponentListNamingAParameterTheProcedureLacksIsRefused) {
    // The constructor takes the list as it is; that @X does not belong to the procedure comes out
    // at execProc.
    TRADOStoredProc wrong(conn, "spWrong", "CONTEXT_INFO_USTAW;1", parseParamList("@P_ID_UZYTKOWNIKA int, @X int"));
    try {
        wrong.execProc();
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_STREQ(e.what(), "@X is not a parameter for procedure CONTEXT_INFO_USTAW.");
    }
}

TEST_F(StoredProcTest, InjectedFailureSurfacesWithItsMessage) {
    // The failure is bound to the second execution: the first and the third succeed, so a failed
    // call leaves the component usable.
    control().injectFailure("CONTEXT_INFO_USTAW", 2, "Błąd testowy 50001");
    context.execProc();
    try {
        context.execProc();
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_STREQ(e.what(), "Błąd testowy 50001");
    }
    EXPECT_NO_THROW(context.execProc());
}

TEST_F(StoredProcTest, PositionalCommandBindsInTheProcedureOrder) {
    // The names @P1 to @P3 belong to this command alone. Values are bound by zero-based position,
    // so index 0 arrives at the procedure as @UZYTKOWNIK, as the recorded call shows below.
    const auto params = parseParamList("@P1 str(255), @P2 dec(10) out, @P3 str(255) out");
    PositionalProcCommand known(conn, "ZWROC_UZYTKOWNIKA", params);
    known.setValue(0, "KSIEGOWY");
    known.execute();
    EXPECT_EQ(known.value(1), Value(std::int64_t{7}));
    EXPECT_TRUE(known.value(2).isNull());

    PositionalProcCommand unknown(conn, "ZWROC_UZYTKOWNIKA", params);
    unknown.setValue(0, "nikt");
    unknown.execute();
    EXPECT_TRUE(unknown.value(1).isNull());
    // A null output does not read as 0: a caller has to test isNull before taking the number.
    EXPECT_THROW(unknown.value(1).asInt32(), ConversionError);

    auto calls = control().calls("ZWROC_UZYTKOWNIKA");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].param("@UZYTKOWNIK"), Value("KSIEGOWY"));
    EXPECT_TRUE(calls[0].hasParam("@HASLO"));
}

TEST_F(StoredProcTest, TextsCutToTheirSizeReachTheDatabase) {
    TRADOStoredProc log(conn, "spRS_logZapiszBlad", "LOG_IMPORT_RS_ZAPISZ_BLAD;1",
                        parseParamList("@ID_IMPORTU guid, @BLAD str(255)"));
    // The id is given in lower case and is stored in upper case. Of the 300 characters set below,
    // the declared str(255) lets 255 through to the table.
    log.setParam("@ID_IMPORTU", "{8c7e0a4e-1b2c-4d5e-9f00-1234567890ab}");
    log.setParam("@BLAD", std::string(300, 'x'));
    log.execProc();
    auto rows = control().query("SELECT id_importu, length(blad) FROM log_import_bledy");
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.rows[0][0], Value("{8C7E0A4E-1B2C-4D5E-9F00-1234567890AB}"));
    EXPECT_EQ(rows.rows[0][1], Value(std::int64_t{255}));
}

TEST_F(StoredProcTest, StaticCursorRowsCanBeWalkedWhileOtherCommandsRun) {
    accountingdb::ForcedAnswer answer;
    answer.rows = RowSet{{{"ID_KSIEGOWANIA_ALT", FieldType::Guid, 38}}, {{Value("{A}")}, {Value("{B}")}, {Value("{C}")}}};
    control().forceAnswer("ZWROC_UZYTKOWNIKA", 1, answer);
    TRADOStoredProc rows(conn, "spRows", "ZWROC_UZYTKOWNIKA;1", parseParamList("@UZYTKOWNIK str(255)"));
    rows.open();
    std::vector<std::string> seen;
    for (rows.first(); !rows.eof(); rows.next()) {
        // Field names are found whatever their letter case; the column is declared in capitals.
        seen.push_back(rows.fieldByName("id_ksiegowania_alt").asString());
        // A transaction and another procedure run on the same connection between two rows. The
        // open rows must not depend on the connection's current command, or the walk would lose
        // {B} and {C}.
        conn.execute(" BEGIN TRAN ");
        context.execProc();
        conn.execute(" IF @@TRANCOUNT>0 COMMIT ");
    }
    rows.close();
    EXPECT_EQ(seen, (std::vector<std::string>{"{A}", "{B}", "{C}"}));
    try {
        // The forced answer was for the first execution, so this open gets the procedure's own
        // columns. The error names the component, which tells the reader which dataset was asked.
        rows.open();
        rows.fieldByName("BRAK");
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_STREQ(e.what(), "spRows: Field 'BRAK' not found");
    }
}

TEST_F(StoredProcTest, ForcedAnswerGivesReturnValueAndOutputs) {
    accountingdb::ForcedAnswer answer;
    answer.returnValue = 90001;
    answer.outputs = {{"@ID_UZYTKOWNIKA", Value(std::int64_t{55})}};
    control().forceAnswer("ZWROC_UZYTKOWNIKA", 1, answer);
    TRADOStoredProc user(conn, "spZwrocUzytkownika", "ZWROC_UZYTKOWNIKA;1",
                         parseParamList("@UZYTKOWNIK str(255), @ID_UZYTKOWNIKA dec(10) out, @HASLO str(255) out"));
    user.setParam("@UZYTKOWNIK", "ksiegowy");
    user.execProc();
    // @RETURN_VALUE can be read although the declared list does not name it.
    EXPECT_EQ(user.param("@RETURN_VALUE"), Value(std::int64_t{90001}));
    EXPECT_EQ(user.param("@ID_UZYTKOWNIKA"), Value(std::int64_t{55}));
    // The input is set again because the first execution used it up. No answer is forced this
    // time, so the procedure's own 0 and 7 have to replace 90001 and 55.
    user.setParam("@UZYTKOWNIK", "ksiegowy");
    user.execProc();
    EXPECT_EQ(user.param("@RETURN_VALUE"), Value(std::int64_t{0}));
    EXPECT_EQ(user.param("@ID_UZYTKOWNIKA"), Value(std::int64_t{7}));
}

// Takes the open connection and the cleared call record from StoredProcTest and adds a query with
// declared fields.
class QueryTest : public StoredProcTest {
protected:
    // The parameter is declared without the colon that marks it in the SQL text. The field list
    // gives the types in which the columns are read.
    TRADOQuery query{conn,
                     "qryDokumentKsiegowy",
                     {"select id_mpz,", "       data_wystawienia,", "       rok,", "       miesiac", "  from dok_ksieg",
                      " where id_dokumentu_alt=:id_dokumentu_alt"},
                     {ParamSpec{"id_dokumentu_alt", ParamType::Guid, 38, 0, Direction::Input}},
                     0,
                     {{"id_mpz", FieldType::Decimal, 10},
                      {"data_wystawienia", FieldType::DateTime, 0},
                      {"rok", FieldType::Integer, 0},
                      {"miesiac", FieldType::Integer, 0}}};
};

TEST_F(QueryTest, FindsTheDocumentWhateverTheGuidsLetterCaseAndBraces) {
    control().exec(
        "INSERT INTO dok_ksieg (id_dokumentu_alt, id_firmy, id_mpz, data_wystawienia, rok, miesiac) "
        "VALUES ('{0AB1C2D3-0000-4000-8000-00000000ABCD}', 1, 1, 46000.0, 2026, 3)");
    query.setParam("id_dokumentu_alt", "0ab1c2d3-0000-4000-8000-00000000abcd");
    query.OtworzZKursorem();
    ASSERT_EQ(query.recordCount(), 1);
    // id_mpz is declared Decimal, so the stored 1 comes back as a Currency, scaled by 10000, and
    // not as an integer.
    EXPECT_EQ(query.fieldByName("id_mpz"), Value(Currency::fromScaled(10000)));
    EXPECT_EQ(query.fieldByName("data_wystawienia"), Value(DateTime{46000.0}));
    EXPECT_EQ(query.fieldByName("miesiac"), Value(std::int64_t{3}));
}

TEST_F(QueryTest, WaitCursorIsRestoredAlsoWhenTheOpenFails) {
    // Starting from Wait and not from Default shows that the cursor found at the start is put
    // back, not a fixed one.
    setScreenCursor(ScreenCursor::Wait);
    query.setParam("id_dokumentu_alt", "{0AB1C2D3-0000-4000-8000-00000000ABCD}");
    query.OtworzZKursorem();
    EXPECT_EQ(screenCursor(), ScreenCursor::Wait);

    TRADOQuery broken(conn, "qryZly", {"select * from dok_ksieg"}, {});
    EXPECT_THROW(broken.OtworzZKursorem(), DatabaseError);
    EXPECT_EQ(screenCursor(), ScreenCursor::Wait);
    // The screen cursor is not part of the fixture, so it is reset here for the tests that follow.
    setScreenCursor(ScreenCursor::Default);
}

}  // namespace
}  // namespace dravolen::ado
