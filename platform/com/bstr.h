#pragma once
// BSTR: a UTF-16 text whose pointer sits just after a 4-byte byte-length
// prefix and which ends in a zero character. A NULL BSTR is the empty text.
#include <cstdint>
#include <string>
#include <string_view>

namespace dravolen::com {

using OLECHAR = char16_t;
using BSTR = OLECHAR*;
using UINT = std::uint32_t;
using INT = std::int32_t;

extern "C" {
BSTR SysAllocString(const OLECHAR* text);
// `length` characters from `text` (zeros included); `text` may be NULL for
// a zero-filled text of that length.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// `byteLength` bytes from `bytes` (or zeros when NULL), plus a terminating zero.
BSTR SysAllocStringByteLen(const char* bytes, UINT byteLength);
// Replaces *target by a copy of `text`; 0 on failure (then *target is kept).
INT SysReAllocString(BSTR* target, const OLECHAR* text);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);
}

BSTR allocBstr(std::u16string_view text);
std::u16string_view bstrView(BSTR text);
inline std::u16string bstrToU16(BSTR text) { return std::u16string(bstrView(text)); }

// Owner of one BSTR, freed when it goes.
class Bstr {
public:
    Bstr() = default;
    explicit Bstr(std::u16string_view text) : p_(allocBstr(text)) {}
    // Takes over a BSTR allocated elsewhere.
    static Bstr adopt(BSTR p) {
        Bstr b;
        b.p_ = p;
        return b;
    }
    Bstr(Bstr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    Bstr& operator=(Bstr&& o) noexcept {
        if (this != &o) {
            SysFreeString(p_);
            p_ = o.p_;
            o.p_ = nullptr;
        }
        return *this;
    }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    ~Bstr() { SysFreeString(p_); }

    BSTR get() const { return p_; }
    // Frees the current text and hands out the slot for an [out] parameter.
    BSTR* out() {
        SysFreeString(p_);
        p_ = nullptr;
        return &p_;
    }
    BSTR release() {
        BSTR p = p_;
        p_ = nullptr;
        return p;
    }
    std::u16string_view view() const { return bstrView(p_); }
    std::u16string str() const { return bstrToU16(p_); }

private:
    BSTR p_ = nullptr;
};

}  // namespace dravolen::com
