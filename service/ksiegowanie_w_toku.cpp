#include "service/ksiegowanie_w_toku.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/config/port_settings.h"
#include "platform/text/codepage.h"
#include "service/ksiegowanie.h"
#include "service/log.h"
#include "service/sprawdzenia.h"

namespace dravolen::service {
namespace {

std::string cp(const char* utf8) { return text::utf8ToCp1250(utf8); }

// --- the families taking part

std::map<std::string, RodzinaKsiegowan, std::less<>>& rodziny() {
    static std::map<std::string, RodzinaKsiegowan, std::less<>> mapa;
    return mapa;
}
std::mutex& mutexRodzin() {
    static std::mutex m;
    return m;
}

const RodzinaKsiegowan* znajdzRodzine(const std::string& nazwa) {
    std::lock_guard<std::mutex> blokada(mutexRodzin());
    auto it = rodziny().find(nazwa);
    return it == rodziny().end() ? nullptr : &it->second;
}

// --- the lock of this process

// The lock file this process holds while it lives, one per intent store.
// After a fork the child takes a lock of its own: fcntl locks are not
// inherited.
struct BlokadaProcesu {
    pid_t pid = 0;
    int fd = -1;
    std::string sciezka;
};

class BlokadyProcesu {
  public:
    ~BlokadyProcesu() {
        // A process that ends normally leaves no lock file behind; its
        // intents are all removed by then.
        for (auto& [plik, b] : blokady_)
            if (b.pid == ::getpid()) {
                ::unlink(b.sciezka.c_str());
                ::close(b.fd);
            }
    }

    std::string wlasna(const std::string& plikZamiarow) {
        std::lock_guard<std::mutex> blokada(mutex_);
        BlokadaProcesu& b = blokady_[plikZamiarow];
        if (b.pid == ::getpid() && b.fd >= 0) return b.sciezka;
        if (b.fd >= 0) ::close(b.fd);  // the parent's, inherited by a fork
        b = BlokadaProcesu{};
        std::random_device los;
        char nazwa[64];
        std::snprintf(nazwa, sizeof nazwa, ".%d-%08x%08x.lock", static_cast<int>(::getpid()), los(),
                      los());
        const std::string sciezka = plikZamiarow + nazwa;
        const int fd = ::open(sciezka.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            throw std::runtime_error("Cannot create the lock file " + sciezka + ": " +
                                     std::strerror(errno));
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        if (::fcntl(fd, F_SETLK, &fl) != 0) {
            const int e = errno;
            ::close(fd);
            ::unlink(sciezka.c_str());
            throw std::runtime_error("Cannot lock " + sciezka + ": " + std::strerror(e));
        }
        b = {::getpid(), fd, sciezka};
        return sciezka;
    }

    // Whether the owner named by an intent still runs: its lock file is
    // held. This process's own lock is alive; a missing file or one nobody
    // locks is a process that is gone. A file that cannot be examined
    // counts as alive: a live posting is never touched.
    bool zyje(const std::string& plikZamiarow, const std::string& wlasciciel) {
        if (wlasciciel.empty()) return false;
        {
            std::lock_guard<std::mutex> blokada(mutex_);
            auto it = blokady_.find(plikZamiarow);
            if (it != blokady_.end() && it->second.pid == ::getpid() &&
                it->second.sciezka == wlasciciel)
                return true;
        }
        const int fd = ::open(wlasciciel.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return errno != ENOENT;
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        const bool zyje = ::fcntl(fd, F_GETLK, &fl) != 0 || fl.l_type != F_UNLCK;
        // This process holds no lock on another's file: closing loses none.
        ::close(fd);
        return zyje;
    }

  private:
    std::mutex mutex_;
    std::map<std::string, BlokadaProcesu> blokady_;
};

BlokadyProcesu& blokady() {
    static BlokadyProcesu b;
    return b;
}

// --- the store

// A statement of the store, prepared once per connection and text.
class Polecenie {
  public:
    Polecenie(sqlite3* db, const std::string& sql) : db_(db) {
        static std::mutex mutex;
        static std::map<std::pair<sqlite3*, std::string>, sqlite3_stmt*> przygotowane;
        std::lock_guard<std::mutex> blokada(mutex);
        sqlite3_stmt*& st = przygotowane[{db, sql}];
        if (!st && sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st,
                                      nullptr) != SQLITE_OK) {
            st = nullptr;
            blad();
        }
        st_ = st;
    }
    ~Polecenie() {
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
    }
    Polecenie(const Polecenie&) = delete;
    Polecenie& operator=(const Polecenie&) = delete;

    Polecenie& tekst(int i, const std::string& s) {
        sqlite3_bind_text(st_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Polecenie& liczba(int i, std::int64_t v) {
        sqlite3_bind_int64(st_, i, v);
        return *this;
    }
    bool krok() {
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) blad();
        return false;
    }
    std::string kolumnaTekst(int i) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st_, i));
        return t ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(st_, i)))
                 : std::string();
    }
    std::int64_t kolumnaLiczba(int i) { return sqlite3_column_int64(st_, i); }

  private:
    [[noreturn]] void blad() {
        throw std::runtime_error(std::string("The file of postings in progress: ") +
                                 sqlite3_errmsg(db_));
    }
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
};

constexpr const char* kSchemat = R"sql(
CREATE TABLE IF NOT EXISTS ksiegowania_w_toku (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  wlasciciel TEXT NOT NULL,
  baza TEXT NOT NULL,
  rodzina TEXT NOT NULL,
  metoda TEXT NOT NULL,
  login TEXT NOT NULL,
  klucz TEXT NOT NULL,
  mpz TEXT NOT NULL,
  id_firmy INTEGER NOT NULL,
  rodzaj TEXT NOT NULL,
  id_rejestru TEXT NOT NULL,
  id_rok INTEGER NOT NULL,
  id_dokumentu TEXT NOT NULL,
  zapisy INTEGER NOT NULL,
  ksiegowania_klucza INTEGER NOT NULL,
  rozpoczete TEXT NOT NULL,
  blad TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS ksiegowania_w_toku_baza ON ksiegowania_w_toku (baza);
)sql";

constexpr const char* kKolumny =
    "id, wlasciciel, rodzina, metoda, login, klucz, mpz, id_firmy, rodzaj, id_rejestru, id_rok, "
    "id_dokumentu, "
    "zapisy, ksiegowania_klucza, rozpoczete, blad";

struct Wiersz {
    std::int64_t id = 0;
    std::string wlasciciel, rodzina, rozpoczete, blad;
    ZamiarKsiegowania z;
};

Wiersz czytajWiersz(Polecenie& q) {
    Wiersz w;
    w.id = q.kolumnaLiczba(0);
    w.wlasciciel = q.kolumnaTekst(1);
    w.rodzina = q.kolumnaTekst(2);
    w.z.metoda = q.kolumnaTekst(3);
    w.z.login = q.kolumnaTekst(4);
    w.z.klucz = q.kolumnaTekst(5);
    w.z.mpz = q.kolumnaTekst(6);
    w.z.idFirmy = static_cast<std::int32_t>(q.kolumnaLiczba(7));
    w.z.rodzaj = q.kolumnaTekst(8);
    w.z.idRejestru = q.kolumnaTekst(9);
    w.z.idRok = static_cast<std::int32_t>(q.kolumnaLiczba(10));
    w.z.idDokumentu = q.kolumnaTekst(11);
    w.z.zapisy = q.kolumnaLiczba(12) != 0;
    w.z.ksiegowaniaKlucza = q.kolumnaLiczba(13) != 0;
    w.rozpoczete = q.kolumnaTekst(14);
    w.blad = q.kolumnaTekst(15);
    return w;
}

std::string teraz() {
    const std::time_t t = std::time(nullptr);
    std::tm czas{};
    ::localtime_r(&t, &czas);
    char tekst[32];
    std::strftime(tekst, sizeof tekst, "%Y-%m-%d %H:%M:%S", &czas);
    return tekst;
}

// The database a posting writes to: the server's database, or the
// embedded database's file in its data folder.
std::string bazaPolaczenia(const TKsiegowanie& m) {
    const config::PortSettings& port = m.UstawieniaPortu();
    const std::string miejsce =
        port.provider == config::Provider::Embedded ? port.dataFolder : m.Serwer;
    return std::string(config::providerName(port.provider)) + ":" + miejsce + "/" + m.Baza;
}

// How an intent is named in the log and in a refusal.
std::string opisZamiaru(const Wiersz& w) {
    return w.z.metoda + cp(", klucz ") + w.z.klucz + ", MPZ " + w.z.mpz + cp(", rejestr ") +
           w.z.rodzaj + " " + w.z.idRejestru + ", login " + w.z.login + cp(", rozpoczęte ") +
           w.rozpoczete;
}

// Undoes one intent with its family's deletions, in their order: the
// postings of the key, the register, the empty document. Answers the texts
// of the deletions that failed (empty: undone); `usuniete` lists what went.
// An accounting document that stays is no half-written register: its
// refusal is logged and does not keep the intent.
std::string wycofaj(TKsiegowanie& m, const RodzinaKsiegowan& r, const ZamiarKsiegowania& z,
                    std::string& usuniete) {
    std::string bledy;
    auto dodaj = [](std::string& lista, const std::string& pozycja) {
        lista += (lista.empty() ? "" : ", ") + pozycja;
    };
    if (z.ksiegowaniaKlucza && r.usunKsiegowania) {
        std::string blad;
        r.usunKsiegowania(m, z, blad);
        if (blad.empty())
            dodaj(usuniete, cp("księgowania klucza ") + z.klucz + " (MPZ " + z.mpz + ")");
        else
            dodaj(bledy, blad);
    }
    if (z.zapisy) {
        std::string blad;
        r.usunZapisy(m, z, blad);
        if (blad.empty())
            dodaj(usuniete, "rejestr " + z.rodzaj + " " + z.idRejestru);
        else
            dodaj(bledy, blad);
    }
    if (bledy.empty() && !z.idDokumentu.empty()) {
        std::string blad;
        UsunPustyDokument(m, z.idDokumentu, blad);
        if (blad.empty())
            dodaj(usuniete, cp("pusty dokument ") + z.idDokumentu);
        else
            ZapiszLog(
                cp("Dokument przerwanego księgowania pozostaje -> ") + z.idDokumentu + " " + blad,
                z.metoda);
    }
    return bledy;
}

}  // namespace

ZamiarKsiegowania ZamiarRejestru(std::string metoda, std::string login, std::string klucz,
                                 std::string mpz, std::int32_t idFirmy, std::string rodzaj,
                                 std::string idRejestru, std::int32_t idRok) {
    ZamiarKsiegowania z;
    z.metoda = std::move(metoda);
    z.login = std::move(login);
    z.klucz = std::move(klucz);
    z.mpz = std::move(mpz);
    z.idFirmy = idFirmy;
    z.rodzaj = std::move(rodzaj);
    z.idRejestru = std::move(idRejestru);
    z.idRok = idRok;
    return z;
}

const RodzinaKsiegowan& ZarejestrujRodzine(const RodzinaKsiegowan& rodzina) {
    std::lock_guard<std::mutex> blokada(mutexRodzin());
    return rodziny().try_emplace(rodzina.nazwa, rodzina).first->second;
}

std::string PlikBlokadyProcesu(const std::string& plikZamiarow) {
    return blokady().wlasna(plikZamiarow);
}

// One connection per store and process, kept open: a posting pays no open
// of its own. Its statements run one thread at a time.
struct KsiegowanieWToku::Magazyn {
    Magazyn(const std::string& plik, bool trwaly) : plik(plik) {
        if (sqlite3_open_v2(plik.c_str(), &db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK) {
            const std::string blad = db ? sqlite3_errmsg(db) : "out of memory";
            sqlite3_close(db);
            throw std::runtime_error("Cannot open the file of postings in progress " + plik + ": " +
                                     blad);
        }
        ::chmod(plik.c_str(), 0600);
        sqlite3_busy_timeout(db, 30000);
        wykonaj("PRAGMA journal_mode=WAL");
        // The connection is never closed (see procesu), so no close folds
        // the log back into the file, and the next process to open the
        // store reads the whole log: a checkpoint every few postings keeps
        // it short, and the log is cut back to that length when it starts
        // over.
        wykonaj("PRAGMA wal_autocheckpoint=64");
        wykonaj("PRAGMA journal_size_limit=524288");
        // Against a database server every change of the record reaches the
        // disk before the posting's next write there. The embedded database
        // keeps its own commits as the write-ahead log's NORMAL mode does
        // (they outlive a killed or crashed process, not a power cut): the
        // record is kept as it keeps them.
        wykonaj(trwaly ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
        wykonaj(kSchemat);
    }

    void wykonaj(const char* sql) {
        char* blad = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &blad) != SQLITE_OK) {
            const std::string tekst = blad ? blad : sqlite3_errmsg(db);
            sqlite3_free(blad);
            throw std::runtime_error("The file of postings in progress " + plik + ": " + tekst);
        }
    }

    // The connection of this process; one made before a fork stays with
    // the parent, unused and unclosed here, as SQLite asks. The connections
    // live as long as the process: the table that holds them is never
    // destroyed (a posting may still run while static objects go at exit),
    // and one inherited through a fork is kept in it, not forgotten.
    static Magazyn& procesu(const std::string& plik, bool trwaly) {
        struct Tablica {
            std::mutex mutex;
            std::map<std::pair<std::string, bool>, Magazyn*> biezace;
            std::vector<Magazyn*> zRodzica;
        };
        static Tablica& t = *new Tablica;
        std::lock_guard<std::mutex> blokada(t.mutex);
        Magazyn*& m = t.biezace[{plik, trwaly}];
        if (m && m->pid != ::getpid()) {
            t.zRodzica.push_back(m);
            m = nullptr;
        }
        if (!m) m = new Magazyn(plik, trwaly);
        return *m;
    }

    std::string plik;
    sqlite3* db = nullptr;
    pid_t pid = ::getpid();
    std::mutex mutex;
};

KsiegowanieWToku::KsiegowanieWToku(TKsiegowanie& m, const RodzinaKsiegowan& rodzina)
    : m_(m), rodzina_(rodzina) {}

KsiegowanieWToku::~KsiegowanieWToku() {
    if (id_ == 0) return;
    try {
        std::lock_guard<std::mutex> blokada(magazyn_->mutex);
        Polecenie(magazyn_->db, "DELETE FROM ksiegowania_w_toku WHERE id = ?")
            .liczba(1, id_)
            .krok();
    } catch (const std::exception& e) {
        // Left behind, the intent would undo a finished posting once this
        // process is gone: the log says so.
        ZapiszLog(cp("Nie usunięto zapisu księgowania w toku -> ") + e.what(), zamiar_.metoda);
    }
}

// The store's failure ends the call before the posting writes on.
std::optional<std::string> KsiegowanieWToku::Rozpocznij(const ZamiarKsiegowania& z) {
    try {
        return RozpocznijWMagazynie(z);
    } catch (const std::exception& e) {
        return cp("Błąd podczas zapisywania księgowania w toku -> ") + e.what();
    }
}

std::optional<std::string> KsiegowanieWToku::Zapisz(const ZamiarKsiegowania& z) {
    try {
        ZapiszWMagazynie(z);
        return std::nullopt;
    } catch (const std::exception& e) {
        return cp("Błąd podczas zapisywania księgowania w toku -> ") + e.what();
    }
}

std::optional<std::string> KsiegowanieWToku::ZapisyRejestru(ZamiarKsiegowania z,
                                                            const Value& dokument,
                                                            bool ksiegowaniaKlucza) {
    z.zapisy = true;
    z.ksiegowaniaKlucza = ksiegowaniaKlucza;
    z.idDokumentu = dokument.isNull() ? std::string() : dokument.asString();
    return Zapisz(z);
}

std::optional<std::string> KsiegowanieWToku::RozpocznijWMagazynie(const ZamiarKsiegowania& z) {
    const std::string& plik = m_.UstawieniaPortu().intentFile;
    magazyn_ = &Magazyn::procesu(plik, m_.UstawieniaPortu().provider != config::Provider::Embedded);
    const std::string baza = bazaPolaczenia(m_);
    const std::string wlasna = blokady().wlasna(plik);
    sqlite3* db = magazyn_->db;

    // The intents of this database whose process is gone, taken over one
    // by one, so that two calls never undo the same posting.
    std::vector<Wiersz> porzucone;
    std::unique_lock<std::mutex> blokada(magazyn_->mutex);
    {
        Polecenie q(db, (std::string("SELECT ") + kKolumny +
                         " FROM ksiegowania_w_toku WHERE baza = ? ORDER BY id"));
        q.tekst(1, baza);
        while (q.krok()) {
            Wiersz w = czytajWiersz(q);
            if (!blokady().zyje(plik, w.wlasciciel)) porzucone.push_back(std::move(w));
        }
    }
    for (Wiersz& w : porzucone) {
        Polecenie przejmij(
            db, "UPDATE ksiegowania_w_toku SET wlasciciel = ?1 WHERE id = ?2 AND wlasciciel = ?3");
        przejmij.tekst(1, wlasna).liczba(2, w.id).tekst(3, w.wlasciciel).krok();
        if (sqlite3_changes(db) == 0) continue;  // another call took it first
        const RodzinaKsiegowan* r = znajdzRodzine(w.rodzina);
        std::string usuniete;
        // The deletions run on the database without holding the store.
        blokada.unlock();
        const std::string bledy =
            r ? wycofaj(m_, *r, w.z, usuniete)
              : "no deletion is registered for the posting family " + w.rodzina;
        blokada.lock();
        if (bledy.empty()) {
            Polecenie(db, "DELETE FROM ksiegowania_w_toku WHERE id = ?").liczba(1, w.id).krok();
            ZapiszLog(cp("Wycofano księgowanie przerwane przez awarię (") + opisZamiaru(w) +
                          cp(") -> usunięto: ") +
                          (usuniete.empty() ? cp("nic do usunięcia") : usuniete),
                      w.z.metoda);
        } else {
            // Kept for the next call, owned by nobody.
            Polecenie(db, "UPDATE ksiegowania_w_toku SET wlasciciel = '', blad = ?1 WHERE id = ?2")
                .tekst(1, bledy)
                .liczba(2, w.id)
                .krok();
            ZapiszLog(cp("Nie udało się wycofać księgowania przerwanego przez awarię (") +
                          opisZamiaru(w) + ") -> " + bledy,
                      w.z.metoda);
        }
        // The lock file of a process that is gone, once no intent names it.
        if (!w.wlasciciel.empty()) {
            Polecenie q(db, "SELECT count(*) FROM ksiegowania_w_toku WHERE wlasciciel = ?");
            q.tekst(1, w.wlasciciel);
            if (q.krok() && q.kolumnaLiczba(0) == 0) ::unlink(w.wlasciciel.c_str());
        }
    }

    // The same key with a posting that could not be undone: refused.
    {
        Polecenie q(db, (std::string("SELECT ") + kKolumny +
                         " FROM ksiegowania_w_toku WHERE baza = ?1 AND klucz = ?2 AND mpz = ?3 AND "
                         "id_firmy = ?4"
                         " AND wlasciciel = '' ORDER BY id LIMIT 1"));
        q.tekst(1, baza).tekst(2, z.klucz).tekst(3, z.mpz).liczba(4, z.idFirmy);
        if (q.krok()) {
            const Wiersz w = czytajWiersz(q);
            return cp("Nie można zaksięgować zapisu o kluczu ") + z.klucz +
                   cp(": wcześniejsze księgowanie tego klucza (") + opisZamiaru(w) +
                   cp(") zostało przerwane i nie udało się go wycofać -> ") + w.blad;
        }
    }

    zamiar_ = z;
    Polecenie wstaw(
        db,
        "INSERT INTO ksiegowania_w_toku (wlasciciel, baza, rodzina, metoda, login, klucz, mpz, "
        "id_firmy, "
        "rodzaj, id_rejestru, id_rok, id_dokumentu, zapisy, ksiegowania_klucza, rozpoczete) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)");
    wstaw.tekst(1, wlasna)
        .tekst(2, baza)
        .tekst(3, rodzina_.nazwa)
        .tekst(4, z.metoda)
        .tekst(5, z.login);
    wstaw.tekst(6, z.klucz)
        .tekst(7, z.mpz)
        .liczba(8, z.idFirmy)
        .tekst(9, z.rodzaj)
        .tekst(10, z.idRejestru);
    wstaw.liczba(11, z.idRok)
        .tekst(12, z.idDokumentu)
        .liczba(13, z.zapisy)
        .liczba(14, z.ksiegowaniaKlucza);
    wstaw.tekst(15, teraz());
    wstaw.krok();
    id_ = sqlite3_last_insert_rowid(db);
    return std::nullopt;
}

void KsiegowanieWToku::ZapiszWMagazynie(const ZamiarKsiegowania& z) {
    if (id_ == 0) return;
    zamiar_ = z;
    std::lock_guard<std::mutex> blokada(magazyn_->mutex);
    Polecenie q(magazyn_->db,
                "UPDATE ksiegowania_w_toku SET rodzaj = ?1, id_rejestru = ?2, id_rok = ?3, "
                "id_dokumentu = ?4, "
                "zapisy = ?5, ksiegowania_klucza = ?6 WHERE id = ?7");
    q.tekst(1, z.rodzaj).tekst(2, z.idRejestru).liczba(3, z.idRok).tekst(4, z.idDokumentu);
    q.liczba(5, z.zapisy).liczba(6, z.ksiegowaniaKlucza).liczba(7, id_);
    q.krok();
}

}  // namespace dravolen::service
