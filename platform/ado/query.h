#pragma once
// The query component: SQL lines with named parameters (":name"), opened
// with a static cursor; it can open under the wait cursor.
#include <string>
#include <string_view>
#include <vector>

#include "platform/ado/dataset.h"
#include "platform/ado/parameters.h"

namespace dravolen::ado {

class TRADOQuery : public Dataset {
public:
    TRADOQuery(Connection& connection, std::string componentName, std::vector<std::string> sql,
               std::vector<ParamSpec> params, int commandTimeout = 30,
               std::vector<FieldSpec> fields = {});

    const std::vector<std::string>& sql() const { return sql_; }
    // The lines as one text, each ended by "\r\n".
    std::string sqlText() const;
    int commandTimeout;
    bool KursorOczekiwania = true;

    // "<component>: Parameter '<name>' not found" for a name not in the list.
    void setParam(std::string_view name, Value value);
    const Value& param(std::string_view name) const;

    // Opens under the SQL wait cursor when KursorOczekiwania is on and puts
    // the cursor from before back, also when the open fails.
    void OtworzZKursorem();

protected:
    RowSet fetchRows() override;

private:
    std::vector<std::string> sql_;
    ParameterSet params_;
};

// A text command without rows on a connection (the object the transaction
// routines send their commands through).
class TextCommand {
public:
    TextCommand(Connection& connection, std::string text, int commandTimeout = 30);
    void execute();

private:
    Connection& connection_;
    std::string text_;
    int commandTimeout_;
};

// A stored-procedure command whose parameters are bound by position,
// without a return value.
class PositionalProcCommand {
public:
    PositionalProcCommand(Connection& connection, std::string procedure, std::vector<ParamSpec> params,
                          int commandTimeout = 30);
    void setValue(size_t position, Value value) { params_.setAt(position, std::move(value)); }
    const Value& value(size_t position) const { return params_.at(position); }
    void execute();

private:
    Connection& connection_;
    std::string procedure_;
    ParameterSet params_;
    int commandTimeout_;
};

}  // namespace dravolen::ado
