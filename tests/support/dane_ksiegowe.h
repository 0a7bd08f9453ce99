/*
 * Opens the service object's database connection before each test and closes it afterwards, and
 * gives tests helpers that write and read rows directly by SQL, past the service. The rows hang
 * together by text identifiers: a posting finds its document by the alt identifier, while a
 * register carries the document's identifier as given. The log and transaction helpers then
 * observe what the service did.
 */
#pragma once
// A logged-in service object over the demo database, with the few rows the
// deletion tests prepare directly: accounting documents, postings filed
// under a key, sales registers with positions and their keys.
#include <string>
#include <utility>
#include <vector>

#include "accountingdb/session.h"
#include "tests/support/service_fixture.h"

namespace dravolen::testing {

class PostedData : public ServiceTest {
protected:
    // Identifiers the tests file their rows under.
    static constexpr const char* kDokument = "{6A1D0C55-8E2B-4C1F-9A3E-2B7C4D5E6F70}";
    static constexpr const char* kRejestr = "{2C4E6A80-1B3D-4F5A-8C7E-9D0B1A2C3E4F}";
    static constexpr const char* kKlucz = "{0F5E3A21-7B4C-4D2E-8F1A-9C3B2D4E5F60}";
    static constexpr const char* kInnyKlucz = "{9E8D7C6B-5A49-4837-A625-14F3E2D1C0B9}";
    static constexpr const char* kImport = "{C0000000-0000-0000-0000-000000000001}";

    void SetUp() override {
        ServiceTest::SetUp();
        modul().ZalogujUzytkownika(kLogin);
        control().clear();
    }
    void TearDown() override {
        // Must run before the base TearDown, which releases the object that modul() reaches into.
        modul().ZamknijPolaczenie();
        ServiceTest::TearDown();
    }

    int openTransactions() {
        // The cast to a reference throws std::bad_cast for any other session type, so this relies
        // on the embedded provider named in the base fixture's configuration.
        return dynamic_cast<accountingdb::EmbeddedSession&>(modul().conn.session()).tranCount();
    }

    void addDocument(const std::string& alt, int month = 3) {
        control().exec(
            "INSERT INTO dok_ksieg (id_dokumentu_alt, id_firmy, id_mpz, rok, miesiac) VALUES (?, 1, 1, 2026, ?)",
            {Value(alt), Value(month)});
    }
    void addPosting(const std::string& document, const std::string& posting, const std::string& key,
                    const std::string& mpz) {
        // The SELECT supplies the internal id_dokumentu, so an unknown document inserts no row;
        // call addDocument first. The amount 1000000 is 100.00 in ten-thousandths.
        control().exec(
            "INSERT INTO ksiegowania (id_ksiegowania_alt, id_dokumentu, id_klucz_obcy, mpz, konto, kwota_wn)"
            " SELECT ?, id_dokumentu, ?, ?, '201-1', 1000000 FROM dok_ksieg WHERE id_dokumentu_alt = ?",
            {Value(posting), Value(key), Value(mpz), Value(document)});
    }
    bool postingExists(const std::string& posting) {
        return !control().query("SELECT 1 FROM ksiegowania WHERE id_ksiegowania_alt = ?", {Value(posting)}).rows.empty();
    }

    struct Register {
        std::string alt;
        std::string kind = "RS";
        int number = 12;
        std::string document;
        std::string transaction = "T/1";
        std::string account = "201-1";
        double gross = 123.00;
        // The defaults agree with gross: 80.00 + 18.40 + 20.00 + 4.60 = 123.00. Nothing here
        // checks the sum, so a test that changes one side must change the other to keep them
        // equal.
        std::vector<std::pair<double, double>> positions = {{80.00, 18.40}, {20.00, 4.60}};
    };
    // The register with its positions and its key, filed under MPZ1 of year 2026.
    void addRegister(const Register& r, const std::string& key) {
        control().exec(
            "INSERT INTO rejestry_sprzedazy (id_rejestru_alt, rodzaj, id_rok, id_firmy, id_mpz, numer,"
            " id_dokumentu_alt, transakcja, konto, kwota) VALUES (?, ?, 1, 1, 1, ?, ?, ?, ?, ?)",
            {Value(r.alt), Value(r.kind), Value(r.number), Value(r.document), Value(r.transaction), Value(r.account),
             Value(Currency::fromDouble(r.gross))});
        // Needs the register row inserted above, since each position takes its id_rejestru from
        // there.
        for (const auto& [net, vat] : r.positions)
            control().exec(
                "INSERT INTO pozycje_rejestru_sprzedazy (id_rejestru, kwota_netto, kwota_vat)"
                " SELECT id_rejestru, ?, ? FROM rejestry_sprzedazy WHERE id_rejestru_alt = ?",
                {Value(Currency::fromDouble(net)), Value(Currency::fromDouble(vat)), Value(r.alt)});
        control().exec("INSERT INTO klucze_obce (id_klucz_obcy, id_rejestru_alt, mpz, id_firmy) VALUES (?, ?, 'MPZ1', 1)",
                       {Value(key), Value(r.alt)});
    }

    // The log lines written under a context.
    int logLines(const std::string& context) {
        const std::string text = log(), mark = "(" + context + ") - ";
        int n = 0;
        // Counts occurrences of the mark; its parentheses keep context A from matching (AB).
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) ++n;
        return n;
    }
};

}  // namespace dravolen::testing
