// Comparison of short byte runs, inlined where it is called.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dravolen::datasets {

// Equality of n bytes of short texts such as field names, a word at a time
// without a library call; the last word overlaps the one before, so that
// nothing past the n bytes is read.
[[gnu::always_inline]] inline bool sameBytes(const char* a, const char* b, std::size_t n) {
    auto word8 = [](const char* p) {
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    auto word4 = [](const char* p) {
        std::uint32_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    if (n >= 8) {
        for (std::size_t k = 0; k + 8 < n; k += 8)
            if (word8(a + k) != word8(b + k)) return false;
        return word8(a + n - 8) == word8(b + n - 8);
    }
    if (n >= 4) return word4(a) == word4(b) && word4(a + n - 4) == word4(b + n - 4);
    for (std::size_t k = 0; k < n; ++k)
        if (a[k] != b[k]) return false;
    return true;
}

}  // namespace dravolen::datasets
