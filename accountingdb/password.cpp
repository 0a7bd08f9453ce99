#include "accountingdb/password.h"

// The loop below copies SHA-256 states by value, which only OpenSSL's
// low-level SHA-256 interface allows without a heap context per copy;
// OpenSSL 3.0 marks that interface deprecated but keeps it.
#define OPENSSL_SUPPRESS_DEPRECATED

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/crypto.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>
#include <sys/random.h>

namespace dravolen::accountingdb {
namespace {

std::string fromHex(std::string_view hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return out;
}

}  // namespace

Digest sha256(std::string_view data) {
    Digest d;
    if (!EVP_Digest(data.data(), data.size(), d.data(), nullptr, EVP_sha256(), nullptr))
        throw std::runtime_error("SHA-256 failed");
    return d;
}

Digest hmacSha256(std::string_view key, std::string_view message) {
    Digest d;
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(message.data()), message.size(), d.data(), &length))
        throw std::runtime_error("HMAC-SHA-256 failed");
    return d;
}

std::vector<std::uint8_t> pbkdf2Sha256(std::string_view password, std::string_view salt, int iterations,
                                       size_t length) {
    if (iterations < 1) throw std::runtime_error("PBKDF2-HMAC-SHA-256 needs at least one iteration");
    // HMAC's key padded to one block, hashed first when it is longer.
    std::uint8_t key[SHA256_CBLOCK] = {};
    if (password.size() > sizeof key) {
        Digest d = sha256(password);
        std::memcpy(key, d.data(), d.size());
    } else {
        std::memcpy(key, password.data(), password.size());
    }
    std::uint8_t ipad[SHA256_CBLOCK], opad[SHA256_CBLOCK];
    for (size_t i = 0; i < sizeof key; ++i) {
        ipad[i] = static_cast<std::uint8_t>(key[i] ^ 0x36);
        opad[i] = static_cast<std::uint8_t>(key[i] ^ 0x5c);
    }
    // The states after the padded key: every HMAC of the loop starts from a
    // copy of them, so each iteration costs two compressions instead of four
    // and no context is made or freed inside the loop.
    SHA256_CTX inner, outer;
    if (!SHA256_Init(&inner) || !SHA256_Update(&inner, ipad, sizeof ipad) || !SHA256_Init(&outer) ||
        !SHA256_Update(&outer, opad, sizeof opad))
        throw std::runtime_error("PBKDF2-HMAC-SHA-256 failed");
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(ipad, sizeof ipad);
    OPENSSL_cleanse(opad, sizeof opad);

    std::vector<std::uint8_t> out(length);
    std::uint8_t u[SHA256_DIGEST_LENGTH], t[SHA256_DIGEST_LENGTH];
    SHA256_CTX c;
    for (std::uint32_t block = 1, done = 0; done < length; ++block, done += SHA256_DIGEST_LENGTH) {
        const std::uint8_t index[4] = {static_cast<std::uint8_t>(block >> 24), static_cast<std::uint8_t>(block >> 16),
                                       static_cast<std::uint8_t>(block >> 8), static_cast<std::uint8_t>(block)};
        c = inner;
        SHA256_Update(&c, salt.data(), salt.size());
        SHA256_Update(&c, index, sizeof index);
        SHA256_Final(u, &c);
        c = outer;
        SHA256_Update(&c, u, sizeof u);
        SHA256_Final(u, &c);
        std::memcpy(t, u, sizeof t);
        for (int i = 1; i < iterations; ++i) {
            c = inner;
            SHA256_Update(&c, u, sizeof u);
            SHA256_Final(u, &c);
            c = outer;
            SHA256_Update(&c, u, sizeof u);
            SHA256_Final(u, &c);
            for (size_t j = 0; j < sizeof t; ++j) t[j] ^= u[j];
        }
        std::memcpy(out.data() + done, t, std::min<size_t>(sizeof t, length - done));
    }
    OPENSSL_cleanse(&inner, sizeof inner);
    OPENSSL_cleanse(&outer, sizeof outer);
    OPENSSL_cleanse(&c, sizeof c);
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
    Digest tag = hmacSha256(processKey, std::to_string(stored.iterations) + ":" + stored.saltHex + ":" +
                                            stored.hashHex + ":" + std::string(password));
    std::string tagHex = toHex(tag.data(), tag.size());
    {
        std::lock_guard lock(mutex);
        if (verified.count(tagHex)) return true;
    }
    if (stored.iterations < 1 || stored.hashHex.size() != 64) return false;
    auto key = pbkdf2Sha256(password, fromHex(stored.saltHex), stored.iterations, 32);
    std::string hex = toHex(key.data(), key.size());
    unsigned diff = 0;
    for (size_t i = 0; i < hex.size(); ++i) diff |= static_cast<unsigned char>(hex[i] ^ stored.hashHex[i]);
    if (diff != 0) return false;
    std::lock_guard lock(mutex);
    verified.insert(tagHex);
    return true;
}

}  // namespace dravolen::accountingdb
