#pragma once
// The per-operation records of a bank statement's closing postings, kept
// on the data module for the length of one call.
#include <cstdint>
#include <vector>

#include "platform/text/currency.h"

namespace dravolen::service {

// One bank operation of a statement: where its closing posting goes and
// what it closes. Its texts stay in the loaded postings: the record names
// the places (bookmarks) of the operation's first and last posting, so that
// a statement of many operations keeps no copy of their identifiers.
struct TZamykanieWB {
    std::uint32_t OstatnieKsiegowanie = 0;  // place of the operation's last posting in packet order
    std::uint32_t PierwszeKsiegowanie = 0;  // place of its first posting: its ID_OPERACJI_ALT and MPK
    text::Currency KwotaWN;  // debit sum of its postings that are not cancelled
    text::Currency KwotaMA;  // credit sum of its postings that are not cancelled
    std::int32_t LiczbaKsiegowan = 0;  // its postings, cancelled ones included
};

using ListaTZamykanieWB = std::vector<TZamykanieWB>;

}  // namespace dravolen::service
