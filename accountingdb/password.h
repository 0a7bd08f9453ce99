#pragma once
// Technical-login passwords as the embedded database keeps them: salted
// and stretched with PBKDF2-HMAC-SHA256 (over OpenSSL's SHA-256), never in the clear.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dravolen::accountingdb {

using Digest = std::array<std::uint8_t, 32>;

Digest sha256(std::string_view data);
Digest hmacSha256(std::string_view key, std::string_view message);
// Derived key of the given length.
std::vector<std::uint8_t> pbkdf2Sha256(std::string_view password, std::string_view salt, int iterations,
                                       size_t length);

constexpr int kPasswordIterations = 60000;

struct StoredPassword {
    std::string saltHex;
    std::string hashHex;
    int iterations = kPasswordIterations;
};

// A new random salt and the password's derived key.
StoredPassword hashPassword(std::string_view password);
// Compares in constant time.
bool verifyPassword(std::string_view password, const StoredPassword& stored);

std::string toHex(const std::uint8_t* data, size_t n);

// n bytes of the kernel's random source.
void randomBytes(void* out, size_t n);

}  // namespace dravolen::accountingdb
