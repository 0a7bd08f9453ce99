/*
 * Checks what creating a database leaves on disk: the linked demo rows, no readable password,
 * nothing at all after a refusal, and a bare schema when the demo company is not wanted. Each test
 * starts from the demo database that the fixture has just made in its own folder, and looks at it
 * through a TestControl rather than through the provider the service uses.
 */
#include <gtest/gtest.h>

#include "accountingdb/create_database.h"
#include "platform/ado/error.h"
#include "tests/accountingdb/embedded_fixture.h"

namespace dravolen::accountingdb {
namespace {

class CreateDatabaseTest : public testing::EmbeddedDatabaseTest {};

TEST_F(CreateDatabaseTest, DemoCompanyHangsTogether) {
    auto c = control();
    // at() throws on an empty result, so a missing row fails the test instead of being read past
    // the end.
    auto one = [&](const char* sql) { return c.query(sql).rows.at(0).at(0); };
    EXPECT_EQ(one("SELECT count(*) FROM rok_miesiace m JOIN rok r USING (id_rok) WHERE r.rok = 2026 AND r.id_firmy = 1"),
              Value(std::int64_t{12}));
    EXPECT_EQ(one("SELECT id_mpz FROM mpz WHERE symbol = 'mpz1' AND id_firmy = 1"), Value(std::int64_t{1}));
    EXPECT_EQ(one("SELECT count(*) FROM mpk WHERE symbol = 'MPK1'"), Value(std::int64_t{1}));
    EXPECT_EQ(one("SELECT count(*) FROM konta WHERE konto IN ('201-1', '700', '221') AND id_rok = 1"),
              Value(std::int64_t{3}));
    EXPECT_EQ(one("SELECT typ FROM slownik_dokumentow WHERE symbol = 'FV'"), Value("FS"));
    EXPECT_EQ(one("SELECT count(*) FROM slownik_rejestrow WHERE rodzaj IN ('S', 'RSW')"), Value(std::int64_t{2}));
    // The same 7 leads the application name in the fixture's connection string,
    // "7:ksiegowy:Dravolcom".
    EXPECT_EQ(one("SELECT id_uzytkownika FROM uzytkownicy WHERE nazwa = 'KSIEGOWY'"), Value(std::int64_t{7}));
}

TEST_F(CreateDatabaseTest, PasswordIsNotStoredInTheClear) {
    std::string bytes = testing::readFile(file);
    // The beginning of the password is enough to look for: a quote follows it, which an escaped
    // copy could spell differently.
    EXPECT_EQ(bytes.find("Tech;Pass"), std::string::npos);
    // Shows that the database file was really read; on an empty string the check above would pass
    // for nothing.
    EXPECT_NE(bytes.find("SQLite format 3"), std::string::npos);
}

TEST_F(CreateDatabaseTest, RefusesExistingFilesBadNamesAndEmptyCredentials) {
    // The fixture has already made this file, and the other arguments are acceptable, so the name
    // in use is the reason for the refusal.
    EXPECT_THROW(createDatabase(folder, kDatabase, false, "t", "p"), ado::DatabaseError);
    EXPECT_THROW(createDatabase(folder, "../poza", false, "t", "p"), ado::DatabaseError);
    EXPECT_THROW(createDatabase(folder, "nowa", false, "", "p"), ado::DatabaseError);
    EXPECT_THROW(createDatabase(folder, "nowa", false, "t", ""), ado::DatabaseError);
    // A refusal must come before the file is made, or a half-built database would be left behind.
    EXPECT_FALSE(std::filesystem::exists(folder + "nowa.sqlite"));
    EXPECT_FALSE(std::filesystem::exists(folder + "../poza.sqlite"));
}

TEST_F(CreateDatabaseTest, EmptyDatabaseHasSchemaButNoCompany) {
    std::string empty = createDatabase(folder, "pusta", false, "t", "p");
    TestControl c(empty);
    EXPECT_EQ(c.count("firmy"), 0);
    // The technical login comes from the arguments, not from the demo data, so it is there without
    // a company.
    EXPECT_EQ(c.count("tech_logins"), 1);
}

}  // namespace
}  // namespace dravolen::accountingdb
