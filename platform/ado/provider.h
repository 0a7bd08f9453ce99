#pragma once
// What a database provider offers the components: a session opened from
// the values of a connection string, text commands, stored-procedure calls
// (parameters bound by name or by position) and parameterised queries.
// Providers are chosen by name ("embedded", "odbc") from a registry of
// factories that each provider fills in.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ado/connection_string.h"
#include "platform/ado/types.h"
#include "platform/value/value.h"

namespace dravolen::ado {

// Rows fully read from the database (a static cursor).
struct RowSet {
    std::vector<FieldSpec> fields;
    std::vector<std::vector<Value>> rows;
    // Position of a field found without regard to case; -1 when absent.
    int fieldIndex(std::string_view name) const;
};

struct BoundParam {
    ParamSpec spec;  // for a call by position the name is only a label
    Value value;     // what an input or in/out parameter sends
};

struct ProcedureRequest {
    std::string procedure;  // "NAME;1"
    std::vector<BoundParam> params;  // @RETURN_VALUE first when present
    bool byPosition = false;
    bool wantRows = false;
    int timeoutSeconds = 30;  // 0: no limit
};

struct ProcedureReply {
    // One value per parameter of the request: the return value and the
    // outputs as the procedure left them, inputs as sent.
    std::vector<Value> values;
    RowSet rows;  // filled when rows were asked for
};

struct TextRequest {
    std::string text;
    std::vector<BoundParam> params;  // named parameters, written ":name" in the text
    bool wantRows = false;
    int timeoutSeconds = 30;
};

struct SessionOptions {
    IsolationLevel isolation = IsolationLevel::ReadCommitted;
    int commandTimeout = 30;
};

// One open database session. Every failure raises DatabaseError with the
// provider's message.
class Session {
public:
    virtual ~Session() = default;
    virtual RowSet executeText(const TextRequest& request) = 0;
    virtual ProcedureReply callProcedure(const ProcedureRequest& request) = 0;
    // Ends the session; a transaction still open is rolled back.
    virtual void close() = 0;
};

using ProviderFactory =
    std::function<std::unique_ptr<Session>(const ConnectionString&, const SessionOptions&)>;

// Adds or replaces the factory of a provider name (compared without regard to case).
void registerProvider(const std::string& name, ProviderFactory factory);
bool hasProvider(std::string_view name);
// Raises DatabaseError "Provider '<name>' is not known" for a name without a factory.
std::unique_ptr<Session> openSession(std::string_view provider, const ConnectionString& values,
                                     const SessionOptions& options);

}  // namespace dravolen::ado
