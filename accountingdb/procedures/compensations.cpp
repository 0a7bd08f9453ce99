// Compensations: the link of a compensation's posting to the invoice it
// compensates, and the two ends of a compensation document: its deletion
// with everything it holds, and its zeroing when it is cancelled. Both
// touch only a document of type DP in an open month.
#include <string>

#include "accountingdb/procedures/document_postings.h"
#include "accountingdb/procedures/families.h"
#include "platform/text/codepage.h"

namespace dravolen::accountingdb {
namespace {

std::string cp(const char* utf8) { return text::utf8ToCp1250(utf8); }

std::string shown(const Value& v) { return v.isNull() ? std::string("NULL") : v.asString(); }

// The row key of a document that may be deleted or zeroed, or Null when
// there is none; a document of another type than DP, or of a closed month,
// is refused with `what` ("usunięty", "wyzerowany") in the text.
Value compensationDocument(ProcCall& call, const Value& id, const char* what) {
    if (id.isNull()) return Value();
    Stmt find(call.db(), "SELECT id_dokumentu, coalesce(typ, '') FROM dok_ksieg WHERE id_dokumentu_alt = ?");
    find.bind(1, id);
    if (!find.step()) return Value();
    const Value key = find.value(0);
    const std::string type = find.text(1);
    if (!text::equalsNoCase(type, "DP"))
        raiseError(cp("Dokument księgowy ") + id.asString() + cp(" nie jest dokumentem typu DP (") + type +
                   cp(") i nie może zostać ") + cp(what));
    if (inClosedMonth(call.db(), key))
        raiseError(cp("Dokument księgowy ") + id.asString() + cp(" należy do zamkniętego miesiąca i nie może zostać ") +
                   cp(what));
    return key;
}

void run(Db& db, const char* sql, const Value& a) {
    Stmt s(db, sql);
    s.bind(1, a);
    s.run();
}

// The compensation's posting must be booked in the document named; the
// invoice's key is required.
void linkCompensation(ProcCall& call) {
    const Value& posting = call.arg("@ID_KOMPENSATY");
    const Value& key = call.arg("@ID_KLUCZ_OBCY");
    const Value& document = call.arg("@ID_DOKUMENTU_ALT");
    if (key.isNull()) raiseError(cp("Klucz obcy kompensowanej faktury jest wymagany"));
    Stmt booked(call.db(),
                "SELECT count(*) FROM ksiegowania k JOIN dok_ksieg d ON d.id_dokumentu = k.id_dokumentu"
                " WHERE k.id_ksiegowania_alt = ? AND d.id_dokumentu_alt = ?");
    booked.bindAll({posting, document});
    if (!booked.step() || booked.integer(0) == 0)
        raiseError(cp("Nie odnaleziono księgowania kompensaty ") + shown(posting) + cp(" w dokumencie ") +
                   shown(document));
    Stmt add(call.db(),
             "INSERT INTO powiazania_kompensat (id_kompensaty, id_klucz_obcy, id_dokumentu_alt, id_operacji)"
             " VALUES (?, ?, ?, ?)");
    add.bindAll({posting, key, document, call.arg("@ID_OPERACJI")});
    add.run();
}

// Deletes the document with its postings, their key records and the
// compensation links; an identifier no document has is nothing to do.
void deleteDocument(ProcCall& call) {
    const Value& id = call.arg("@ID_DOKUMENTU_ALT");
    const Value key = compensationDocument(call, id, "usunięty");
    if (key.isNull()) return;
    Db& db = call.db();
    run(db, "DELETE FROM powiazania_kompensat WHERE id_dokumentu_alt = ?", id);
    run(db,
        "DELETE FROM klucze_obce WHERE id_ksiegowania_alt IN"
        " (SELECT id_ksiegowania_alt FROM ksiegowania WHERE id_dokumentu = ?)",
        key);
    run(db, "DELETE FROM ksiegowania WHERE id_dokumentu = ?", key);
    run(db, "DELETE FROM dok_ksieg WHERE id_dokumentu = ?", key);
}

// A cancelled compensation: its postings stay with both amounts 0 and it
// compensates nothing any more (its links go).
void zeroDocument(ProcCall& call) {
    const Value& id = call.arg("@P_ID_DOKUMENTU_ALT");
    const Value key = compensationDocument(call, id, "wyzerowany");
    if (key.isNull()) raiseError(cp("Nie odnaleziono dokumentu księgowego ") + shown(id));
    run(call.db(), "UPDATE ksiegowania SET kwota_wn = 0, kwota_ma = 0 WHERE id_dokumentu = ?", key);
    run(call.db(), "DELETE FROM powiazania_kompensat WHERE id_dokumentu_alt = ?", id);
}

}  // namespace

void registerCompensationProcedures(Catalogue& c) {
    c.addProcedure("API_POWIAZANIA_KOMPENSAT",
                   "@ID_KOMPENSATY guid, @ID_KLUCZ_OBCY guid, @ID_DOKUMENTU_ALT guid, @ID_OPERACJI guid",
                   linkCompensation);
    c.addProcedure("USUN_DOKUMENT", "@ID_DOKUMENTU_ALT guid", deleteDocument);
    c.addProcedure("API_ZERUJ_DOKUMENT", "@P_ID_DOKUMENTU_ALT guid", zeroDocument);
}

}  // namespace dravolen::accountingdb
