#include "accountingdb/handle_pool.h"

#include <algorithm>

namespace dravolen::accountingdb {

HandlePool& HandlePool::process() {
    static HandlePool pool;
    return pool;
}

HandlePool::~HandlePool() { clear(); }

void HandlePool::letGo(std::unique_ptr<Db> db) {
    // SQLite folds in and removes the log only while the path still names
    // the handle's file: a removed or replaced file leaves the new one's be.
    db.reset();
}

std::unique_ptr<Db> HandlePool::take(const std::string& file) {
    std::vector<std::unique_ptr<Db>> stale;
    std::unique_ptr<Db> found;
    {
        std::lock_guard lock(mutex_);
        // The newest first: its pages are the likeliest still cached.
        for (auto it = idle_.end(); it != idle_.begin();) {
            --it;
            if ((*it)->path() != file) continue;
            if ((*it)->stillOpensItsFile()) {
                found = std::move(*it);
                idle_.erase(it);
                break;
            }
            stale.push_back(std::move(*it));
            it = idle_.erase(it);
        }
    }
    for (auto& s : stale) letGo(std::move(s));
    if (found) return found;
    return std::make_unique<Db>(file, false);
}

void HandlePool::giveBack(std::unique_ptr<Db> db) {
    if (!db) return;
    if (!db->cleanForReuse() || !db->stillOpensItsFile()) {
        letGo(std::move(db));
        return;
    }
    std::unique_ptr<Db> oldest;
    {
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(db));
        if (idle_.size() > kMaxIdle) {
            oldest = std::move(idle_.front());
            idle_.erase(idle_.begin());
        }
    }
    letGo(std::move(oldest));
}

void HandlePool::clear() {
    std::vector<std::unique_ptr<Db>> all;
    {
        std::lock_guard lock(mutex_);
        all.swap(idle_);
    }
    for (auto& db : all) letGo(std::move(db));
}

std::size_t HandlePool::idleCount(const std::string& file) {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(idle_.begin(), idle_.end(), [&](const auto& db) { return db->path() == file; }));
}

}  // namespace dravolen::accountingdb
