/*
 * Creates the SQLite tables, indexes and triggers of an accounting database, raises older files to
 * the current version, and tells a file's version and kind. One savepoint encloses the whole run:
 * the version found, the tables, the triggers, the steps that older files need, then one fresh row
 * in schemat. That row is the state shared by writer and readers, since schemaVersion() and
 * databaseKind() answer from it. The SQL uses the collation PL_CI, which SQLite does not supply,
 * so the connection must have it registered before the schema is applied.
 */
#include "accountingdb/schema.h"

#include <string>

namespace dravolen::accountingdb {
namespace {

// Texts that SQL Server compares without regard to case use PL_CI; GUIDs
// are kept in their upper-case braced form; dates are reals (days since
// 1899-12-30). Amounts are exact, as the decimal columns of SQL Server keep
// them: a MONEY column holds an integer scaled by 10 000 (12.34 is 123400),
// and its CHECK refuses anything else, so that a real number bound by
// mistake fails at once instead of being summed with the scaled ones.
constexpr const char* kTables = R"sql(
CREATE TABLE IF NOT EXISTS schemat (
  wersja INTEGER NOT NULL,
  -- 'produkcyjna' (made by init-db) or 'testowa' (made by the test
  -- fixtures): recorded once when the file is made.
  rodzaj TEXT NOT NULL DEFAULT 'produkcyjna' CHECK (rodzaj IN ('produkcyjna', 'testowa'))
);
-- Companies and profit centres carry a GUID (id_firmy_alt, id_mpz_alt) by
-- which a caller may name them instead of their ids.
CREATE TABLE IF NOT EXISTS firmy (
  id_firmy INTEGER PRIMARY KEY,
  nazwa TEXT NOT NULL COLLATE PL_CI,
  id_firmy_alt TEXT
);
CREATE TABLE IF NOT EXISTS rok (
  id_rok INTEGER PRIMARY KEY AUTOINCREMENT,
  id_firmy INTEGER NOT NULL REFERENCES firmy(id_firmy),
  rok INTEGER NOT NULL,
  UNIQUE (id_firmy, rok)
);
CREATE TABLE IF NOT EXISTS rok_miesiace (
  id_rok INTEGER NOT NULL REFERENCES rok(id_rok) ON DELETE CASCADE,
  miesiac INTEGER NOT NULL CHECK (miesiac BETWEEN 1 AND 12),
  zamkniety INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (id_rok, miesiac)
);
CREATE TABLE IF NOT EXISTS mpz (
  id_mpz INTEGER PRIMARY KEY AUTOINCREMENT,
  id_firmy INTEGER NOT NULL REFERENCES firmy(id_firmy),
  symbol TEXT NOT NULL COLLATE PL_CI,
  nazwa TEXT COLLATE PL_CI,
  id_mpz_alt TEXT,
  UNIQUE (id_firmy, symbol)
);
CREATE TABLE IF NOT EXISTS mpk (
  id_mpk INTEGER PRIMARY KEY AUTOINCREMENT,
  id_firmy INTEGER NOT NULL REFERENCES firmy(id_firmy),
  symbol TEXT NOT NULL COLLATE PL_CI,
  nazwa TEXT COLLATE PL_CI,
  UNIQUE (id_firmy, symbol)
);
CREATE TABLE IF NOT EXISTS konta (
  id_konta INTEGER PRIMARY KEY AUTOINCREMENT,
  id_firmy INTEGER NOT NULL REFERENCES firmy(id_firmy),
  id_rok INTEGER NOT NULL REFERENCES rok(id_rok),
  konto TEXT NOT NULL COLLATE PL_CI,
  nazwa TEXT COLLATE PL_CI,
  UNIQUE (id_rok, konto)
);
CREATE TABLE IF NOT EXISTS slownik_dokumentow (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  id_firmy INTEGER NOT NULL REFERENCES firmy(id_firmy),
  typ TEXT NOT NULL COLLATE PL_CI,
  symbol TEXT NOT NULL COLLATE PL_CI,
  UNIQUE (id_firmy, symbol)
);
CREATE TABLE IF NOT EXISTS slownik_rejestrow (
  id_rejestru INTEGER PRIMARY KEY AUTOINCREMENT,
  id_firmy INTEGER NOT NULL REFERENCES firmy(id_firmy),
  symbol TEXT NOT NULL COLLATE PL_CI,
  rodzaj TEXT NOT NULL COLLATE PL_CI,
  UNIQUE (id_firmy, symbol, rodzaj)
);
CREATE TABLE IF NOT EXISTS dok_ksieg (
  id_dokumentu INTEGER PRIMARY KEY AUTOINCREMENT,
  id_dokumentu_alt TEXT NOT NULL UNIQUE,
  id_firmy INTEGER NOT NULL REFERENCES firmy(id_firmy),
  id_mpz INTEGER REFERENCES mpz(id_mpz),
  typ TEXT COLLATE PL_CI,
  symbol TEXT COLLATE PL_CI,
  data_wystawienia REAL,
  rok INTEGER,
  miesiac INTEGER,
  numer INTEGER,
  nr_obcy TEXT COLLATE PL_CI,
  symbol_waluty TEXT COLLATE PL_CI,
  kurs MONEY CHECK (typeof(kurs) IN ('integer', 'null')),
  opis TEXT,
  nr_rap INTEGER,
  symbol_kasy TEXT COLLATE PL_CI,
  data_zamkniecia_rk REAL,
  id_rachunku_wb TEXT,
  numer_wb TEXT COLLATE PL_CI
);
CREATE TABLE IF NOT EXISTS ksiegowania (
  id_ksiegowania INTEGER PRIMARY KEY AUTOINCREMENT,
  id_ksiegowania_alt TEXT NOT NULL UNIQUE,
  id_dokumentu INTEGER NOT NULL REFERENCES dok_ksieg(id_dokumentu),
  id_klucz_obcy TEXT,
  mpz TEXT COLLATE PL_CI,
  konto TEXT COLLATE PL_CI,
  kwota_wn MONEY NOT NULL DEFAULT 0 CHECK (typeof(kwota_wn) = 'integer'),
  kwota_ma MONEY NOT NULL DEFAULT 0 CHECK (typeof(kwota_ma) = 'integer'),
  mpk TEXT COLLATE PL_CI,
  komentarz TEXT,
  wyroznik TEXT COLLATE PL_CI,
  transakcja TEXT COLLATE PL_CI,
  korekta TEXT COLLATE PL_CI,
  termin_zaplaty REAL,
  data_wystawienia REAL,
  auto TEXT,
  id_ksiegowania_rk TEXT,
  id_powiazania TEXT,
  id_kth_powiaz TEXT,
  -- 1 once the register the posting was booked with is deleted.
  rejestr_usuniety INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS ksiegowania_klucz ON ksiegowania (id_klucz_obcy, mpz);
-- Numbering and finding documents and registers reads only their own
-- period, however many the database holds.
CREATE INDEX IF NOT EXISTS dok_ksieg_okres ON dok_ksieg (id_firmy, symbol, rok, miesiac);
-- The debit and credit totals of each document's postings, kept by the
-- triggers of totalTriggers(). A posting that takes a total beyond the range of MONEY
-- is refused as SQL Server's money arithmetic refuses it (an integer sum
-- that overflows turns real in SQLite, which the check sees).
CREATE TABLE IF NOT EXISTS sumy_dokumentow (
  id_dokumentu INTEGER PRIMARY KEY,
  suma_wn MONEY NOT NULL DEFAULT 0,
  suma_ma MONEY NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS klucze_obce (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  id_klucz_obcy TEXT NOT NULL,
  id_rejestru_alt TEXT,
  id_ksiegowania_alt TEXT,
  mpz TEXT COLLATE PL_CI,
  id_firmy INTEGER
);
CREATE INDEX IF NOT EXISTS klucze_obce_klucz ON klucze_obce (id_klucz_obcy);
-- Sales registers (RS domestic, RSW intra-Community, RSE export) with their
-- positions, and what the step-by-step sales posting writes beside them. These tables
-- are shared by the register deletion and comparison procedures and by the
-- sales posting procedures (DODAJ_REJESTR_SPRZEDAZY and its kin): add
-- columns here rather than new tables for the same things. A register
-- belongs to an accounting document (dok_ksieg.id_dokumentu_alt); deleting
-- it deletes its positions and frees its key in klucze_obce.
CREATE TABLE IF NOT EXISTS rejestry_sprzedazy (
  id_rejestru INTEGER PRIMARY KEY AUTOINCREMENT,
  id_rejestru_alt TEXT NOT NULL UNIQUE,
  rodzaj TEXT NOT NULL COLLATE PL_CI CHECK (rodzaj IN ('RS', 'RSW', 'RSE')),
  id_rok INTEGER REFERENCES rok(id_rok),
  id_firmy INTEGER NOT NULL REFERENCES firmy(id_firmy),
  id_mpz INTEGER REFERENCES mpz(id_mpz),
  id_mpk INTEGER,  -- a centre of API_ZWROC_ID_MPZ: a profit or a cost centre
  id_rejestru_slownik INTEGER REFERENCES slownik_rejestrow(id_rejestru),
  numer INTEGER,
  id_dokumentu_alt TEXT REFERENCES dok_ksieg(id_dokumentu_alt),
  id_klucz_obcy TEXT,
  transakcja TEXT COLLATE PL_CI,
  wyroznik TEXT COLLATE PL_CI,
  korekta TEXT COLLATE PL_CI,
  konto TEXT COLLATE PL_CI,
  komentarz TEXT,
  data_wystawienia REAL,
  data_sprzedazy REAL,
  data_ob_podatk REAL,
  data_potw_kor REAL,
  termin_zaplaty REAL,
  kwota MONEY NOT NULL DEFAULT 0 CHECK (typeof(kwota) = 'integer'),
  kwota_netto MONEY NOT NULL DEFAULT 0 CHECK (typeof(kwota_netto) = 'integer'),
  kwota_vat MONEY NOT NULL DEFAULT 0 CHECK (typeof(kwota_vat) = 'integer'),
  rok INTEGER,
  miesiac INTEGER,
  platnosc TEXT,
  okr_daty_ob_podatk TEXT,
  anulowany INTEGER NOT NULL DEFAULT 0,  -- cancelled by API_ANULUJ_FA
  waluta MONEY CHECK (typeof(waluta) IN ('integer', 'null')),
  data_potw_kor_klient REAL,
  kurs_ksieg MONEY CHECK (typeof(kurs_ksieg) IN ('integer', 'null')),
  kurs_vat MONEY CHECK (typeof(kurs_vat) IN ('integer', 'null')),
  zafiskalizowany INTEGER,
  sprzedawca TEXT,
  numer_polki TEXT,
  id_aplikacji TEXT,
  -- An export register's customs clearance and its confirmation.
  data_odprawy_celnej REAL,
  data_potw_odprawy REAL
);
CREATE INDEX IF NOT EXISTS rejestry_sprzedazy_dokument ON rejestry_sprzedazy (id_dokumentu_alt);
-- What a register posted by one procedure brings beyond the step-by-step
-- columns, and that procedure's log of every call.
CREATE TABLE IF NOT EXISTS rejestry_sprzedazy_hurt (
  id_rejestru_alt TEXT PRIMARY KEY REFERENCES rejestry_sprzedazy(id_rejestru_alt) ON DELETE CASCADE,
  weryfikacja TEXT,
  symbol_rodzaju_faktury TEXT,
  korekta_zbiorcza TEXT,
  data_dostawy REAL,
  rodzaj_platnosci TEXT,
  typ_faktury TEXT,
  dane_xml TEXT,
  transakcje_powiazane TEXT,
  ksiegowania_do_aktualizacji TEXT
);
-- The generic XML requests as the database received them.
CREATE TABLE IF NOT EXISTS zadania_xml (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  procedura TEXT NOT NULL,
  dane_we TEXT
);
CREATE TABLE IF NOT EXISTS log_hurt_rejestry_sprzedazy (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  id_rejestru_alt TEXT, id_klucz_obcy TEXT, typ_dokumentu TEXT, id_dokumentu_alt TEXT, symbol_dokumentu TEXT,
  rok_ewidencji INTEGER, miesiac_ewidencji INTEGER, data_wystawienia_dok REAL, id_firmy INTEGER, mpz TEXT,
  mpk TEXT, symbol_rejestru TEXT, transakcja TEXT, wyroznik TEXT, korekta TEXT, konto_brutto TEXT,
  komentarz TEXT, data_wystawienia REAL, data_sprzedazy REAL, data_ob_podatk REAL, data_potw_kor REAL,
  data_potw_kor_klient REAL, termin_zaplaty REAL, kwota_brutto, waluta_brutto, symbol_waluty TEXT,
  kurs_ksieg, kurs_vat, okr_daty_ob_podatk TEXT, obsluga_ksiegowan TEXT, weryfikacja TEXT, aktualizuj TEXT,
  symbol_rodzaju_faktury TEXT, sprzedawca TEXT, zafiskalizowany TEXT, pozycje TEXT, ksiegowania TEXT,
  transakcje_powiazane TEXT, ksiegowania_do_aktualizacji TEXT, data_dostawy REAL, korekta_zbiorcza TEXT
);
CREATE INDEX IF NOT EXISTS rejestry_sprzedazy_numeracja ON rejestry_sprzedazy (id_rejestru_slownik, id_rok);
CREATE TABLE IF NOT EXISTS pozycje_rejestru_sprzedazy (
  id_pozycji INTEGER PRIMARY KEY,  -- no AUTOINCREMENT: one page less written per position
  id_rejestru INTEGER NOT NULL REFERENCES rejestry_sprzedazy(id_rejestru) ON DELETE CASCADE,
  kwota_netto MONEY NOT NULL DEFAULT 0 CHECK (typeof(kwota_netto) = 'integer'),
  kwota_vat MONEY NOT NULL DEFAULT 0 CHECK (typeof(kwota_vat) = 'integer'),
  konto_netto TEXT COLLATE PL_CI,
  konto_vat TEXT COLLATE PL_CI,
  id_mpk_netto INTEGER,
  id_mpk_vat INTEGER,
  symbol_st_vat TEXT COLLATE PL_CI,
  komentarz_netto TEXT,
  komentarz_vat TEXT,
  waluta_netto MONEY CHECK (typeof(waluta_netto) IN ('integer', 'null')),
  waluta_vat MONEY CHECK (typeof(waluta_vat) IN ('integer', 'null')),
  id_pozycji_alt TEXT,
  id_vat TEXT,
  wyroznik TEXT,
  id_poza_rej TEXT
);
CREATE INDEX IF NOT EXISTS pozycje_rejestru_sprzedazy_rejestr ON pozycje_rejestru_sprzedazy (id_rejestru);
-- The automatic entry of a sales register and the caller's related
-- transactions of it.
CREATE TABLE IF NOT EXISTS zapisy_automatyczne (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  id_rejestru_alt TEXT NOT NULL,
  rodzaj_faktury TEXT COLLATE PL_CI
);
CREATE TABLE IF NOT EXISTS transakcje_powiazane (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  id_rejestru_alt TEXT NOT NULL,
  transakcja_powiazana TEXT COLLATE PL_CI,
  transakcja_aktualna TEXT COLLATE PL_CI,
  id_firmy INTEGER
);
-- E-invoices bound to the posted sales registers they belong to, and the
-- invoices that the trade system issued to fiscal receipts.
CREATE TABLE IF NOT EXISTS efaktury (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  id_efaktury TEXT NOT NULL,
  id_rejestru_alt TEXT NOT NULL REFERENCES rejestry_sprzedazy(id_rejestru_alt) ON DELETE CASCADE,
  id_firmy INTEGER,
  transakcja TEXT COLLATE PL_CI,
  znt TEXT COLLATE PL_CI,
  wartosc_brutto MONEY CHECK (typeof(wartosc_brutto) IN ('integer', 'null')),
  data_wystawienia REAL,
  UNIQUE (id_efaktury, id_rejestru_alt)
);
CREATE TABLE IF NOT EXISTS faktury_do_paragonow (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  id_klucz_obcy TEXT NOT NULL,
  transakcja TEXT COLLATE PL_CI,
  nip TEXT,
  nazwa_kth TEXT COLLATE PL_CI,
  data_wystawienia_paragonu REAL,
  data_wystawienia_faktury REAL,
  wartosc_faktury MONEY CHECK (typeof(wartosc_faktury) IN ('integer', 'null'))
);
-- Purchase registers (RZK domestic, RZW intra-Community) with their
-- positions, the suppliers' bank accounts and the transfers planned for a
-- register. A register belongs to an accounting document; deleting it
-- deletes its positions and frees its key in klucze_obce (whose mpz and
-- id_firmy stay Null for a purchase register: the register carries them).
CREATE TABLE IF NOT EXISTS rejestry_zakupu (
  id_rejestru INTEGER PRIMARY KEY AUTOINCREMENT,
  id_rejestru_alt TEXT NOT NULL UNIQUE,
  rodzaj TEXT NOT NULL COLLATE PL_CI CHECK (rodzaj IN ('RZK', 'RZW')),
  id_rok INTEGER REFERENCES rok(id_rok),
  id_firmy INTEGER NOT NULL REFERENCES firmy(id_firmy),
  id_mpz INTEGER REFERENCES mpz(id_mpz),
  id_mpk INTEGER,
  id_rejestru_slownik INTEGER REFERENCES slownik_rejestrow(id_rejestru),
  numer INTEGER,
  id_dokumentu_alt TEXT REFERENCES dok_ksieg(id_dokumentu_alt),
  id_ksiegowania_alt TEXT,
  transakcja TEXT COLLATE PL_CI,
  wyroznik TEXT COLLATE PL_CI,
  korekta TEXT COLLATE PL_CI,
  konto TEXT COLLATE PL_CI,
  rok INTEGER,
  miesiac INTEGER,
  komentarz TEXT,
  data_wystawienia REAL,
  data_wplywu REAL,
  termin_zaplaty REAL,
  kwota MONEY NOT NULL DEFAULT 0 CHECK (typeof(kwota) = 'integer'),
  kwota_netto MONEY NOT NULL DEFAULT 0 CHECK (typeof(kwota_netto) = 'integer'),
  kwota_vat MONEY NOT NULL DEFAULT 0 CHECK (typeof(kwota_vat) = 'integer'),
  odliczenie_vat TEXT,
  platnosc_od_daty TEXT,
  waluta MONEY CHECK (typeof(waluta) IN ('integer', 'null')),
  data_odliczenia_vat REAL,
  sprzedawca TEXT,
  id_mpk_kosztow INTEGER,
  kurs_ksieg MONEY CHECK (typeof(kurs_ksieg) IN ('integer', 'null')),
  kurs_vat MONEY CHECK (typeof(kurs_vat) IN ('integer', 'null')),
  data_sprzedazy_zew REAL,
  kj_nip TEXT,
  kj_nazwa TEXT,
  kj_adres TEXT,
  data_vat_dostawcy REAL,
  symbol_waluty TEXT
);
CREATE INDEX IF NOT EXISTS rejestry_zakupu_dokument ON rejestry_zakupu (id_dokumentu_alt);
CREATE INDEX IF NOT EXISTS rejestry_zakupu_numeracja ON rejestry_zakupu (id_rejestru_slownik, id_rok);
CREATE TABLE IF NOT EXISTS pozycje_rejestru_zakupu (
  id_pozycji INTEGER PRIMARY KEY AUTOINCREMENT,
  id_rejestru INTEGER NOT NULL REFERENCES rejestry_zakupu(id_rejestru) ON DELETE CASCADE,
  id_pozycji_alt TEXT,
  id_vat TEXT,
  id_firmy INTEGER,
  id_mpk_netto INTEGER,
  id_mpk_vat INTEGER,
  symbol_st_vat TEXT COLLATE PL_CI,
  konto_netto TEXT COLLATE PL_CI,
  kwota_netto MONEY NOT NULL DEFAULT 0 CHECK (typeof(kwota_netto) = 'integer'),
  konto_vat TEXT COLLATE PL_CI,
  kwota_vat MONEY NOT NULL DEFAULT 0 CHECK (typeof(kwota_vat) = 'integer'),
  rok INTEGER,
  komentarz TEXT,
  komentarz_vat TEXT,
  wyroznik TEXT,
  miesiac_odliczenia INTEGER,
  rok_odliczenia INTEGER,
  srodki_trwale TEXT,
  towar_usluga TEXT,
  id_brutto_alt TEXT,
  konto_tytuly TEXT,
  waluta_netto MONEY CHECK (typeof(waluta_netto) IN ('integer', 'null')),
  waluta_vat MONEY CHECK (typeof(waluta_vat) IN ('integer', 'null')),
  rodzaj TEXT,
  id_poza_rej TEXT,
  wyposazenie TEXT,
  transakcja TEXT,
  niskowartosciowy INTEGER,
  vat_rozlicza_nabywca INTEGER,
  vat_odwrocony TEXT
);
CREATE INDEX IF NOT EXISTS pozycje_rejestru_zakupu_rejestr ON pozycje_rejestru_zakupu (id_rejestru);
-- Internal registers (WWK domestic, WWU EU), VAT on both sides of every
-- position. A register belongs to an accounting document; deleting it
-- deletes its positions and frees its key in klucze_obce. A WWK register
-- may name the purchase register it belongs to. Numbered per register of
-- the dictionary and year.
CREATE TABLE IF NOT EXISTS rejestry_wewnetrzne (
  id_rejestru INTEGER PRIMARY KEY AUTOINCREMENT,
  id_rejestru_alt TEXT NOT NULL UNIQUE,
  rodzaj TEXT NOT NULL COLLATE PL_CI CHECK (rodzaj IN ('WWK', 'WWU')),
  id_firmy INTEGER NOT NULL REFERENCES firmy(id_firmy),
  id_mpz INTEGER REFERENCES mpz(id_mpz),
  id_rejestru_slownik INTEGER REFERENCES slownik_rejestrow(id_rejestru),
  numer INTEGER,
  id_dokumentu_alt TEXT REFERENCES dok_ksieg(id_dokumentu_alt),
  transakcja TEXT COLLATE PL_CI,
  wyroznik TEXT COLLATE PL_CI,
  korekta TEXT COLLATE PL_CI,
  id_kontrahenta TEXT COLLATE PL_CI,
  rok INTEGER,
  miesiac INTEGER,
  komentarz TEXT,
  data_wystawienia REAL,
  data_sprzedazy REAL,
  data_dostawy REAL,
  kwota MONEY NOT NULL DEFAULT 0 CHECK (typeof(kwota) = 'integer'),
  kwota_netto MONEY NOT NULL DEFAULT 0 CHECK (typeof(kwota_netto) = 'integer'),
  kwota_vat MONEY NOT NULL DEFAULT 0 CHECK (typeof(kwota_vat) = 'integer'),
  platnosc TEXT,
  id_rejestru_zakupu TEXT
);
CREATE INDEX IF NOT EXISTS rejestry_wewnetrzne_dokument ON rejestry_wewnetrzne (id_dokumentu_alt);
CREATE INDEX IF NOT EXISTS rejestry_wewnetrzne_numeracja ON rejestry_wewnetrzne (id_rejestru_slownik, rok);
CREATE TABLE IF NOT EXISTS pozycje_rejestru_wewnetrznego (
  id_pozycji INTEGER PRIMARY KEY,
  id_rejestru INTEGER NOT NULL REFERENCES rejestry_wewnetrzne(id_rejestru) ON DELETE CASCADE,
  id_pozycji_alt TEXT,
  id_rok INTEGER,
  id_vat_wn TEXT,
  id_firmy INTEGER,
  symbol_st_vat TEXT COLLATE PL_CI,
  konto_vat_ma TEXT COLLATE PL_CI,
  kwota_netto MONEY NOT NULL DEFAULT 0 CHECK (typeof(kwota_netto) = 'integer'),
  konto_vat_wn TEXT COLLATE PL_CI,
  kwota_vat MONEY NOT NULL DEFAULT 0 CHECK (typeof(kwota_vat) = 'integer'),
  komentarz TEXT
);
CREATE INDEX IF NOT EXISTS pozycje_rejestru_wewnetrznego_rejestr ON pozycje_rejestru_wewnetrznego (id_rejestru);
-- Tax-free registers (TXF) with their positions, and the receipts they
-- refer to with the receipts' positions. A register belongs to an
-- accounting document and to a receipt; numbered per register of the
-- dictionary and fiscal year.
CREATE TABLE IF NOT EXISTS paragony_tax_free (
  id_paragonu INTEGER PRIMARY KEY AUTOINCREMENT,
  id_paragonu_alt TEXT NOT NULL UNIQUE,
  id_firmy INTEGER,
  id_kontrahenta TEXT COLLATE PL_CI,
  id_kontrahenta_wystawcy TEXT COLLATE PL_CI,
  transakcja TEXT COLLATE PL_CI,
  rok INTEGER,
  miesiac INTEGER,
  komentarz TEXT,
  data_wystawienia REAL,
  data_sprzedazy REAL,
  kwota MONEY NOT NULL DEFAULT 0 CHECK (typeof(kwota) = 'integer'),
  waluta MONEY CHECK (typeof(waluta) IN ('integer', 'null')),
  rodzaj_paragonu TEXT
);
CREATE TABLE IF NOT EXISTS pozycje_paragonu_tax_free (
  id_pozycji INTEGER PRIMARY KEY,
  id_paragonu INTEGER NOT NULL REFERENCES paragony_tax_free(id_paragonu) ON DELETE CASCADE,
  id_pozycji_alt TEXT,
  id_firmy INTEGER,
  symbol_st_vat TEXT COLLATE PL_CI,
  kwota_netto MONEY NOT NULL DEFAULT 0 CHECK (typeof(kwota_netto) = 'integer'),
  kwota_vat MONEY NOT NULL DEFAULT 0 CHECK (typeof(kwota_vat) = 'integer'),
  komentarz TEXT
);
CREATE TABLE IF NOT EXISTS rejestry_tax_free (
  id_rejestru INTEGER PRIMARY KEY AUTOINCREMENT,
  id_rejestru_alt TEXT NOT NULL UNIQUE,
  id_paragonu_alt TEXT NOT NULL REFERENCES paragony_tax_free(id_paragonu_alt),
  id_dokumentu_alt TEXT REFERENCES dok_ksieg(id_dokumentu_alt),
  id_kontrahenta TEXT COLLATE PL_CI,
  id_mpz INTEGER REFERENCES mpz(id_mpz),
  id_firmy INTEGER,
  rok INTEGER,
  miesiac INTEGER,
  id_rok INTEGER REFERENCES rok(id_rok),
  id_rejestru_sl TEXT,
  id_rejestru_slownik INTEGER REFERENCES slownik_rejestrow(id_rejestru),
  numer INTEGER,
  transakcja TEXT COLLATE PL_CI,
  wyroznik TEXT COLLATE PL_CI,
  kwota_brutto MONEY NOT NULL DEFAULT 0 CHECK (typeof(kwota_brutto) = 'integer'),
  kwota_netto MONEY NOT NULL DEFAULT 0 CHECK (typeof(kwota_netto) = 'integer'),
  kwota_vat MONEY NOT NULL DEFAULT 0 CHECK (typeof(kwota_vat) = 'integer'),
  id_prowizji TEXT,
  prowizja_procent MONEY CHECK (typeof(prowizja_procent) IN ('integer', 'null')),
  prowizja_kwota MONEY CHECK (typeof(prowizja_kwota) IN ('integer', 'null')),
  prowizja_konto TEXT COLLATE PL_CI,
  prowizja_id_mpk INTEGER,
  id_zwrot_vat TEXT,
  zwrot_vat_kwota MONEY CHECK (typeof(zwrot_vat_kwota) IN ('integer', 'null')),
  zwrot_vat_konto TEXT COLLATE PL_CI,
  zwrot_vat_id_mpk INTEGER,
  zwrot_vat_data REAL,
  data_przekr_granicy REAL,
  data_wydruku_tax_free REAL,
  data_ob_podatk_wg TEXT,
  data_ob_podatk REAL,
  komentarz TEXT
);
CREATE INDEX IF NOT EXISTS rejestry_tax_free_dokument ON rejestry_tax_free (id_dokumentu_alt);
CREATE INDEX IF NOT EXISTS rejestry_tax_free_numeracja ON rejestry_tax_free (id_rejestru_slownik, id_rok);
CREATE TABLE IF NOT EXISTS pozycje_rejestru_tax_free (
  id_pozycji INTEGER PRIMARY KEY,
  id_rejestru INTEGER NOT NULL REFERENCES rejestry_tax_free(id_rejestru) ON DELETE CASCADE,
  id_pozycji_alt TEXT,
  id_firmy INTEGER,
  symbol_st_vat TEXT COLLATE PL_CI,
  kwota_netto MONEY NOT NULL DEFAULT 0 CHECK (typeof(kwota_netto) = 'integer'),
  id_konta_vat INTEGER,
  kwota_vat MONEY NOT NULL DEFAULT 0 CHECK (typeof(kwota_vat) = 'integer'),
  komentarz TEXT,
  id_rok INTEGER
);
CREATE TABLE IF NOT EXISTS rachunki_kontrahentow (
  id_rachunku_alt TEXT PRIMARY KEY,
  id_firmy INTEGER NOT NULL,
  rachunek TEXT NOT NULL,
  konto_ksiegowe TEXT COLLATE PL_CI
);
-- The raw parameters of purchase postings, copied by the service when
-- ZAPISAC_LOG_DO_BAZY is on (time in OLE days).
CREATE TABLE IF NOT EXISTS log_hurt_rejestry_zakupu (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  id_rejestru_alt TEXT,
  id_dokumentu_alt TEXT,
  nowy_dokument TEXT,
  typ_dokumentu TEXT,
  symbol_dokumentu TEXT,
  data_wystawienia_dok REAL,
  miesiac_ewidencji INTEGER,
  rok_ewidencji INTEGER,
  numer INTEGER,
  symbol_rejestru TEXT,
  mpz TEXT,
  mpk TEXT,
  id_firmy INTEGER,
  transakcja TEXT,
  wyroznik TEXT,
  korekta TEXT,
  konto_brutto TEXT,
  komentarz TEXT,
  data_wystawienia REAL,
  data_wplywu REAL,
  termin_zaplaty REAL,
  kwota_brutto MONEY CHECK (typeof(kwota_brutto) IN ('integer', 'null')),
  odliczenie_vat TEXT,
  platnosc_od_daty TEXT,
  weryfikacja TEXT,
  aktualizuj TEXT,
  rachunek_bankowy TEXT,
  sprzedawca TEXT,
  pozycje TEXT,
  data_vat_dostawcy REAL,
  waluta_brutto MONEY CHECK (typeof(waluta_brutto) IN ('integer', 'null')),
  symbol_waluty TEXT,
  kurs_ksieg MONEY CHECK (typeof(kurs_ksieg) IN ('integer', 'null')),
  kurs_vat MONEY CHECK (typeof(kurs_vat) IN ('integer', 'null')),
  czas REAL
);
CREATE TABLE IF NOT EXISTS przelewy (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  id_ksiegowania_alt TEXT NOT NULL,
  id_rachunku_alt TEXT,
  planowany_termin_platnosci REAL,
  realizacja TEXT
);
-- Bank statements and cash reports (documents of type WB and RK): the
-- company's bank accounts, the operations of a statement, the links of a
-- statement's postings to their operation, a cash report's positions.
CREATE TABLE IF NOT EXISTS rachunki_bankowe_firmy (
  id_rachunku TEXT PRIMARY KEY,
  id_firmy INTEGER NOT NULL REFERENCES firmy(id_firmy),
  rachunek TEXT NOT NULL,
  mpz TEXT COLLATE PL_CI,
  UNIQUE (id_firmy, rachunek)
);
CREATE TABLE IF NOT EXISTS operacje_wb (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  id_operacji_alt TEXT NOT NULL UNIQUE,
  id_dokumentu INTEGER NOT NULL REFERENCES dok_ksieg(id_dokumentu),
  lp INTEGER,
  nazwa TEXT,
  komentarz TEXT,
  kwota_wn MONEY NOT NULL DEFAULT 0 CHECK (typeof(kwota_wn) = 'integer'),
  kwota_ma MONEY NOT NULL DEFAULT 0 CHECK (typeof(kwota_ma) = 'integer'),
  kurs MONEY CHECK (typeof(kurs) IN ('integer', 'null')),
  data_wystawienia REAL,
  id_mpk INTEGER,
  id_mpk_bank INTEGER,
  transakcja TEXT COLLATE PL_CI,
  konto_rachunku TEXT COLLATE PL_CI
);
CREATE TABLE IF NOT EXISTS powiazania_wb (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  id_ksiegowania_alt TEXT NOT NULL,
  id_operacji_alt TEXT NOT NULL
);
-- A compensation's postings linked to the invoices they compensate: the
-- compensation's posting, the invoice's posting key, the compensation
-- document and its operation.
CREATE TABLE IF NOT EXISTS powiazania_kompensat (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  id_kompensaty TEXT NOT NULL,
  id_klucz_obcy TEXT NOT NULL,
  id_dokumentu_alt TEXT NOT NULL,
  id_operacji TEXT
);
CREATE INDEX IF NOT EXISTS powiazania_kompensat_dokument ON powiazania_kompensat (id_dokumentu_alt);
CREATE TABLE IF NOT EXISTS pozycje_raportu_kasowego (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  id_dokumentu INTEGER NOT NULL REFERENCES dok_ksieg(id_dokumentu),
  lp INTEGER,
  opis TEXT,
  kwota_przychod MONEY NOT NULL DEFAULT 0 CHECK (typeof(kwota_przychod) = 'integer'),
  kwota_rozchod MONEY NOT NULL DEFAULT 0 CHECK (typeof(kwota_rozchod) = 'integer')
);
-- Warehouse documents: the sibling system's dictionaries of counterparties
-- and cost centres, and the database's copy of each call's parameters.
CREATE TABLE IF NOT EXISTS znt_kontrahenci (
  id_znt TEXT PRIMARY KEY COLLATE PL_CI,
  id_kth_alt TEXT NOT NULL,
  nazwa TEXT
);
CREATE TABLE IF NOT EXISTS znt_mpk (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  id_firmy INTEGER NOT NULL REFERENCES firmy(id_firmy),
  id_znt TEXT NOT NULL COLLATE PL_CI,
  kod_mpz TEXT NOT NULL COLLATE PL_CI,
  UNIQUE (id_firmy, id_znt)
);
CREATE TABLE IF NOT EXISTS sprzedawcy_dm (
  id_klucz_obcy TEXT PRIMARY KEY,
  sprzedawca TEXT
);
-- What a warehouse document posted by one procedure hands over besides its
-- postings: the receipt documents and the linked document, by key.
CREATE TABLE IF NOT EXISTS dokumenty_magazynowe_hurt (
  id_klucz_obcy TEXT PRIMARY KEY,
  dokumenty_przyjecia TEXT,
  typ_dokumentu_powiazanego TEXT,
  data_dokumentu_powiazanego REAL
);
-- Keys whose warehouse postings were cancelled, with how many there were.
CREATE TABLE IF NOT EXISTS anulowania_dm (
  id_klucz_obcy TEXT PRIMARY KEY,
  liczba_ksiegowan INTEGER NOT NULL
);
-- Card payments of a document, as the trade system hands them over.
CREATE TABLE IF NOT EXISTS platnosci_kartami (
  id_dokumentu_alt TEXT PRIMARY KEY,
  id_firmy INTEGER,
  mpz TEXT COLLATE PL_CI,
  data_wystawienia REAL,
  symbol_dokumentu TEXT COLLATE PL_CI,
  rok INTEGER,
  miesiac INTEGER,
  aktualizacja TEXT,
  ksiegowania TEXT
);
-- The payment split of a company and profit centre.
CREATE TABLE IF NOT EXISTS podzial_zaplat (
  id_firmy INTEGER NOT NULL,
  mpz TEXT COLLATE PL_CI NOT NULL,
  dane TEXT,
  PRIMARY KEY (id_firmy, mpz)
);
CREATE TABLE IF NOT EXISTS log_hurt_dm (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  dane TEXT,
  id_firmy INTEGER,
  mpz TEXT,
  id_klucz_obcy TEXT,
  aktualizuj TEXT,
  sprzedawca TEXT,
  dokumenty_przyjecia TEXT
);
CREATE TABLE IF NOT EXISTS uzytkownicy (
  id_uzytkownika INTEGER PRIMARY KEY,
  nazwa TEXT NOT NULL UNIQUE COLLATE PL_CI
);
CREATE TABLE IF NOT EXISTS tech_logins (
  login TEXT PRIMARY KEY COLLATE NOCASE,
  salt TEXT NOT NULL,
  hash TEXT NOT NULL,
  iterations INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS ustawienia (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  nazwa TEXT NOT NULL COLLATE PL_CI,
  id_firmy INTEGER,
  id_mpz INTEGER,
  grupa TEXT COLLATE PL_CI,
  wartosc TEXT
);
CREATE TABLE IF NOT EXISTS protokoly_aplikacji (
  id_aplikacji TEXT PRIMARY KEY,
  wersja_protokolu INTEGER,
  wersja_protokolu_min INTEGER
);
CREATE TABLE IF NOT EXISTS kontrahenci (
  id_kontrahenta TEXT PRIMARY KEY COLLATE PL_CI,
  nazwa_pelna_1 TEXT,
  nazwa_pelna_2 TEXT,
  nazwa_skr TEXT NOT NULL COLLATE PL_CI,
  nip TEXT,
  regon TEXT,
  dostawca TEXT,
  odbiorca TEXT,
  kontrahent TEXT,
  wspolpracownik TEXT,
  filia INTEGER,
  zagraniczny TEXT,
  id_typ_adresu TEXT,
  kod_poczt TEXT,
  miasto TEXT,
  panstwo TEXT,
  adres_1 TEXT,
  adres_2 TEXT,
  id_uzytkownika INTEGER
);
CREATE TABLE IF NOT EXISTS log_import_rs (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  id_importu TEXT NOT NULL,
  id_rejestru_alt TEXT,
  symbol_dokumentu TEXT COLLATE PL_CI,
  symbol_rejestru TEXT COLLATE PL_CI,
  mpz TEXT COLLATE PL_CI,
  mpk TEXT COLLATE PL_CI,
  id_firmy INTEGER,
  transakcja TEXT COLLATE PL_CI,
  wyroznik TEXT COLLATE PL_CI,
  korekta TEXT COLLATE PL_CI,
  konto TEXT COLLATE PL_CI,
  komentarz TEXT,
  data_wystawienia REAL,
  data_sprzedazy REAL,
  data_ob_podatk REAL,
  data_potw_kor REAL,
  termin_zaplaty REAL,
  kwota MONEY CHECK (typeof(kwota) IN ('integer', 'null')),
  platnosc INTEGER,
  opis TEXT,
  czas REAL
);
CREATE TABLE IF NOT EXISTS log_import_bledy (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  id_importu TEXT,
  blad TEXT
);
CREATE TABLE IF NOT EXISTS log_dokumentow (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  id_firmy INTEGER,
  id_dokumentu TEXT,
  typ TEXT COLLATE PL_CI,
  nazwa TEXT,
  mpz TEXT COLLATE PL_CI,
  data_wystawienia REAL,
  blad TEXT,
  id_sesji TEXT
);
)sql";

// Only a test database has these: what reached the database, and what a
// test makes it answer.
constexpr const char* kTestTables = R"sql(
CREATE TABLE IF NOT EXISTS test_journal (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  kind TEXT NOT NULL,
  name TEXT NOT NULL,
  op TEXT NOT NULL,
  application TEXT
);
CREATE INDEX IF NOT EXISTS test_journal_op ON test_journal (op COLLATE NOCASE);
CREATE TABLE IF NOT EXISTS test_journal_params (
  seq INTEGER NOT NULL,
  position INTEGER NOT NULL,
  name TEXT NOT NULL,
  kind TEXT NOT NULL,
  value TEXT,
  PRIMARY KEY (seq, position)
);
CREATE TABLE IF NOT EXISTS test_faults (
  op TEXT NOT NULL COLLATE NOCASE,
  nth INTEGER NOT NULL,
  message TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS test_crashes (
  op TEXT NOT NULL COLLATE NOCASE,
  nth INTEGER NOT NULL,
  action TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS test_forced_answers (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  op TEXT NOT NULL COLLATE NOCASE,
  nth INTEGER NOT NULL,
  return_value INTEGER,
  has_rows INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS test_forced_outputs (
  answer_id INTEGER NOT NULL,
  name TEXT NOT NULL,
  kind TEXT NOT NULL,
  value TEXT
);
CREATE TABLE IF NOT EXISTS test_forced_fields (
  answer_id INTEGER NOT NULL,
  position INTEGER NOT NULL,
  name TEXT NOT NULL,
  type INTEGER NOT NULL,
  size INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS test_forced_cells (
  answer_id INTEGER NOT NULL,
  row_no INTEGER NOT NULL,
  position INTEGER NOT NULL,
  kind TEXT NOT NULL,
  value TEXT
);
)sql";

// The triggers of the document totals: a posting's amounts added to its
// document's totals, refused when a total would leave the range of MONEY.
constexpr const char* kAddToTotals = R"sql(
  INSERT OR IGNORE INTO sumy_dokumentow (id_dokumentu) VALUES (NEW.id_dokumentu);
  SELECT RAISE(ABORT, 'Arithmetic overflow error converting expression to data type money.')
    FROM sumy_dokumentow WHERE id_dokumentu = NEW.id_dokumentu
    AND (typeof(suma_wn + NEW.kwota_wn) <> 'integer' OR typeof(suma_ma + NEW.kwota_ma) <> 'integer');
  UPDATE sumy_dokumentow SET suma_wn = suma_wn + NEW.kwota_wn, suma_ma = suma_ma + NEW.kwota_ma
    WHERE id_dokumentu = NEW.id_dokumentu;
)sql";
// Reverses what a posting added, using the OLD values of the deleted or changed row. Two debits of
// 123400 and 50000 give suma_wn 173400; deleting the second brings it back to 123400. The totals
// row stays when the last posting goes, with both sums at 0, whereas a document that never had a
// posting has no row at all, so a reader of sumy_dokumentow must accept both cases.
constexpr const char* kTakeFromTotals = R"sql(
  UPDATE sumy_dokumentow SET suma_wn = suma_wn - OLD.kwota_wn, suma_ma = suma_ma - OLD.kwota_ma
    WHERE id_dokumentu = OLD.id_dokumentu;
)sql";

// Builds the SQL of four triggers that keep sumy_dokumentow in step with ksiegowania, whichever
// statement writes a posting. The adding part makes the row if missing, tests the sums, then
// stores them; RAISE(ABORT) undoes the statement that fired it, the posting included, and leaves
// the surrounding transaction open. The limit is that of a 64-bit integer: 9223372036854775807
// scaled by 10 000 is 922337203685477.5807, the largest MONEY of SQL Server. One more unit makes
// SQLite's sum a real, and typeof() shows it.
std::string totalTriggers() {
    // The std::string in front makes each + an append; two bare character pointers could not be
    // added. The raw texts begin and end with a line break, which keeps BEGIN and END apart from
    // the statements between them. The update trigger takes the old amounts off before it adds the
    // new ones: with a total of 900 trillion, raising a posting from 500 to 510 trillion passes
    // through 400 to 910, while adding first would reach 1410 and be refused. The same order moves
    // a posting between documents, as OLD and NEW then name different ones.
    return std::string("CREATE TRIGGER IF NOT EXISTS ksiegowania_sumy_dodaj AFTER INSERT ON ksiegowania BEGIN") +
           kAddToTotals +
           "END;"
           "CREATE TRIGGER IF NOT EXISTS ksiegowania_sumy_usun AFTER DELETE ON ksiegowania BEGIN" +
           kTakeFromTotals +
           "END;"
           "CREATE TRIGGER IF NOT EXISTS ksiegowania_sumy_zmien"
           " AFTER UPDATE OF kwota_wn, kwota_ma, id_dokumentu ON ksiegowania BEGIN" +
           kTakeFromTotals + kAddToTotals +
           "END;"
           "CREATE TRIGGER IF NOT EXISTS dok_ksieg_sumy_usun AFTER DELETE ON dok_ksieg BEGIN"
           " DELETE FROM sumy_dokumentow WHERE id_dokumentu = OLD.id_dokumentu; END;";
}

// A column that a file made before it lacks, added in place.
void addMissingColumn(Db& db, const char* table, const char* column, const char* type) {
    Stmt has(db, std::string("SELECT count(*) FROM pragma_table_info('") + table + "') WHERE name = ?");
    // Parameters are numbered from 1, result columns from 0. The comparison of names is exact,
    // though SQLite itself ignores the case of column names, so the column must be spelled as in
    // the CREATE TABLE text; another spelling would be counted as missing and the ALTER would be
    // refused as a duplicate.
    has.bind(1, Value(column));
    // A count query yields one row even when nothing matches, so the 0 decides and not the absence
    // of a row. Testing first makes the call repeatable, since ADD COLUMN has no IF NOT EXISTS in
    // SQLite. Rows already stored read Null in the new column. SQLite cannot add a column as
    // UNIQUE or PRIMARY KEY, nor as NOT NULL without a default, so the type passed here must stay
    // within that.
    if (has.step() && has.integer(0) == 0)
        db.exec(std::string("ALTER TABLE ") + table + " ADD COLUMN " + column + " " + type);
}

// A file made before version 5: its sales-register table gets the export
// register's two dates and takes the kind RSE. Widening a CHECK leaves every
// stored row valid, so the table's definition is changed in place (the
// procedure SQLite documents for it) instead of being copied.
void takeExportRegisters(Db& db) {
    // These two calls have to come before the schema number is read below, because every ALTER
    // TABLE raises that number itself. If the file had no rejestry_sprzedazy at all, kTables has
    // just made it with both columns, and the loop changes nothing.
    for (const char* column : {"data_odprawy_celnej", "data_potw_odprawy"})
        addMissingColumn(db, "rejestry_sprzedazy", column, "REAL");
    // This is SQLite's own counter of schema changes, kept in the file's header; it has nothing to
    // do with wersja in schemat or with kSchemaVersion. Read after the columns are added, it is
    // the number that open connections compare with their own copy of the schema.
    Stmt version(db, "PRAGMA schema_version");
    version.step();
    const std::int64_t schema = version.integer(0);
    // SQLite refuses writes to sqlite_master until this is on. While it is on, nothing checks the
    // text stored there, and a definition that does not parse would make the database unreadable,
    // so the statements between ON and OFF are kept to the one replacement and the new schema
    // number.
    db.exec("PRAGMA writable_schema = ON");
    // The doubled quotes are one quote each inside an SQL string, so the text sought is CHECK
    // (rodzaj IN ('RS', 'RSW')), and it must match the stored definition to the character, as
    // SQLite keeps the CREATE TABLE text as it was written. The widened form does not contain the
    // sought one, since a comma and not a bracket follows 'RSW', so a table that takes RSE already
    // is left as it is. The WHERE keeps the other register tables, which have CHECKs of their own
    // on rodzaj, out of it.
    db.exec("UPDATE sqlite_master SET sql = replace(sql, 'CHECK (rodzaj IN (''RS'', ''RSW''))',"
            " 'CHECK (rodzaj IN (''RS'', ''RSW'', ''RSE''))') WHERE type = 'table' AND name = 'rejestry_sprzedazy'");
    db.exec("PRAGMA schema_version = " + std::to_string(schema + 1));
    // Direct changes to sqlite_master are refused again from here on, so the steps of
    // applySchema() that follow work under SQLite's usual protection of the schema.
    db.exec("PRAGMA writable_schema = OFF");
}

// The GUIDs of companies and profit centres (from version 7), unique where
// given; a file made before has them Null until someone fills them in.
void takeCompanyAndCentreGuids(Db& db) {
    // In a new file kTables has made both columns and these calls find them present; they matter
    // for files whose firmy and mpz were created without them, where CREATE TABLE IF NOT EXISTS
    // changes nothing.
    addMissingColumn(db, "firmy", "id_firmy_alt", "TEXT");
    addMissingColumn(db, "mpz", "id_mpz_alt", "TEXT");
    // Uniqueness comes from indexes because ADD COLUMN cannot carry UNIQUE. They are made here and
    // not in kTables because there, in an older file, they would name columns that do not exist
    // yet and the script would fail. SQLite counts Nulls as different from one another, so many
    // companies may go without a GUID. The columns have no COLLATE, so the comparison is byte by
    // byte: the same GUID in lower case would pass as another one, and the upper-case braced form
    // has to be kept by whoever writes it.
    db.exec("CREATE UNIQUE INDEX IF NOT EXISTS firmy_alt ON firmy (id_firmy_alt);"
            "CREATE UNIQUE INDEX IF NOT EXISTS mpz_alt ON mpz (id_mpz_alt);");
}

}  // namespace

// Serves new and existing files alike and may be run again on a current one: what exists is
// skipped, and the version row is replaced by an equal one. The kind recorded is the one passed in
// this call, not the one found in the file, so a caller that upgrades an existing database must
// pass the kind it is to keep. A new version needs three things together: the definition in
// kTables for new files, a step here for old ones, and a higher kSchemaVersion.
void applySchema(Db& db, DatabaseKind kind) {
    // A savepoint works both inside a transaction that the caller has open and without one, where
    // it starts its own; BEGIN would fail in the first case. SQLite's CREATE, ALTER and DROP obey
    // transactions, so a failure halfway leaves no partly upgraded file.
    db.exec("SAVEPOINT schema");
    try {
        // Read first, because the steps below depend on the version the file came with and the row
        // that tells it is deleted further down. A new file gives 0 and takes none of the version
        // steps; version 2 takes the totals and the export registers; version 4 takes the export
        // registers alone; from 5 on neither is run.
        const int before = schemaVersion(db);
        // IF NOT EXISTS compares names and not definitions, so a column or CHECK edited in kTables
        // reaches new files and leaves existing tables as they were. Such a change needs its own
        // step below, and an index on an added column must be created after that step, not in this
        // script.
        db.exec(kTables);
        // The triggers need ksiegowania and dok_ksieg to exist, so they follow the tables. They
        // too are skipped when present: a changed trigger body reaches an existing file only if
        // the old trigger is dropped first. Postings should be written without OR REPLACE, because
        // SQLite applies the outer statement's conflict rule inside the trigger as well: the OR
        // IGNORE there would become a replacement and set the document's totals back to 0 before
        // the new amounts are added.
        db.exec(totalTriggers());
        // A file of version 2 had no document totals: they start from its postings.
        if (before == 2)
            db.exec("INSERT OR REPLACE INTO sumy_dokumentow (id_dokumentu, suma_wn, suma_ma)"
                    " SELECT id_dokumentu, sum(kwota_wn), sum(kwota_ma) FROM ksiegowania GROUP BY id_dokumentu");
        // The lower bound leaves out a new file, whose version reads as 0 and whose table has just
        // been made with RSE and both dates. The upper bound keeps later files from having their
        // stored definition rewritten and their schema number raised on each run.
        if (before >= 2 && before < 5) takeExportRegisters(db);
        // Has no version condition, because a new file needs it as well: kTables gives the GUID
        // columns but not their unique indexes, which are created nowhere else. Two equal GUIDs
        // already in a file make the index fail, and the whole upgrade is then undone.
        takeCompanyAndCentreGuids(db);
        // A production file never gets these tables from here. Nothing drops them either, so a
        // file that was once set up as a test database keeps them even if it is later passed as
        // production.
        if (kind == DatabaseKind::Test) db.exec(kTestTables);
        // The table has no key, so without this each run would add a row. schemaVersion() takes
        // the largest version while databaseKind() takes whichever row comes first, and with
        // several rows the two could answer from different ones.
        db.exec("DELETE FROM schemat");
        Stmt version(db, "INSERT INTO schemat (wersja, rodzaj) VALUES (?, ?)");
        // Both words must be spelled as in the CHECK of schemat.rodzaj, or the insert is refused,
        // and 'testowa' as in databaseKind(), or a test file would be taken for production. The
        // kind is given explicitly each time because the column's default is 'produkcyjna'.
        version.bind(1, Value(kSchemaVersion))
            .bind(2, Value(kind == DatabaseKind::Test ? "testowa" : "produkcyjna"));
        version.run();
        // When the savepoint is the outermost one, releasing it commits, and the new tables, the
        // filled totals and the version become visible to other connections together. Inside a
        // caller's transaction it merely joins the work to that transaction, which can still be
        // rolled back with everything done here.
        db.exec("RELEASE schema");
    } catch (...) {
        // ROLLBACK TO undoes the changes but leaves the savepoint itself open. The RELEASE that
        // follows removes it and, where no outer transaction exists, ends the one that the
        // savepoint began; without it the connection would stay in a transaction and later writes
        // would wait for a commit that nobody expects to make.
        db.exec("ROLLBACK TO schema");
        db.exec("RELEASE schema");
        // Passes the first error on unchanged, so the caller learns which step failed and does not
        // take the file for an upgraded one.
        throw;
    }
}

// Gives the version recorded in schemat, or 0 when the table is missing or empty. applySchema()
// relies on 0 for a new file, so 0 must not be used as a real version number.
int schemaVersion(Db& db) {
    // The table is looked up in SQLite's own catalogue first because a query on a missing table
    // fails already when it is prepared, and a new, empty file is an ordinary case here and not an
    // error.
    Stmt has(db, "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='schemat'");
    if (!has.step() || has.integer(0) == 0) return 0;
    Stmt version(db, "SELECT max(wersja) FROM schemat");
    // max() over an empty table still returns a row, holding Null, so the test for a row alone is
    // not enough. Null is turned into 0, the same answer as for a file without the table.
    return version.step() && !version.isNull(0) ? static_cast<int>(version.integer(0)) : 0;
}

// Tells a test database by the word recorded in schemat; an empty table or any other word gives
// Production, so a file counts as Test only when it says so. Unlike schemaVersion(), this does not
// look whether the table exists, and SQLite cannot prepare the query without it, so call it on a
// file whose schema has been applied or whose version is not 0.
DatabaseKind databaseKind(Db& db) {
    Stmt kind(db, "SELECT rodzaj FROM schemat LIMIT 1");
    return kind.step() && kind.text(0) == "testowa" ? DatabaseKind::Test : DatabaseKind::Production;
}

}  // namespace dravolen::accountingdb
