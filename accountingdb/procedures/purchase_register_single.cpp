// The purchase register posted by one procedure, and the database's log of
// the purchase posting's raw parameters. DODAJ_REJESTR_ZAKUPU_HURT books
// into the same tables as the step-by-step purchase posting: the header,
// its key and seller, the positions read from the packet, the accounts
// they name, a new accounting document when none fits, and the planned
// transfer of a domestic register with a bank account.
#include <string>

#include "accountingdb/procedures/families.h"
#include "platform/datasets/client_dataset.h"
#include "platform/text/codepage.h"
#include "platform/text/iban.h"

namespace dravolen::accountingdb {
namespace {

// The messages are UTF-8 literals in the source and are converted to code page 1250 before they
// are raised; argument texts are appended to them without conversion.
std::string cp(const char* utf8) { return text::utf8ToCp1250(utf8); }

// Return values: posted; the key was posted before and no update asked
// for; posted again over the earlier register of the key.
constexpr int kPosted = 0;
// Returned before the procedure deletes or inserts anything, so the earlier register stays as it
// was.
constexpr int kPostedBefore = 90001;
// Returned only at the end, once the new register is stored completely in place of the old one.
constexpr int kReposted = 90002;

// postPurchaseRegister fetches these parameters by name as strings, so a renamed parameter must be
// changed in both places.
constexpr const char* kRegisterParams =
    "@P_ID_REJESTRU_ALT guid, @P_TYP_DOKUMENTU str(3), @P_ID_DOKUMENTU_ALT guid, @P_SYMBOL_DOKUMENTU str(4), "
    "@P_ROK_EWIDENCJI dec(4), @P_MIESIAC_EWIDENCJI dec(2), @P_DATA_WYSTAWIENIA_DOK datetime, @P_ID_FIRMY dec(10), "
    "@P_MPZ str(10), @P_MPK str(10), @P_SYMBOL_REJESTRU str(4), @P_TRANSAKCJA str(40), @P_WYROZNIK str(5), "
    "@P_KOREKTA str(40), @P_KONTO_BRUTTO str(25), @P_KOMENTARZ str(30), @P_DATA_WYSTAWIENIA datetime, "
    "@P_DATA_WPLYWU datetime, @P_DATA_VAT_DOSTAWCY datetime, @P_TERMIN_ZAPLATY datetime, "
    "@P_KWOTA_BRUTTO dec(18,2), @P_WALUTA_BRUTTO dec(18,2), @P_SYMBOL_WALUTY str(3), @P_KURS_KSIEG dec(19), "
    "@P_KURS_VAT dec(19), @P_NOWY_DOKUMENT str(1), @P_NUMER_REJESTRU dec(10), @P_ODLICZENIE_VAT str(20), "
    "@P_PLATNOSC_OD_DATY str(30), @P_WERYFIKACJA str(1), @P_AKTUALIZUJ str(1), @P_RACHUNEK_BANKOWY str(40), "
    "@P_SPRZEDAWCA str(30), @P_POZYCJE wstr(max), @P_DANE_XML wstr(max)";

// Each name is "@p_" followed by a column of the log table, which logPurchaseParameters relies on.
// Several texts are wider than in the posting's declaration, for example the comment with 90
// characters instead of 30, so the log can hold more than the register takes.
constexpr const char* kLogParams =
    "@p_id_rejestru_alt guid, @p_id_dokumentu_alt guid, @p_nowy_dokument str(1), @p_typ_dokumentu str(10), "
    "@p_symbol_dokumentu str(10), @p_data_wystawienia_dok datetime, @p_miesiac_ewidencji int, "
    "@p_rok_ewidencji int, @p_numer int, @p_symbol_rejestru str(10), @p_mpz str(10), @p_mpk str(10), "
    "@p_id_firmy int, @p_transakcja str(40), @p_wyroznik str(5), @p_korekta str(40), @p_konto_brutto str(25), "
    "@p_komentarz str(90), @p_data_wystawienia datetime, @p_data_wplywu datetime, @p_termin_zaplaty datetime, "
    "@p_kwota_brutto dec(18,2), @p_odliczenie_vat str(20), @p_platnosc_od_daty str(30), @p_weryfikacja str(1), "
    "@p_aktualizuj str(1), @p_rachunek_bankowy str(50), @p_sprzedawca str(50), @p_pozycje str(max), "
    "@p_data_vat_dostawcy datetime, @p_waluta_brutto dec(18,2), @p_symbol_waluty str(3), @p_kurs_ksieg dec(19), "
    "@p_kurs_vat dec(19)";

// The log row: every parameter as it came, the later versions' columns
// Null when the call's component has none.
void logPurchaseParameters(ProcCall& call) {
    // The order here sets the column list and the binding alike. Each entry needs a parameter in
    // kLogParams of the same name after "@p_".
    static const char* const kColumns[] = {
        "id_rejestru_alt", "id_dokumentu_alt", "nowy_dokument", "typ_dokumentu", "symbol_dokumentu",
        "data_wystawienia_dok", "miesiac_ewidencji", "rok_ewidencji", "numer", "symbol_rejestru", "mpz", "mpk",
        "id_firmy", "transakcja", "wyroznik", "korekta", "konto_brutto", "komentarz", "data_wystawienia",
        "data_wplywu", "termin_zaplaty", "kwota_brutto", "odliczenie_vat", "platnosc_od_daty", "weryfikacja",
        "aktualizuj", "rachunek_bankowy", "sprzedawca", "pozycje", "data_vat_dostawcy", "waluta_brutto",
        "symbol_waluty", "kurs_ksieg", "kurs_vat"};
    std::string names, marks;
    for (const char* c : kColumns) {
        names += std::string(names.empty() ? "" : ", ") + c;
        marks += marks.empty() ? "?" : ", ?";
    }
    // The time of the row is computed in the statement, as days since 30 December 1899 in UTC:
    // midnight of 1 January 2000 is Julian day 2451544.5 and gives 36526. It takes no marker, so
    // the bindings cover the columns of kColumns only.
    Stmt add(call.db(), "INSERT INTO log_hurt_rejestry_zakupu (" + names + ", czas) VALUES (" + marks +
                            ", julianday('now') - 2415018.5)");
    int at = 0;
    for (const char* c : kColumns) add.bind(++at, call.arg(std::string("@p_") + c));
    add.run();
}

// A field of the current row, Null when the packet has no such field.
Value optionalField(const datasets::TClientDataSet& rows, std::string_view name) {
    // FindField answers a negative index for an unknown name. Fields that the positions must have
    // are read with FieldByName directly instead.
    return rows.FindField(name) < 0 ? Value() : rows.FieldByName(name);
}
// A Null amount becomes zero, so that amounts and rates stored through this function are never
// Null.
Value money(const Value& v) { return Value(v.isNull() ? Currency{} : v.asCurrency()); }

// Answers the first column of the first row. No row and a Null in that column look the same to the
// caller, which is why a pure existence test selects the constant 1.
Value single(Db& db, const std::string& sql, std::initializer_list<Value> values) {
    Stmt q(db, sql);
    q.bindAll(values);
    return q.step() ? q.value(0) : Value();
}

// A profit or a cost centre of the company by its symbol; Null for an empty symbol.
Value centre(Db& db, const Value& company, const Value& symbol, bool required) {
    // An empty symbol means that no centre was given and is no error, even when required is set;
    // required concerns only a symbol that cannot be found.
    if (symbol.isNull() || symbol.asString().empty()) return Value();
    // Profit centres are searched before cost centres, so a symbol present in both tables gives
    // the id from mpz.
    Value id = single(db, "SELECT id_mpz FROM mpz WHERE id_firmy = ? AND symbol = ?", {company, symbol});
    if (id.isNull()) id = single(db, "SELECT id_mpk FROM mpk WHERE id_firmy = ? AND symbol = ?", {company, symbol});
    if (id.isNull() && required) raiseError(cp("Nie odnaleziono MPK o podanym symbolu (") + symbol.asString() + ")");
    return id;
}

void ensureAccount(Db& db, const Value& company, const Value& fiscalYear, const Value& account) {
    // Surrounding spaces are cut before the account is stored, and a blank account adds nothing.
    const std::string number = text::trim(account.asString());
    if (number.empty()) return;
    // OR IGNORE passes over an account that clashes with a row already in konta, so several
    // positions may name the same account.
    Stmt add(db, "INSERT OR IGNORE INTO konta (id_firmy, id_rok, konto) VALUES (?, ?, ?)");
    add.bind(1, company).bind(2, fiscalYear).bind(3, Value(number));
    add.run();
}

Value newGuid(Db& db) {
    // The 16 random bytes give 32 hex digits, cut into groups of 8, 4, 4, 4 and 12. Digits 13 and
    // 17 are skipped and replaced by the fixed 4 and 8, the version and variant marks of a random
    // GUID.
    return single(db,
                  "SELECT '{' || upper(substr(h, 1, 8) || '-' || substr(h, 9, 4) || '-4' || substr(h, 14, 3) || '-8'"
                  " || substr(h, 18, 3) || '-' || substr(h, 21, 12)) || '}' FROM (SELECT hex(randomblob(16)) AS h)",
                  {});
}

// Checks the arguments, clears an earlier register of the key, settles document and number, then
// writes header, key, positions, totals and transfer in that order. Several checks (dictionary
// symbol, packet, centres of positions, bank account) come after the earlier register is deleted,
// so the call needs a transaction that is rolled back on error.
void postPurchaseRegister(ProcCall& call) {
    Db& db = call.db();
    auto arg = [&](const char* name) -> const Value& { return call.arg(name); };
    // This one GUID identifies the register, serves as its foreign key in klucze_obce and later as
    // the posting id of its planned transfer.
    const Value& id = arg("@P_ID_REJESTRU_ALT");
    if (id.isNull()) raiseError(cp("Identyfikator rejestru jest wymagany"));
    // Upper-cased first, so "rzk" is accepted. The kind later decides the dictionary entry, the
    // VAT deduction date, the distinguishing mark of the positions and whether a transfer is
    // planned.
    const std::string kind = text::upperAscii(arg("@P_TYP_DOKUMENTU").asString());
    if (kind != "RZK" && kind != "RZW") raiseError(cp("Niepoprawny rodzaj rejestru -> \"") + kind + "\"");
    const Value& company = arg("@P_ID_FIRMY");
    // The year's row id, not the year number: accounts and the header refer to it, while documents
    // are searched by the number itself.
    const Value fiscalYear =
        single(db, "SELECT id_rok FROM rok WHERE id_firmy = ? AND rok = ?", {company, arg("@P_ROK_EWIDENCJI")});
    if (fiscalYear.isNull()) raiseError(cp("Nie odnaleziono roku obrotowego ") + arg("@P_ROK_EWIDENCJI").debugText());
    requireFiscalMonth(db, company, arg("@P_ROK_EWIDENCJI"), arg("@P_MIESIAC_EWIDENCJI"));
    // Unlike the cost centre below, the profit centre is mandatory: an empty symbol fails here
    // too, and only mpz is searched.
    const Value profitCentre =
        single(db, "SELECT id_mpz FROM mpz WHERE id_firmy = ? AND symbol = ?", {company, arg("@P_MPZ")});
    if (profitCentre.isNull())
        raiseError(cp("Nie odnaleziono MPZ o podanym symbolu (") + arg("@P_MPZ").asString() + ")");
    // May stay Null when no symbol is given. Because centre looks in both tables, the symbol may
    // also be that of a profit centre.
    const Value costCentre = centre(db, company, arg("@P_MPK"), true);

    // The key: posted before, it is refused or its register replaced
    // (keeping its number and document).
    Value number = arg("@P_NUMER_REJESTRU"), document = arg("@P_ID_DOKUMENTU_ALT");
    bool replaced = false;
    Stmt earlier(db, "SELECT id_rejestru, numer, id_dokumentu_alt FROM rejestry_zakupu WHERE id_rejestru_alt = ?");
    earlier.bind(1, id);
    if (earlier.step()) {
        // Without "T" the repeated key is not an error: the caller learns of it from the return
        // value alone.
        if (arg("@P_AKTUALIZUJ").asString() != "T") {
            call.setReturn(kPostedBefore);
            return;
        }
        // Transfers are stored under the register's GUID, so a register posted earlier with a bank
        // account cannot be replaced while its transfer exists. The test must come before the
        // deletions below.
        Stmt transfer(db, "SELECT count(*) FROM przelewy WHERE id_ksiegowania_alt = ?");
        transfer.bind(1, id);
        if (transfer.step() && transfer.integer(0) > 0)
            raiseError(cp("Nie można usunąć faktury ze względu na istniejący przelew"));
        // The earlier number and document override those the caller passed, so a replaced register
        // keeps its place in the numbering.
        number = earlier.value(1);
        document = earlier.value(2);
        const Value old = earlier.value(0);
        // The same key is inserted again further down, so its old entry has to go together with
        // the old register.
        Stmt key(db, "DELETE FROM klucze_obce WHERE id_rejestru_alt = ?");
        key.bind(1, id);
        key.run();
        Stmt remove(db, "DELETE FROM rejestry_zakupu WHERE id_rejestru = ?");
        remove.bind(1, old);
        remove.run();
        replaced = true;
    }
    // The dictionary marks the kinds in its own way: RZK is looked up as "Z", RZW under its own
    // name. The same symbol may thus stand for a different register in each kind.
    const Value dictionary = single(db, "SELECT id_rejestru FROM slownik_rejestrow WHERE id_firmy = ? AND symbol = ? AND rodzaj = ?",
                                    {company, arg("@P_SYMBOL_REJESTRU"), Value(kind == "RZK" ? "Z" : "RZW")});
    if (dictionary.isNull())
        raiseError(cp("Nie odnaleziono w słowniku rejestru o podanym symbolu -> ") + arg("@P_SYMBOL_REJESTRU").asString());

    // Whatever the loader throws is raised again as an error of the procedure, with the loader's
    // text after the prefix.
    datasets::TClientDataSet rows;
    try {
        loadPacketArgument(rows, arg("@P_POZYCJE"));
    } catch (const std::exception& e) {
        raiseError(cp("Błędny pakiet pozycji rejestru -> ") + e.what());
    }
    // Puts the cursor on the first position and leaves it there; the loop that writes the
    // positions starts from it without another First. An empty packet is refused here, before the
    // header is written.
    rows.First();
    if (rows.Eof()) raiseError(cp("Nie można zaksięgować rejestru bez pozycji"));

    // The document: the caller's when it exists, else one that fits by its
    // data (unless a new one is asked for), else a new one.
    const bool newWanted = text::upperAscii(arg("@P_NOWY_DOKUMENT").asString()) == "T";
    // A named GUID without a row leaves this false, and the new document is then created under
    // that very GUID.
    bool exists = !document.isNull() &&
                  !single(db, "SELECT 1 FROM dok_ksieg WHERE id_dokumentu_alt = ?", {document}).isNull();
    if (!exists && !newWanted && document.isNull()) {
        // The lowest document id wins when several fit. A Null currency counts as PLN on both
        // sides of the comparison, so a document without a currency fits a call that names PLN.
        document = single(db,
                          "SELECT id_dokumentu_alt FROM dok_ksieg WHERE id_firmy = ? AND id_mpz IS ? AND symbol = ?"
                          " AND rok = ? AND miesiac = ? AND coalesce(symbol_waluty, 'PLN') = coalesce(?, 'PLN')"
                          " ORDER BY id_dokumentu LIMIT 1",
                          {company, profitCentre, arg("@P_SYMBOL_DOKUMENTU"), arg("@P_ROK_EWIDENCJI"),
                           arg("@P_MIESIAC_EWIDENCJI"), arg("@P_SYMBOL_WALUTY")});
        exists = !document.isNull();
    }
    if (!exists) {
        if (document.isNull()) document = newGuid(db);
        // Documents are numbered within company, symbol, year and month: the first gets 1, and
        // after a highest number of 3 comes 4. Gaps are not filled.
        const Value next = single(db,
                                  "SELECT coalesce(max(numer), 0) + 1 FROM dok_ksieg WHERE id_firmy = ? AND symbol = ?"
                                  " AND rok = ? AND miesiac = ?",
                                  {company, arg("@P_SYMBOL_DOKUMENTU"), arg("@P_ROK_EWIDENCJI"), arg("@P_MIESIAC_EWIDENCJI")});
        Stmt add(db,
                 "INSERT INTO dok_ksieg (id_dokumentu_alt, id_firmy, id_mpz, typ, symbol, data_wystawienia, rok, miesiac,"
                 " numer, nr_obcy, symbol_waluty, kurs, opis) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '', ?, ?, '')");
        const Value& currency = arg("@P_SYMBOL_WALUTY");
        // A missing or empty currency is stored as PLN and a missing rate as 0.
        add.bindAll({document, company, profitCentre, Value(kind), arg("@P_SYMBOL_DOKUMENTU"),
                     arg("@P_DATA_WYSTAWIENIA_DOK"), arg("@P_ROK_EWIDENCJI"), arg("@P_MIESIAC_EWIDENCJI"), next,
                     currency.isNull() || currency.asString().empty() ? Value("PLN") : currency,
                     money(arg("@P_KURS_KSIEG"))});
        add.run();
    }
    // Reached with a number when the caller gave one or the replaced register had one. Otherwise
    // the next number within the dictionary register and fiscal year is taken, starting from 1.
    if (number.isNull())
        number = single(db, "SELECT coalesce(max(numer), 0) + 1 FROM rejestry_zakupu WHERE id_rejestru_slownik IS ? AND id_rok = ?",
                        {dictionary, fiscalYear});

    // The gross account is added to the fiscal year's accounts before the header names it; the
    // loop does the same for the accounts of each position.
    ensureAccount(db, company, fiscalYear, arg("@P_KONTO_BRUTTO"));
    Stmt header(db,
                "INSERT INTO rejestry_zakupu (id_rejestru_alt, rodzaj, id_rok, id_firmy, id_mpz, id_mpk,"
                " id_rejestru_slownik, numer, id_dokumentu_alt, transakcja, wyroznik, korekta, konto, rok, miesiac,"
                " komentarz, data_wystawienia, data_wplywu, termin_zaplaty, kwota, odliczenie_vat, platnosc_od_daty,"
                " waluta, data_odliczenia_vat, sprzedawca, kurs_ksieg, kurs_vat, data_vat_dostawcy, symbol_waluty)"
                " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // The values follow the column list strictly by position. The column waluta takes the amount
    // in foreign currency, while the currency's symbol goes last. Only RZW gets a deduction date,
    // equal to the date of receipt; for RZK it stays Null.
    header.bindAll({id, Value(kind), fiscalYear, company, profitCentre, costCentre, dictionary, number, document,
                    arg("@P_TRANSAKCJA"), arg("@P_WYROZNIK"), arg("@P_KOREKTA"), arg("@P_KONTO_BRUTTO"),
                    arg("@P_ROK_EWIDENCJI"), arg("@P_MIESIAC_EWIDENCJI"), arg("@P_KOMENTARZ"),
                    arg("@P_DATA_WYSTAWIENIA"), arg("@P_DATA_WPLYWU"), arg("@P_TERMIN_ZAPLATY"),
                    money(arg("@P_KWOTA_BRUTTO")), arg("@P_ODLICZENIE_VAT"), arg("@P_PLATNOSC_OD_DATY"),
                    money(arg("@P_WALUTA_BRUTTO")), kind == "RZW" ? arg("@P_DATA_WPLYWU") : Value(),
                    arg("@P_SPRZEDAWCA"), arg("@P_KURS_KSIEG"), arg("@P_KURS_VAT"), arg("@P_DATA_VAT_DOSTAWCY"),
                    arg("@P_SYMBOL_WALUTY")});
    header.run();
    // Read straight after the header's insert, because the next insert changes the last id.
    // Positions and totals refer to the register by this row id, not by its GUID.
    const Value registerKey = Value(db.lastInsertId());
    Stmt key(db, "INSERT INTO klucze_obce (id_klucz_obcy, id_rejestru_alt) VALUES (?, ?)");
    key.bind(1, id).bind(2, id);
    key.run();

    // Goes on from the position where the emptiness check left the cursor, so at least one row is
    // written.
    for (; !rows.Eof(); rows.Next()) {
        // The net account is a field the packet must have, whereas the VAT account may be absent.
        ensureAccount(db, company, fiscalYear, rows.FieldByName("KONTO_NETTO"));
        ensureAccount(db, company, fiscalYear, optionalField(rows, "KONTO_VAT"));
        Stmt add(db,
                 "INSERT INTO pozycje_rejestru_zakupu (id_rejestru, id_pozycji_alt, id_vat, id_firmy, id_mpk_netto,"
                 " id_mpk_vat, symbol_st_vat, konto_netto, kwota_netto, konto_vat, kwota_vat, rok, komentarz,"
                 " komentarz_vat, wyroznik, miesiac_odliczenia, rok_odliczenia, srodki_trwale, towar_usluga,"
                 " vat_odwrocony) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // The position and its VAT entry each get a new GUID, so a reposted register does not keep
        // the old ones. The header's comment fills both comment columns. For RZW the mark is fixed
        // at "B" and the packet's own WYROZNIK is not read.
        add.bindAll({registerKey, newGuid(db), newGuid(db), company,
                     centre(db, company, optionalField(rows, "MPK"), true),
                     centre(db, company, optionalField(rows, "MPK_VAT"), true), optionalField(rows, "SYMBOL_ST_VAT"),
                     rows.FieldByName("KONTO_NETTO"), money(rows.FieldByName("KWOTA_NETTO")),
                     optionalField(rows, "KONTO_VAT"), money(rows.FieldByName("KWOTA_VAT")), arg("@P_ROK_EWIDENCJI"),
                     arg("@P_KOMENTARZ"), arg("@P_KOMENTARZ"),
                     kind == "RZW" ? Value("B") : optionalField(rows, "WYROZNIK"),
                     optionalField(rows, "MIESIAC_ODLICZENIA"), optionalField(rows, "ROK_ODLICZENIA"),
                     optionalField(rows, "SRODKI_TRWALE"), optionalField(rows, "TOWAR_USLUGA"),
                     optionalField(rows, "CZY_VAT_ODWROCONY")});
        add.run();
    }
    // Net and VAT totals are summed from the stored rows, so this must follow the loop: positions
    // of 100.00 and 50.00 net give 150.00. The gross amount stays as the caller passed it and is
    // not compared with the sums. The single bound value serves every ?1.
    Stmt totals(db,
                "UPDATE rejestry_zakupu SET"
                " kwota_netto = (SELECT coalesce(sum(kwota_netto), 0) FROM pozycje_rejestru_zakupu WHERE id_rejestru = ?1),"
                " kwota_vat = (SELECT coalesce(sum(kwota_vat), 0) FROM pozycje_rejestru_zakupu WHERE id_rejestru = ?1)"
                " WHERE id_rejestru = ?1");
    totals.bind(1, registerKey);
    totals.run();

    // The planned transfer of a domestic register from the supplier's account.
    const std::string account = text::trim(arg("@P_RACHUNEK_BANKOWY").asString());
    // An account given with an RZW register, or one of spaces only, plans no transfer and is not
    // checked.
    if (kind == "RZK" && !account.empty()) {
        if (!text::nrbPoprawny(account)) raiseError(cp("Podany rachunek bankowy nie jest poprawny!"));
        // A supplier's account is the same only if the ledger account matches too, so one bank
        // number under two ledger accounts has two rows. IS lets a Null ledger account match a
        // stored Null.
        Value accountId = single(db,
                                 "SELECT id_rachunku_alt FROM rachunki_kontrahentow WHERE id_firmy = ? AND rachunek = ?"
                                 " AND konto_ksiegowe IS ?",
                                 {company, Value(account), arg("@P_KONTO_BRUTTO")});
        if (accountId.isNull()) {
            accountId = newGuid(db);
            Stmt add(db,
                     "INSERT INTO rachunki_kontrahentow (id_rachunku_alt, id_firmy, rachunek, konto_ksiegowe)"
                     " VALUES (?, ?, ?, ?)");
            add.bindAll({accountId, company, Value(account), arg("@P_KONTO_BRUTTO")});
            add.run();
        }
        Stmt add(db, "INSERT INTO przelewy (id_ksiegowania_alt, id_rachunku_alt, realizacja) VALUES (?, ?, 'N')");
        // The register's GUID goes in as the posting id, which is what the check before a
        // replacement looks for.
        add.bind(1, id).bind(2, accountId);
        add.run();
    }
    // Set last, so kPosted or kReposted is answered only after all rows were written.
    call.setReturn(replaced ? kReposted : kPosted);
}

}  // namespace

void registerPurchaseRegisterSingleProcedures(Catalogue& c) {
    // The two procedures are independent: posting a register writes no log row, so a caller that
    // wants one has to call the second procedure itself.
    c.addProcedure("DODAJ_REJESTR_ZAKUPU_HURT", kRegisterParams, postPurchaseRegister);
    c.addProcedure("log_hurt_rejestry_zakupu_dodaj", kLogParams, logPurchaseParameters);
}

}  // namespace dravolen::accountingdb
