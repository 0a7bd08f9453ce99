// The service's text log: one log object per thread, shared by the service
// objects created on that thread. Texts are Windows-1250 bytes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/text/oledate.h"

namespace dravolen::service {

// The log of one thread as its users hold it: whichever thread releases
// a user, the count is that of the thread the user was created on.
class LogWatku;
using UchwytLogu = std::shared_ptr<LogWatku>;

// Sets up (or joins) the calling thread's log and counts one more user of it.
// A file above maksRozmiarKB*1024 bytes is renamed to an archive first.
// The answer names the thread's log for the user's release.
UchwytLogu InicjujLog(const std::string& nazwaPliku, bool debugowanie, bool zapisDoPliku, int maksRozmiarKB);
// Appends one line "[yyyy.mm.dd hh:mm:ss]: (kontekst) - tekst".
void ZapiszLog(const std::string& tekst, const std::string& kontekst = {});
// A text handed to the log in pieces: the writer gives each piece, in
// order, to the function it gets.
using TekstLoguWCzesciach = std::function<void(const std::function<void(std::string_view)>&)>;
// Appends one line as ZapiszLog does, its text written piece by piece as
// `tekst` gives it, never made whole (a dump holding a packet); nothing is
// asked of `tekst` when the log writes no file.
void ZapiszLogCzesciami(const TekstLoguWCzesciach& tekst, const std::string& kontekst = {});
// Appends a "## DEBUG ## " line when debugging is on.
void ZapiszLogDebug(const std::string& tekst, const std::string& kontekst = {});
// Stops file writing for the calling thread's log.
void WylaczZapisLoguDoPliku();
// Releases one user of the log it was counted on, from any thread; the
// last one frees that log.
void ZwolnijLog(const UchwytLogu& log);
// Releases one user of the calling thread's log.
void ZwolnijLog();

// The head of a line of the log file: the time and the context.
std::string NaglowekWierszaLogu(const std::string& kontekst, const text::DateParts& czas);
// One line of the log file, CR LF included.
std::string WierszLogu(const std::string& tekst, const std::string& kontekst, const text::DateParts& czas);
// "<name without extension>_do_yyyy-mm-dd_hh.nn.ss<extension>".
std::string NazwaArchiwumLogu(const std::string& nazwaPliku, const text::DateParts& czas);

}  // namespace dravolen::service
