/*
 * Builds a new accounting database file and stores technical logins in it. Creation checks the
 * arguments, lets Db make the file, lays down the schema and the protocol row, fills in the demo
 * company if asked, and only then reopens the file to store the login. An exception from the
 * opening onward removes the files again, so a caller gets either the path of a finished database
 * or an error. Storing a login also works alone, on a database that exists already.
 */
#include "accountingdb/create_database.h"

#include <filesystem>

#include "accountingdb/embedded_provider.h"
#include "accountingdb/password.h"
#include "accountingdb/schema.h"
#include "accountingdb/sqlite.h"
#include "platform/ado/error.h"
#include "platform/text/codepage.h"

namespace dravolen::accountingdb {
namespace {

// The demo company: one company with its fiscal year 2026, a profit and a
// cost centre, a few accounts, document and register dictionaries and one
// accounting user. Texts are UTF-8 here, as SQLite keeps them.
constexpr const char* kDemo = R"sql(
INSERT INTO firmy (id_firmy, nazwa, id_firmy_alt)
  VALUES (1, 'Hurtownia Demonstracyjna Sp. z o.o.', '{F1A00001-0000-4000-8000-000000000001}');
INSERT INTO rok (id_rok, id_firmy, rok) VALUES (1, 1, 2026);
INSERT INTO rok_miesiace (id_rok, miesiac)
  VALUES (1, 1), (1, 2), (1, 3), (1, 4), (1, 5), (1, 6), (1, 7), (1, 8), (1, 9), (1, 10), (1, 11), (1, 12);
INSERT INTO mpz (id_mpz, id_firmy, symbol, nazwa, id_mpz_alt)
  VALUES (1, 1, 'MPZ1', 'Centrala', '{3F2A0001-0000-4000-8000-000000000001}');
INSERT INTO mpk (id_mpk, id_firmy, symbol, nazwa) VALUES (1, 1, 'MPK1', 'Dział sprzedaży');
INSERT INTO konta (id_firmy, id_rok, konto, nazwa) VALUES
  (1, 1, '201-1', 'Rozrachunki z odbiorcami krajowymi'),
  (1, 1, '202-1', 'Rozrachunki z dostawcami krajowymi'),
  (1, 1, '221', 'Rozrachunki z tytułu VAT'),
  (1, 1, '700', 'Sprzedaż towarów'),
  (1, 1, '700-8', 'Sprzedaż towarów 8%'),
  (1, 1, '100', 'Kasa'),
  (1, 1, '130', 'Rachunek bankowy');
INSERT INTO slownik_dokumentow (id_firmy, typ, symbol) VALUES (1, 'FS', 'FV'), (1, 'FZ', 'FZ');
INSERT INTO slownik_dokumentow (id_firmy, typ, symbol) VALUES (1, 'RS', 'FVS'), (1, 'RSW', 'FVW');
INSERT INTO slownik_dokumentow (id_firmy, typ, symbol) VALUES (1, 'WB', 'WB'), (1, 'RK', 'RK');
INSERT INTO slownik_dokumentow (id_firmy, typ, symbol) VALUES (1, 'DP', 'WZ'), (1, 'BO', 'BO');
INSERT INTO znt_kontrahenci (id_znt, id_kth_alt, nazwa)
  VALUES ('K0001', '{C7A1E001-0000-4000-8000-000000000001}', 'Odbiorca Demonstracyjny');
INSERT INTO znt_mpk (id_firmy, id_znt, kod_mpz) VALUES (1, 'K17', 'MPK1');
INSERT INTO rachunki_bankowe_firmy (id_rachunku, id_firmy, rachunek, mpz)
  VALUES ('{B0A7C001-0000-4000-8000-000000000001}', 1, '61109010140000071219812874', 'MPZ1');
INSERT INTO ustawienia (nazwa, wartosc) VALUES ('RODZAJ_OBSLUGI_WB', 'STANDARDOWY');
INSERT INTO slownik_rejestrow (id_firmy, symbol, rodzaj) VALUES (1, 'RS', 'S'), (1, 'RSW', 'RSW'), (1, 'RZ', 'Z');
INSERT INTO slownik_dokumentow (id_firmy, typ, symbol) VALUES (1, 'RZK', 'FZK'), (1, 'RZW', 'FZW');
INSERT INTO slownik_rejestrow (id_firmy, symbol, rodzaj) VALUES (1, 'RZW', 'RZW');
INSERT INTO slownik_rejestrow (id_firmy, symbol, rodzaj) VALUES (1, 'WWK', 'WWK'), (1, 'WWU', 'WWU'), (1, 'TXF', 'TXF');
INSERT INTO slownik_dokumentow (id_firmy, typ, symbol) VALUES (1, 'WWK', 'FWK'), (1, 'WWU', 'FWU'), (1, 'TXF', 'FTX');
INSERT INTO slownik_dokumentow (id_firmy, typ, symbol) VALUES (1, 'RSE', 'FVE');
INSERT INTO slownik_rejestrow (id_firmy, symbol, rodzaj) VALUES (1, 'RSE', 'RSE');
INSERT INTO uzytkownicy (id_uzytkownika, nazwa) VALUES (7, 'ksiegowy');
)sql";

// What every database holds from its creation: the protocol of the posting
// service's interface that it serves (the application identifier is the
// service class's identifier).
constexpr const char* kProtocols = R"sql(
INSERT INTO protokoly_aplikacji (id_aplikacji, wersja_protokolu, wersja_protokolu_min)
  VALUES ('{131B425F-D9AF-442F-A00E-FC672E3399BA}', 24, 1);
)sql";

}  // namespace

// Hashes the password under a fresh salt and writes salt, hash and iteration count as one row. It
// repeats the checks of createDatabase because it can be called directly.
void setTechnicalLogin(const std::string& file, std::string_view login, std::string_view password) {
    // Trimming serves the check only: a login of blanks is refused, while " biuro " passes and is
    // stored with its spaces.
    if (text::trim(login).empty()) throw ado::DatabaseError("The technical login must not be empty");
    if (password.empty()) throw ado::DatabaseError("The technical password must not be empty");
    Db db(file, false);
    StoredPassword stored = hashPassword(password);
    Stmt add(db, "INSERT OR REPLACE INTO tech_logins (login, salt, hash, iterations) VALUES (?, ?, ?, ?)");
    add.bind(1, Value(std::string(login))).bind(2, Value(stored.saltHex)).bind(3, Value(stored.hashHex));
    // The count is stored with each login, so rows written under an earlier kPasswordIterations
    // can still be verified after the constant changes.
    add.bind(4, Value(stored.iterations));
    add.run();
}

std::string createDatabase(const std::string& dataFolder, std::string_view name, bool demo,
                           std::string_view techLogin, std::string_view techPassword, DatabaseKind kind) {
    std::string file = databaseFile(dataFolder, name);
    // Both credentials are checked before anything touches the disk, so a refusal leaves neither
    // folder nor file behind.
    if (text::trim(techLogin).empty()) throw ado::DatabaseError("The technical login must not be empty");
    if (techPassword.empty()) throw ado::DatabaseError("The technical password must not be empty");
    // This test has to stay outside the try block: the catch below deletes the file, which would
    // destroy the existing database found here.
    if (std::filesystem::exists(file))
        throw ado::DatabaseError("Database \"" + std::string(name) + "\" already exists");
    // An empty folder means the current directory, which databaseFile writes as "./", so there is
    // nothing to create.
    if (!dataFolder.empty()) std::filesystem::create_directories(dataFolder);
    try {
        {
            // The inner block closes this handle before setTechnicalLogin opens the file through a
            // handle of its own.
            Db db(file, true);
            db.exec("PRAGMA journal_mode=WAL");
            applySchema(db, kind);
            db.exec(kProtocols);
            if (demo) {
                // One transaction around the demo script spares a commit for each INSERT; after a
                // failure no ROLLBACK is needed, as the whole file is removed.
                db.exec("BEGIN");
                db.exec(kDemo);
                db.exec("COMMIT");
            }
        }
        setTechnicalLogin(file, techLogin, techPassword);
        std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    } catch (...) {
        std::error_code ignored;
        // The error_code overloads keep a failed removal from throwing, which would hide the
        // exception being handled. Unwinding has already closed the handle, and the two side files
        // may or may not exist.
        std::filesystem::remove(file, ignored);
        std::filesystem::remove(file + "-wal", ignored);
        std::filesystem::remove(file + "-shm", ignored);
        throw;
    }
    return file;
}

}  // namespace dravolen::accountingdb
