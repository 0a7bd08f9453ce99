// The service's text log: one log object per thread, shared by the service
// objects created on that thread. Texts are Windows-1250 bytes.
#pragma once

#include <string>

#include "platform/text/oledate.h"

namespace dravolen::service {

// Sets up (or joins) the calling thread's log and counts one more user of it.
// A file above maksRozmiarKB*1024 bytes is renamed to an archive first.
void InicjujLog(const std::string& nazwaPliku, bool debugowanie, bool zapisDoPliku, int maksRozmiarKB);
// Appends one line "[yyyy.mm.dd hh:mm:ss]: (kontekst) - tekst".
void ZapiszLog(const std::string& tekst, const std::string& kontekst = {});
// Appends a "## DEBUG ## " line when debugging is on.
void ZapiszLogDebug(const std::string& tekst, const std::string& kontekst = {});
// Stops file writing for the calling thread's log.
void WylaczZapisLoguDoPliku();
// Releases one user of the thread's log; the last one frees it.
void ZwolnijLog();

// One line of the log file, CR LF included.
std::string WierszLogu(const std::string& tekst, const std::string& kontekst, const text::DateParts& czas);
// "<name without extension>_do_yyyy-mm-dd_hh.nn.ss<extension>".
std::string NazwaArchiwumLogu(const std::string& nazwaPliku, const text::DateParts& czas);

}  // namespace dravolen::service
