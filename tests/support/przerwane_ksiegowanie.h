#pragma once
// Postings cut off on purpose: a posting run in a child process with an
// object of its own, ended or held by the database's injected crash, and the
// intent records it leaves in the store of the test's world.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "accountingdb/sqlite.h"
#include "accountingdb/test_control.h"
#include "server/obiekt_ksiegowania.h"

namespace dravolen::testing {

// Runs `ksieguj` with a service object of its own in a child process; the
// child's exit status is 0 when it answered wynik 0, 1 otherwise, or the
// crash code of an injected crash.
inline pid_t ksiegujWDziecku(const std::function<int(service::KsiegowanieObiekt*)>& ksieguj) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        auto* own = new service::KsiegowanieObiekt();
        const int wynik = ksieguj(own);
        own->Release();
        ::_exit(wynik == 0 ? 0 : 1);
    }
    return pid;
}

// The exit status of a child that has ended; -1 for any other end.
inline int zakonczenieDziecka(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The intents of a key left in the store.
inline std::int64_t zamiaryKlucza(const std::string& plikZamiarow, const std::string& klucz) {
    accountingdb::Db db(plikZamiarow, false);
    accountingdb::Stmt q(db, "SELECT count(*) FROM ksiegowania_w_toku WHERE klucz = ?");
    q.bind(1, Value(klucz));
    return q.step() ? q.integer(0) : -1;
}

// Accounting documents that hold no register and no posting.
inline std::int64_t pusteDokumenty(accountingdb::TestControl& db) {
    return db
        .query(
            "SELECT count(*) FROM dok_ksieg d WHERE NOT EXISTS"
            " (SELECT 1 FROM rejestry_sprzedazy r WHERE r.id_dokumentu_alt = d.id_dokumentu_alt)"
            " AND NOT EXISTS (SELECT 1 FROM rejestry_zakupu r WHERE r.id_dokumentu_alt = "
            "d.id_dokumentu_alt)"
            " AND NOT EXISTS (SELECT 1 FROM ksiegowania k WHERE k.id_dokumentu = d.id_dokumentu)")
        .rows.at(0)
        .at(0)
        .asInt();
}

// A register identifier (GUID text) of its own for step n of a walk.
inline std::string kluczKroku(const char* pierwszaGrupa, int n, int ktory) {
    char k[64];
    std::snprintf(k, sizeof k, "{%.8s-0000-4000-8000-%06d%06d}", pierwszaGrupa, n % 1000000,
                  ktory % 1000000);
    return k;
}

}  // namespace dravolen::testing
