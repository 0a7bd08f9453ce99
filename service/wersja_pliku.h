#pragma once
// A file's version as the service reports it.
#include <string>

namespace dravolen::service {

// Empties `wersja`; when the file has version information, puts its file
// version there as four decimal parts joined by "." (the high and low
// halves of the most significant 32 bits, then of the least significant
// ones) and answers true. False, `wersja` empty, otherwise.
bool ZwrocWersjePliku(const std::string& sciezka, std::string& wersja);

}  // namespace dravolen::service
