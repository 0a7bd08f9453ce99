#pragma once
// Postings cut off by a crash. An engine that writes in several short
// transactions records its posting in progress (an intent) in a small
// SQLite file of this machine before its first write, durably, and removes
// it when the call ends. Each process holds a lock of its own (a lock file
// under fcntl) while it lives, so the next posting call tells a posting
// whose process is gone from a live one, as SQLite tells a hot journal from
// a live one. That call undoes every intent left by a process that is gone
// with the family's own deletions, then goes on; a live posting of another
// process or thread is never touched. A recovery that fails keeps its
// intent (logged, tried again at the next call), and a posting of the same
// key is refused until it succeeds.
//
// How an engine takes part. One line at namespace scope registers its
// family with the deletion of what an intent names:
//
//   const service::RodzinaKsiegowan& kWToku = service::ZarejestrujRodzine(
//       {"RejestrSprzedazy", &UsunRejestrWToku, &UsunKsiegowaniaKluczaWToku});
//
// and its run holds one KsiegowanieWToku: Rozpocznij before the first write
// and Zapisz before a write whose undoing the intent does not name yet (a
// text back from either means the call ends with it in pblad, wynik -1),
// and nothing at the end (the destructor removes the intent).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/value/value.h"

namespace dravolen::service {

class TKsiegowanie;

// What the undoing of one posting in progress needs. Texts are
// Windows-1250, as the call has them.
struct ZamiarKsiegowania {
    std::string metoda;  // the method, as its log lines name it
    std::string login;   // the caller's login (never a password)
    std::string klucz;   // the caller's key of the posting
    std::string mpz;     // the profit centre of the key
    std::int32_t idFirmy = 0;
    std::string rodzaj;      // the register's (or document's) kind
    std::string idRejestru;  // the register's identifier
    std::int32_t idRok = 0;  // its fiscal year
    // The accounting document this posting created or emptied, offered to
    // the empty-document deletion; empty: none.
    std::string idDokumentu;
    // The register (or document) of idRejestru may be written: from here on
    // any record under it is this call's, and the family deletes it.
    bool zapisy = false;
    // Postings under klucz and mpz may be written: they are deleted first.
    bool ksiegowaniaKlucza = false;
};

// The intent of a register posting before its writes.
ZamiarKsiegowania ZamiarRejestru(std::string metoda, std::string login, std::string klucz,
                                 std::string mpz, std::int32_t idFirmy, std::string rodzaj,
                                 std::string idRejestru, std::int32_t idRok);

// The family's deletion of the register (or document) an intent names, in
// a transaction of its own; `blad` gets the failure's text (empty: done).
using UsunZapisyWToku = void (*)(TKsiegowanie& m, const ZamiarKsiegowania& z, std::string& blad);
// The deletion of the postings filed under the intent's key and profit
// centre; `blad` as above.
using UsunKsiegowaniaWToku = void (*)(TKsiegowanie& m, const ZamiarKsiegowania& z,
                                      std::string& blad);

struct RodzinaKsiegowan {
    const char* nazwa;  // recorded with each intent; names the family at recovery
    UsunZapisyWToku usunZapisy;
    UsunKsiegowaniaWToku usunKsiegowania;  // nullptr: the family files no postings under its key
};

// Registers a family (at load time) and gives back its lasting record. A
// name registered twice keeps its first record.
const RodzinaKsiegowan& ZarejestrujRodzine(const RodzinaKsiegowan& rodzina);

// One posting in progress of a call; not copied, one per call.
class KsiegowanieWToku {
  public:
    KsiegowanieWToku(TKsiegowanie& m, const RodzinaKsiegowan& rodzina);
    // The call has ended: the intent is removed.
    ~KsiegowanieWToku();
    KsiegowanieWToku(const KsiegowanieWToku&) = delete;
    KsiegowanieWToku& operator=(const KsiegowanieWToku&) = delete;

    // Before the posting's first write, on the logged-in connection:
    // undoes the postings of this database cut off by a crash, then records
    // the intent durably. Answers the text (Windows-1250) the call ends
    // with instead of posting: the refusal when an earlier posting of the
    // same key and profit centre was cut off and could not be undone, or
    // the failure of a store that cannot be written (a posting does not
    // start without its record). Nothing is recorded then.
    std::optional<std::string> Rozpocznij(const ZamiarKsiegowania& z);

    // What the undoing needs now, written durably before the write that
    // needs it; answers the store's failure as Rozpocznij does. Nothing
    // when Rozpocznij recorded no intent.
    std::optional<std::string> Zapisz(const ZamiarKsiegowania& z);

    // Zapisz before a register's document and header: from here on the
    // register of z.idRejestru is this call's; `dokument` is the document the
    // call is about to create or one that a replacement emptied (Null: none),
    // offered to the empty-document deletion.
    std::optional<std::string> ZapisyRejestru(ZamiarKsiegowania z, const Value& dokument,
                                              bool ksiegowaniaKlucza);

    // The intent as last recorded.
    const ZamiarKsiegowania& zamiar() const { return zamiar_; }

  private:
    std::optional<std::string> RozpocznijWMagazynie(const ZamiarKsiegowania& z);
    void ZapiszWMagazynie(const ZamiarKsiegowania& z);

    struct Magazyn;
    TKsiegowanie& m_;
    const RodzinaKsiegowan& rodzina_;
    ZamiarKsiegowania zamiar_;
    Magazyn* magazyn_ = nullptr;  // the process's connection to the store
    std::int64_t id_ = 0;  // the intent's row; 0: none recorded
};

// The lock file of this process, as intents name their owner (created on
// first use); for tests and diagnostics.
std::string PlikBlokadyProcesu(const std::string& plikZamiarow);

}  // namespace dravolen::service
