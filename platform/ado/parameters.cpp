/*
 * Holds the values of a procedure's parameters and carries them through a call. callProcedure()
 * collects them with forExecution(), runs the request on the open session and passes the reply, or
 * null after a failure, to finishExecution(). Declarations, entries and reply values are matched
 * by position, so their order must agree.
 */
#include "platform/ado/parameters.h"

#include "platform/ado/error.h"
#include "platform/ado/param_values.h"
#include "platform/text/codepage.h"

namespace dravolen::ado {

// params_ takes its size from the member, not from the moved argument, so specs_ has to be
// declared before params_.
ParameterSet::ParameterSet(std::string owner, std::vector<ParamSpec> specs)
    : owner_(std::move(owner)), specs_(std::move(specs)), params_(specs_.size()) {}

size_t ParameterSet::indexOf(std::string_view name) const {
    for (size_t i = 0; i < specs_.size(); ++i)
        if (text::equalsNoCase(specs_[i].name, name)) return i;
    throw DatabaseError(owner_ + ": Parameter '" + std::string(name) + "' not found");
}

void ParameterSet::set(std::string_view name, Value value) { setAt(indexOf(name), std::move(value)); }

const Value& ParameterSet::get(std::string_view name) const { return at(indexOf(name)); }

void ParameterSet::setAt(size_t index, Value value) {
    // at() throws std::out_of_range for a bad index, which makes the unchecked access below valid.
    params_.at(index).value = std::move(value);
    params_[index].setForNext = true;
}

const Value& ParameterSet::at(size_t index) const { return params_.at(index).value; }

// Empties values and marks alike, so values for the next call have to be set after it.
void ParameterSet::beginExecution() {
    for (auto& p : params_) {
        p.value = Value();
        p.setForNext = false;
    }
}

std::vector<BoundParam> ParameterSet::forExecution() const {
    std::vector<BoundParam> out;
    out.reserve(specs_.size());
    for (size_t i = 0; i < specs_.size(); ++i) {
        const ParamSpec& spec = specs_[i];
        bool sends = spec.direction == Direction::Input || spec.direction == Direction::InputOutput;
        // Only a value set since the last execution is sent. An input left over from an earlier
        // call goes as Null, even if get() still shows it.
        Value v = sends && params_[i].setForNext ? conformToParam(spec, params_[i].value) : Value();
        out.push_back(BoundParam{spec, std::move(v)});
    }
    return out;
}

void ParameterSet::finishExecution(const ProcedureReply* reply) {
    for (size_t i = 0; i < specs_.size(); ++i) {
        Entry& e = params_[i];
        const ParamSpec& spec = specs_[i];
        bool receives = spec.direction != Direction::Input;
        // After a failure, outputs and the return value become Null, while an input-output
        // parameter keeps the value set for the call.
        if (receives && (reply || spec.direction != Direction::InputOutput)) {
            Value v = reply && i < reply->values.size() ? reply->values[i] : Value();
            try {
                e.value = conformToParam(spec, v);
            } catch (const std::exception&) {
                e.value = std::move(v);  // shown as the database gave it
            }
        } else if (!e.setForNext) {
            e.value = Value();
        }
        e.setForNext = false;
    }
}

ProcedureReply callProcedure(Connection& connection, const std::string& procedure, ParameterSet& params,
                             bool byPosition, bool wantRows, int timeoutSeconds) {
    ProcedureReply reply;
    // Covers the conversion of the values and a closed connection too, so the marks are cleared
    // however the call fails.
    try {
        ProcedureRequest request;
        request.procedure = procedure;
        request.params = params.forExecution();
        request.byPosition = byPosition;
        request.wantRows = wantRows;
        request.timeoutSeconds = timeoutSeconds;
        reply = connection.session().callProcedure(request);
    } catch (...) {
        params.finishExecution(nullptr);
        throw;
    }
    params.finishExecution(&reply);
    return reply;
}

}  // namespace dravolen::ado
