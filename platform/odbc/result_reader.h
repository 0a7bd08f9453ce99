#pragma once
// Reading the current result of a statement into rows: its columns
// described, every row fetched and each value taken in the kind its SQL
// type gives.
#include <sql.h>
#include <sqlext.h>

#include <functional>

#include "platform/ado/provider.h"

namespace dravolen::odbc {

// Called with the handle of a failed driver call; raises its diagnostics.
using FailureHandler = std::function<void(SQLSMALLINT handleType, SQLHANDLE handle)>;

// The fields and rows of the statement's current result (which has columns).
ado::RowSet readResult(SQLHSTMT statement, const FailureHandler& fail);

}  // namespace dravolen::odbc
