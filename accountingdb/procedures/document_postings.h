#pragma once
// What the families of document postings share.
#include "accountingdb/sqlite.h"

namespace dravolen::accountingdb {

// The row key of an accounting document, or Null when there is none.
Value documentKey(Db& db, const Value& documentAlt);

// The seller of a caller's key of warehouse postings: true when postings of
// warehouse documents are filed under the key (the seller is kept for it).
bool recordWarehouseSeller(Db& db, const Value& key, const Value& seller);

}  // namespace dravolen::accountingdb
