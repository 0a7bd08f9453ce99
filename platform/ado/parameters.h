#pragma once
// The parameter list of a command with the values of its next execution.
// An input or in/out parameter that was not set since the last execution is
// sent as Null, so no value of an earlier execution reaches the database.
#include <string>
#include <string_view>
#include <vector>

#include "platform/ado/connection.h"
#include "platform/ado/provider.h"

namespace dravolen::ado {

class ParameterSet {
public:
    // owner: the component's name, which prefixes "Parameter '%s' not found".
    ParameterSet(std::string owner, std::vector<ParamSpec> specs);

    void set(std::string_view name, Value value);
    // The value sent or received at the last execution, or set since.
    const Value& get(std::string_view name) const;
    void setAt(size_t index, Value value);
    const Value& at(size_t index) const;
    size_t size() const { return params_.size(); }
    const std::vector<ParamSpec>& specs() const { return specs_; }

    // Forgets every value set so far.
    void beginExecution();
    // The parameters of the next execution, each value shaped to its declaration.
    std::vector<BoundParam> forExecution() const;
    // Takes the values of an execution (null for a failed one) and starts
    // the next execution afresh.
    void finishExecution(const ProcedureReply* reply);

private:
    struct Entry {
        Value value;
        bool setForNext = false;
    };
    size_t indexOf(std::string_view name) const;

    std::string owner_;
    std::vector<ParamSpec> specs_;
    std::vector<Entry> params_;
};

// Calls a procedure on the connection's session with the parameters of
// their next execution and takes the answer back into them.
ProcedureReply callProcedure(Connection& connection, const std::string& procedure, ParameterSet& params,
                             bool byPosition, bool wantRows, int timeoutSeconds);

}  // namespace dravolen::ado
