/*
 * Runs SQL text and positional procedure calls on a connection's session. A query joins its lines,
 * sends the parameter values set for this run and hands the rows to its dataset base; the two
 * command classes run without rows. The session is asked for at each execution, not stored.
 */
#include "platform/ado/query.h"

#include "platform/ado/screen_cursor.h"

namespace dravolen::ado {

TRADOQuery::TRADOQuery(Connection& connection, std::string componentName, std::vector<std::string> sql,
                       std::vector<ParamSpec> params, int timeout, std::vector<FieldSpec> fields)
    : Dataset(connection, componentName, std::move(fields)),
      commandTimeout(timeout),
      sql_(std::move(sql)),
      params_(componentName, std::move(params)) {}

std::string TRADOQuery::sqlText() const {
    std::string out;
    for (const auto& line : sql_) out += line + "\r\n";
    return out;
}

// The value serves one execution only; set it again before each reopening, or Null is sent.
void TRADOQuery::setParam(std::string_view name, Value value) { params_.set(name, std::move(value)); }

const Value& TRADOQuery::param(std::string_view name) const { return params_.get(name); }

RowSet TRADOQuery::fetchRows() {
    TextRequest request;
    request.text = sqlText();
    request.wantRows = true;
    request.timeoutSeconds = commandTimeout;
    // Shaping the values is inside the try too, so a value that cannot be shaped also ends this
    // execution and leaves nothing set for the next.
    try {
        request.params = params_.forExecution();
        RowSet rows = connection().session().executeText(request);
        // Null on success as well: a text query answers with rows only, so there are no outputs to
        // take back.
        params_.finishExecution(nullptr);
        return rows;
    } catch (...) {
        params_.finishExecution(nullptr);
        throw;
    }
}

void TRADOQuery::OtworzZKursorem() {
    if (!KursorOczekiwania) {
        open();
        return;
    }
    // The earlier cursor is restored rather than Default, so an open inside another wait leaves
    // the outer wait cursor showing.
    ScreenCursor remembered = screenCursor();
    setScreenCursor(ScreenCursor::SqlWait);
    try {
        open();
    } catch (...) {
        setScreenCursor(remembered);
        throw;
    }
    setScreenCursor(remembered);
}

TextCommand::TextCommand(Connection& connection, std::string text, int commandTimeout)
    : connection_(connection), text_(std::move(text)), commandTimeout_(commandTimeout) {}

void TextCommand::execute() {
    TextRequest request;
    request.text = text_;
    request.timeoutSeconds = commandTimeout_;
    connection_.session().executeText(request);
}

// The parameter set is named from the member procedure_, which is declared before it and so
// already filled; the argument has been moved from by then.
PositionalProcCommand::PositionalProcCommand(Connection& connection, std::string procedure,
                                             std::vector<ParamSpec> params, int commandTimeout)
    : connection_(connection),
      procedure_(std::move(procedure)),
      params_(procedure_, std::move(params)),
      commandTimeout_(commandTimeout) {}

void PositionalProcCommand::execute() {
    callProcedure(connection_, procedure_, params_, true, false, commandTimeout_);
}

}  // namespace dravolen::ado
