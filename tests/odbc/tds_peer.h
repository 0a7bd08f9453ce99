#pragma once
// The scripted TDS peer (tds_peer.py beside this file) as a test fixture: a
// Python process listening on a free loopback port, started for one test and
// stopped by its process id. FreeTDS's ODBC driver talks to it as to a SQL
// Server; the peer logs what reached the wire, one JSON line per event.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temp_folder.h"

namespace dravolen::testing {

// Debian's python3 (/usr/bin/python3), else the first python3 on PATH; empty when none.
std::string python3Path();
// FreeTDS's ODBC driver library as scripts/install-deps installs it; empty when missing.
std::string freeTdsLibrary();

// A JSON member as the peer writes it: "name": "value", the value escaped as
// Python's json module escapes it (non-ASCII characters left as UTF-8).
std::string jsonMember(std::string_view name, std::string_view value);

class TdsPeer {
public:
    // Starts the peer and waits, at most a few seconds, for it to listen.
    // Throws std::runtime_error when it cannot be started.
    TdsPeer();
    ~TdsPeer();
    TdsPeer(const TdsPeer&) = delete;
    TdsPeer& operator=(const TdsPeer&) = delete;

    int port() const { return port_; }
    // "127.0.0.1,<port>": the Data Source of the peer.
    std::string dataSource() const;

    // The peer's log lines whose event is the one named, in order.
    std::vector<std::string> events(std::string_view event) const;
    // Waits, at most timeout, until the log holds count lines of the event.
    std::vector<std::string> waitForEvents(std::string_view event, size_t count,
                                           std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    std::string log() const;

private:
    void stop();

    TempFolder folder_;
    std::string logFile_;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace dravolen::testing
