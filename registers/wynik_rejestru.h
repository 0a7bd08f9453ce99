#pragma once
// What a register posting gives back to its caller: the error text, the
// result code and, where the method has it, the accounting document (it
// comes in with the caller's value and goes back whatever the outcome).
#include <cstdint>
#include <string>

#include "platform/value/value.h"
#include "service/wyniki.h"

namespace dravolen::registers {

struct WynikRejestru {
    std::string pblad;  // Windows-1250
    std::int32_t wynik = service::WynikBlad;
    Value pID_DOKUMENTU_ALT;
};

}  // namespace dravolen::registers
