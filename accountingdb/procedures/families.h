#pragma once
// Each family of procedures registers itself here; a new family adds its
// function and one line in registerAllProcedures.
#include "accountingdb/procedures.h"

namespace dravolen::accountingdb {

// ZWROC_UZYTKOWNIKA, CONTEXT_INFO_USTAW.
void registerSessionProcedures(Catalogue& c);
// The error rows of the sales import log.
void registerImportLogProcedures(Catalogue& c);
// The accounting-document header query of the purchase posting.
void registerDocumentQueries(Catalogue& c);

inline void registerAllProcedures(Catalogue& c) {
    registerSessionProcedures(c);
    registerImportLogProcedures(c);
    registerDocumentQueries(c);
}

}  // namespace dravolen::accountingdb
