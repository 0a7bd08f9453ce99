/*
 * Keeps at most one database session, opened from the stored provider name and connection values,
 * and lends it out by reference for running commands. The connection values can change only while
 * closed. Each close that ends a session raises a generation number, by which a dataset sees that
 * its rows are stale.
 */
#include "platform/ado/connection.h"

#include "platform/ado/error.h"

namespace dravolen::ado {

Connection::Connection(std::string name, std::string provider)
    : name_(std::move(name)), provider_(std::move(provider)) {}

Connection::~Connection() {
    try {
        close();
    } catch (...) {
        // A failing close cannot be reported from a destructor.
    }
}

void Connection::setProvider(std::string provider) { provider_ = std::move(provider); }

void Connection::setConnectionString(std::string_view text) {
    if (connected()) throw DatabaseError("Operation is not allowed when the object is open.");
    values_ = ConnectionString::parse(text);
}

void Connection::setConnectionValues(ConnectionString values) {
    if (connected()) throw DatabaseError("Operation is not allowed when the object is open.");
    values_ = std::move(values);
}

void Connection::open() {
    if (connected()) return;
    SessionOptions options;
    // Read once per session: a later change of isolationLevel counts from the next open, while
    // execute() reads commandTimeout anew for its request.
    options.isolation = isolationLevel;
    options.commandTimeout = commandTimeout;
    session_ = openSession(provider_, values_, options);
}

void Connection::close() {
    if (!session_) return;
    ++generation_;
    // Moved out of the member first, so connected() is already false even if the session's own
    // close throws; the local pointer still destroys it.
    std::unique_ptr<Session> s = std::move(session_);
    s->close();
}

void Connection::execute(std::string_view text) {
    TextRequest request;
    request.text = std::string(text);
    request.timeoutSeconds = commandTimeout;
    session().executeText(request);
}

Session& Connection::session() {
    if (!session_) throw DatabaseError("Operation is not allowed when the object is closed.");
    return *session_;
}

}  // namespace dravolen::ado
