// The shared checks and lookups of the posting methods: database settings,
// the foreign-key check, the document dictionary and accounting documents.
#include <string>

#include "accountingdb/procedures/document_postings.h"
#include "accountingdb/procedures/families.h"
#include "platform/text/codepage.h"

namespace dravolen::accountingdb {
namespace {

bool exists(Stmt& query) { return query.step() && query.integer(0) > 0; }

// The value of a named setting: the company's own row before the
// company-wide one, a profit centre's own row (when one is asked for)
// before the rows of no profit centre; within the asked group when given.
void readSetting(ProcCall& call) {
    Stmt find(call.db(),
              "SELECT wartosc FROM ustawienia"
              " WHERE nazwa = ?1"
              "   AND (id_firmy = ?2 OR id_firmy IS NULL)"
              "   AND (?3 IS NULL OR grupa = ?3 COLLATE PL_CI)"
              "   AND (id_mpz IS NULL OR id_mpz = ?4)"
              " ORDER BY id_firmy IS NULL, id_mpz IS NULL, id LIMIT 1");
    find.bind(1, call.arg("@NAZWA")).bind(2, call.arg("@ID_FIRMY"));
    find.bind(3, call.arg("@GRUPA")).bind(4, call.arg("@ID_MPZ"));
    if (find.step()) {
        call.setOutput("@WARTOSC", find.value(0));
        call.setReturn(0);
    } else {
        call.setOutput("@WARTOSC", Value());
        call.setReturn(1);
    }
}

// 1 when the key is posted for the profit centre and company, 0 otherwise.
void checkForeignKey(ProcCall& call) {
    // A purchase register records its key without profit centre and
    // company: the register itself carries them.
    Stmt find(call.db(),
              "SELECT count(*) FROM klucze_obce k WHERE k.id_klucz_obcy = ?1"
              " AND ((k.mpz = ?2 AND k.id_firmy = ?3)"
              "   OR (k.mpz IS NULL AND k.id_firmy IS NULL AND EXISTS (SELECT 1 FROM rejestry_zakupu r"
              "       JOIN mpz z ON z.id_mpz = r.id_mpz WHERE r.id_rejestru_alt = k.id_rejestru_alt"
              "       AND z.symbol = ?2 AND r.id_firmy = ?3)))");
    find.bind(1, call.arg("@ID_KLUCZ_OBCY")).bind(2, call.arg("@MPZ")).bind(3, call.arg("@ID_FIRMY"));
    // A warehouse document of the first version files its first posting
    // under the key in the posting alone.
    Stmt posting(call.db(),
                 "SELECT count(*) FROM ksiegowania k JOIN dok_ksieg d ON d.id_dokumentu = k.id_dokumentu"
                 " JOIN mpz z ON z.id_mpz = d.id_mpz WHERE k.id_klucz_obcy = ?1 AND d.typ = 'DP'"
                 " AND z.symbol = ?2 AND d.id_firmy = ?3");
    posting.bind(1, call.arg("@ID_KLUCZ_OBCY")).bind(2, call.arg("@MPZ")).bind(3, call.arg("@ID_FIRMY"));
    call.setReturn(exists(find) || exists(posting) ? 1 : 0);
}

// 0: no document of the symbol; 2: the symbol has another type; 1: found.
void checkDocumentDictionary(ProcCall& call) {
    Stmt find(call.db(), "SELECT typ = ? COLLATE PL_CI FROM slownik_dokumentow WHERE id_firmy = ? AND symbol = ?");
    find.bind(1, call.arg("@TYP_DOKUMENTU")).bind(2, call.arg("@ID_FIRMY")).bind(3, call.arg("@SYMBOL_DOKUMENTU"));
    if (!find.step())
        call.setReturn(0);
    else
        call.setReturn(!find.isNull(0) && find.integer(0) == 1 ? 1 : 2);
}

// What keeps an accounting document from being empty: each table that
// refers to a document, and the column (holding the document's row key or
// its identifier) by which it does. A new kind of row that hangs on a
// document adds its line here.
struct DocumentContent {
    const char* table;
    const char* column;
    bool byIdentifier;  // id_dokumentu_alt rather than the row key id_dokumentu
};
constexpr DocumentContent kDocumentContents[] = {
    {"ksiegowania", "id_dokumentu", false},
    {"operacje_wb", "id_dokumentu", false},
    {"pozycje_raportu_kasowego", "id_dokumentu", false},
    {"rejestry_sprzedazy", "id_dokumentu_alt", true},  // RS, RSW and RSE
    {"rejestry_zakupu", "id_dokumentu_alt", true},
    {"rejestry_wewnetrzne", "id_dokumentu_alt", true},
    {"rejestry_tax_free", "id_dokumentu_alt", true},
};

bool holdsAnything(Db& db, const Value& key, const Value& id) {
    for (const DocumentContent& c : kDocumentContents) {
        Stmt find(db, std::string("SELECT EXISTS (SELECT 1 FROM ") + c.table + " WHERE " + c.column + " = ?)");
        find.bind(1, c.byIdentifier ? id : key);
        if (exists(find)) return true;
    }
    return false;
}

// Deletes an accounting document when nothing refers to it any more; a
// document that still holds postings, registers or positions is kept and
// the call answers nothing, since a compensation asks about a document
// that other postings may share. An unknown identifier and a document of
// a closed month are refused.
void deleteEmptyDocument(ProcCall& call) {
    const Value& id = call.arg("@ID_DOKUMENTU_ALT");
    const Value key = id.isNull() ? Value() : documentKey(call.db(), id);
    if (key.isNull())
        raiseError(text::utf8ToCp1250("Nie odnaleziono dokumentu księgowego ") + (id.isNull() ? "NULL" : id.asString()));
    if (inClosedMonth(call.db(), key))
        raiseError(text::utf8ToCp1250("Dokument księgowy ") + id.asString() +
                   text::utf8ToCp1250(" należy do zamkniętego miesiąca i nie może zostać usunięty"));
    if (holdsAnything(call.db(), key, id)) return;
    Stmt remove(call.db(), "DELETE FROM dok_ksieg WHERE id_dokumentu = ?");
    remove.bind(1, key);
    remove.run();
}

// 1 when the accounting document exists, 0 otherwise.
void checkDocument(ProcCall& call) {
    Stmt find(call.db(), "SELECT count(*) FROM dok_ksieg WHERE id_dokumentu_alt = ?");
    find.bind(1, call.arg("@ID_DOKUMENTU_ALT"));
    call.setReturn(exists(find) ? 1 : 0);
}

}  // namespace

void registerCheckProcedures(Catalogue& c) {
    c.addProcedure("POBIERZ_WD",
                   "@NAZWA str(100), @ID_FIRMY dec(10), @WARTOSC str(200) io, @GRUPA str(50), @ID_MPZ dec(10), "
                   "@CALA_FIRMA str(1)",
                   readSetting);
    c.addProcedure("API_SPRAWDZ_KLUCZE_OBCE", "@ID_KLUCZ_OBCY guid, @MPZ str(10), @ID_FIRMY dec(10)", checkForeignKey);
    c.addProcedure("API_SPRAWDZ_DOKUMENT_SLOWNIK", "@TYP_DOKUMENTU str(3), @SYMBOL_DOKUMENTU str(4), @ID_FIRMY dec(10)",
                   checkDocumentDictionary);
    c.addProcedure("API_USUN_PUSTY_DOKUMENT", "@ID_DOKUMENTU_ALT guid", deleteEmptyDocument);
    c.addProcedure("API_SPRAWDZ_DOKUMENT", "@ID_DOKUMENTU_ALT guid", checkDocument);
}

}  // namespace dravolen::accountingdb
