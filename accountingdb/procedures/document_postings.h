#pragma once
// What the families of document postings share.
#include <span>
#include <string>

#include "accountingdb/procedures.h"
#include "accountingdb/sqlite.h"

namespace dravolen::accountingdb {

// A column of a posting row and the parameter (without its prefix) that fills it.
struct PostingColumn {
    const char* column;
    const char* param;
};

// One posting of a document from the call's parameters, named prefix +
// "ID_DOKUMENTU_ALT", prefix + "ID_KSIEGOWANIA_ALT" and prefix + each
// column's parameter; amounts Null as 0. The document must exist and the
// posting identifier be new.
void addPostingRow(ProcCall& call, const std::string& prefix, std::span<const PostingColumn> columns);

// The caller's key of a warehouse document's postings is unique to one
// booking, as the real database's key constraint keeps it: the postings
// of a key go in one transaction, and a posting of a key that another
// transaction booked into a warehouse document of the same company and
// profit centre is refused (the later writer's posting fails). Other
// documents are not concerned.
void refuseWarehouseKeyBookedElsewhere(ProcCall& call, const Value& documentKey, const Value& key);

// The row key of an accounting document, or Null when there is none.
Value documentKey(Db& db, const Value& documentAlt);

// Whether the document's period is a closed month of its company's year.
bool inClosedMonth(Db& db, const Value& documentKey);

// The seller of a caller's key of warehouse postings: true when postings of
// warehouse documents are filed under the key (the seller is kept for it).
bool recordWarehouseSeller(Db& db, const Value& key, const Value& seller);

}  // namespace dravolen::accountingdb
