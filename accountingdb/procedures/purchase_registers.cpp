// The purchase registers (RZK domestic, RZW intra-Community) with their
// positions, the document lookups of the purchase posting, the suppliers'
// bank accounts and the planned transfers. Each procedure declares the
// union of its components' parameter lists, the widest size of each.
#include <string>
#include <utility>
#include <vector>

#include "accountingdb/procedures/document_postings.h"
#include "accountingdb/procedures/families.h"
#include "accountingdb/procedures/register_rows.h"
#include "platform/text/codepage.h"
#include "platform/text/iban.h"

namespace dravolen::accountingdb {
namespace {

// Error texts are UTF-8 literals here but are raised in code page 1250. Parameter values appended
// to a message are joined after the conversion and do not pass through it.
std::string cp(const char* utf8) { return text::utf8ToCp1250(utf8); }

// Expects a count query with its parameters already bound and consumes its row; no row and a count
// of 0 both answer false.
bool found(Stmt& query) { return query.step() && query.integer(0) > 0; }

// The names must match the parameters in kHeaderColumns and kHeaderColumnsRZK, since insertFrom
// fetches each argument by name.
constexpr const char* kHeaderRZK =
    "@ID_REJESTRU_ALT guid, @ID_ROK int, @ID_DOKUMENTU_ALT guid, @ID_KSIEGOWANIA_ALT guid, @ID_MPZ dec(10), "
    "@ID_MPK dec(10), @ID_FIRMY dec(10), @ID_REJESTRU_SLOWNIK dec(10), @NUMER dec(10) io, @TRANSAKCJA str(40), "
    "@WYROZNIK str(5), @KOREKTA str(40), @KONTO str(25), @ROK dec(4), @MIESIAC dec(2), @KOMENTARZ str(90), "
    "@DATA_WYSTAWIENIA datetime, @DATA_WPLYWU datetime, @TERMIN_ZAPLATY datetime, @KWOTA dec(18,2), "
    "@ODLICZENIE_VAT str(20), @PLATNOSC_OD_DATY str(30), @P_ID_MPK_KOSZTOW dec(10), @P_WALUTA dec(18,2), "
    "@P_KURS_KSIEG dec(19), @P_KURS_VAT dec(19), @P_DATA_SPRZEDAZY_ZEW datetime, @P_KJ_NIP str(12), "
    "@P_KJ_NAZWA str(70), @P_KJ_ADRES str(100), @P_ODSWIEZYC bit io, @P_DATA_VAT_DOSTAWCY datetime";
// Several texts are narrower than in the RZK list, such as @KOMENTARZ with 30 characters against
// 90, and the currency amount comes as @WALUTA, not @P_WALUTA.
constexpr const char* kHeaderRZW =
    "@ID_REJESTRU_ALT guid, @ID_ROK int, @ID_DOKUMENTU_ALT guid, @ID_KSIEGOWANIA_ALT guid, @ID_MPZ dec(10), "
    "@ID_MPK dec(10), @ID_FIRMY dec(10), @ID_REJESTRU_SLOWNIK dec(10), @NUMER dec(10) io, @TRANSAKCJA str(20), "
    "@WYROZNIK str(5), @KOREKTA str(20), @KONTO str(25), @ROK dec(4), @MIESIAC dec(2), @KOMENTARZ str(30), "
    "@DATA_WYSTAWIENIA datetime, @DATA_WPLYWU datetime, @TERMIN_ZAPLATY datetime, @KWOTA dec(18,2), "
    "@WALUTA dec(18,2), @PLATNOSC_OD_DATY str(30), @ODLICZENIE_VAT str(20), @DATA_ODLICZENIA_VAT datetime";
constexpr const char* kPositionRZK =
    "@ID_POZYCJI_ALT guid, @ID_ROK int, @ID_VAT guid, @ID_REJESTRU_ALT guid, @ID_MPK dec(10), @ID_FIRMY dec(10), "
    "@ID_MPK_VAT dec(10), @SYMBOL_ST_VAT str(4), @KONTO_NETTO str(25), @KWOTA_NETTO dec(18,2), @KONTO_VAT str(25), "
    "@KWOTA_VAT dec(18,2), @ROK dec(4), @KOMENTARZ str(90), @KOMENTARZ_VAT str(90), @WYROZNIK str(5), "
    "@MIESIAC_ODLICZENIA dec(2), @ROK_ODLICZENIA dec(4), @SRODKI_TRWALE str(1), @P_ID_BRUTTO_ALT guid io, "
    "@P_KONTO_TYTULY str(25) io, @P_WALUTA_NETTO dec(18,2), @P_WALUTA_VAT dec(18,2), @P_RODZAJ str(1), "
    "@P_ID_POZA_REJ guid, @P_WYPOSAZENIE str(1), @P_TRANSAKCJA str(40), @P_NISKOWARTOSCIOWY bit, "
    "@P_VAT_ROZLICZA_NABYWCA bit";
constexpr const char* kPositionRZW =
    "@ID_POZYCJI_ALT guid, @ID_ROK int, @ID_VAT guid, @ID_REJESTRU_ALT guid, @ID_MPK dec(10), @ID_FIRMY dec(10), "
    "@ID_MPK_VAT dec(10), @SYMBOL_ST_VAT str(4), @KONTO_NETTO str(25), @KWOTA_NETTO dec(18,2), @KONTO_VAT str(25), "
    "@KWOTA_VAT dec(18,2), @ROK dec(4), @KOMENTARZ str(30), @KOMENTARZ_VAT str(30), @SRODKI_TRWALE str(1), "
    "@WYROZNIK str(5), @P_TOWAR_USLUGA str(1)";

// Used for both kinds, so each parameter named here has to be declared in both header lists. The
// columns numer and kwota are left out because addHeader supplies them as fixed values; adding
// them here would name them twice in the INSERT.
const Columns kHeaderColumns = {
    {"id_rejestru_alt", "@ID_REJESTRU_ALT"},
    {"id_rok", "@ID_ROK"},
    {"id_dokumentu_alt", "@ID_DOKUMENTU_ALT"},
    {"id_ksiegowania_alt", "@ID_KSIEGOWANIA_ALT"},
    {"id_mpz", "@ID_MPZ"},
    {"id_mpk", "@ID_MPK"},
    {"id_firmy", "@ID_FIRMY"},
    {"id_rejestru_slownik", "@ID_REJESTRU_SLOWNIK"},
    {"transakcja", "@TRANSAKCJA"},
    {"wyroznik", "@WYROZNIK"},
    {"korekta", "@KOREKTA"},
    {"konto", "@KONTO"},
    {"rok", "@ROK"},
    {"miesiac", "@MIESIAC"},
    {"komentarz", "@KOMENTARZ"},
    {"data_wystawienia", "@DATA_WYSTAWIENIA"},
    {"data_wplywu", "@DATA_WPLYWU"},
    {"termin_zaplaty", "@TERMIN_ZAPLATY"},
    {"odliczenie_vat", "@ODLICZENIE_VAT"},
    {"platnosc_od_daty", "@PLATNOSC_OD_DATY"},
};
// Parameters that only the RZK list declares. The column waluta is also filled for RZW, but from a
// differently named parameter, so it cannot move into the shared list.
const Columns kHeaderColumnsRZK = {
    {"id_mpk_kosztow", "@P_ID_MPK_KOSZTOW"}, {"waluta", "@P_WALUTA"},       {"kurs_ksieg", "@P_KURS_KSIEG"},
    {"kurs_vat", "@P_KURS_VAT"},             {"data_sprzedazy_zew", "@P_DATA_SPRZEDAZY_ZEW"},
    {"kj_nip", "@P_KJ_NIP"},                 {"kj_nazwa", "@P_KJ_NAZWA"},   {"kj_adres", "@P_KJ_ADRES"},
    {"data_vat_dostawcy", "@P_DATA_VAT_DOSTAWCY"},
};
const Columns kHeaderColumnsRZW = {{"waluta", "@WALUTA"}, {"data_odliczenia_vat", "@DATA_ODLICZENIA_VAT"}};

// The register header of one kind, in the accounting document it names. A
// register without a number gets the next one of its register and fiscal
// year, handed back in @NUMER.
void addHeader(ProcCall& call, const char* kind) {
    // Runs before anything is numbered or written: it refuses a Null identifier, one already
    // present in the table, and an accounting document that is not in dok_ksieg.
    checkNewHeader(call, "rejestry_zakupu");
    // headerNumber compares the year with IS, so without this check a Null year would be accepted
    // and such registers would be numbered in a series of their own.
    if (call.arg("@ID_ROK").isNull()) raiseError(cp("Rok obrotowy rejestru jest wymagany"));
    // Has to be taken before the insert, as it is the highest stored number plus one: after 41
    // comes 42, and an empty series starts at 1. The series is set by id_rejestru_slownik and
    // id_rok, not by kind, so RZK and RZW rows sharing both also share the numbering. A number
    // given by the caller is used as it is.
    const Value number = headerNumber(call, "rejestry_zakupu", "id_rok", "@ID_ROK");
    Columns columns = kHeaderColumns;
    // Any kind other than "RZK" takes the RZW columns, so a third kind would need its own branch
    // here and in addPosition.
    for (const auto& c : std::string(kind) == "RZK" ? kHeaderColumnsRZK : kHeaderColumnsRZW) columns.push_back(c);
    // A Null gross amount is stored as 0. compareRegister also reads a Null @KWOTA as 0, so a
    // register posted without an amount still agrees with a call that gives none.
    const Value gross = call.arg("@KWOTA");
    // The kind goes into rodzaj, which the deletion, the comparison and addPositionRow later test.
    // The net and VAT totals are not set here; addPositionRow adds to them, so the table has to
    // start them at a value other than Null, because Null plus an amount stays Null.
    insertFrom(call, "rejestry_zakupu", columns,
               {{"rodzaj", Value(kind)}, {"numer", number}, {"kwota", gross.isNull() ? Value(0) : gross}});
    call.setOutput("@NUMER", number);
    // Only the RZK list declares this parameter; its incoming value is handed back unchanged.
    if (std::string(kind) == "RZK") call.setOutput("@P_ODSWIEZYC", call.arg("@P_ODSWIEZYC"));
}

// The net profit centre comes from plain @ID_MPK, while the VAT one has its own parameter. The
// columns id_rejestru, kwota_netto and kwota_vat are missing because addPositionRow supplies them,
// with Null amounts turned into 0.
const Columns kPositionColumns = {
    {"id_pozycji_alt", "@ID_POZYCJI_ALT"}, {"id_vat", "@ID_VAT"},
    {"id_mpk_netto", "@ID_MPK"},           {"id_firmy", "@ID_FIRMY"},
    {"id_mpk_vat", "@ID_MPK_VAT"},         {"symbol_st_vat", "@SYMBOL_ST_VAT"},
    {"konto_netto", "@KONTO_NETTO"},       {"konto_vat", "@KONTO_VAT"},
    {"rok", "@ROK"},                       {"komentarz", "@KOMENTARZ"},
    {"komentarz_vat", "@KOMENTARZ_VAT"},   {"wyroznik", "@WYROZNIK"},
    {"srodki_trwale", "@SRODKI_TRWALE"},
};
const Columns kPositionColumnsRZK = {
    {"miesiac_odliczenia", "@MIESIAC_ODLICZENIA"},
    {"rok_odliczenia", "@ROK_ODLICZENIA"},
    {"id_brutto_alt", "@P_ID_BRUTTO_ALT"},
    {"konto_tytuly", "@P_KONTO_TYTULY"},
    {"waluta_netto", "@P_WALUTA_NETTO"},
    {"waluta_vat", "@P_WALUTA_VAT"},
    {"rodzaj", "@P_RODZAJ"},
    {"id_poza_rej", "@P_ID_POZA_REJ"},
    {"wyposazenie", "@P_WYPOSAZENIE"},
    {"transakcja", "@P_TRANSAKCJA"},
    {"niskowartosciowy", "@P_NISKOWARTOSCIOWY"},
    {"vat_rozlicza_nabywca", "@P_VAT_ROZLICZA_NABYWCA"},
};
const Columns kPositionColumnsRZW = {{"towar_usluga", "@P_TOWAR_USLUGA"}};

// One position of a register of the kind.
void addPosition(ProcCall& call, const char* kind) {
    Columns columns = kPositionColumns;
    for (const auto& c : std::string(kind) == "RZK" ? kPositionColumnsRZK : kPositionColumnsRZW) columns.push_back(c);
    // Refuses a register that does not exist or is of another kind, then inserts the row and
    // raises the register's totals. A position of 100.00 net and 23.00 VAT takes totals of 200.00
    // and 46.00 to 300.00 and 69.00. The totals are only added to, so a position changed by other
    // means has to adjust them as well.
    addPositionRow(call, "rejestry_zakupu", "pozycje_rejestru_zakupu", columns, kind);
    if (std::string(kind) == "RZK") {
        // Both are input and output parameters of the RZK list alone, and go back with the values
        // they came in with.
        call.setOutput("@P_ID_BRUTTO_ALT", call.arg("@P_ID_BRUTTO_ALT"));
        call.setOutput("@P_KONTO_TYTULY", call.arg("@P_KONTO_TYTULY"));
    }
}

// Deletes the register of the kind (and of the fiscal year, when one is
// given) with its positions and frees its key; answers its number and
// document, both Null when there is no such register.
void deleteRegister(ProcCall& call, const char* kind) {
    // A Null year switches the year condition off. The kind always counts, so an RZW register
    // asked for through the RZK deletion is treated as not found.
    Stmt find(call.db(),
              "SELECT id_rejestru, id_rejestru_alt, numer, id_dokumentu_alt FROM rejestry_zakupu"
              " WHERE id_rejestru_alt = ?1 AND rodzaj = ?2 AND (?3 IS NULL OR id_rok = ?3)");
    find.bind(1, call.arg("@ID_REJESTRU_ALT")).bind(2, Value(kind)).bind(3, call.arg("@ID_ROK"));
    if (!find.step()) {
        // A missing register is an answer, not an error, so deleting the same one twice gives Null
        // outputs the second time.
        call.setOutput("@NUMER_REJESTRU", Value());
        call.setOutput("@ID_DOKUMENTU_ALT", Value());
        return;
    }
    // Two keys are needed: klucze_obce refers to the register by its external identifier, while
    // the register row is deleted by its internal id_rejestru.
    const Value id = find.value(0), alt = find.value(1);
    call.setOutput("@NUMER_REJESTRU", find.value(2));
    call.setOutput("@ID_DOKUMENTU_ALT", find.value(3));
    Stmt key(call.db(), "DELETE FROM klucze_obce WHERE id_rejestru_alt = ?");
    key.bind(1, alt);
    key.run();
    // No statement here names pozycje_rejestru_zakupu, so the positions go only through what the
    // schema ties to this delete.
    Stmt remove(call.db(), "DELETE FROM rejestry_zakupu WHERE id_rejestru = ?");
    remove.bind(1, id);
    remove.run();
}

// 1: the register agrees; -1: its transaction, account or gross amount
// differ; -2: the totals of its positions differ; 0: not posted.
void compareRegister(ProcCall& call, const char* kind, bool withYear) {
    const Value none;
    // The row has two columns, header agreement and totals agreement, in the order
    // comparisonAnswer reads them. Null texts equal empty ones and letter case is ignored. Amounts
    // are compared as rounded hundredths, so 123.45 becomes 12345 on both sides and floating-point
    // noise makes no difference.
    Stmt find(call.db(),
              "SELECT coalesce(r.transakcja, '') = coalesce(?3, '') COLLATE PL_CI"
              "   AND coalesce(r.konto, '') = coalesce(?4, '') COLLATE PL_CI"
              "   AND round(r.kwota * 100) = round(coalesce(?5, 0) * 100),"
              "       round(r.kwota_netto * 100) = round(coalesce(?6, 0) * 100)"
              "   AND round(r.kwota_vat * 100) = round(coalesce(?7, 0) * 100)"
              "  FROM rejestry_zakupu r"
              " WHERE r.id_rejestru_alt = ?1 AND r.rodzaj = ?2 AND (?8 IS NULL OR r.id_rok = ?8)");
    find.bind(1, call.arg("@ID_REJESTRU_ALT")).bind(2, Value(kind));
    find.bind(3, call.arg("@TRANSAKCJA")).bind(4, call.arg("@KONTO")).bind(5, call.arg("@KWOTA"));
    find.bind(6, call.arg("@KWOTA_NETTO")).bind(7, call.arg("@KWOTA_VAT"));
    // The RZW comparison declares no @ID_ROK, so it must not be read there; the Null bound instead
    // lifts the year condition.
    find.bind(8, withYear ? call.arg("@ID_ROK") : none);
    // The header is judged first, so a register whose header and totals both differ answers -1,
    // not -2.
    call.setReturn(comparisonAnswer(find));
}

// The accounting documents of a company, profit centre, symbol, period and
// foreign number: @ILOSC their count, @ID_DOKUMENTU_ALT the caller's
// document when it is one of them, else the oldest (Null when there is
// none).
void returnDocumentByForeignNumber(ProcCall& call) {
    // The profit centre is compared with IS, so Null finds documents without one, and a missing
    // foreign number equals an empty one. A Null company, symbol, year or month finds nothing. The
    // order by id_dokumentu decides which document counts as the first.
    Stmt find(call.db(),
              "SELECT id_dokumentu_alt FROM dok_ksieg WHERE id_firmy = ? AND id_mpz IS ?"
              " AND symbol = ? AND rok = ? AND miesiac = ? AND coalesce(nr_obcy, '') = coalesce(?, '')"
              " ORDER BY id_dokumentu");
    find.bindAll({call.arg("@ID_FIRMY"), call.arg("@ID_MPZ"), call.arg("@SYMBOL_DOKUMENTU"), call.arg("@ROK"),
                  call.arg("@MIESIAC"), call.arg("@NR_OBCY")});
    // Reads all rows to count them. With A, B and C found, asking for B gives B and 3, while
    // asking for an unlisted X gives A and 3. The caller's identifier has to be read here, before
    // the same parameter is overwritten as output.
    const FoundDocument chosen = chooseDocument(find, call.arg("@ID_DOKUMENTU_ALT"));
    call.setOutput("@ID_DOKUMENTU_ALT", chosen.id);
    call.setOutput("@ILOSC", Value(chosen.count));
}

// 1: the document exists and fits the company, profit centre, symbol and
// period; 2: it exists but belongs elsewhere; 0: there is no such document.
void checkDocumentFits(ProcCall& call) {
    // The conditions stand in the select list, not in WHERE, so a document that does not fit still
    // gives a row; that is what separates 2 from 0. A document differing only in its month answers
    // 2.
    Stmt find(call.db(),
              "SELECT id_firmy = ?2 AND id_mpz IS ?3 AND symbol = ?4 COLLATE PL_CI AND rok = ?5 AND miesiac = ?6"
              "  FROM dok_ksieg WHERE id_dokumentu_alt = ?1");
    find.bindAll({call.arg("@ID_DOKUMENTU_ALT"), call.arg("@ID_FIRMY"), call.arg("@ID_MPZ"),
                  call.arg("@SYMBOL_DOKUMENTU"), call.arg("@ROK"), call.arg("@MIESIAC")});
    if (!find.step())
        call.setReturn(0);
    else
        call.setReturn(find.integer(0) == 1 ? 1 : 2);
}

// 1 when a transfer is planned or made for the register, 0 otherwise.
void checkTransfer(ProcCall& call) {
    // The key is the booking identifier that addTransfer stores, not the register's own. The
    // column realizacja is not tested, so planned and completed transfers count alike.
    Stmt find(call.db(), "SELECT count(*) FROM przelewy WHERE id_ksiegowania_alt = ?");
    find.bind(1, call.arg("@ID_KSIEGOWANIA_ALT"));
    call.setReturn(found(find) ? 1 : 0);
}

// The supplier's account of the company and booking account: found, or
// added when the number is a valid NRB (@DODANO_RACHUNEK "T"); a number
// that is not one is refused.
void checkSupplierAccount(ProcCall& call) {
    // The trimmed number is the one checked, searched for and stored, so surrounding blanks do not
    // lead to a second row for the same account.
    const std::string number = text::trim(call.arg("@RACHUNEK").asString());
    if (!text::nrbPoprawny(number)) raiseError(cp("Niepoprawny numer rachunku bankowego: ") + number);
    // An account is known only for the same company, number and booking account. The same number
    // under another booking account gets its own row, and IS lets a Null booking account match a
    // stored Null.
    Stmt find(call.db(),
              "SELECT id_rachunku_alt FROM rachunki_kontrahentow WHERE id_firmy = ? AND rachunek = ?"
              " AND konto_ksiegowe IS ?");
    find.bindAll({call.arg("@ID_FIRMY"), Value(number), call.arg("@KONTO_KSIEGOWE")});
    if (find.step()) {
        call.setOutput("@ID_RACHUNKU", find.value(0));
        call.setOutput("@DODANO_RACHUNEK", Value("N"));
        return;
    }
    // Builds an upper-case GUID in braces from 16 random bytes. The 13th and 17th hex digits are
    // skipped and replaced by 4 and 8, the version and variant marks of a random GUID. For
    // example, 0123456789ABCDEF0123456789ABCDEF becomes {01234567-89AB-4DEF-8123-456789ABCDEF}.
    Stmt make(call.db(),
              "SELECT '{' || upper(substr(h, 1, 8) || '-' || substr(h, 9, 4) || '-4' || substr(h, 14, 3) || '-8'"
              " || substr(h, 18, 3) || '-' || substr(h, 21, 12)) || '}' FROM (SELECT hex(randomblob(16)) AS h)");
    make.step();
    // Read once and used for both the new row and the output; running the query again would give a
    // different identifier.
    const Value id = make.value(0);
    Stmt add(call.db(),
             "INSERT INTO rachunki_kontrahentow (id_rachunku_alt, id_firmy, rachunek, konto_ksiegowe) VALUES (?, ?, ?, ?)");
    add.bindAll({id, call.arg("@ID_FIRMY"), Value(number), call.arg("@KONTO_KSIEGOWE")});
    add.run();
    call.setOutput("@ID_RACHUNKU", id);
    call.setOutput("@DODANO_RACHUNEK", Value("T"));
}

// A transfer planned for the register from the supplier's account.
void addTransfer(ProcCall& call) {
    const Value& account = call.arg("@P_ID_RACHUNKU");
    Stmt known(call.db(), "SELECT count(*) FROM rachunki_kontrahentow WHERE id_rachunku_alt = ?");
    known.bind(1, account);
    // A Null account is refused too, because comparing with = Null matches no row.
    if (!found(known)) raiseError(cp("Nie odnaleziono rachunku bankowego ") + account.asString());
    // Earlier transfers of the same booking are not looked for here; a caller that wants to avoid
    // a second one asks checkTransfer first.
    Stmt add(call.db(),
             "INSERT INTO przelewy (id_ksiegowania_alt, id_rachunku_alt, planowany_termin_platnosci, realizacja)"
             " VALUES (?, ?, ?, ?)");
    add.bindAll({call.arg("@P_ID_KSIEGOWANIA_ALT"), account, call.arg("@P_PLANOWANY_TERMIN_PLATNOSCI"),
                 call.arg("@P_REALIZACJA")});
    add.run();
}

// The seller of a register, sales or purchase, named by its identifier.
void completeSeller(ProcCall& call) {
    int changed = 0;
    // The identifier does not tell which kind of register it belongs to, so both tables are tried.
    // Although the parameter is named for a document, it is matched against id_rejestru_alt.
    for (const char* sql : {"UPDATE rejestry_zakupu SET sprzedawca = ? WHERE id_rejestru_alt = ?",
                            "UPDATE rejestry_sprzedazy SET sprzedawca = ? WHERE id_rejestru_alt = ?"}) {
        Stmt update(call.db(), sql);
        update.bind(1, call.arg("@P_SPRZEDAWCA")).bind(2, call.arg("@P_ID_DOKUMENTU_ALT"));
        update.run();
        // Has to be read straight after each update, because the next statement replaces the
        // count.
        changed += call.db().changes();
    }
    // The warehouse is tried only when neither register table had a matching row, and the call is
    // refused only when that fails as well.
    if (changed == 0 && !recordWarehouseSeller(call.db(), call.arg("@P_ID_DOKUMENTU_ALT"), call.arg("@P_SPRZEDAWCA")))
        raiseError(cp("Nie odnaleziono rejestru ") + call.arg("@P_ID_DOKUMENTU_ALT").asString());
}

}  // namespace

void registerPurchaseRegisterProcedures(Catalogue& c) {
    // Both deletions share this list; the last two parameters carry the answers of deleteRegister
    // back to the caller.
    constexpr const char* kDeletion =
        "@ID_REJESTRU_ALT guid, @ID_ROK int, @NUMER_REJESTRU dec(10) io, @ID_DOKUMENTU_ALT guid io";
    c.addProcedure("USUN_REJESTR_ZAKUPU", kDeletion, [](ProcCall& call) { deleteRegister(call, "RZK"); });
    c.addProcedure("USUN_REJESTR_ZAKUPU_WEW", kDeletion, [](ProcCall& call) { deleteRegister(call, "RZW"); });
    c.addProcedure("API_SPRAWDZ_REJESTR_ZAK",
                   "@ID_REJESTRU_ALT guid, @ID_ROK int, @TRANSAKCJA str(20), @KONTO str(25), @KWOTA dec(18,2), "
                   "@KWOTA_NETTO dec(18,2), @KWOTA_VAT dec(18,2)",
                   [](ProcCall& call) { compareRegister(call, "RZK", true); });
    c.addProcedure("API_SPRAWDZ_REJESTR_ZAK_UE",
                   "@ID_REJESTRU_ALT guid, @TRANSAKCJA str(20), @KONTO str(25), @KWOTA dec(18,2), "
                   "@KWOTA_NETTO dec(18,2), @KWOTA_VAT dec(18,2)",
                   [](ProcCall& call) { compareRegister(call, "RZW", false); });
    // The parameter list and the kind in the lambda belong together: addHeader picks its extra
    // columns by the kind and reads them by name, so pairing one kind with the other's list would
    // ask for undeclared parameters.
    c.addProcedure("DODAJ_REJESTR_ZAKUPU", kHeaderRZK, [](ProcCall& call) { addHeader(call, "RZK"); });
    c.addProcedure("DODAJ_REJESTR_ZAKUPU_WEW", kHeaderRZW, [](ProcCall& call) { addHeader(call, "RZW"); });
    c.addProcedure("DODAJ_POZYCJE_REJESTRU_ZAKUPU", kPositionRZK, [](ProcCall& call) { addPosition(call, "RZK"); });
    c.addProcedure("DODAJ_POZYCJE_REJESTRU_ZAKUPU_WEW", kPositionRZW,
                   [](ProcCall& call) { addPosition(call, "RZW"); });
    c.addProcedure("API_ZWROC_DOKUMENT_NR_OBCY",
                   "@ID_FIRMY dec(10), @ID_MPZ dec(10), @SYMBOL_DOKUMENTU str(4), @DATA_WYSTAWIENIA datetime, "
                   "@ROK dec(4), @MIESIAC dec(2), @NR_OBCY str(10), @ID_DOKUMENTU_ALT guid io, @ILOSC int io",
                   returnDocumentByForeignNumber);
    c.addProcedure("API_SPRAWDZ_DOKUMENT_2",
                   "@ID_DOKUMENTU_ALT guid, @ID_FIRMY dec(10), @ID_MPZ dec(10), @SYMBOL_DOKUMENTU str(4), "
                   "@DATA_WYSTAWIENIA datetime, @ROK dec(4), @MIESIAC dec(2)",
                   checkDocumentFits);
    c.addProcedure("API_SPRAWDZ_PRZELEW", "@ID_KSIEGOWANIA_ALT guid", checkTransfer);
    c.addProcedure("API_SPRAWDZ_RACHUNEK_BANKOWY_KTH",
                   "@ID_FIRMY dec(10), @RACHUNEK str(40), @KONTO_KSIEGOWE str(25), @ID_RACHUNKU guid out, "
                   "@DODANO_RACHUNEK str(1) out",
                   checkSupplierAccount);
    c.addProcedure("API_DODAJ_PRZELEW",
                   "@P_ID_KSIEGOWANIA_ALT guid, @P_ID_RACHUNKU guid, @P_PLANOWANY_TERMIN_PLATNOSCI datetime, "
                   "@P_REALIZACJA str(1)",
                   addTransfer);
    c.addProcedure("API_UZUPELNIJ_SPRZEDAWCE", "@P_ID_DOKUMENTU_ALT guid, @P_SPRZEDAWCA str(30)", completeSeller);
}

}  // namespace dravolen::accountingdb
