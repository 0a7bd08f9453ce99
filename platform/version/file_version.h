#pragma once
// Version information of a file. A library of this project carries its
// version as an ELF note (owner "Dravolen", type 1) with the two 32-bit
// halves of the file version: the major and minor parts in the most
// significant one, the patch and build parts in the least significant one,
// in the file's byte order. The note is read back through the file's
// program headers, every offset and size checked against the file.
#include <cstdint>
#include <optional>
#include <string>

namespace dravolen::version {

inline constexpr std::uint32_t kNoteType = 1;

// The fixed part of a file's version information.
struct FixedFileInfo {
    std::uint32_t fileVersionMS = 0;  // major << 16 | minor
    std::uint32_t fileVersionLS = 0;  // patch << 16 | build
};

// The version of the file; nothing for a missing or unreadable file, a file
// that is not ELF, a malformed one, or one without the note.
std::optional<FixedFileInfo> readFileVersion(const std::string& path);

}  // namespace dravolen::version

// Puts the version note into the library being linked; once per library, at
// namespace scope. The parts are decimal numbers below 65536.
#define DRAVOLEN_VERSION_NOTE_TEXT(x) #x
#define DRAVOLEN_VERSION_NOTE_NUMBER(x) DRAVOLEN_VERSION_NOTE_TEXT(x)
#define DRAVOLEN_VERSION_NOTE(major, minor, patch, build)                                             \
    __asm__(".pushsection .note.dravolen.version,\"a\",%note\n"                                       \
            ".balign 4\n"                                                                             \
            ".long 9\n"                                                                               \
            ".long 8\n"                                                                               \
            ".long 1\n"                                                                               \
            ".asciz \"Dravolen\"\n"                                                                   \
            ".balign 4\n"                                                                             \
            ".long (" DRAVOLEN_VERSION_NOTE_NUMBER(major) " << 16) | " DRAVOLEN_VERSION_NOTE_NUMBER(minor) "\n" \
            ".long (" DRAVOLEN_VERSION_NOTE_NUMBER(patch) " << 16) | " DRAVOLEN_VERSION_NOTE_NUMBER(build) "\n" \
            ".popsection\n")
