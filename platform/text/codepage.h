#pragma once
// Text conversions between the service's 8-bit texts (Windows-1250 bytes in
// std::string), COM's UTF-16 strings and UTF-8 (files, terminal, SQLite).
#include <cstddef>
#include <string>
#include <string_view>

namespace dravolen::text {

// Windows-1250 bytes to UTF-16. Every byte has a character.
std::u16string cp1250ToUtf16(std::string_view bytes);
// The same into `out`, room for bytes.size() units (one a byte).
void cp1250ToUtf16(std::string_view bytes, char16_t* out);
// UTF-16 to Windows-1250; a character the code page lacks becomes "?".
std::string utf16ToCp1250(std::u16string_view text);
// The same appended to `out`.
void utf16ToCp1250(std::u16string_view text, std::string& out);

// Hands `text` to `fn` in consecutive pieces of at most `units` UTF-16 units
// (at least 2), never splitting a surrogate pair: a long text converted a
// piece at a time gives what converting it whole gives.
template <class Fn>
void forEachUtf16Piece(std::u16string_view text, std::size_t units, Fn&& fn) {
    while (!text.empty()) {
        std::size_t n = text.size() < units ? text.size() : units;
        if (n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
        fn(text.substr(0, n));
        text.remove_prefix(n);
    }
}

std::string utf16ToUtf8(std::u16string_view text);
// Invalid UTF-8 sequences become U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);

// A UTF-8 text that comes in pieces (a file read a block at a time), decoded
// as utf8ToUtf16 decodes it whole. Each call decodes the beginning of `piece`
// that no later byte can change: all of it when `last`, else all but the
// final three bytes at most (a sequence the piece's end may cut), which
// start the next piece. The UTF-16 units go to `out` (room for piece.size()
// units) or are only counted when it is null.
struct Utf8Piece {
    std::size_t bytes = 0;       // of the piece decoded
    std::size_t units = 0;       // UTF-16 units they make
    std::size_t characters = 0;  // code points (a surrogate pair is one)
};
Utf8Piece utf8ToUtf16Piece(std::string_view piece, bool last, char16_t* out);

std::string cp1250ToUtf8(std::string_view bytes);
std::string utf8ToCp1250(std::string_view text);

// Upper case of the letters a to z only, as the flag rule compares.
std::string upperAscii(std::string_view s);
// Upper case of every Windows-1250 letter (Polish letters included).
std::string upperCp1250(std::string_view s);
// Comparison without regard to case, Polish letters included.
bool equalsNoCase(std::string_view a, std::string_view b);
// Orders two UTF-8 texts as their Windows-1250 upper case (characters the
// code page lacks as "?"), trailing blanks not counted: SQL Server's
// case-insensitive comparison. Allocates nothing.
int compareUtf8NoCase(std::string_view a, std::string_view b);
std::u16string upperUtf16(std::u16string_view s);

// Blanks and control characters (<= ' ') removed from both ends.
std::string trim(std::string_view s);

}  // namespace dravolen::text
