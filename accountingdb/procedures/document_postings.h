#pragma once
// What the families of document postings share.
#include "accountingdb/sqlite.h"

namespace dravolen::accountingdb {

// The row key of an accounting document, or Null when there is none.
Value documentKey(Db& db, const Value& documentAlt);

}  // namespace dravolen::accountingdb
