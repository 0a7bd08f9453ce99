// The embedded database's lookups compare texts as the server's
// case-insensitive Polish collation does: lower case and Polish letters find
// their rows, letters without their marks are other letters. Each lookup is
// called as the service's component calls it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/ado/param_values.h"
#include "platform/ado/stored_proc.h"
#include "platform/text/codepage.h"
#include "tests/accountingdb/embedded_fixture.h"

namespace dravolen::accountingdb {
namespace {

using text::utf8ToCp1250;

// One call of a lookup procedure and the single answer expected from it. The procedure's name is
// given without the ";1" that the test adds, and parameters left out of args are never set.
struct LookupCase {
    const char* what;
    const char* procedure;
    const char* declaration;
    std::vector<std::pair<const char*, Value>> args;  // texts in UTF-8
    const char* answer;                               // the parameter that answers
    Value expected;
};

// GoogleTest finds this by its name and argument types and prints the description when a case
// fails, instead of the bytes of the struct.
void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.what; }

class Lookups : public testing::EmbeddedDatabaseTest, public ::testing::WithParamInterface<LookupCase> {
protected:
    void SetUp() override {
        EmbeddedDatabaseTest::SetUp();
        auto c = control();
        // Rows are stored in upper case with Polish letters and asked for in lower case or without
        // the marks, so a comparison that folds only ASCII letters would miss them.
        c.exec("INSERT INTO slownik_dokumentow (id_firmy, typ, symbol) VALUES (1, ?, ?)",
               {Value(utf8ToCp1250("KĄŚ")), Value(utf8ToCp1250("ŻÓŁW"))});
        // Two settings share one name and differ in the group, one of them having none. A lookup
        // that ignored the group could answer "bez grupy" where "tak" is expected.
        c.exec("INSERT INTO ustawienia (nazwa, id_firmy, grupa, wartosc) VALUES (?, 1, ?, 'tak'), (?, 1, NULL, 'bez grupy')",
               {Value(utf8ToCp1250("RODZAJ_ŁĄCZENIA")), Value(utf8ToCp1250("GRUPA_Ś")),
                Value(utf8ToCp1250("RODZAJ_ŁĄCZENIA"))});
        c.exec("INSERT INTO klucze_obce (id_klucz_obcy, mpz, id_firmy) VALUES ('{0F5E3A21-7B4C-4D2E-8F1A-9C3B2D4E5F60}', ?, 1)",
               {Value(utf8ToCp1250("MPŹ1"))});
        // Connected last, when the rows are already in the file.
        connect(conn);
    }
    ado::Connection conn;
};

TEST_P(Lookups, FindWhatTheServersCollationFinds) {
    const LookupCase& c = GetParam();
    ado::TRADOStoredProc proc(conn, "lookup", std::string(c.procedure) + ";1", ado::parseParamList(c.declaration));
    // Only texts are converted, as the source is in UTF-8 and the database compares Windows-1250;
    // numbers go as they are.
    for (const auto& [name, value] : c.args)
        proc.setParam(name, value.kind() == ValueKind::String ? Value(utf8ToCp1250(value.asString())) : value);
    proc.execProc();
    const Value& answer = proc.param(c.answer);
    // The expected text is converted in the same way, or a Polish letter in it would differ from
    // the answer by its bytes.
    const Value expected = c.expected.kind() == ValueKind::String ? Value(utf8ToCp1250(c.expected.asString())) : c.expected;
    EXPECT_EQ(answer, expected);
}

// No declaration lists @RETURN_VALUE, though most cases read it: the procedure object has that
// parameter by itself.
constexpr const char* kDictionary = "@TYP_DOKUMENTU str(3), @SYMBOL_DOKUMENTU str(4), @ID_FIRMY dec(10)";
constexpr const char* kSetting =
    "@NAZWA str(100), @ID_FIRMY dec(10), @WARTOSC str(200) io, @GRUPA str(50), @ID_MPZ dec(10), @CALA_FIRMA str(1)";
constexpr const char* kKey = "@ID_KLUCZ_OBCY guid, @MPZ str(10), @ID_FIRMY dec(10)";
// The answers of the dictionary lookup: 1 when type and symbol match, 2 when the symbol exists
// under another type, 0 when the symbol is not there. The foreign key lookup shares the 1 for a
// match, but POBIERZ_WD returns 1 for a setting it did not find, so that case writes the number
// out.
const Value kFound(std::int64_t{1}), kOtherType(std::int64_t{2}), kMissing(std::int64_t{0});

// With the row KĄŚ and ŻÓŁW from SetUp, "kąś" and "żółw" give 1, "kas" and "żółw" give 2 because
// only the symbol matches, and "kąś" and "zolw" give 0. The first case asks for "rs" and "fvs",
// which SetUp does not add, so it depends on the demo data.
INSTANTIATE_TEST_SUITE_P(
    Cases, Lookups,
    ::testing::Values(
        LookupCase{"dictionary in lower case", "API_SPRAWDZ_DOKUMENT_SLOWNIK", kDictionary,
                   {{"@TYP_DOKUMENTU", Value("rs")}, {"@SYMBOL_DOKUMENTU", Value("fvs")}, {"@ID_FIRMY", Value(1)}},
                   "@RETURN_VALUE", kFound},
        LookupCase{"dictionary with Polish lower-case letters", "API_SPRAWDZ_DOKUMENT_SLOWNIK", kDictionary,
                   {{"@TYP_DOKUMENTU", Value("kąś")}, {"@SYMBOL_DOKUMENTU", Value("żółw")}, {"@ID_FIRMY", Value(1)}},
                   "@RETURN_VALUE", kFound},
        LookupCase{"dictionary type without its marks is another type", "API_SPRAWDZ_DOKUMENT_SLOWNIK", kDictionary,
                   {{"@TYP_DOKUMENTU", Value("kas")}, {"@SYMBOL_DOKUMENTU", Value("żółw")}, {"@ID_FIRMY", Value(1)}},
                   "@RETURN_VALUE", kOtherType},
        LookupCase{"dictionary symbol without its marks is missing", "API_SPRAWDZ_DOKUMENT_SLOWNIK", kDictionary,
                   {{"@TYP_DOKUMENTU", Value("kąś")}, {"@SYMBOL_DOKUMENTU", Value("zolw")}, {"@ID_FIRMY", Value(1)}},
                   "@RETURN_VALUE", kMissing},
        LookupCase{"setting and group with Polish lower-case letters", "POBIERZ_WD", kSetting,
                   {{"@NAZWA", Value("rodzaj_łączenia")}, {"@ID_FIRMY", Value(1)}, {"@GRUPA", Value("grupa_ś")}},
                   "@WARTOSC", Value("tak")},
        LookupCase{"setting group without its mark is another group", "POBIERZ_WD", kSetting,
                   {{"@NAZWA", Value("RODZAJ_ŁĄCZENIA")}, {"@ID_FIRMY", Value(1)}, {"@GRUPA", Value("GRUPA_S")}},
                   "@RETURN_VALUE", Value(std::int64_t{1})},
        LookupCase{"foreign key of a profit centre in lower case", "API_SPRAWDZ_KLUCZE_OBCE", kKey,
                   {{"@ID_KLUCZ_OBCY", Value("{0f5e3a21-7b4c-4d2e-8f1a-9c3b2d4e5f60}")}, {"@MPZ", Value("mpź1")},
                    {"@ID_FIRMY", Value(1)}},
                   "@RETURN_VALUE", kFound}));

// The documents of one symbol, period and currency, looked up per profit
// centre: a document of no profit centre is found when none is asked for,
// as the server's "IS" finds it, and only then.
class DocumentLookup : public testing::EmbeddedDatabaseTest {
protected:
    // Documents 1 and 3 have no profit centre and document 2 belongs to centre 1; in the rest of
    // what is searched by they are alike.
    void SetUp() override {
        EmbeddedDatabaseTest::SetUp();
        control().exec(
            "INSERT INTO dok_ksieg (id_dokumentu_alt, id_firmy, id_mpz, typ, symbol, rok, miesiac, numer, symbol_waluty)"
            " VALUES ('{D0000001-0000-4000-8000-000000000001}', 1, NULL, 'RS', 'FVS', 2026, 3, 1, 'PLN'),"
            "        ('{D0000001-0000-4000-8000-000000000002}', 1, 1, 'RS', 'FVS', 2026, 3, 2, 'PLN'),"
            "        ('{D0000001-0000-4000-8000-000000000003}', 1, NULL, 'RS', 'FVS', 2026, 3, 3, 'PLN')");
        connect(conn);
    }
    // The count and the chosen document for a profit centre (Null: none).
    std::pair<Value, Value> find(const Value& profitCentre, const Value& asked = Value()) {
        // The procedure object is kept between calls, so the inputs are set again each time and
        // none is left from the call before.
        proc.setParam("@P_ID_FIRMY", Value(1));
        proc.setParam("@P_ID_MPZ", profitCentre);
        proc.setParam("@P_SYMBOL_DOKUMENTU", Value("FVS"));
        proc.setParam("@P_ROK", Value(2026));
        proc.setParam("@P_MIESIAC", Value(3));
        proc.setParam("@P_NR_OBCY", Value());
        proc.setParam("@P_SYMBOL_WALUTY", Value("PLN"));
        // This parameter goes both ways: it carries the document asked for in and the chosen one
        // out. Without setting it, the previous answer would become the next question.
        proc.setParam("@P_ID_DOKUMENTU_ALT", asked);
        proc.execProc();
        return {proc.param("@P_ILOSC"), proc.param("@P_ID_DOKUMENTU_ALT")};
    }
    ado::Connection conn;
    // Declared after conn, which it is built on. It is made before SetUp opens the connection, so
    // it can run only from then on.
    ado::TRADOStoredProc proc{conn, "lookup", "API_ZWROC_DOKUMENT_WALUTA;1",
                              ado::parseParamList("@P_ID_FIRMY dec(10), @P_ID_MPZ dec(10), @P_SYMBOL_DOKUMENTU str(4), "
                                                  "@P_DATA_WYSTAWIENIA datetime, @P_ROK dec(4), @P_MIESIAC dec(2), "
                                                  "@P_NR_OBCY str(10), @P_SYMBOL_WALUTY str(3), "
                                                  "@P_ID_DOKUMENTU_ALT guid io, @P_ILOSC int io")};
};

TEST_F(DocumentLookup, ADocumentOfNoProfitCentreIsFoundWhenNoneIsAsked) {
    // Both documents without a centre are counted, and with no particular one asked for the first
    // of them is chosen.
    EXPECT_EQ(find(Value()), std::make_pair(Value(std::int64_t{2}), Value("{D0000001-0000-4000-8000-000000000001}")));
    // Asking for document 3 changes the choice but not the count, which stays 2.
    EXPECT_EQ(find(Value(), Value("{D0000001-0000-4000-8000-000000000003}")),
              std::make_pair(Value(std::int64_t{2}), Value("{D0000001-0000-4000-8000-000000000003}")));
    EXPECT_EQ(find(Value(1)), std::make_pair(Value(std::int64_t{1}), Value("{D0000001-0000-4000-8000-000000000002}")));
    // Centre 2 has no documents. The two without a centre must not stand in for it, so the count
    // is 0 and the document is Null.
    EXPECT_EQ(find(Value(2)), std::make_pair(Value(std::int64_t{0}), Value()));
}

}  // namespace
}  // namespace dravolen::accountingdb
