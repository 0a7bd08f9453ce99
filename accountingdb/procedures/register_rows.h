#pragma once
// What the register families share: one row inserted from a call's
// parameters, column by column, the refusals and the number of a new
// header, a comparison's answer, and the choice among found documents.
#include <string>
#include <utility>
#include <vector>

#include "accountingdb/procedures.h"
#include "accountingdb/sqlite.h"
#include "platform/text/codepage.h"

namespace dravolen::accountingdb {

// Columns of a table and the parameters they take, for one insert.
using Columns = std::vector<std::pair<const char*, const char*>>;

// Inserts one row: each column from its parameter, then the fixed values.
inline void insertFrom(ProcCall& call, const char* table, const Columns& columns,
                       const std::vector<std::pair<const char*, Value>>& fixed) {
    std::string names, marks;
    for (const auto& column : columns) {
        names += std::string(names.empty() ? "" : ", ") + column.first;
        marks += marks.empty() ? "?" : ", ?";
    }
    for (const auto& column : fixed) {
        names += std::string(", ") + column.first;
        marks += ", ?";
    }
    Stmt add(call.db(), std::string("INSERT INTO ") + table + " (" + names + ") VALUES (" + marks + ")");
    int at = 0;
    for (const auto& column : columns) add.bind(++at, call.arg(column.second));
    for (const auto& column : fixed) add.bind(++at, column.second);
    add.run();
}

// The refusals of a new register header: no identifier, an identifier the
// table holds already, an accounting document that does not exist.
inline void checkNewHeader(ProcCall& call, const std::string& table) {
    const Value& id = call.arg("@ID_REJESTRU_ALT");
    if (id.isNull()) raiseError(text::utf8ToCp1250("Identyfikator rejestru jest wymagany"));
    Stmt exists(call.db(), "SELECT count(*) FROM " + table + " WHERE id_rejestru_alt = ?");
    exists.bind(1, id);
    if (exists.step() && exists.integer(0) > 0)
        raiseError(text::utf8ToCp1250("Rejestr o identyfikatorze ") + id.asString() +
                   text::utf8ToCp1250(" już istnieje"));
    const Value& document = call.arg("@ID_DOKUMENTU_ALT");
    Stmt hasDocument(call.db(), "SELECT count(*) FROM dok_ksieg WHERE id_dokumentu_alt = ?");
    hasDocument.bind(1, document);
    if (!hasDocument.step() || hasDocument.integer(0) == 0)
        raiseError(text::utf8ToCp1250("Nie odnaleziono dokumentu księgowego ") + document.asString());
}

// The header's number: the caller's, or the next one of its dictionary
// register within the year that `yearColumn` holds (given by `yearParam`).
inline Value headerNumber(ProcCall& call, const std::string& table, const std::string& yearColumn,
                          const char* yearParam) {
    Value number = call.arg("@NUMER");
    if (!number.isNull()) return number;
    Stmt next(call.db(), "SELECT coalesce(max(numer), 0) + 1 FROM " + table + " WHERE id_rejestru_slownik IS ? AND " +
                             yearColumn + " IS ?");
    next.bind(1, call.arg("@ID_REJESTRU_SLOWNIK")).bind(2, call.arg(yearParam));
    next.step();
    return next.value(0);
}

// A comparison's answer from its row (agreeing header, agreeing
// positions): 1 agrees, -1 the header differs, -2 the positions differ, 0
// no row (not posted).
inline int comparisonAnswer(Stmt& row) {
    if (!row.step()) return 0;
    if (row.integer(0) == 0) return -1;
    return row.integer(1) == 0 ? -2 : 1;
}

// One position of a posted register of the kind (any kind when `kind` is
// null) in `positions`, its row key in id_rejestru, its amounts Null as 0;
// the register's net and VAT totals grow by the position's amounts (no
// rescan of the earlier positions, so a register posts in time linear in
// its positions).
inline void addPositionRow(ProcCall& call, const std::string& registers, const char* positions,
                           const Columns& columns, const char* kind) {
    const Value& registerId = call.arg("@ID_REJESTRU_ALT");
    Stmt owner(call.db(), "SELECT id_rejestru, " + std::string(kind ? "rodzaj" : "NULL") + " FROM " + registers +
                              " WHERE id_rejestru_alt = ?");
    owner.bind(1, registerId);
    if (!owner.step()) raiseError(text::utf8ToCp1250("Nie odnaleziono rejestru ") + registerId.asString());
    if (kind && !text::equalsNoCase(owner.text(1), kind))
        raiseError(text::utf8ToCp1250("Rejestr ") + registerId.asString() +
                   text::utf8ToCp1250(" jest innego rodzaju (") + owner.text(1) + ")");
    const Value registerKey = owner.value(0);
    const Value net = call.arg("@KWOTA_NETTO"), vat = call.arg("@KWOTA_VAT");
    insertFrom(call, positions, columns,
               {{"id_rejestru", registerKey},
                {"kwota_netto", net.isNull() ? Value(0) : net},
                {"kwota_vat", vat.isNull() ? Value(0) : vat}});
    Stmt totals(call.db(), "UPDATE " + registers +
                               " SET kwota_netto = kwota_netto + coalesce(?2, 0),"
                               " kwota_vat = kwota_vat + coalesce(?3, 0) WHERE id_rejestru = ?1");
    totals.bind(1, registerKey).bind(2, net).bind(3, vat);
    totals.run();
}

// The documents a lookup finds, in their order: the caller's one when it is
// among them, else the first; and how many there are.
struct FoundDocument {
    Value id;
    int count = 0;
};
inline FoundDocument chooseDocument(Stmt& found, const Value& asked) {
    FoundDocument chosen;
    while (found.step()) {
        Value id = found.value(0);
        if (chosen.count == 0 || (!asked.isNull() && id == asked)) chosen.id = id;
        ++chosen.count;
    }
    return chosen;
}

}  // namespace dravolen::accountingdb
