#pragma once
// The sales-type registers (RS domestic, RSW intra-Community, RSE export)
// share their tables: one body for each of their deletion, comparison,
// header and position procedures, whatever the kind.
#include "accountingdb/procedures.h"

namespace dravolen::accountingdb {

// Deletes the register of the kind (see sales_registers.cpp).
void deleteSalesTypeRegister(ProcCall& call, const char* kind);

// The names a comparison procedure gives its parameters.
struct ComparisonParams {
    const char* kind;
    const char* id;
    const char* year;  // nullptr: any fiscal year
    const char* transaction;
    const char* account;
    const char* gross;
    const char* net;
    const char* vat;
    const char* profitCentre;  // nullptr: not compared
};

// 1: the register agrees; -1: its transaction, account, gross amount (or
// profit centre) differ; -2: the totals of its positions differ; 0: not posted.
void compareSalesTypeRegister(ProcCall& call, const ComparisonParams& p);

// The header of a register of the kind, numbered when it comes without a
// number (see sales_posting.cpp).
void addSalesTypeHeader(ProcCall& call, const char* kind);

// One position of a register of the kind; the register's totals follow.
void addSalesTypePosition(ProcCall& call, const char* kind);

}  // namespace dravolen::accountingdb
