// The ordinary posting of an accounting document: one row of a document's
// postings, written by the document postings (bank statements, warehouse
// documents, notes, documents with postings).
#include <span>
#include <string>

#include "accountingdb/procedures/document_postings.h"
#include "accountingdb/procedures/families.h"
#include "platform/text/codepage.h"

namespace dravolen::accountingdb {
namespace {

// Books one posting of an accounting document as a row of ksiegowania. Both registered procedures
// hand their call to addPostingRow with the same column list; it resolves the document's row key,
// runs the checks and inserts last. The check of warehouse keys relies on a list kept in the
// session, so its answer depends on what the same transaction has booked before. The document key
// lookup and the closed-month test also serve procedures that change a posting.
std::string cp(const char* utf8) { return text::utf8ToCp1250(utf8); }

// The order here sets both the column names and the bind positions of the insert. The parameter
// names carry meaning too: addPostingRow picks out ID_KLUCZ_OBCY and the KWOTA_ prefix by text, so
// renaming one changes how its value is treated.
constexpr PostingColumn kPostingColumns[] = {
    {"id_klucz_obcy", "ID_KLUCZ_OBCY"}, {"konto", "KONTO"},         {"kwota_wn", "KWOTA_WN"},
    {"kwota_ma", "KWOTA_MA"},           {"mpk", "MPK"},             {"komentarz", "KOMENTARZ"},
    {"wyroznik", "WYROZNIK"},           {"transakcja", "TRANSAKCJA"}, {"korekta", "KOREKTA"},
    {"termin_zaplaty", "TERMIN_ZAPLATY"}, {"data_wystawienia", "DATA_WYSTAWIENIA"},
    {"id_ksiegowania_rk", "ID_KSIEGOWANIA_RK"}, {"auto", "AUTO"}};

}  // namespace

void addPostingRow(ProcCall& call, const std::string& prefix, std::span<const PostingColumn> columns) {
    const Value& document = call.arg(prefix + "ID_DOKUMENTU_ALT");
    const Value owner = documentKey(call.db(), document);
    if (owner.isNull()) raiseError(cp("Nie odnaleziono dokumentu księgowego ") + document.asString());
    const Value& id = call.arg(prefix + "ID_KSIEGOWANIA_ALT");
    if (id.isNull()) raiseError(cp("Identyfikator księgowania jest wymagany"));
    // The key is checked only when the column list passed in holds ID_KLUCZ_OBCY; a list without
    // it skips the check.
    for (const PostingColumn& c : columns)
        if (std::string(c.param) == "ID_KLUCZ_OBCY")
            refuseWarehouseKeyBookedElsewhere(call, owner, call.arg(prefix + c.param));
    // Looks through the postings of all documents, so an identifier used under another document is
    // refused as well.
    Stmt exists(call.db(), "SELECT count(*) FROM ksiegowania WHERE id_ksiegowania_alt = ?");
    exists.bind(1, id);
    if (exists.step() && exists.integer(0) > 0)
        raiseError(cp("Księgowanie o identyfikatorze ") + id.asString() + cp(" już istnieje"));
    std::string names = "id_ksiegowania_alt, id_dokumentu", values = "?, ?";
    for (const PostingColumn& c : columns) {
        // A prefix test: KWOTA_WN gives "coalesce(?, 0)", KONTO a plain "?". Either way the column
        // takes exactly one placeholder, which keeps the numbering below simple.
        const bool amount = std::string(c.param).rfind("KWOTA_", 0) == 0;
        names += std::string(", ") + c.column;
        values += amount ? ", coalesce(?, 0)" : ", ?";
    }
    Stmt add(call.db(), "INSERT INTO ksiegowania (" + names + ") VALUES (" + values + ")");
    // Binding must follow the order of the names: the identifier is 1, the document 2, and the
    // columns start at 3, so with kPostingColumns KWOTA_WN is 5 and AUTO 15.
    int position = 0;
    add.bind(++position, id);
    add.bind(++position, owner);
    for (const PostingColumn& c : columns) add.bind(++position, call.arg(prefix + c.param));
    add.run();
}

void refuseWarehouseKeyBookedElsewhere(ProcCall& call, const Value& documentKey, const Value& key) {
    if (key.isNull()) return;
    // No row here means the document is not of type DP, and its key is left unchecked.
    Stmt document(call.db(), "SELECT id_firmy, id_mpz FROM dok_ksieg WHERE id_dokumentu = ? AND typ = 'DP'");
    document.bind(1, documentKey);
    if (!document.step()) return;
    const Value company = document.value(0), centre = document.value(1);
    SessionContext& session = call.session();
    // The remembered keys hold for one transaction only. Without this reset, a key booked by an
    // earlier transaction would pass as if the current one had booked it.
    if (session.warehouseKeysTransaction != session.transaction) {
        session.warehouseKeys.clear();
        session.warehouseKeysTransaction = session.transaction;
    }
    const std::string entry = key.asString() + "|" + company.debugText() + "|" + centre.debugText();
    // Lets one booking spread over several rows. The first posting of a key finds no row and is
    // remembered; the second would count the first as a duplicate, but returns here. In a later
    // transaction the list is empty, and the count of 2 refuses the key.
    for (const std::string& k : session.warehouseKeys)
        if (k == entry) return;
    // IS matches Null with Null, where "=" would match nothing, so documents without a profit
    // centre still collide with each other.
    Stmt booked(call.db(),
                "SELECT count(*) FROM ksiegowania k JOIN dok_ksieg d ON d.id_dokumentu = k.id_dokumentu"
                " WHERE d.typ = 'DP' AND k.id_klucz_obcy = ? AND d.id_firmy IS ? AND d.id_mpz IS ?");
    booked.bindAll({key, company, centre});
    if (booked.step() && booked.integer(0) > 0)
        raiseError("Violation of UNIQUE KEY constraint 'UQ_KSIEGOWANIA_DM_KLUCZ'. Cannot insert duplicate key in "
                   "object 'dbo.KSIEGOWANIA'. The duplicate key value is (" + key.asString() + ", " +
                   company.debugText() + ", " + centre.debugText() + ").");
    session.warehouseKeys.push_back(entry);
}

// A Null identifier also gives Null, since "=" matches no row for it.
Value documentKey(Db& db, const Value& documentAlt) {
    Stmt find(db, "SELECT id_dokumentu FROM dok_ksieg WHERE id_dokumentu_alt = ?");
    find.bind(1, documentAlt);
    return find.step() ? find.value(0) : Value();
}

// A year or month with no row in rok or rok_miesiace drops out of the joins, so the count is 0 and
// the month passes as open.
bool inClosedMonth(Db& db, const Value& documentKey) {
    Stmt find(db,
              "SELECT count(*) FROM dok_ksieg d JOIN rok r ON r.id_firmy = d.id_firmy AND r.rok = d.rok"
              " JOIN rok_miesiace m ON m.id_rok = r.id_rok AND m.miesiac = d.miesiac"
              " WHERE d.id_dokumentu = ? AND m.zamkniety <> 0");
    find.bind(1, documentKey);
    return find.step() && find.integer(0) > 0;
}

void registerDocumentPostingProcedures(Catalogue& c) {
    // The "@" prefix joined to a column's parameter must give a name declared here, as KWOTA_WN
    // gives @KWOTA_WN.
    c.addProcedure("API_DODAJ_KSIEGOWANIE",
                   "@ID_DOKUMENTU_ALT guid, @ID_KSIEGOWANIA_ALT guid, @KONTO str(25), @KWOTA_WN dec(18,2),"
                   " @KWOTA_MA dec(18,2), @MPK str(10), @KOMENTARZ str(30), @WYROZNIK str(5), @TRANSAKCJA str(40),"
                   " @KOREKTA str(40), @TERMIN_ZAPLATY datetime, @DATA_WYSTAWIENIA datetime, @ID_KSIEGOWANIA_RK guid,"
                   " @ID_KLUCZ_OBCY guid, @AUTO str(5)",
                   [](ProcCall& call) { addPostingRow(call, "@", kPostingColumns); });
    // The opening balance's posting: the same row, with the same parameters.
    c.addProcedure("API_DODAJ_KSIEGOWANIE_BA",
                   "@ID_DOKUMENTU_ALT guid, @ID_KSIEGOWANIA_ALT guid, @KONTO str(25), @KWOTA_WN dec(18,2),"
                   " @KWOTA_MA dec(18,2), @MPK str(10), @KOMENTARZ str(30), @WYROZNIK str(5), @TRANSAKCJA str(20),"
                   " @KOREKTA str(20), @TERMIN_ZAPLATY datetime, @DATA_WYSTAWIENIA datetime, @ID_KSIEGOWANIA_RK guid,"
                   " @ID_KLUCZ_OBCY guid, @AUTO str(5)",
                   [](ProcCall& call) { addPostingRow(call, "@", kPostingColumns); });
}

}  // namespace dravolen::accountingdb
