// The ordinary posting of an accounting document: one row of a document's
// postings, written by the document postings (bank statements, warehouse
// documents, notes, documents with postings).
#include <string>

#include "accountingdb/procedures/document_postings.h"
#include "accountingdb/procedures/families.h"
#include "platform/text/codepage.h"

namespace dravolen::accountingdb {
namespace {

std::string cp(const char* utf8) { return text::utf8ToCp1250(utf8); }

void addDocumentPosting(ProcCall& call) {
    const Value& document = call.arg("@ID_DOKUMENTU_ALT");
    const Value owner = documentKey(call.db(), document);
    if (owner.isNull()) raiseError(cp("Nie odnaleziono dokumentu księgowego ") + document.asString());
    const Value& id = call.arg("@ID_KSIEGOWANIA_ALT");
    if (id.isNull()) raiseError(cp("Identyfikator księgowania jest wymagany"));
    Stmt exists(call.db(), "SELECT count(*) FROM ksiegowania WHERE id_ksiegowania_alt = ?");
    exists.bind(1, id);
    if (exists.step() && exists.integer(0) > 0)
        raiseError(cp("Księgowanie o identyfikatorze ") + id.asString() + cp(" już istnieje"));
    Stmt add(call.db(),
             "INSERT INTO ksiegowania (id_ksiegowania_alt, id_dokumentu, id_klucz_obcy, konto, kwota_wn, kwota_ma,"
             " mpk, komentarz, wyroznik, transakcja, korekta, termin_zaplaty, data_wystawienia, id_ksiegowania_rk,"
             " auto) VALUES (?, ?, ?, ?, coalesce(?, 0), coalesce(?, 0), ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    int position = 0;
    add.bind(++position, id);
    add.bind(++position, owner);
    for (const char* name : {"@ID_KLUCZ_OBCY", "@KONTO", "@KWOTA_WN", "@KWOTA_MA", "@MPK", "@KOMENTARZ", "@WYROZNIK",
                             "@TRANSAKCJA", "@KOREKTA", "@TERMIN_ZAPLATY", "@DATA_WYSTAWIENIA", "@ID_KSIEGOWANIA_RK",
                             "@AUTO"})
        add.bind(++position, call.arg(name));
    add.run();
}

}  // namespace

Value documentKey(Db& db, const Value& documentAlt) {
    Stmt find(db, "SELECT id_dokumentu FROM dok_ksieg WHERE id_dokumentu_alt = ?");
    find.bind(1, documentAlt);
    return find.step() ? find.value(0) : Value();
}

void registerDocumentPostingProcedures(Catalogue& c) {
    c.addProcedure("API_DODAJ_KSIEGOWANIE",
                   "@ID_DOKUMENTU_ALT guid, @ID_KSIEGOWANIA_ALT guid, @KONTO str(25), @KWOTA_WN dec(18,2),"
                   " @KWOTA_MA dec(18,2), @MPK str(10), @KOMENTARZ str(30), @WYROZNIK str(5), @TRANSAKCJA str(40),"
                   " @KOREKTA str(40), @TERMIN_ZAPLATY datetime, @DATA_WYSTAWIENIA datetime, @ID_KSIEGOWANIA_RK guid,"
                   " @ID_KLUCZ_OBCY guid, @AUTO str(5)",
                   addDocumentPosting);
}

}  // namespace dravolen::accountingdb
