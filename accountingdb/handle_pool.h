#pragma once
// The open database handles of this process, kept per file between
// sessions: a session's close gives its handle back clean instead of
// closing the file, the next session of the same file takes it again. A
// close of the file's last connection would fold the write-ahead log into
// the file and delete it each time; a kept handle leaves that to SQLite's
// own checkpoint threshold and to the moment the pool lets the handle go.
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "accountingdb/sqlite.h"

namespace dravolen::accountingdb {

class HandlePool {
public:
    // At most this many idle handles in all; the oldest goes first.
    static constexpr std::size_t kMaxIdle = 16;

    // The pool of this process.
    static HandlePool& process();

    HandlePool() = default;
    HandlePool(const HandlePool&) = delete;
    HandlePool& operator=(const HandlePool&) = delete;
    ~HandlePool();

    // An idle handle of the file when there is one that still opens that
    // very file, else a new one (which raises ado::DatabaseError as Db
    // does). The handle belongs to the caller alone until given back.
    std::unique_ptr<Db> take(const std::string& file);
    // Kept for the next take when it can be cleaned (Db::cleanForReuse) and
    // its file is still the one it opened; else let go.
    void giveBack(std::unique_ptr<Db> db);
    // Lets every idle handle go (their closes checkpoint as usual).
    void clear();
    std::size_t idleCount(const std::string& file);

private:
    // Closes a handle outside the pool's lock.
    static void letGo(std::unique_ptr<Db> db);

    std::mutex mutex_;
    // Oldest first.
    std::vector<std::unique_ptr<Db>> idle_;
};

}  // namespace dravolen::accountingdb
