#pragma once
// The database connection component: its connection string (parsed at
// once, so the password is never kept in a text that could be echoed),
// command time-out, isolation level and the provider that serves it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ado/connection_string.h"
#include "platform/ado/provider.h"

namespace dravolen::ado {

class Connection {
public:
    explicit Connection(std::string name = "conn", std::string provider = "embedded");
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const std::string& name() const { return name_; }
    // The provider that will serve the next open ("embedded" or "odbc").
    void setProvider(std::string provider);
    const std::string& provider() const { return provider_; }

    // Raises DatabaseError while the connection is open or for a malformed text.
    void setConnectionString(std::string_view text);
    void setConnectionValues(ConnectionString values);
    const ConnectionString& connectionValues() const { return values_; }

    int commandTimeout = 60;
    IsolationLevel isolationLevel = IsolationLevel::ReadCommitted;

    // Opening an open connection and closing a closed one do nothing.
    void open();
    void close();
    bool connected() const { return session_ != nullptr; }

    // A text command without rows under the connection's time-out.
    void execute(std::string_view text);

    // The open session; raises DatabaseError when closed.
    Session& session();
    // Grows at every close, so that a dataset can tell its rows are from an
    // earlier session.
    std::uint64_t generation() const { return generation_; }

private:
    std::string name_;
    std::string provider_;
    ConnectionString values_;
    std::unique_ptr<Session> session_;
    std::uint64_t generation_ = 0;
};

}  // namespace dravolen::ado
