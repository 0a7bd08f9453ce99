/*
 * Serves each call from the text file itself, holding nothing but its path in memory. Reads load
 * and parse the whole file without a lock. Changes go through modify, which locks, loads, runs a
 * callback on the parsed content and saves when the callback answers true. Saving renames a
 * finished temporary file over the old one, so an unlocked reader opens either the old content or
 * the new.
 */
#include "platform/registry/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/registry/registry_file.h"

namespace dravolen::registry {
namespace {

std::string errnoText(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

RegistryContent load(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        // A file that does not exist counts as an empty registry, so the first write can create
        // it. One that exists but cannot be opened must not: the next save would replace its
        // entries.
        if (!std::filesystem::exists(file)) return {};
        throw RegistryError("cannot read the registry file " + file);
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return RegistryContent::parse(text);
}

void writeAll(int fd, const std::string& data, const std::string& path) {
    std::size_t done = 0;
    while (done < data.size()) {
        // write may take fewer bytes than asked, so the loop goes on from done.
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw RegistryError(errnoText("cannot write", path));
        done += static_cast<std::size_t>(n);
    }
}

// Holds an exclusive lock on "<file>.lock" for the duration of one change;
// the registry file itself is replaced by rename, so it cannot carry the lock.
class ChangeLock {
public:
    explicit ChangeLock(const std::string& file) {
        const std::filesystem::path parent = std::filesystem::path(file).parent_path();
        std::error_code ec;
        // The result in ec is not looked at: if the directory is still missing, the open below
        // fails and reports it.
        if (!parent.empty()) std::filesystem::create_directories(parent, ec);
        const std::string lockFile = file + ".lock";
        fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) throw RegistryError(errnoText("cannot open", lockFile));
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fd_);
                throw RegistryError(errnoText("cannot lock", lockFile));
            }
        }
    }
    // Closing the descriptor releases the lock. The lock file stays, as removing it would let two
    // processes hold locks on different files of the same name.
    ~ChangeLock() { ::close(fd_); }
    ChangeLock(const ChangeLock&) = delete;
    ChangeLock& operator=(const ChangeLock&) = delete;

private:
    int fd_ = -1;
};

// Call it only under ChangeLock: the temporary name is fixed, so two savers at once would write
// into the same file.
void save(const RegistryContent& content, const std::string& file) {
    const std::string temp = file + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw RegistryError(errnoText("cannot create", temp));
    try {
        writeAll(fd, content.serialize(), temp);
        // The data must reach the disk before the rename, or a crash could leave the new name on
        // incomplete content.
        if (::fsync(fd) != 0) throw RegistryError(errnoText("cannot write", temp));
    } catch (...) {
        ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    ::close(fd);
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        // The message is built before unlink, which may overwrite errno.
        const std::string message = errnoText("cannot replace", file);
        ::unlink(temp.c_str());
        throw RegistryError(message);
    }
}

// Runs change on the current content under the lock and saves the result
// when change answers true.
template <class Change>
auto modify(const std::string& file, Change change) {
    ChangeLock lock(file);
    // Loading comes after locking, or a change saved by another process in between would be lost.
    // If change throws, nothing is saved.
    RegistryContent content = load(file);
    auto result = change(content);
    if (result) save(content, file);
    return result;
}

}  // namespace

Registry::Registry(std::string filePath) : file_(std::move(filePath)) {}

std::string Registry::defaultPath() {
    // A variable set to the empty text counts as unset.
    if (const char* p = std::getenv("DRAVOLEN_REGISTRY"); p && *p) return p;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::string(x) + "/dravolen/registry";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.config/dravolen/registry";
}

bool Registry::keyExists(std::string_view keyPath) const {
    return load(file_).find(normaliseKeyPath(keyPath)) != nullptr;
}

void Registry::createKey(std::string_view keyPath) {
    const std::string path = normaliseKeyPath(keyPath);
    modify(file_, [&](RegistryContent& c) {
        // Must be asked before create. For an existing key the callback answers false and the file
        // is not rewritten.
        const bool existed = c.find(path) != nullptr;
        c.create(path);
        return !existed;
    });
}

std::optional<std::string> Registry::readString(std::string_view keyPath, std::string_view valueName) const {
    RegistryContent content = load(file_);
    const RegistryKey* key = content.find(normaliseKeyPath(keyPath));
    const std::string* value = key ? key->value(valueName) : nullptr;
    if (!value) return std::nullopt;
    // The text is copied out because value points into the local content.
    return *value;
}

void Registry::writeString(std::string_view keyPath, std::string_view valueName, std::string_view value) {
    const std::string path = normaliseKeyPath(keyPath);
    modify(file_, [&](RegistryContent& c) {
        c.create(path).set(valueName, value);
        return true;
    });
}

Status Registry::deleteValue(std::string_view keyPath, std::string_view valueName) {
    const std::string path = normaliseKeyPath(keyPath);
    const bool removed = modify(file_, [&](RegistryContent& c) {
        RegistryKey* key = c.find(path);
        // The key stays, even when its last value goes.
        return key && key->remove(valueName);
    });
    return removed ? Status::Ok : Status::NotFound;
}

Status Registry::deleteKey(std::string_view keyPath) {
    const std::string path = normaliseKeyPath(keyPath);
    // Paths such as "" and "\" normalise to the empty text and are refused before the lock is
    // taken.
    if (path.empty()) throw RegistryError("the root key cannot be deleted");
    const bool removed = modify(file_, [&](RegistryContent& c) { return c.erase(path); });
    return removed ? Status::Ok : Status::NotFound;
}

}  // namespace dravolen::registry
