/*
 * Finds a library's version by walking its ELF structure with plain reads, without loading it.
 * readFileVersion checks the ELF header, sets up a Layout for the file's width and byte order,
 * then goes through the program headers and hands the bytes of a note segment to findNote. Offsets
 * and sizes taken from the file are compared with its real size before they are read from. The
 * first matching note ends the search.
 */
#include "platform/version/file_version.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace dravolen::version {
namespace {

constexpr std::uint32_t kProgramNote = 4;  // PT_NOTE
// No note segment of a library comes near this; a larger one is not read.
constexpr std::uint64_t kMaxNoteSegment = 1 << 20;
constexpr char kOwner[] = "Dravolen";  // with its terminating zero: 9 bytes

// An open file read at offsets, closed when it goes.
class File {
public:
    // A failed open leaves a negative descriptor; size() then gives nothing, which is how
    // readFileVersion learns of it.
    explicit File(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~File() {
        if (fd_ >= 0) ::close(fd_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // The size of a regular file; nothing for anything else.
    std::optional<std::uint64_t> size() const {
        struct stat st {};
        if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
        return static_cast<std::uint64_t>(st.st_size);
    }
    // Exactly `length` bytes at `offset`, or false.
    bool read(std::uint64_t offset, void* into, std::size_t length) const {
        auto* p = static_cast<char*>(into);
        // pread may return fewer bytes than asked, so the rest is asked for again; end of file or
        // an error gives false, with the buffer perhaps partly filled.
        while (length > 0) {
            ssize_t got = ::pread(fd_, p, length, static_cast<off_t>(offset));
            if (got <= 0) return false;
            p += got;
            offset += static_cast<std::uint64_t>(got);
            length -= static_cast<std::size_t>(got);
        }
        return true;
    }

private:
    int fd_;
};

// Numbers of the file's width and byte order.
struct Layout {
    bool is64 = false;
    bool bigEndian = false;

    std::uint64_t number(const unsigned char* p, int bytes) const {
        std::uint64_t v = 0;
        // i counts from the least significant byte: the bytes 01 02 give 0x0201 in a little-endian
        // file and 0x0102 in a big-endian one.
        for (int i = 0; i < bytes; ++i) v |= std::uint64_t{p[bigEndian ? bytes - 1 - i : i]} << (8 * i);
        return v;
    }
    std::uint32_t word(const unsigned char* p) const { return static_cast<std::uint32_t>(number(p, 4)); }
    // An address-sized field (4 or 8 bytes).
    std::uint64_t address(const unsigned char* p) const { return number(p, is64 ? 8 : 4); }
};

// True when [offset, offset + length) lies within a file of `size` bytes.
bool within(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
    // The sum is never formed, as it could wrap: for size 100, offset 90 and length 20 the second
    // test is 20 <= 10.
    return offset <= size && length <= size - offset;
}

std::uint64_t alignUp(std::uint64_t v, std::uint64_t alignment) { return (v + alignment - 1) / alignment * alignment; }

// Looks for the version note among the notes of one segment.
std::optional<FixedFileInfo> findNote(const Layout& l, const std::vector<unsigned char>& notes,
                                      std::uint64_t alignment) {
    std::uint64_t at = 0;
    while (notes.size() - at >= 12) {
        // The sizes are 32-bit but held in 64 bits, so the sums below cannot wrap. A version note
        // at 0 with 4-byte alignment has its name at 12, its data at alignUp(21) = 24 and its end
        // at 32.
        const std::uint64_t nameSize = l.word(&notes[at]);
        const std::uint64_t descSize = l.word(&notes[at + 4]);
        const std::uint32_t type = l.word(&notes[at + 8]);
        const std::uint64_t name = at + 12;
        const std::uint64_t desc = alignUp(name + nameSize, alignment);
        const std::uint64_t next = alignUp(desc + descSize, alignment);
        if (desc > notes.size() || descSize > notes.size() - desc) return std::nullopt;
        if (type == kNoteType && nameSize == sizeof kOwner && descSize == 8 &&
            std::memcmp(&notes[name], kOwner, sizeof kOwner) == 0)
            return FixedFileInfo{l.word(&notes[desc]), l.word(&notes[desc + 4])};
        // Keeps at within the buffer, so that the unsigned subtraction in the loop condition
        // cannot wrap.
        if (next <= at || next > notes.size()) return std::nullopt;
        at = next;
    }
    return std::nullopt;
}

}  // namespace

std::optional<FixedFileInfo> readFileVersion(const std::string& path) {
    File file(path);
    const std::optional<std::uint64_t> size = file.size();
    unsigned char ident[64];
    // Below 64 bytes only the 52 of a 32-bit header are read and the rest of ident stays unset; a
    // 64-bit file that short is refused below, before its fields are used.
    if (!size || *size < 52 || !file.read(0, ident, *size < 64 ? 52 : 64)) return std::nullopt;
    if (std::memcmp(ident, "\x7f" "ELF", 4) != 0) return std::nullopt;
    Layout l;
    if (ident[4] != 1 && ident[4] != 2) return std::nullopt;  // EI_CLASS
    if (ident[5] != 1 && ident[5] != 2) return std::nullopt;  // EI_DATA
    l.is64 = ident[4] == 2;
    l.bigEndian = ident[5] == 2;
    if (l.is64 && *size < 64) return std::nullopt;

    // e_phoff, e_phentsize, e_phnum
    const std::uint64_t tableOffset = l.address(&ident[l.is64 ? 32 : 28]);
    const std::uint64_t entrySize = l.number(&ident[l.is64 ? 54 : 42], 2);
    const std::uint64_t entries = l.number(&ident[l.is64 ? 56 : 44], 2);
    const std::uint64_t needed = l.is64 ? 56 : 32;
    if (entries == 0 || entrySize < needed || !within(tableOffset, entrySize * entries, *size)) return std::nullopt;

    for (std::uint64_t i = 0; i < entries; ++i) {
        unsigned char header[56];
        if (!file.read(tableOffset + i * entrySize, header, needed)) return std::nullopt;
        if (l.word(&header[0]) != kProgramNote) continue;
        // p_offset, p_filesz, p_align
        const std::uint64_t offset = l.address(&header[l.is64 ? 8 : 4]);
        const std::uint64_t length = l.address(&header[l.is64 ? 32 : 16]);
        // Any p_align but 8, with 0 and 1 included, counts as 4, so alignUp never divides by zero.
        const std::uint64_t alignment = l.address(&header[l.is64 ? 48 : 28]) == 8 ? 8 : 4;
        if (length == 0 || length > kMaxNoteSegment || !within(offset, length, *size)) continue;
        std::vector<unsigned char> notes(length);
        if (!file.read(offset, notes.data(), notes.size())) return std::nullopt;
        if (auto found = findNote(l, notes, alignment)) return found;
    }
    return std::nullopt;
}

}  // namespace dravolen::version
