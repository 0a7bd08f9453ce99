#pragma once
// The per-operation records of a bank statement's closing postings, kept
// on the data module for the length of one call.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/text/currency.h"

namespace dravolen::service {

// One bank operation of a statement: where its closing posting goes and
// what it closes.
struct TZamykanieWB {
    std::string IdOstatniegoKsiegowania;  // the operation's last posting in packet order
    std::string IdOperacji;
    text::Currency KwotaWN;  // debit sum of its postings that are not cancelled
    text::Currency KwotaMA;  // credit sum of its postings that are not cancelled
    std::string SymbolMPK;   // MPK of its first posting
    std::int32_t LiczbaKsiegowan = 0;  // its postings, cancelled ones included
};

using ListaTZamykanieWB = std::vector<TZamykanieWB>;

}  // namespace dravolen::service
