#include "accountingdb/password.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>

#include <sys/random.h>

namespace dravolen::accountingdb {
namespace {

constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

class Sha256 {
public:
    void update(const std::uint8_t* p, size_t n) {
        total_ += n;
        while (n > 0) {
            size_t take = std::min(n, size_t{64} - fill_);
            std::memcpy(block_ + fill_, p, take);
            fill_ += take;
            p += take;
            n -= take;
            if (fill_ == 64) {
                compress();
                fill_ = 0;
            }
        }
    }
    void update(std::string_view s) { update(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); }
    Digest finish() {
        std::uint64_t bits = total_ * 8;
        std::uint8_t pad = 0x80;
        update(&pad, 1);
        std::uint8_t zero = 0;
        while (fill_ != 56) update(&zero, 1);
        std::uint8_t len[8];
        for (int i = 0; i < 8; ++i) len[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
        update(len, 8);
        Digest d;
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 4; ++j) d[4 * i + j] = static_cast<std::uint8_t>(h_[i] >> (24 - 8 * j));
        return d;
    }

private:
    void compress() {
        std::uint32_t w[64];
        for (int i = 0; i < 16; ++i)
            w[i] = std::uint32_t(block_[4 * i]) << 24 | std::uint32_t(block_[4 * i + 1]) << 16 |
                   std::uint32_t(block_[4 * i + 2]) << 8 | block_[4 * i + 3];
        for (int i = 16; i < 64; ++i) {
            std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4], f = h_[5], g = h_[6], h = h_[7];
        for (int i = 0; i < 64; ++i) {
            std::uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
            std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        h_[0] += a; h_[1] += b; h_[2] += c; h_[3] += d;
        h_[4] += e; h_[5] += f; h_[6] += g; h_[7] += h;
    }

    std::uint32_t h_[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                           0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::uint8_t block_[64] = {};
    size_t fill_ = 0;
    std::uint64_t total_ = 0;
};

// HMAC with the key's inner and outer states prepared once, for the many
// rounds of PBKDF2.
class Hmac {
public:
    explicit Hmac(std::string_view key) {
        std::uint8_t k[64] = {};
        if (key.size() > 64) {
            Digest d = sha256(key);
            std::memcpy(k, d.data(), d.size());
        } else {
            std::memcpy(k, key.data(), key.size());
        }
        std::uint8_t ipad[64], opad[64];
        for (int i = 0; i < 64; ++i) {
            ipad[i] = k[i] ^ 0x36;
            opad[i] = k[i] ^ 0x5c;
        }
        inner_.update(ipad, 64);
        outer_.update(opad, 64);
    }
    Digest mac(const std::uint8_t* p, size_t n) const {
        Sha256 in = inner_;
        in.update(p, n);
        Digest d = in.finish();
        Sha256 out = outer_;
        out.update(d.data(), d.size());
        return out.finish();
    }

private:
    Sha256 inner_, outer_;
};

std::string fromHex(std::string_view hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return out;
}

}  // namespace

Digest sha256(std::string_view data) {
    Sha256 s;
    s.update(data);
    return s.finish();
}

Digest hmacSha256(std::string_view key, std::string_view message) {
    return Hmac(key).mac(reinterpret_cast<const std::uint8_t*>(message.data()), message.size());
}

std::vector<std::uint8_t> pbkdf2Sha256(std::string_view password, std::string_view salt, int iterations,
                                       size_t length) {
    Hmac hmac(password);
    std::vector<std::uint8_t> out;
    for (std::uint32_t block = 1; out.size() < length; ++block) {
        std::string first(salt);
        for (int i = 3; i >= 0; --i) first += static_cast<char>(block >> (8 * i));
        Digest u = hmac.mac(reinterpret_cast<const std::uint8_t*>(first.data()), first.size());
        Digest t = u;
        for (int i = 1; i < iterations; ++i) {
            u = hmac.mac(u.data(), u.size());
            for (size_t j = 0; j < t.size(); ++j) t[j] ^= u[j];
        }
        for (size_t j = 0; j < t.size() && out.size() < length; ++j) out.push_back(t[j]);
    }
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
    Digest tag = hmacSha256(processKey, stored.saltHex + ":" + stored.hashHex + ":" + std::string(password));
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
