#pragma once
// Each family of procedures registers itself here; a new family adds its
// function and one line in registerAllProcedures.
#include "accountingdb/procedures.h"

namespace dravolen::accountingdb {

// ZWROC_UZYTKOWNIKA, CONTEXT_INFO_USTAW.
void registerSessionProcedures(Catalogue& c);
// The sales import log: a call's row and its error rows.
void registerImportLogProcedures(Catalogue& c);
// Settings, the foreign-key check, the document dictionary, empty documents.
void registerCheckProcedures(Catalogue& c);
// Deletion and comparison of posted sales registers.
void registerSalesRegisterProcedures(Catalogue& c);
// Postings by key: listing, deleting one, the stray-postings command.
void registerPostingProcedures(Catalogue& c);
// The automatic entry of a sales register and its related transactions.
void registerAutoEntryProcedures(Catalogue& c);
// The accounting-document header query of the purchase posting.
void registerDocumentQueries(Catalogue& c);
// The writes and lookups of the step-by-step sales posting.
void registerSalesPostingProcedures(Catalogue& c);
// Confirmations of VAT corrections and their list.
void registerVatCorrectionProcedures(Catalogue& c);
// Cancelled invoices, e-invoice binding, invoices issued to receipts.
void registerInvoiceRowProcedures(Catalogue& c);
// The trade system's log of documents.
void registerDocumentLogProcedures(Catalogue& c);

inline void registerAllProcedures(Catalogue& c) {
    registerSessionProcedures(c);
    registerImportLogProcedures(c);
    registerCheckProcedures(c);
    registerSalesRegisterProcedures(c);
    registerPostingProcedures(c);
    registerAutoEntryProcedures(c);
    registerDocumentQueries(c);
    registerSalesPostingProcedures(c);
    registerVatCorrectionProcedures(c);
    registerInvoiceRowProcedures(c);
    registerDocumentLogProcedures(c);
}

}  // namespace dravolen::accountingdb
