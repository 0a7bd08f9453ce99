// The library's version: written into the built library as a note, read
// back from any file with every offset checked, and answered by
// HurtZwrocWersje for the library registered for the class.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/version/file_version.h"
#include "service/interface/tozsamosc.h"
#include "service/wersja_pliku.h"
#include "tests/support/service_fixture.h"

using namespace dravolen;
using dravolen::testing::OutText;
using dravolen::testing::ServiceTest;

namespace {

// A minimal ELF file with one note segment, in either width and byte order.
struct ElfFile {
    // Width and byte order must be set before the first note is added, because note() encodes its
    // numbers at once and bytes() copies them as they are.
    bool is64 = true;
    bool bigEndian = false;
    std::vector<unsigned char> notes;

    // Writes the lowest `bytes` bytes of v in the file's byte order. For 0x0102 in two bytes,
    // little-endian shifts by 0 and then 8 and gives 02 01; big-endian shifts by 8 and then 0 and
    // gives 01 02.
    void put(std::vector<unsigned char>& out, std::uint64_t v, int bytes) const {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<unsigned char>(v >> (8 * (bigEndian ? bytes - 1 - i : i))));
    }
    // A note with its name and descriptor, each padded to four bytes.
    ElfFile& note(std::string name, std::uint32_t type, std::vector<std::uint32_t> words) {
        // The terminating zero counts towards the name size: "GNU" takes 4 bytes and needs no
        // padding, "Dravolen" takes 9 and is padded to 12. Padding by the total size works because
        // every note starts and ends on a multiple of four.
        name.push_back('\0');
        put(notes, name.size(), 4);
        // The descriptor size is in bytes. It consists of whole words, so it needs no padding of
        // its own.
        put(notes, words.size() * 4, 4);
        put(notes, type, 4);
        notes.insert(notes.end(), name.begin(), name.end());
        while (notes.size() % 4) notes.push_back(0);
        for (auto w : words) put(notes, w, 4);
        // Returning the object lets several notes be chained into the one segment.
        return *this;
    }
    // Lays out the ELF header, a single program header and then the notes, with no sections. The
    // field order and sizes must add up to headerSize and entrySize, since the notes' offset is
    // computed from them: 64 + 56 = 120 in the wide form, 52 + 32 = 84 in the narrow one.
    std::string bytes() const {
        const int address = is64 ? 8 : 4;
        const std::uint64_t headerSize = is64 ? 64 : 52, entrySize = is64 ? 56 : 32;
        std::vector<unsigned char> out = {0x7f, 'E', 'L', 'F', static_cast<unsigned char>(is64 ? 2 : 1),
                                          static_cast<unsigned char>(bigEndian ? 2 : 1), 1};
        // Fills the identification up to its fixed 16 bytes; the numbered fields start after it.
        out.resize(16, 0);
        put(out, 3, 2);                      // e_type: shared object
        put(out, 62, 2);                     // e_machine
        put(out, 1, 4);                      // e_version
        put(out, 0, address);                // e_entry
        put(out, headerSize, address);       // e_phoff
        put(out, 0, address);                // e_shoff
        put(out, 0, 4);                      // e_flags
        put(out, headerSize, 2);             // e_ehsize
        put(out, entrySize, 2);              // e_phentsize
        put(out, 1, 2);                      // e_phnum
        // Entry size, count and name index of the section headers, all zero as there are none.
        put(out, 0, 2), put(out, 0, 2), put(out, 0, 2);
        const std::uint64_t notesAt = headerSize + entrySize;
        put(out, 4, 4);  // p_type: PT_NOTE
        // The flags stand right after the type in the 64-bit header but just before the alignment
        // in the 32-bit one, hence the two conditional writes.
        if (is64) put(out, 4, 4);  // p_flags
        put(out, notesAt, address);
        // Virtual and physical address; the segment is only read from the file, never loaded.
        put(out, 0, address), put(out, 0, address);
        // Size in the file and size in memory.
        put(out, notes.size(), address), put(out, notes.size(), address);
        if (!is64) put(out, 4, 4);
        put(out, 4, address);  // p_align
        out.insert(out.end(), notes.begin(), notes.end());
        return std::string(out.begin(), out.end());
    }
};

class FileVersion : public ::testing::Test {
protected:
    // All cases share one file name, so each write replaces the file of the previous case.
    std::string write(const std::string& content) { return dir.write("plik", content); }
    // The text starts with an old value so that a failed read must clear it. The check ties the
    // two results together: an empty answer means the function returned false and also emptied the
    // text.
    std::string versionOf(const std::string& path) {
        std::string text = "stare";
        bool found = service::ZwrocWersjePliku(path, text);
        EXPECT_EQ(found, !text.empty()) << text;
        return text;
    }
    dravolen::testing::TempFolder dir;
};

// Reads the library file as built, so a note lost on the way through the linker would show here.
TEST_F(FileVersion, TheBuiltLibraryCarriesTheProjectVersion) {
    EXPECT_EQ(versionOf(DRAVOLEN_LIBRARY_FILE), DRAVOLEN_FILE_VERSION);
}

TEST_F(FileVersion, FourPartsInEveryWidthAndByteOrder) {
    for (bool is64 : {true, false})
        for (bool bigEndian : {false, true}) {
            ElfFile f{is64, bigEndian, {}};
            // Each word holds two parts, the higher one in its upper 16 bits: (7 << 16) | 65535
            // reads as 7.65535 and the second word as 0.12. The GNU note in front makes the reader
            // step over a foreign note of a different length first.
            f.note("GNU", 3, {1, 2, 3, 4, 5}).note("Dravolen", version::kNoteType, {(7u << 16) | 65535, (0u << 16) | 12});
            EXPECT_EQ(versionOf(write(f.bytes())), "7.65535.0.12") << is64 << bigEndian;
        }
}

TEST_F(FileVersion, FilesWithoutReadableVersionInformation) {
    const std::string library = dravolen::testing::readFile(DRAVOLEN_LIBRARY_FILE);
    ElfFile good;
    good.note("Dravolen", version::kNoteType, {1 << 16, 0});
    const std::string elf = good.bytes();
    // The unpatched file must be readable; otherwise the empty answers below would prove nothing
    // about the patches.
    ASSERT_EQ(versionOf(write(elf)), "1.0.0.0");

    // Changes one byte in a copy, so each case differs from the readable file in a single place.
    auto patched = [&](std::size_t at, unsigned char value) {
        std::string s = elf;
        s[at] = static_cast<char>(value);
        return s;
    };
    // Start of the notes in the 64-bit form. From here the name size is at +0, the descriptor size
    // at +4, the type at +8 and the owner's name at +12.
    const std::size_t notesAt = 64 + 56;
    // The offsets are those of the 64-bit little-endian file, where patching the first byte of a
    // number changes its lowest part. The whole file is 120 + 32 = 152 bytes long, so 0xF0, which
    // is 240, points past its end as an offset and past the segment as a length. Changing 'D' to
    // 'd' shows that the owner is compared by letter case.
    struct Case {
        const char* what;
        std::string content;
    } cases[] = {
        {"empty file", ""},
        {"not ELF", "#!/bin/sh\necho wersja 1.0.0.0\n" + std::string(100, ' ')},
        {"header cut short", library.substr(0, 40)},
        {"program headers cut off", library.substr(0, 64 + 56)},
        {"notes cut off", elf.substr(0, elf.size() - 4)},
        {"unknown width", patched(4, 3)},
        {"unknown byte order", patched(5, 0)},
        {"program headers beyond the file", patched(32, 0xF0)},
        {"program header entries too small", patched(54, 8)},
        {"note segment beyond the file", patched(64 + 8, 0xF0)},
        {"descriptor longer than the segment", patched(notesAt + 4, 0xF0)},
        {"name longer than the segment", patched(notesAt, 0xF0)},
        {"descriptor of another size", patched(notesAt + 4, 4)},
        {"another owner", patched(notesAt + 12, 'd')},
        {"another type", patched(notesAt + 8, 2)},
    };
    for (const auto& c : cases) EXPECT_EQ(versionOf(write(c.content)), "") << c.what;

    EXPECT_EQ(versionOf(dir.file("brak.so")), "") << "missing file";
    EXPECT_EQ(versionOf(dir.folder()), "") << "a folder";
    // The test program itself is a genuine ELF file. The link is resolved first, so the function
    // gets an ordinary path.
    EXPECT_EQ(versionOf(std::filesystem::canonical("/proc/self/exe").string()), "") << "ELF without the note";
}

class ReturnVersion : public ServiceTest {
protected:
    struct Answer {
        long wynik;
        std::string wersja, blad;
    };
    // Needs no login: the method answers from the registration and the file alone.
    Answer call() {
        OutText wersja, blad;
        com::LONG wynik = 77;
        EXPECT_EQ(object->HurtZwrocWersje(&wersja, &blad, &wynik), com::S_OK);
        return {wynik, wersja.str(), blad.str()};
    }
    // The registry object lives only inside this method, so it is gone before the service looks
    // the class up in the same file.
    void registerLibrary(const std::string& path) {
        registry::Registry reg(dir.file("registry"));
        service::ZarejestrujKlase(reg, path);
    }
};

TEST_F(ReturnVersion, TheRegisteredLibrarysVersion) {
    registerLibrary(DRAVOLEN_LIBRARY_FILE);
    Answer a = call();
    EXPECT_EQ(a.wynik, 0);
    EXPECT_EQ(a.wersja, DRAVOLEN_FILE_VERSION);
    EXPECT_EQ(a.blad, "");
}

// Three causes share one text: a missing file, a file that is no library, and no registration.
// Only the path at the end differs.
TEST_F(ReturnVersion, FailuresNameTheFileAndAreLogged) {
    const std::string prefix =
        "Wystąpił błąd podczas odczytywania wersji com-a -> "
        "Nie znaleziono pliku lub niemożliwe jest odczytanie informacji o wersji pliku ";
    // The fixture's registration names a library file that is not there.
    Answer missing = call();
    EXPECT_EQ(missing.wynik, -1);
    EXPECT_EQ(missing.wersja, "");
    EXPECT_EQ(missing.blad, prefix + dir.file("libdravolen.so"));
    EXPECT_NE(log().find(text::utf8ToCp1250("(HurtZwrocWersje) - " + missing.blad)), std::string::npos) << log();

    // The registered path now exists but holds no version, and the answer stays the same as for
    // the missing file.
    dir.write("libdravolen.so", "to nie jest biblioteka");
    EXPECT_EQ(call().blad, prefix + dir.file("libdravolen.so"));

    // Nothing registered: the path is empty and nothing follows the text.
    {
        registry::Registry reg(dir.file("registry"));
        service::WyrejestrujKlase(reg);
    }
    Answer unregistered = call();
    EXPECT_EQ(unregistered.wynik, -1);
    // Compared whole, so the prefix keeps its final space and no file name follows.
    EXPECT_EQ(unregistered.blad, prefix);
}

}  // namespace
