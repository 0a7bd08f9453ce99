#include "service/log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace dravolen::service {
namespace {

// Written at the top of every new log file ("Błąd" in Windows-1250).
constexpr char kLegendaLogu[] =
    "Legenda:\r\n"
    "    $B\xB3\xB9" "d:  = B\xB3\xB9" "d\r\n"
    "    !Komunikat:  = Komunikat (w trybie interaktywnym okno dialogowe)\r\n"
    "    ## DEBUG ##  = Komunikat debugowania\r\n";

constexpr char kZnacznikDebug[] = "## DEBUG ## ";

// How long a writer tries to get a file that another process holds.
constexpr int kProbyBlokady = 20;
constexpr auto kPrzerwaProby = std::chrono::milliseconds(1);

// One mutex per log file for the whole process: the threads' log objects
// append to the same file one line at a time.
std::mutex& mutexPliku(const std::string& nazwaPliku) {
    static std::mutex mapaMutex;
    static std::map<std::string, std::unique_ptr<std::mutex>> mapa;
    std::error_code ec;
    std::string klucz = std::filesystem::absolute(nazwaPliku, ec).lexically_normal().string();
    if (ec) klucz = nazwaPliku;
    std::lock_guard<std::mutex> lock(mapaMutex);
    auto& m = mapa[klucz];
    if (!m) m = std::make_unique<std::mutex>();
    return *m;
}

// An open log file held exclusively against other processes, or nothing
// when it could not be had within a short moment.
class ZablokowanyPlik {
public:
    ZablokowanyPlik(const std::string& nazwa, int flagi) {
        fd_ = ::open(nazwa.c_str(), flagi | O_CLOEXEC, 0644);
        if (fd_ < 0) return;
        for (int proba = 0; ::flock(fd_, LOCK_EX | LOCK_NB) != 0; ++proba) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || proba >= kProbyBlokady) {
                zamknij();
                return;
            }
            std::this_thread::sleep_for(kPrzerwaProby);
        }
        // Another process may have moved the file away meanwhile.
        struct stat otwarty {}, nazwany {};
        if (::fstat(fd_, &otwarty) != 0 || ::stat(nazwa.c_str(), &nazwany) != 0 ||
            otwarty.st_ino != nazwany.st_ino || otwarty.st_dev != nazwany.st_dev) {
            przeniesiony_ = true;
            zamknij();
            return;
        }
        rozmiar_ = otwarty.st_size;
    }
    ~ZablokowanyPlik() { zamknij(); }
    ZablokowanyPlik(const ZablokowanyPlik&) = delete;
    ZablokowanyPlik& operator=(const ZablokowanyPlik&) = delete;

    bool otwarty() const { return fd_ >= 0; }
    bool przeniesiony() const { return przeniesiony_; }
    std::int64_t rozmiar() const { return rozmiar_; }

    bool zapisz(std::string_view dane) {
        std::size_t zapisane = 0;
        while (zapisane < dane.size()) {
            const ssize_t n = ::write(fd_, dane.data() + zapisane, dane.size() - zapisane);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            zapisane += static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    void zamknij() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
    bool przeniesiony_ = false;
    std::int64_t rozmiar_ = 0;
};

// Renames without replacing an existing file.
bool przeniesBezNadpisania(const std::string& z, const std::string& na) {
    if (::renameat2(AT_FDCWD, z.c_str(), AT_FDCWD, na.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // The file system cannot refuse replacing by itself.
    struct stat st {};
    if (::stat(na.c_str(), &st) == 0) return false;
    return ::rename(z.c_str(), na.c_str()) == 0;
}

class TObiektLog {
public:
    std::string NazwaPliku;
    bool Debugowanie = false;
    bool ZapisDoPliku = false;
    int MaksRozmiarKB = 0;

    void Zapisz(const std::string& tekst, const std::string& kontekst) {
        ZapiszCzesci([&](const std::function<void(std::string_view)>& pisz) { pisz(tekst); }, kontekst);
    }

    void ZapiszCzesci(const TekstLoguWCzesciach& tekst, const std::string& kontekst) {
        // The line's head, its text and its end written one after another
        // under the file's lock: a large text (a dump holding a packet) is
        // not copied into the line.
        const std::string naglowek = NaglowekWierszaLogu(kontekst, text::nowLocal());
        if (!ZapisDoPliku) return;
        std::lock_guard<std::mutex> lock(mutexPliku(NazwaPliku));
        // A second try when another process rotated the file under our hands.
        for (int proba = 0; proba < 2; ++proba) {
            ZablokowanyPlik plik(NazwaPliku, O_WRONLY | O_CREAT | O_APPEND);
            if (plik.przeniesiony()) continue;
            if (!plik.otwarty()) return;
            if (plik.rozmiar() == 0 && !plik.zapisz(kLegendaLogu)) return;
            if (!plik.zapisz(naglowek)) return;
            bool zapisany = true;
            tekst([&](std::string_view czesc) { zapisany = zapisany && plik.zapisz(czesc); });
            if (zapisany) plik.zapisz("\r\n");
            return;
        }
    }

    void ZapiszDebug(const std::string& tekst, const std::string& kontekst) {
        if (Debugowanie) Zapisz(kZnacznikDebug + tekst, kontekst);
    }

    void ArchiwizujPlik() {
        struct stat st {};
        if (::stat(NazwaPliku.c_str(), &st) != 0) return;
        const std::int64_t limit = static_cast<std::int64_t>(MaksRozmiarKB) * 1024;
        if (!(limit < st.st_size)) return;
        std::lock_guard<std::mutex> lock(mutexPliku(NazwaPliku));
        ZablokowanyPlik plik(NazwaPliku, O_RDONLY);
        if (!plik.otwarty() || !(limit < plik.rozmiar())) return;
        przeniesBezNadpisania(NazwaPliku, NazwaArchiwumLogu(NazwaPliku, text::nowLocal()));
    }
};

}  // namespace

// The log object of one thread and the number of service objects created
// on that thread that are alive. A user released on another thread still
// counts down here; the mutex keeps that apart from the thread's own writes.
class LogWatku {
public:
    std::mutex Sekcja;
    std::unique_ptr<TObiektLog> ObiektLog;
    int Uzytkownicy = 0;
};

namespace {

thread_local UchwytLogu BiezacyLog;

// Runs `dzialanie` on the calling thread's log object, when there is one.
template <class Dzialanie>
void NaLoguWatku(Dzialanie dzialanie) {
    try {
        if (!BiezacyLog) return;
        std::lock_guard<std::mutex> lock(BiezacyLog->Sekcja);
        if (BiezacyLog->ObiektLog) dzialanie(*BiezacyLog->ObiektLog);
    } catch (...) {
        // The log never stops the service.
    }
}

}  // namespace

std::string NaglowekWierszaLogu(const std::string& kontekst, const text::DateParts& czas) {
    std::string naglowek = text::formatDate(czas, "[yyyy.mm.dd hh:mm:ss]: ");
    if (!kontekst.empty()) naglowek += "(" + kontekst + ") - ";
    return naglowek;
}

std::string WierszLogu(const std::string& tekst, const std::string& kontekst, const text::DateParts& czas) {
    std::string wiersz = NaglowekWierszaLogu(kontekst, czas);
    wiersz += tekst;
    wiersz += "\r\n";
    return wiersz;
}

std::string NazwaArchiwumLogu(const std::string& nazwaPliku, const text::DateParts& czas) {
    const auto ukosnik = nazwaPliku.rfind('/');
    auto kropka = nazwaPliku.rfind('.');
    if (kropka == std::string::npos || (ukosnik != std::string::npos && kropka < ukosnik))
        kropka = nazwaPliku.size();
    return nazwaPliku.substr(0, kropka) + "_do_" + text::formatDate(czas, "yyyy-mm-dd_hh.nn.ss") +
           nazwaPliku.substr(kropka);
}

UchwytLogu InicjujLog(const std::string& nazwaPliku, bool debugowanie, bool zapisDoPliku, int maksRozmiarKB) {
    try {
        if (!BiezacyLog) BiezacyLog = std::make_shared<LogWatku>();
        std::lock_guard<std::mutex> lock(BiezacyLog->Sekcja);
        auto& obiekt = BiezacyLog->ObiektLog;
        if (!obiekt) {
            obiekt = std::make_unique<TObiektLog>();
            BiezacyLog->Uzytkownicy = 0;
        }
        ++BiezacyLog->Uzytkownicy;
        obiekt->NazwaPliku = nazwaPliku;
        obiekt->Debugowanie = debugowanie;
        obiekt->ZapisDoPliku = zapisDoPliku;
        obiekt->MaksRozmiarKB = maksRozmiarKB;
        obiekt->ArchiwizujPlik();
        return BiezacyLog;
    } catch (...) {
        // The log never stops the service.
        return BiezacyLog;
    }
}

void ZapiszLog(const std::string& tekst, const std::string& kontekst) {
    NaLoguWatku([&](TObiektLog& log) { log.Zapisz(tekst, kontekst); });
}

void ZapiszLogCzesciami(const TekstLoguWCzesciach& tekst, const std::string& kontekst) {
    NaLoguWatku([&](TObiektLog& log) { log.ZapiszCzesci(tekst, kontekst); });
}

void ZapiszLogDebug(const std::string& tekst, const std::string& kontekst) {
    NaLoguWatku([&](TObiektLog& log) { log.ZapiszDebug(tekst, kontekst); });
}

void WylaczZapisLoguDoPliku() {
    NaLoguWatku([](TObiektLog& log) { log.ZapisDoPliku = false; });
}

void ZwolnijLog(const UchwytLogu& log) {
    if (!log) return;
    std::lock_guard<std::mutex> lock(log->Sekcja);
    if (!log->ObiektLog || --log->Uzytkownicy > 0) return;
    log->ObiektLog.reset();
    log->Uzytkownicy = 0;
}

void ZwolnijLog() { ZwolnijLog(BiezacyLog); }

}  // namespace dravolen::service
