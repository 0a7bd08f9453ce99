/*
 * Allocates, measures and frees length-prefixed UTF-16 texts. Each block holds a 4-byte byte
 * count, the data and a zero character, and callers get a pointer to the data. Freeing and
 * measuring step back over the prefix, so they accept only null or pointers made here.
 */
#include "platform/com/bstr.h"

#include <cstdlib>
#include <cstring>

namespace dravolen::com {
namespace {

constexpr std::size_t kPrefix = sizeof(std::uint32_t);
// Leaves room for the prefix and terminator: the largest block is 0x7FFFFFF6 bytes, which cannot
// overflow even a 32-bit size.
constexpr std::uint32_t kMaxBytes = 0x7FFFFFF0u;

// Allocates prefix + byteLength bytes + a zero character; fills from `bytes`
// or with zeros.
BSTR allocBytes(const void* bytes, std::uint32_t byteLength) {
    if (byteLength > kMaxBytes) return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + byteLength + sizeof(OLECHAR)));
    if (!block) return nullptr;
    std::memcpy(block, &byteLength, kPrefix);
    unsigned char* data = block + kPrefix;
    if (bytes)
        std::memcpy(data, bytes, byteLength);
    else
        std::memset(data, 0, byteLength);
    std::memset(data + byteLength, 0, sizeof(OLECHAR));
    return reinterpret_cast<BSTR>(data);
}

std::uint32_t prefixOf(BSTR text) {
    std::uint32_t n;
    std::memcpy(&n, reinterpret_cast<unsigned char*>(text) - kPrefix, kPrefix);
    return n;
}

}  // namespace

extern "C" {

BSTR SysAllocString(const OLECHAR* text) {
    if (!text) return nullptr;
    return allocBstr(std::u16string_view(text));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    // Tested before multiplying, as 0x80000001 characters would wrap to 2 bytes.
    if (length > kMaxBytes / sizeof(OLECHAR)) return nullptr;
    return allocBytes(text, length * static_cast<std::uint32_t>(sizeof(OLECHAR)));
}

BSTR SysAllocStringByteLen(const char* bytes, UINT byteLength) {
    return allocBytes(bytes, byteLength);
}

INT SysReAllocString(BSTR* target, const OLECHAR* text) {
    if (!target) return 0;
    // The copy is made before the old text is freed, so `text` may point into *target. A null
    // `text` leaves *target null and counts as success.
    BSTR fresh = nullptr;
    if (text) {
        fresh = SysAllocString(text);
        if (!fresh) return 0;
    }
    SysFreeString(*target);
    *target = fresh;
    return 1;
}

void SysFreeString(BSTR text) {
    if (text) std::free(reinterpret_cast<unsigned char*>(text) - kPrefix);
}

// An odd byte length rounds down: 5 bytes count as 2 characters.
UINT SysStringLen(BSTR text) { return text ? prefixOf(text) / sizeof(OLECHAR) : 0; }

UINT SysStringByteLen(BSTR text) { return text ? prefixOf(text) : 0; }

}  // extern "C"

BSTR allocBstr(std::u16string_view text) {
    // Checked at full width, before the cast to UINT could cut the size. An empty view still
    // yields an allocated text, not null.
    if (text.size() > kMaxBytes / sizeof(OLECHAR)) return nullptr;
    return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

std::u16string_view bstrView(BSTR text) {
    if (!text) return {};
    return std::u16string_view(text, SysStringLen(text));
}

}  // namespace dravolen::com
