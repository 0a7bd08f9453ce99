// The writes that several postings share: an account checked in its own
// transaction and a new accounting document with the common defaults.
#include <gtest/gtest.h>

#include "service/dokument_ksiegowy.h"
#include "tests/support/dane_ksiegowe.h"

using dravolen::Value;
namespace service = dravolen::service;

namespace {

// Runs the shared write helpers on the module and checks both sides of each: the procedure call
// with its parameters as the journal recorded it, and the rows the call left behind. ops() turns
// the journal into a list of names, so the order of transaction commands and calls can be
// compared. A failure has to be injected before the helper runs, and the number of open
// transactions afterwards shows who still has to end one.
class SharedWrites : public dravolen::testing::PostedData {
  protected:
    // Calls go in under the procedure's name and other entries under their op, in journal order,
    // so BEGIN, a procedure and COMMIT can be compared as one sequence.
    std::vector<std::string> ops() {
        std::vector<std::string> out;
        for (const auto& e : control().journal()) out.push_back(e.kind == "call" ? e.name : e.op);
        return out;
    }
};

TEST_F(SharedWrites, AccountIsCreatedInATransactionOfItsOwn) {
    service::SprawdzUtworzKonto(modul(), 1, Value("402-7"), 2026, 3);
    const auto o = ops();
    // The journal may hold earlier entries, so only the last three count; with fewer than three,
    // end() - 3 would point before the vector.
    ASSERT_GE(o.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(o.end() - 3, o.end()),
              (std::vector<std::string>{"BEGIN", "SPRAWDZ_UTWORZ_KONTO", "COMMIT"}));
    auto calls = control().calls("SPRAWDZ_UTWORZ_KONTO");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].param("@PID_FIRMY").asInt(), 1);
    EXPECT_EQ(calls[0].param("@PKONTO").asString(), "402-7");
    EXPECT_EQ(calls[0].param("@PROK").asInt(), 2026);
    EXPECT_EQ(calls[0].param("@PMIESIAC").asInt(), 3);
    // The year goes as a number and the account as text; their identifier parameters are still
    // sent, but as Null.
    EXPECT_TRUE(calls[0].param("@PID_ROK").isNull());
    EXPECT_TRUE(calls[0].param("@PID_KONTA").isNull());
    EXPECT_EQ(control().query("SELECT count(*) FROM konta WHERE konto = '402-7'").rows[0][0].asInt(), 1);
    EXPECT_EQ(openTransactions(), 0);
}

TEST_F(SharedWrites, RefusedAccountLeavesTheTransactionToTheCaller) {
    control().injectFailure("SPRAWDZ_UTWORZ_KONTO", 1, "odmowa konta");
    try {
        service::SprawdzUtworzKonto(modul(), 1, Value("402-7"), 2026, 3);
        FAIL() << "no failure raised";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "odmowa konta");
    }
    // The helper passes the exception on without a rollback, so its BEGIN is still open and the
    // caller has to end it.
    EXPECT_EQ(openTransactions(), 1);
    modul().WycofajTransakcje();
    EXPECT_EQ(control().query("SELECT count(*) FROM konta WHERE konto = '402-7'").rows[0][0].asInt(), 0);
}

TEST_F(SharedWrites, NewDocumentCarriesTheCommonDefaults) {
    service::NowyDokumentKsiegowy d;
    d.idDokumentuAlt = Value(kDokument);
    d.idFirmy = 1;
    d.idMpz = Value(1);
    d.dataWystawienia = Value(dravolen::DateTime{46096.0});
    d.symbolDokumentu = "FZ";
    d.typDokumentu = "RZK";
    d.rok = 2026;
    d.miesiac = 3;
    service::DodajDokumentKsiegowy(modul(), d);
    auto calls = control().calls("API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY");
    ASSERT_EQ(calls.size(), 1u);
    const auto& c = calls[0];
    for (const char* name : {"@NR_RAP", "@SYMBOL_KASY", "@DATA_ZAMKNIECIA_RK", "@ID_RACHUNKU_WB", "@NUMER_WB"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(c.param(name).isNull());
    }
    EXPECT_EQ(c.param("@SYMBOL_WALUTY").asString(), "PLN");
    EXPECT_EQ(c.param("@KURS").asCurrency().scaled, 0);
    // The kind is checked besides the text, so a Null that merely reads as empty text does not
    // pass.
    EXPECT_EQ(c.param("@OPIS").kind(), dravolen::ValueKind::String);
    EXPECT_EQ(c.param("@OPIS").asString(), "");
    EXPECT_EQ(c.param("@NR_OBCY").asString(), "");
    EXPECT_FALSE(c.param("@NR_OBCY").isNull());
    EXPECT_EQ(c.param("@TYP_DOKUMENTU").asString(), "RZK");
    EXPECT_EQ(c.param("@SYMBOL_DOKUMENTU").asString(), "FZ");
    EXPECT_EQ(c.param("@ID_MPZ").asInt(), 1);
    auto rows = control().query("SELECT typ, symbol, rok, miesiac, symbol_waluty FROM dok_ksieg WHERE id_dokumentu_alt = ?",
                                {Value(kDokument)});
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.rows[0][0].asString(), "RZK");
    EXPECT_EQ(rows.rows[0][4].asString(), "PLN");
    EXPECT_EQ(openTransactions(), 0);
}

TEST_F(SharedWrites, NewIdentifiersAreBracedGuidsThatDiffer) {
    const std::string a = service::NowyGuid().asString(), b = service::NowyGuid().asString();
    // 32 hexadecimal digits, 4 hyphens and 2 braces make 38.
    EXPECT_EQ(a.size(), 38u);
    EXPECT_EQ(a.front(), '{');
    EXPECT_EQ(a.back(), '}');
    EXPECT_NE(a, b);
}

}  // namespace
