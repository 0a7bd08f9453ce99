/*
 * Finds Python and the FreeTDS driver on the machine, and runs the peer script as a child process
 * whose standard output becomes a log file. Everything the tests learn about the peer, its port
 * included, comes from reading that log again and picking lines by event. The constructor returns
 * once the port is known, and the process is stopped and reaped through its process id, which is
 * -1 whenever there is no child to stop.
 */
#include "tests/odbc/tds_peer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace dravolen::testing {
namespace {

// How long the peer lives at most, in seconds, should a test never stop it.
constexpr const char* kPeerLifetime = "120";
constexpr auto kStartTimeout = std::chrono::seconds(10);
constexpr auto kStopTimeout = std::chrono::seconds(5);
constexpr auto kPoll = std::chrono::milliseconds(10);

bool executable(const std::string& path) { return !path.empty() && ::access(path.c_str(), X_OK) == 0; }

// Matches as plain text, so it relies on the peer writing "event": "..." with one space after the
// colon.
std::string eventMember(std::string_view event) { return jsonMember("event", event); }

}  // namespace

std::string python3Path() {
    if (executable("/usr/bin/python3")) return "/usr/bin/python3";
    const char* path = std::getenv("PATH");
    // An unset PATH counts as an empty one: the loop finds no folder and the result is empty.
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && executable(folder + "/python3")) return folder + "/python3";
    return {};
}

std::string freeTdsLibrary() {
    // Debian installs the driver under the multiarch folder of the machine.
    for (const char* folder : {"/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/usr/lib/i386-linux-gnu",
                               "/usr/lib/arm-linux-gnueabihf", "/usr/lib"}) {
        std::string library = std::string(folder) + "/odbc/libtdsodbc.so";
        if (std::filesystem::exists(library)) return library;
    }
    return {};
}

std::string jsonMember(std::string_view name, std::string_view value) {
    auto quoted = [](std::string_view s) {
        std::string out = "\"";
        for (char c : s) {
            // Where char is signed, the bytes of a UTF-8 letter are negative and would pass for
            // control characters below 0x20; unsigned, they are copied unchanged.
            unsigned char u = static_cast<unsigned char>(c);
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                case '\b': out += "\\b"; break;
                case '\f': out += "\\f"; break;
                default:
                    if (u < 0x20) {
                        char hex[8];
                        std::snprintf(hex, sizeof hex, "\\u%04x", u);
                        out += hex;
                    } else {
                        out += c;
                    }
            }
        }
        return out + "\"";
    };
    return quoted(name) + ": " + quoted(value);
}

TdsPeer::TdsPeer() : logFile_(folder_.file("peer.log")) {
    const std::string python = python3Path();
    if (python.empty()) throw std::runtime_error("python3 is not installed (scripts/install-deps installs it)");
    const std::string script = DRAVOLEN_TDS_PEER_SCRIPT;

    // The child's output goes straight to files, so there is no pipe to drain and the peer cannot
    // block on a full one.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, folder_.file("peer.err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // -u turns off Python's buffering; otherwise a log line could stay in the child's memory while
    // a test waits for it.
    std::vector<std::string> args{python, "-u", script, "0", kPeerLifetime};
    // argv points into the strings of args, so args must stay alive and unchanged until
    // posix_spawn returns. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, python.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        pid_ = -1;
        throw std::runtime_error("the TDS peer could not be started with " + python);
    }

    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        std::vector<std::string> listening = events("listening");
        if (!listening.empty()) {
            const std::string& line = listening.front();
            // The 8 added below is the length of "port": with its quotes, colon and space; atoi
            // then reads the digits and stops at the first other character. Until a positive port
            // is read, the loop goes on polling.
            const size_t at = line.find("\"port\": ");
            if (at != std::string::npos) port_ = std::atoi(line.c_str() + at + 8);
            if (port_ > 0) return;
        }
        int status = 0;
        // The child has ended early and is reaped here. Its id may now be given to another
        // process, so it is dropped before stop() could signal it.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        std::this_thread::sleep_for(kPoll);
    }
    std::ifstream err(folder_.file("peer.err"));
    std::string why((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    // The destructor does not run when a constructor throws, so a child that is alive but silent
    // must be stopped here.
    stop();
    throw std::runtime_error("the TDS peer did not start listening: " + why);
}

TdsPeer::~TdsPeer() { stop(); }

// Asks with SIGTERM first and uses SIGKILL after kStopTimeout. A second call does nothing, as pid_
// is then -1.
void TdsPeer::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kStopTimeout;
    int status = 0;
    // Zero means the child still runs; its id, or an error, ends the loop. This wait also reaps
    // the child, so no zombie stays behind.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(kPoll);
    }
    pid_ = -1;
}

std::string TdsPeer::dataSource() const { return "127.0.0.1," + std::to_string(port_); }

std::string TdsPeer::log() const {
    std::ifstream in(logFile_, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> TdsPeer::events(std::string_view event) const {
    std::vector<std::string> out;
    std::stringstream lines(log());
    const std::string member = eventMember(event);
    for (std::string line; std::getline(lines, line);)
        if (line.find(member) != std::string::npos) out.push_back(line);
    return out;
}

// Reads the log at least once, even with a zero timeout. When time runs out it returns what it
// has, perhaps fewer than count lines, and it may also return more, so callers check the size
// themselves.
std::vector<std::string> TdsPeer::waitForEvents(std::string_view event, size_t count,
                                                std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<std::string> found = events(event);
    while (found.size() < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kPoll);
        found = events(event);
    }
    return found;
}

}  // namespace dravolen::testing
