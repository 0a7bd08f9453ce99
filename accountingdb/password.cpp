/*
 * Derives and checks password keys with PBKDF2 built on HMAC-SHA-256, and supplies the hex and
 * random-byte helpers around it. hashPassword draws a salt, derives a 32-byte key and returns both
 * as hex with the iteration count; verifyPassword repeats that derivation from the stored fields
 * and compares. Because a derivation is slow by design, HmacKey computes the key's share of each
 * HMAC once, and successful checks are remembered for the life of the process under a mutex.
 */
#include "accountingdb/password.h"

// HMAC below copies SHA-256 states by value, which only OpenSSL's low-level
// SHA-256 interface allows without a heap context per copy (and without
// loading OpenSSL's configuration and providers for one digest); OpenSSL
// 3.0 marks that interface deprecated but keeps it.
#define OPENSSL_SUPPRESS_DEPRECATED

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <set>
#include <stdexcept>

#include <openssl/crypto.h>
#include <openssl/sha.h>
#include <sys/random.h>

namespace dravolen::accountingdb {
namespace {

std::string fromHex(std::string_view hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return out;
}

// HMAC-SHA-256 under one key, kept as the SHA-256 states after the key's
// inner and outer padded blocks: a message's HMAC starts from copies of
// them, two compressions of its own for a short message and no context
// made or freed.
class HmacKey {
public:
    // A key over 64 bytes is replaced by its digest and a shorter one is padded with zeros, so a
    // block of exactly 64 bytes goes into both states.
    explicit HmacKey(std::string_view key) {
        std::uint8_t block[SHA256_CBLOCK] = {};
        if (key.size() > sizeof block) {
            Digest d = sha256(key);
            std::memcpy(block, d.data(), d.size());
            OPENSSL_cleanse(d.data(), d.size());
        } else if (!key.empty()) {
            std::memcpy(block, key.data(), key.size());
        }
        std::uint8_t ipad[SHA256_CBLOCK], opad[SHA256_CBLOCK];
        for (size_t i = 0; i < sizeof block; ++i) {
            ipad[i] = static_cast<std::uint8_t>(block[i] ^ 0x36);
            opad[i] = static_cast<std::uint8_t>(block[i] ^ 0x5c);
        }
        const bool ok = SHA256_Init(&inner_) && SHA256_Update(&inner_, ipad, sizeof ipad) && SHA256_Init(&outer_) &&
                        SHA256_Update(&outer_, opad, sizeof opad);
        OPENSSL_cleanse(block, sizeof block);
        OPENSSL_cleanse(ipad, sizeof ipad);
        OPENSSL_cleanse(opad, sizeof opad);
        if (!ok) throw std::runtime_error("HMAC-SHA-256 failed");
    }
    ~HmacKey() {
        OPENSSL_cleanse(&inner_, sizeof inner_);
        OPENSSL_cleanse(&outer_, sizeof outer_);
        OPENSSL_cleanse(&work_, sizeof work_);
    }
    HmacKey(const HmacKey&) = delete;
    HmacKey& operator=(const HmacKey&) = delete;

    // The HMAC of the concatenated parts into out (which may be one of them).
    void mac(std::initializer_list<std::string_view> parts, std::uint8_t* out) {
        // Working on a copy leaves inner_ and outer_ as the constructor made them, so mac can be
        // called again and again.
        work_ = inner_;
        for (std::string_view part : parts) SHA256_Update(&work_, part.data(), part.size());
        // All parts have been absorbed by now, which is why out may overlap one of them.
        SHA256_Final(out, &work_);
        work_ = outer_;
        SHA256_Update(&work_, out, SHA256_DIGEST_LENGTH);
        SHA256_Final(out, &work_);
    }

private:
    // work_ is scratch space shared by the calls of mac, so one HmacKey must not serve two threads
    // at once.
    SHA256_CTX inner_, outer_, work_;
};

std::string_view bytes(const std::uint8_t* data, size_t n) { return {reinterpret_cast<const char*>(data), n}; }

}  // namespace

Digest sha256(std::string_view data) {
    Digest d;
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), d.data());
    return d;
}

Digest hmacSha256(std::string_view key, std::string_view message) {
    Digest d;
    HmacKey(key).mac({message}, d.data());
    return d;
}

std::vector<std::uint8_t> pbkdf2Sha256(std::string_view password, std::string_view salt, int iterations,
                                       size_t length) {
    if (iterations < 1) throw std::runtime_error("PBKDF2-HMAC-SHA-256 needs at least one iteration");
    HmacKey key(password);
    std::vector<std::uint8_t> out(length);
    std::uint8_t u[SHA256_DIGEST_LENGTH], t[SHA256_DIGEST_LENGTH];
    std::size_t done = 0;
    // Each round yields 32 bytes, and blocks count from 1. A length of 40 takes two rounds: the
    // first fills bytes 0 to 31, the second bytes 32 to 39, with the rest of its output dropped.
    for (std::uint32_t block = 1; done < length; ++block, done += SHA256_DIGEST_LENGTH) {
        const std::uint8_t index[4] = {static_cast<std::uint8_t>(block >> 24), static_cast<std::uint8_t>(block >> 16),
                                       static_cast<std::uint8_t>(block >> 8), static_cast<std::uint8_t>(block)};
        key.mac({salt, bytes(index, sizeof index)}, u);
        std::memcpy(t, u, sizeof t);
        for (int i = 1; i < iterations; ++i) {
            key.mac({bytes(u, sizeof u)}, u);
            for (size_t j = 0; j < sizeof t; ++j) t[j] ^= u[j];
        }
        std::memcpy(out.data() + done, t, std::min<size_t>(sizeof t, length - done));
    }
    OPENSSL_cleanse(u, sizeof u);
    OPENSSL_cleanse(t, sizeof t);
    return out;
}

std::string toHex(const std::uint8_t* data, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[data[i] >> 4];
        s += digits[data[i] & 15];
    }
    return s;
}

void randomBytes(void* out, size_t n) {
    auto* p = static_cast<std::uint8_t*>(out);
    while (n > 0) {
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // goes on until n is used up.
        ssize_t got = getrandom(p, n, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("The kernel's random source cannot be read");
        }
        p += got;
        n -= static_cast<size_t>(got);
    }
}

StoredPassword hashPassword(std::string_view password) {
    std::uint8_t salt[16];
    randomBytes(salt, sizeof salt);
    StoredPassword stored;
    stored.saltHex = toHex(salt, sizeof salt);
    auto key = pbkdf2Sha256(password, fromHex(stored.saltHex), stored.iterations, 32);
    stored.hashHex = toHex(key.data(), key.size());
    return stored;
}

bool verifyPassword(std::string_view password, const StoredPassword& stored) {
    // A login is checked twice per service call; a key already derived
    // successfully in this process is recognised by a keyed digest.
    static const std::string processKey = [] {
        std::string k(32, '\0');
        randomBytes(k.data(), k.size());
        return k;
    }();
    static std::mutex mutex;
    static std::set<std::string> verified;
    // The tag covers the stored fields as well as the password, so after a password change the old
    // entries no longer match.
    Digest tag = hmacSha256(processKey, std::to_string(stored.iterations) + ":" + stored.saltHex + ":" +
                                            stored.hashHex + ":" + std::string(password));
    std::string tagHex = toHex(tag.data(), tag.size());
    {
        std::lock_guard lock(mutex);
        if (verified.count(tagHex)) return true;
    }
    // Sixty-four hex digits stand for the 32 derived bytes; the comparison below indexes hashHex
    // by that length and relies on this check.
    if (stored.iterations < 1 || stored.hashHex.size() != 64) return false;
    auto key = pbkdf2Sha256(password, fromHex(stored.saltHex), stored.iterations, 32);
    std::string hex = toHex(key.data(), key.size());
    unsigned diff = 0;
    // Differences are gathered with OR and no early exit, so the time does not tell how many
    // leading characters agree.
    for (size_t i = 0; i < hex.size(); ++i) diff |= static_cast<unsigned char>(hex[i] ^ stored.hashHex[i]);
    if (diff != 0) return false;
    // The lock is not held during the derivation: two threads may derive the same key at once, and
    // the set absorbs the second insert. Failures are not remembered.
    std::lock_guard lock(mutex);
    verified.insert(tagHex);
    return true;
}

}  // namespace dravolen::accountingdb
