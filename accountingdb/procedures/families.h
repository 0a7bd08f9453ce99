#pragma once
// Each family of procedures registers itself here; a new family adds its
// function and one line in registerAllProcedures.
//
// Writing a procedure: make a Stmt where the statement is needed (the
// connection keeps it prepared by its SQL text); bind the call's arguments
// as they come (amounts are Currency and go in exact); read stored columns
// with value() and computed amounts (sum(), arithmetic on MONEY columns)
// with amount(). A literal amount in SQL is scaled by 10 000. A procedure
// needs no transaction code: the session gives a writer its own
// transaction or savepoint.
#include "accountingdb/procedures.h"

namespace dravolen::accountingdb {

// The one check of a booking period, as the fiscal-year lookup makes it:
// refused with "Miesiąc m nie należy do roku obrotowego r firmy f" unless
// the company's fiscal year r has the month m. Every procedure that books
// into a month runs it before it writes.
void requireFiscalMonth(Db& db, const Value& company, const Value& year, const Value& month);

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
// The ordinary posting of an accounting document.
void registerDocumentPostingProcedures(Catalogue& c);
// Bank statements: company accounts, emptying, links, operations.
void registerBankStatementProcedures(Catalogue& c);
// The cash report posted by one procedure.
void registerCashReportProcedures(Catalogue& c);
// Warehouse documents: keys, counterparties, sibling cost centres, the log.
void registerWarehouseDocumentProcedures(Catalogue& c);
// The protocol of an application's interface.
void registerProtocolProcedures(Catalogue& c);
// The contractor dictionary of the sibling contractor service.
void registerContractorProcedures(Catalogue& c);

// Transaction updates: the list of postings an update packet names, and
// the update of one posting.
void registerTransactionUpdateProcedures(Catalogue& c);
// The purchase registers, their document lookups, suppliers' bank
// accounts, transfers and sellers.
void registerPurchaseRegisterProcedures(Catalogue& c);
// The purchase register posted by one procedure and the purchase log.
void registerPurchaseRegisterSingleProcedures(Catalogue& c);
// The internal registers (WWK, WWU): headers, positions, deletions.
void registerInternalRegisterProcedures(Catalogue& c);
// The tax-free registers and their receipts, and their comparison.
void registerTaxFreeRegisterProcedures(Catalogue& c);
// Confirmations of VAT corrections and their list.
void registerVatCorrectionProcedures(Catalogue& c);
// Cancelled invoices, e-invoice binding, invoices issued to receipts.
void registerInvoiceRowProcedures(Catalogue& c);
// The trade system's log of documents.
void registerDocumentLogProcedures(Catalogue& c);

// The sales register posted by one procedure, and its database log.
void registerSalesRegisterHurtProcedures(Catalogue& c);

// The procedures of the generic XML requests.
void registerXmlRequestProcedures(Catalogue& c);

// The export registers on the tables of the sales-type registers.
void registerExportRegisterProcedures(Catalogue& c);
// The check of a settlement invoice's postings.
void registerSettlementInvoiceProcedures(Catalogue& c);
// Warehouse documents posted by one procedure, the sibling system's
// included, and the cancellation of a key's warehouse postings.
void registerWarehouseSingleProcedures(Catalogue& c);
// Card payments of a document and the payment split.
void registerPaymentProcedures(Catalogue& c);
// The opening balance's posting check.
void registerOpeningBalanceProcedures(Catalogue& c);
// Compensations: the links to the compensated invoices, the deletion and
// the zeroing of a compensation document.
void registerCompensationProcedures(Catalogue& c);
// Documents with postings: company and centre by any identifier, a
// document's postings and closing postings, the change of a posting.
void registerDocumentWithPostingsProcedures(Catalogue& c);

inline void registerAllProcedures(Catalogue& c) {
    registerSessionProcedures(c);
    registerImportLogProcedures(c);
    registerCheckProcedures(c);
    registerSalesRegisterProcedures(c);
    registerPostingProcedures(c);
    registerAutoEntryProcedures(c);
    registerDocumentQueries(c);
    registerSalesPostingProcedures(c);
    registerSalesRegisterHurtProcedures(c);
    registerXmlRequestProcedures(c);
    registerDocumentPostingProcedures(c);
    registerBankStatementProcedures(c);
    registerCashReportProcedures(c);
    registerWarehouseDocumentProcedures(c);
    registerProtocolProcedures(c);
    registerContractorProcedures(c);
    registerTransactionUpdateProcedures(c);
    registerPurchaseRegisterProcedures(c);
    registerPurchaseRegisterSingleProcedures(c);
    registerInternalRegisterProcedures(c);
    registerTaxFreeRegisterProcedures(c);
    registerVatCorrectionProcedures(c);
    registerInvoiceRowProcedures(c);
    registerDocumentLogProcedures(c);
    registerExportRegisterProcedures(c);
    registerSettlementInvoiceProcedures(c);
    registerWarehouseSingleProcedures(c);
    registerPaymentProcedures(c);
    registerOpeningBalanceProcedures(c);
    registerCompensationProcedures(c);
    registerDocumentWithPostingsProcedures(c);
}

}  // namespace dravolen::accountingdb
