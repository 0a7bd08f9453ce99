#pragma once
// The stored-procedure component: one procedure ("NAME;1") with its full
// parameter list, executed without rows or opened for rows with a static
// cursor; parameters and fields by name.
#include <string>
#include <string_view>
#include <vector>

#include "platform/ado/dataset.h"
#include "platform/ado/parameters.h"

namespace dravolen::ado {

class TRADOStoredProc : public Dataset {
public:
    // params: the procedure's parameters in its own order; @RETURN_VALUE is
    // put first when the list does not begin with it.
    TRADOStoredProc(Connection& connection, std::string componentName, std::string procedureName,
                    std::vector<ParamSpec> params, int commandTimeout = 30,
                    std::vector<FieldSpec> fields = {});

    const std::string& procedureName() const { return procedureName_; }
    int commandTimeout;

    // "<component>: Parameter '<name>' not found" for a name not in the list.
    void setParam(std::string_view name, Value value);
    const Value& param(std::string_view name) const;
    ParameterSet& parameters() { return params_; }

    // Forgets the values set so far, so that the next execution sends Null
    // for everything not set after this.
    void beginExecution() { params_.beginExecution(); }
    // Executes without rows; afterwards the outputs can be read.
    void execProc();

protected:
    RowSet fetchRows() override;

private:
    ProcedureReply call(bool wantRows);

    std::string procedureName_;
    ParameterSet params_;
};

}  // namespace dravolen::ado
