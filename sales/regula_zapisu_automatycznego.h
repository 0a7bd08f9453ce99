#pragma once
// The fixed business rule deciding whether a booked sales register also gets
// an automatic entry (and its related transactions).
#include <cstdint>
#include <string>

#include "platform/value/value.h"

namespace dravolen::sales {

// Pure: from the company, the gross account, the profit centre, the invoice
// issue date (date and time) and the register kind. Texts are compared
// exactly, letter case counting, without trimming.
bool RegulaZapisuAutomatycznego(std::int32_t pID_FIRMY, const std::string& pKONTO,
                                const std::string& pMPZ, DateTime pDATA_WYSTAWIENIA,
                                const std::string& rodzaj);

}  // namespace dravolen::sales
