// What the embedded database's procedures refuse as SQL Server would: a
// month outside the fiscal year, a packet without a column the procedure
// reads, a document total beyond the range of MONEY. Each procedure is
// called as the service's component calls it, and a refused call leaves
// nothing of itself.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "accountingdb/procedures.h"
#include "platform/ado/error.h"
#include "platform/ado/stored_proc.h"
#include "platform/text/codepage.h"
#include "tests/accountingdb/embedded_fixture.h"
#include "tests/datasets/packets.h"

namespace dravolen::accountingdb {
namespace {

using Args = std::vector<std::pair<const char*, Value>>;
using datasets::testing::packet;

const std::string kMoney = "fieldtype=\"r8\" SUBTYPE=\"Money\"";
const std::string kText = "fieldtype=\"string\" WIDTH=\"40\"";
const std::string kGuid = "fieldtype=\"string\" WIDTH=\"38\" SUBTYPE=\"Guid\"";

std::string field(const std::string& name, const std::string& type) {
    return "<FIELD attrname=\"" + name + "\" " + type + "/>";
}
// A packet of text columns (money columns where the name says an amount).
std::string rows(const std::vector<std::string>& names, const std::vector<std::vector<std::string>>& values) {
    std::string fields, body;
    for (const auto& n : names)
        fields += field(n, n.rfind("KWOTA", 0) == 0 || n == "PRZYCHOD" || n == "ROZCHOD" ? kMoney
                           : n.rfind("ID_", 0) == 0                                    ? kGuid
                                                                                       : kText);
    for (const auto& row : values) {
        body += "<ROW";
        for (size_t i = 0; i < names.size() && i < row.size(); ++i) body += " " + names[i] + "=\"" + row[i] + "\"";
        body += "/>";
    }
    return packet(fields, body);
}
Value wide(const std::string& utf8) { return Value(text::utf8ToUtf16(utf8)); }

const char* const kDocument = "{D0000000-0000-4000-8000-000000000001}";
const char* const kRegister = "{B0000000-0000-4000-8000-000000000001}";
const char* const kKey = "{6B1D2C3A-0000-4000-8000-000000000001}";
const DateTime kDay{46094.0};  // 2026-03-13

// A cash report of the demo company: header values and its two packets.
Args cashReport(const Value& month, const std::string& positions, const std::string& postings) {
    return {{"@P_ID_DOKUMENTU_ALT", Value(kDocument)}, {"@P_SYMBOL_DOKUMENTU", Value("RK")},
            {"@P_ROK_EWIDENCJI", Value(2026)},          {"@P_MIESIAC_EWIDENCJI", month},
            {"@P_DATA_WYSTAWIENIA_DOK", Value(kDay)},   {"@P_ID_FIRMY", Value(1)},
            {"@P_MPZ", Value("MPZ1")},                  {"@P_NUMER_RAPORTU", Value(1)},
            {"@P_SYMBOL_KASY", Value("K1")},            {"@P_SYMBOL_WALUTY", Value("PLN")},
            {"@P_POZYCJE", wide(positions)},            {"@P_KSIEGOWANIA", wide(postings)}};
}
const std::vector<std::string> kReportPositionFields = {"LP", "KOMENTARZ", "PRZYCHOD", "ROZCHOD"};
const std::vector<std::string> kReportPostingFields = {"ID_KSIEGOWANIA_ALT", "KONTO", "KWOTA_WN", "KWOTA_MA"};
std::string reportPostings(const std::string& wn = "150") {
    return rows(kReportPostingFields, {{"{A0000000-0000-4000-8000-000000000001}", "100", wn, "0"},
                                       {"{A0000000-0000-4000-8000-000000000002}", "201-1", "0", wn}});
}

// A sales register posted by one procedure, with its positions packet.
Args salesRegister(const Value& month, const std::string& positions) {
    return {{"@P_ID_REJESTRU_ALT", Value(kRegister)}, {"@P_ID_KLUCZ_OBCY", Value(kKey)},
            {"@P_TYP_DOKUMENTU", Value("RS")},         {"@P_SYMBOL_DOKUMENTU", Value("FVS")},
            {"@P_ROK_EWIDENCJI", Value(2026)},         {"@P_MIESIAC_EWIDENCJI", month},
            {"@P_DATA_WYSTAWIENIA_DOK", Value(kDay)},  {"@P_ID_FIRMY", Value(1)},
            {"@P_MPZ", Value("MPZ1")},                 {"@P_MPK", Value("MPK1")},
            {"@P_SYMBOL_REJESTRU", Value("RS")},       {"@P_TRANSAKCJA", Value("FV/1/2026")},
            {"@P_KONTO_BRUTTO", Value("201-1")},       {"@P_KWOTA_BRUTTO", Value(Currency::fromScaled(1230000))},
            {"@P_SYMBOL_WALUTY", Value("PLN")},        {"@P_OBSLUGA_KSIEGOWAN", Value("N")},
            {"@P_AKTUALIZUJ", Value("N")},             {"@P_POZYCJE", wide(positions)}};
}
const std::vector<std::string> kSalesPositionFields = {
    "KWOTA_NETTO", "KWOTA_VAT", "WALUTA_NETTO", "WALUTA_VAT", "KONTO_NETTO", "KONTO_VAT",
    "MPK_NETTO",   "MPK_VAT",   "SYMBOL_ST_VAT", "KOMENTARZ_NETTO", "KOMENTARZ_VAT"};
// The sales positions packet without one of its columns (none: all of them).
std::string salesPositions(const std::string& without = "") {
    std::vector<std::string> names, values;
    const std::vector<std::string> all = {"100", "23", "100", "23", "700", "222", "MPK1", "", "23", "Towar", "VAT"};
    for (size_t i = 0; i < kSalesPositionFields.size(); ++i)
        if (kSalesPositionFields[i] != without) {
            names.push_back(kSalesPositionFields[i]);
            values.push_back(all[i]);
        }
    return rows(names, {values});
}

// A purchase register posted by one procedure.
Args purchaseRegister(const Value& month) {
    return {{"@P_ID_REJESTRU_ALT", Value(kRegister)}, {"@P_TYP_DOKUMENTU", Value("RZK")},
            {"@P_SYMBOL_DOKUMENTU", Value("FZK")},     {"@P_ROK_EWIDENCJI", Value(2026)},
            {"@P_MIESIAC_EWIDENCJI", month},           {"@P_DATA_WYSTAWIENIA_DOK", Value(kDay)},
            {"@P_ID_FIRMY", Value(1)},                 {"@P_MPZ", Value("MPZ1")},
            {"@P_SYMBOL_REJESTRU", Value("RZ")},       {"@P_KONTO_BRUTTO", Value("202-1")},
            {"@P_AKTUALIZUJ", Value("N")},
            {"@P_POZYCJE", wide(rows({"KONTO_NETTO", "KWOTA_NETTO", "KWOTA_VAT"}, {{"400", "100", "23"}}))}};
}

// A new accounting document of a bank statement or a warehouse document.
Args accountingDocument(const Value& month) {
    return {{"@ID_DOKUMENTU_ALT", Value(kDocument)}, {"@ID_FIRMY", Value(1)},   {"@ID_MPZ", Value(1)},
            {"@DATA_WYSTAWIENIA", Value(kDay)},      {"@SYMBOL_DOKUMENTU", Value("WB")},
            {"@TYP_DOKUMENTU", Value("WB")},         {"@ROK", Value(2026)},     {"@MIESIAC", month},
            {"@SYMBOL_WALUTY", Value("PLN")},        {"@KURS", Value(Currency{})}};
}

class Refusals : public testing::EmbeddedDatabaseTest {
protected:
    void SetUp() override {
        EmbeddedDatabaseTest::SetUp();
        connect(conn);
        accounts = control().count("konta");
    }

    // Runs the procedure; the database's error text (UTF-8), or "" when it ran.
    std::string call(const char* procedure, const Args& args) {
        const ProcedureDef* def = catalogue().procedure(procedure);
        EXPECT_NE(def, nullptr) << procedure;
        if (!def) return "no procedure";
        ado::TRADOStoredProc proc(conn, "sp", procedure, def->params, 0);
        for (const auto& [name, value] : args) proc.setParam(name, value);
        try {
            proc.execProc();
        } catch (const ado::DatabaseError& e) {
            return text::cp1250ToUtf8(e.what());
        }
        return "";
    }

    // Nothing of a refused call is left.
    void nothingWritten() {
        for (const char* table : {"dok_ksieg", "ksiegowania", "rejestry_sprzedazy", "pozycje_rejestru_sprzedazy",
                                  "rejestry_zakupu", "pozycje_rejestru_zakupu", "pozycje_raportu_kasowego",
                                  "klucze_obce"}) {
            SCOPED_TRACE(table);
            EXPECT_EQ(control().count(table), 0);
        }
        EXPECT_EQ(control().count("konta"), accounts);
    }

    ado::Connection conn;
    std::int64_t accounts = 0;
};

// Every procedure that books into a month refuses a month outside the
// fiscal year with the fiscal-year lookup's own text, before it writes.
TEST_F(Refusals, AMonthOutsideTheFiscalYearIsRefusedByEveryProcedureThatBooksIntoIt) {
    struct Case {
        const char* procedure;
        Args (*args)(const Value& month);
    } cases[] = {
        {"API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY", accountingDocument},
        {"SPRAWDZ_UTWORZ_KONTO",
         [](const Value& month) -> Args {
             return {{"@PID_FIRMY", Value(1)}, {"@PKONTO", Value("999-9")}, {"@PROK", Value(2026)}, {"@PMIESIAC", month}};
         }},
        {"DODAJ_RAPORT_KASOWY_HURT", [](const Value& month) { return cashReport(month, "", reportPostings()); }},
        {"DODAJ_REJESTR_ZAKUPU_HURT", purchaseRegister},
        {"DODAJ_REJESTR_SPRZEDAZY_HURT", [](const Value& month) { return salesRegister(month, salesPositions()); }},
    };
    for (const auto& c : cases) {
        for (int month : {13, 0}) {
            SCOPED_TRACE(std::string(c.procedure) + " month " + std::to_string(month));
            EXPECT_EQ(call(c.procedure, c.args(Value(month))),
                      "Miesiąc " + std::to_string(month) + " nie należy do roku obrotowego 2026 firmy 1");
            nothingWritten();
        }
        // The same call in a month of the year books.
        SCOPED_TRACE(c.procedure);
        EXPECT_EQ(call(c.procedure, c.args(Value(12))), "");
        for (const char* table : {"pozycje_raportu_kasowego", "pozycje_rejestru_sprzedazy", "pozycje_rejestru_zakupu",
                                  "ksiegowania", "klucze_obce", "rejestry_sprzedazy_hurt", "rejestry_sprzedazy",
                                  "rejestry_zakupu", "dok_ksieg"})
            control().exec(std::string("DELETE FROM ") + table);
        accounts = control().count("konta");
    }
}

// A packet without a column the procedure reads is refused with the
// dataset's error, as the step-by-step readers refuse it, and nothing of
// it is booked (no amount of 0 in place of the missing one).
TEST_F(Refusals, APacketWithoutAColumnTheProcedureReadsIsRefused) {
    struct Case {
        const char* what;
        const char* procedure;
        Args args;
        std::string error;
    } cases[] = {
        {"sales positions without KWOTA_NETTO", "DODAJ_REJESTR_SPRZEDAZY_HURT",
         salesRegister(Value(3), salesPositions("KWOTA_NETTO")), "Field 'KWOTA_NETTO' not found"},
        {"sales positions without KONTO_VAT", "DODAJ_REJESTR_SPRZEDAZY_HURT",
         salesRegister(Value(3), salesPositions("KONTO_VAT")), "Field 'KONTO_VAT' not found"},
        {"sales positions without SYMBOL_ST_VAT", "DODAJ_REJESTR_SPRZEDAZY_HURT",
         salesRegister(Value(3), salesPositions("SYMBOL_ST_VAT")), "Field 'SYMBOL_ST_VAT' not found"},
        {"cash-report positions without ROZCHOD", "DODAJ_RAPORT_KASOWY_HURT",
         cashReport(Value(3), rows({"LP", "KOMENTARZ", "PRZYCHOD"}, {{"1", "Wpłata", "150"}}), reportPostings()),
         "Field 'ROZCHOD' not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(call(c.procedure, c.args), c.error);
        nothingWritten();
    }
    // With every column the same calls book.
    EXPECT_EQ(call("DODAJ_REJESTR_SPRZEDAZY_HURT", salesRegister(Value(3), salesPositions())), "");
    EXPECT_EQ(control().count("pozycje_rejestru_sprzedazy"), 1);
    EXPECT_EQ(call("DODAJ_RAPORT_KASOWY_HURT",
                   cashReport(Value(3), rows(kReportPositionFields, {{"1", "Wpłata", "150", "0"}}), reportPostings())),
              "");
    EXPECT_EQ(control().count("pozycje_raportu_kasowego"), 1);
}

const std::string kOverflow = "Arithmetic overflow error converting expression to data type money.";

// A document whose debit or credit total would leave the range of MONEY
// (922337203685477.5807) refuses the posting that takes it there; what was
// booked before stays, and a total that came down again takes new postings.
TEST_F(Refusals, APostingThatTakesADocumentTotalBeyondTheAmountRangeIsRefused) {
    ASSERT_EQ(call("API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY", accountingDocument(Value(3))), "");
    const Value large(Currency::fromScaled(9'000'000'000'000'000'000LL));  // 900 000 000 000 000
    auto posting = [&](const char* id, const char* side, const Value& amount) {
        return call("API_DODAJ_KSIEGOWANIE", {{"@ID_DOKUMENTU_ALT", Value(kDocument)},
                                              {"@ID_KSIEGOWANIA_ALT", Value(id)},
                                              {"@KONTO", Value("100")},
                                              {side, amount}});
    };
    struct Case {
        const char* side;
        Value amount;
    } cases[] = {{"@KWOTA_WN", large}, {"@KWOTA_MA", large}, {"@KWOTA_WN", Value(Currency::fromScaled(-9'000'000'000'000'000'000LL))}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.side) + " " + c.amount.debugText());
        control().exec("DELETE FROM ksiegowania");
        const std::string first = "{A0000000-0000-4000-8000-00000000000" + std::to_string(++n) + "}";
        const std::string second = "{A0000000-0000-4000-8000-00000000001" + std::to_string(n) + "}";
        ASSERT_EQ(posting(first.c_str(), c.side, c.amount), "");
        EXPECT_EQ(posting(second.c_str(), c.side, c.amount), kOverflow);
        EXPECT_EQ(control().count("ksiegowania"), 1);
        // Deleted, the first posting leaves room for the second.
        control().exec("DELETE FROM ksiegowania WHERE id_ksiegowania_alt = ?", {Value(first)});
        EXPECT_EQ(posting(second.c_str(), c.side, c.amount), "");
    }
}

// The cash report's postings and positions: a total beyond the range is
// refused with the whole report.
TEST_F(Refusals, ACashReportWhoseTotalLeavesTheAmountRangeIsRefusedWhole) {
    const std::string large = "900000000000000";
    struct Case {
        const char* what;
        std::string positions, postings;
    } cases[] = {
        {"postings", "",
         rows(kReportPostingFields, {{"{A0000000-0000-4000-8000-000000000001}", "100", large, "0"},
                                     {"{A0000000-0000-4000-8000-000000000002}", "100", large, "0"}})},
        {"positions",
         rows(kReportPositionFields, {{"1", "a", large, "0"}, {"2", "b", large, "0"}}), reportPostings()},
        {"expenses",
         rows(kReportPositionFields, {{"1", "a", "0", "-" + large}, {"2", "b", "0", "-" + large}}), reportPostings()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(call("DODAJ_RAPORT_KASOWY_HURT", cashReport(Value(3), c.positions, c.postings)), kOverflow);
        nothingWritten();
    }
    EXPECT_EQ(call("DODAJ_RAPORT_KASOWY_HURT",
                   cashReport(Value(3), rows(kReportPositionFields, {{"1", "a", large, "0"}}), reportPostings(large))),
              "");
}

// A compensation document is deleted or zeroed only when it is a DP
// document of an open month: a document of another type, or of a closed
// month, is refused and keeps its postings and links. An identifier no
// document has is nothing to delete; zeroing it is refused.
TEST_F(Refusals, ACompensationDocumentIsDeletedOrZeroedOnlyAsDPOfAnOpenMonth) {
    const char* const kPosting = "{A0000000-0000-4000-8000-0000000000C1}";
    auto book = [&](const char* type) {
        Args document = accountingDocument(Value(3));
        for (auto& [name, value] : document)
            if (std::string(name) == "@TYP_DOKUMENTU" || std::string(name) == "@SYMBOL_DOKUMENTU") value = Value(type);
        ASSERT_EQ(call("API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY", document), "");
        ASSERT_EQ(call("API_DODAJ_KSIEGOWANIE_BA", {{"@ID_DOKUMENTU_ALT", Value(kDocument)},
                                                   {"@ID_KSIEGOWANIA_ALT", Value(kPosting)},
                                                   {"@KONTO", Value("201-1")},
                                                   {"@KWOTA_WN", Value(Currency::fromScaled(10000))},
                                                   {"@AUTO", Value("R")}}),
                  "");
        ASSERT_EQ(call("API_POWIAZANIA_KOMPENSAT", {{"@ID_KOMPENSATY", Value(kPosting)},
                                                   {"@ID_KLUCZ_OBCY", Value(kKey)},
                                                   {"@ID_DOKUMENTU_ALT", Value(kDocument)},
                                                   {"@ID_OPERACJI", Value(kDocument)}}),
                  "");
    };
    const std::string doc = std::string("Dokument księgowy ") + kDocument;
    struct Case {
        const char* type;
        bool closed;
        const char* procedure;
        const char* parameter;
        std::string error;
    } cases[] = {
        {"DP", true, "USUN_DOKUMENT", "@ID_DOKUMENTU_ALT", doc + " należy do zamkniętego miesiąca i nie może zostać usunięty"},
        {"DP", true, "API_ZERUJ_DOKUMENT", "@P_ID_DOKUMENTU_ALT",
         doc + " należy do zamkniętego miesiąca i nie może zostać wyzerowany"},
        {"WB", false, "USUN_DOKUMENT", "@ID_DOKUMENTU_ALT", doc + " nie jest dokumentem typu DP (WB) i nie może zostać usunięty"},
        {"WB", false, "API_ZERUJ_DOKUMENT", "@P_ID_DOKUMENTU_ALT",
         doc + " nie jest dokumentem typu DP (WB) i nie może zostać wyzerowany"},
        {"WB", true, "USUN_DOKUMENT", "@ID_DOKUMENTU_ALT", doc + " nie jest dokumentem typu DP (WB) i nie może zostać usunięty"},
    };
    auto kept = [&] {
        return std::vector<std::int64_t>{control().count("dok_ksieg"), control().count("ksiegowania"),
                                         control().count("powiazania_kompensat"),
                                         control().query("SELECT sum(kwota_wn) FROM ksiegowania").rows.at(0).at(0).asInt()};
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.procedure) + " " + c.type + (c.closed ? " closed" : " open"));
        book(c.type);
        control().exec(std::string("UPDATE rok_miesiace SET zamkniety = ") + (c.closed ? "1" : "0") +
                       " WHERE id_rok = 1 AND miesiac = 3");
        EXPECT_EQ(call(c.procedure, {{c.parameter, Value(kDocument)}}), c.error);
        EXPECT_EQ(kept(), (std::vector<std::int64_t>{1, 1, 1, 10000}));
        control().exec("UPDATE rok_miesiace SET zamkniety = 0");
        control().exec("UPDATE dok_ksieg SET typ = 'DP'");
        EXPECT_EQ(call("USUN_DOKUMENT", {{"@ID_DOKUMENTU_ALT", Value(kDocument)}}), "");
        EXPECT_EQ(control().count("dok_ksieg"), 0);
        EXPECT_EQ(control().count("ksiegowania"), 0);
        EXPECT_EQ(control().count("powiazania_kompensat"), 0);
    }
    // Zeroing an open DP document keeps its postings at 0 and drops its links.
    book("DP");
    EXPECT_EQ(call("API_ZERUJ_DOKUMENT", {{"@P_ID_DOKUMENTU_ALT", Value(kDocument)}}), "");
    EXPECT_EQ(kept(), (std::vector<std::int64_t>{1, 1, 0, 0}));
    EXPECT_EQ(call("USUN_DOKUMENT", {{"@ID_DOKUMENTU_ALT", Value(kDocument)}}), "");
    // Nothing there: nothing to delete, nothing to zero.
    EXPECT_EQ(call("USUN_DOKUMENT", {{"@ID_DOKUMENTU_ALT", Value(kDocument)}}), "");
    EXPECT_EQ(call("API_ZERUJ_DOKUMENT", {{"@P_ID_DOKUMENTU_ALT", Value(kDocument)}}),
              std::string("Nie odnaleziono dokumentu księgowego ") + kDocument);
    // A link needs its posting in the document named, and the invoice's key.
    EXPECT_EQ(call("API_POWIAZANIA_KOMPENSAT", {{"@ID_KOMPENSATY", Value(kPosting)},
                                               {"@ID_KLUCZ_OBCY", Value(kKey)},
                                               {"@ID_DOKUMENTU_ALT", Value(kDocument)}}),
              std::string("Nie odnaleziono księgowania kompensaty ") + kPosting + " w dokumencie " + kDocument);
    EXPECT_EQ(call("API_POWIAZANIA_KOMPENSAT", {{"@ID_KOMPENSATY", Value(kPosting)},
                                               {"@ID_DOKUMENTU_ALT", Value(kDocument)}}),
              "Klucz obcy kompensowanej faktury jest wymagany");
    nothingWritten();
}

}  // namespace
}  // namespace dravolen::accountingdb
