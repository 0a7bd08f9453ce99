/*
 * Runs a stored procedure with parameters bound by name, either for its outputs alone or for rows.
 * Both ways go through one call, which also puts the outputs back into the parameter set.
 */
#include "platform/ado/stored_proc.h"

#include "platform/ado/param_values.h"

namespace dravolen::ado {
namespace {

// Only the front entry is examined: an empty list becomes just the return value, and a list
// already starting with one stays unchanged.
std::vector<ParamSpec> withReturnValue(std::vector<ParamSpec> params) {
    if (params.empty() || params.front().direction != Direction::ReturnValue)
        params.insert(params.begin(), returnValueParam());
    return params;
}

}  // namespace

TRADOStoredProc::TRADOStoredProc(Connection& connection, std::string componentName,
                                 std::string procedureName, std::vector<ParamSpec> params,
                                 int timeout, std::vector<FieldSpec> fields)
    : Dataset(connection, componentName, std::move(fields)),
      commandTimeout(timeout),
      procedureName_(std::move(procedureName)),
      params_(componentName, withReturnValue(std::move(params))) {}

void TRADOStoredProc::setParam(std::string_view name, Value value) { params_.set(name, std::move(value)); }

const Value& TRADOStoredProc::param(std::string_view name) const { return params_.get(name); }

ProcedureReply TRADOStoredProc::call(bool wantRows) {
    return callProcedure(connection(), procedureName_, params_, false, wantRows, commandTimeout);
}

void TRADOStoredProc::execProc() { call(false); }

// The rows are moved out of the temporary reply; its output values are already in the parameter
// set.
RowSet TRADOStoredProc::fetchRows() { return std::move(call(true).rows); }

}  // namespace dravolen::ado
