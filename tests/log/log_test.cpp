/*
 * Tests the service's log through real files in a temporary folder: the form of a line, the
 * switches, the moving aside of a file that has grown too large, and writing beside other threads
 * and lock holders. A thread becomes a user of the log with InicjujLog and must give it back with
 * ZwolnijLog, so LogTest counts its calls and releases what is left at the end. Most checks read
 * the file back through linesAfterLegend, which also insists on the legend at the start and CR LF
 * after each line.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "service/log.h"
#include "tests/support/temp_folder.h"

using namespace dravolen::service;
using dravolen::testing::readFile;
using dravolen::testing::TempFolder;

namespace {

// The bytes B3 and B9 are the Polish letters of "Błąd" in code page 1250. The literal is split
// before the "d" because a hex escape takes in every hex digit that follows, and d is one.
const std::string kLegend =
    "Legenda:\r\n"
    "    $B\xB3\xB9" "d:  = B\xB3\xB9" "d\r\n"
    "    !Komunikat:  = Komunikat (w trybie interaktywnym okno dialogowe)\r\n"
    "    ## DEBUG ##  = Komunikat debugowania\r\n";

const char kStamp[] = R"(\[\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2}\]: )";

// The lines after the legend, each without its CR LF.
std::vector<std::string> linesAfterLegend(const std::string& content) {
    std::vector<std::string> lines;
    // A mismatch is reported but does not stop the function. For content shorter than the legend
    // the loop below does not run and the list stays empty.
    EXPECT_EQ(content.compare(0, kLegend.size(), kLegend), 0) << "file starts with the legend";
    std::size_t pos = kLegend.size();
    while (pos < content.size()) {
        const auto end = content.find("\r\n", pos);
        if (end == std::string::npos) {
            ADD_FAILURE() << "line without CR LF";
            break;
        }
        lines.push_back(content.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

// One log user of the test's thread for the fixture's lifetime.
class LogTest : public ::testing::Test {
protected:
    void TearDown() override {
        while (users_-- > 0) ZwolnijLog();
    }
    // May be called again within a test: each call adds a user, to be matched by one ZwolnijLog,
    // and applies its own switches and limit.
    void init(bool debug, bool toFile, int limitKB = 1000) {
        InicjujLog(logFile, debug, toFile, limitKB);
        ++users_;
    }
    TempFolder tmp;
    // Built from `tmp`, which therefore has to be declared before it.
    std::string logFile = tmp.file("libdravolen.log");
    int users_ = 0;
};

TEST(LogLine, FormatWithAndWithoutContext) {
    dravolen::text::DateParts t;
    t.year = 2024; t.month = 1; t.day = 31; t.hour = 13; t.minute = 5; t.second = 9;
    EXPECT_EQ(WierszLogu("tekst", "HurtZaloguj", t), "[2024.01.31 13:05:09]: (HurtZaloguj) - tekst\r\n");
    // Without a context the brackets and the dash go too. A line break inside the message is kept,
    // so one message may take several lines of the file.
    EXPECT_EQ(WierszLogu("a\r\nb", "", t), "[2024.01.31 13:05:09]: a\r\nb\r\n");
}

TEST(LogLine, ArchiveName) {
    dravolen::text::DateParts t;
    t.year = 2024; t.month = 1; t.day = 31; t.hour = 13; t.minute = 5; t.second = 9;
    EXPECT_EQ(NazwaArchiwumLogu("/srv/Serwis/X.log", t), "/srv/Serwis/X_do_2024-01-31_13.05.09.log");
    // Only a dot in the last part of the path starts an extension; the one in the folder a.b is
    // left alone.
    EXPECT_EQ(NazwaArchiwumLogu("/srv/a.b/X", t), "/srv/a.b/X_do_2024-01-31_13.05.09");
}

TEST_F(LogTest, NewFileStartsWithLegendThenLines) {
    init(false, true);
    ZapiszLog("pierwszy", "Kontekst");
    ZapiszLog("drugi");
    const auto lines = linesAfterLegend(readFile(logFile));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(std::string(kStamp) + R"(\(Kontekst\) - pierwszy)")))
        << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(std::string(kStamp) + "drugi"))) << lines[1];
}

TEST_F(LogTest, FileWritingOffTouchesNoFile) {
    init(true, false);
    ZapiszLog("x");
    ZapiszLogDebug("y");
    EXPECT_FALSE(std::filesystem::exists(logFile));
}

TEST_F(LogTest, SwitchingFileWritingOffStopsTheThreadsLines) {
    init(false, true);
    ZapiszLog("before");
    WylaczZapisLoguDoPliku();
    ZapiszLog("after");
    EXPECT_EQ(linesAfterLegend(readFile(logFile)).size(), 1u);
}

TEST_F(LogTest, DebugLinesOnlyWhenDebugging) {
    init(false, true);
    ZapiszLogDebug("hidden");
    // The file is created by the first line written, not by InicjujLog, so a suppressed debug line
    // leaves no file behind.
    EXPECT_FALSE(std::filesystem::exists(logFile));
    init(true, true);  // a later object of the thread resets the switches
    ZapiszLogDebug("Po inicjalizacji");
    const auto lines = linesAfterLegend(readFile(logFile));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(std::string(kStamp) + "## DEBUG ## Po inicjalizacji")));
}

TEST_F(LogTest, RotationOnlyAboveTheLimit) {
    // The limit of 1000 KB counts 1024 bytes to the KB, which makes 1024000 bytes. The size is
    // checked in InicjujLog, and only a larger file is moved aside: one byte more, below, is
    // enough.
    const std::string exact(1024000, 'a');
    tmp.write("libdravolen.log", exact);
    init(false, true);
    EXPECT_EQ(std::filesystem::file_size(logFile), 1024000u) << "exactly the limit stays";

    tmp.write("libdravolen.log", exact + "b");
    init(false, true);
    EXPECT_FALSE(std::filesystem::exists(logFile));
    std::vector<std::string> archives;
    for (const auto& e : std::filesystem::directory_iterator(tmp.folder())) archives.push_back(e.path().filename());
    ASSERT_EQ(archives.size(), 1u);
    EXPECT_TRUE(std::regex_match(archives[0], std::regex(R"(libdravolen_do_\d{4}-\d{2}-\d{2}_\d{2}\.\d{2}\.\d{2}\.log)")))
        << archives[0];
    EXPECT_EQ(std::filesystem::file_size(tmp.file(archives[0])), 1024001u);

    ZapiszLog("fresh");
    EXPECT_EQ(linesAfterLegend(readFile(logFile)).size(), 1u) << "the next line starts a new file";
}

TEST_F(LogTest, ExistingArchiveNameIsNeverOverwritten) {
    // Occupy the archive names of the seconds around now.
    const std::time_t now = std::time(nullptr);
    // Archive names are exact to the second, so the names from one second ago to five seconds
    // ahead are taken. Whichever second the rotation below falls in, its name already exists,
    // provided the test gets there within that time.
    for (int d = -1; d <= 5; ++d) {
        std::time_t t = now + d;
        std::tm tm{};
        ::localtime_r(&t, &tm);
        dravolen::text::DateParts p;
        p.year = tm.tm_year + 1900; p.month = tm.tm_mon + 1; p.day = tm.tm_mday;
        p.hour = tm.tm_hour; p.minute = tm.tm_min; p.second = tm.tm_sec;
        std::ofstream(NazwaArchiwumLogu(logFile, p)) << "old archive";
    }
    const std::string big(1024001, 'a');
    tmp.write("libdravolen.log", big);
    init(false, true, 1000);
    EXPECT_EQ(std::filesystem::file_size(logFile), big.size()) << "the log stays in place";
    for (const auto& e : std::filesystem::directory_iterator(tmp.folder()))
        if (e.path() != logFile) {
            EXPECT_EQ(readFile(e.path()), "old archive");
        }
}

TEST_F(LogTest, TwoObjectsOnOneThreadShareTheLog) {
    init(false, true);
    init(false, true);
    ZwolnijLog();
    // Released by hand, so the count is lowered as well; otherwise TearDown would release the same
    // user twice.
    --users_;
    ZapiszLog("second object still writes");
    EXPECT_EQ(linesAfterLegend(readFile(logFile)).size(), 1u);
    ZwolnijLog();
    --users_;
    // With the last user gone the line is dropped silently and the file keeps its single line.
    ZapiszLog("no object any more");
    EXPECT_EQ(linesAfterLegend(readFile(logFile)).size(), 1u);
}

TEST_F(LogTest, LineIsDroppedPromptlyWhileAnotherProcessHoldsTheFile) {
    init(false, true);
    ZapiszLog("first");
    const int fd = ::open(logFile.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // flock belongs to the open file description, so a second open in the same process blocks the
    // log just as another process would.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    const auto start = std::chrono::steady_clock::now();
    ZapiszLog("dropped");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "no waiting";
    ::close(fd);
    // Closing the descriptor gave up the lock, so this line is written; the dropped one is not
    // made up for later.
    ZapiszLog("third");
    const auto lines = linesAfterLegend(readFile(logFile));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("third"), std::string::npos);
}

TEST_F(LogTest, ConcurrentThreadsLoseAndInterleaveNoLine) {
    constexpr int kThreads = 8, kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // The log's users and switches belong to the thread, so each thread has to set up and
            // release its own.
            InicjujLog(logFile, false, true, 1000);
            for (int i = 0; i < kLines; ++i)
                ZapiszLog("thread " + std::to_string(t) + " line " + std::to_string(i) + std::string(200, 'x'),
                          "ctx");
            ZwolnijLog();
        });
    }
    for (auto& th : threads) th.join();
    const auto lines = linesAfterLegend(readFile(logFile));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
    std::set<std::string> seen;
    // The 200 x characters must follow their line number unbroken, so a line cut or mixed with
    // another does not match. At about 250 bytes a line, 1600 lines make some 400 KB, well under
    // the limit, so no rotation splits the file.
    const std::regex shape(std::string(kStamp) + R"(\(ctx\) - (thread \d+ line \d+)x{200})");
    for (const auto& line : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, shape)) << line.substr(0, 80);
        seen.insert(m[1]);
    }
    // Together with the number of lines above, 1600 different texts mean that none was lost and
    // none written twice.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines));
}

}  // namespace
