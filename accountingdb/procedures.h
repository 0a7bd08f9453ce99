#pragma once
// The stored procedures and the fixed text commands of the embedded
// accounting database: C++ functions registered by name with the
// parameter list they declare, in their own order.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "accountingdb/sqlite.h"
#include "platform/ado/provider.h"

namespace dravolen::datasets {
class TClientDataSet;
}

namespace dravolen::accountingdb {

// What a session remembers of itself: the login and the context set by
// CONTEXT_INFO_USTAW.
struct SessionContext {
    std::string database;
    std::string technicalLogin;
    std::string applicationName;
    int userId = 0;
    int contextUserId = 0;
    std::string userName;
    // The serial of the session's write transaction, counted at each BEGIN,
    // and the warehouse keys whose postings that transaction has begun.
    std::uint64_t transaction = 0;
    std::uint64_t warehouseKeysTransaction = 0;
    std::vector<std::string> warehouseKeys;
};

struct ProcedureDef;

// One running call as a procedure body sees it. Arguments are already
// shaped to the declared parameters (texts cut, decimals rounded, GUIDs in
// upper-case braced form); parameters the caller left out are Null.
class ProcCall {
public:
    // supplied: which parameters the caller named; empty when every
    // parameter with a value counts as named (a call made inside the database).
    ProcCall(Db& db, SessionContext& session, const ProcedureDef& def, std::vector<Value> args,
             std::vector<bool> supplied = {});

    Db& db() { return db_; }
    SessionContext& session() { return session_; }
    const Value& arg(std::string_view name) const;
    // Whether the procedure declares the parameter: one body may serve
    // procedures of different lists.
    bool declares(std::string_view name) const;
    // Whether the caller named the parameter, Null or not: a parameter left
    // out takes its default, as a procedure's optional parameter does.
    bool supplied(std::string_view name) const;
    void setOutput(std::string_view name, Value value);
    void setReturn(int value) { returnValue_ = value; }
    ado::RowSet& rows() { return rows_; }

    // What the call answers.
    int returnValue() const { return returnValue_; }
    bool outputSet(size_t index) const { return outputSet_[index]; }
    const Value& valueAt(size_t index) const { return args_[index]; }

private:
    size_t indexOf(std::string_view name) const;

    Db& db_;
    SessionContext& session_;
    const ProcedureDef& def_;
    std::vector<Value> args_;
    std::vector<bool> outputSet_;
    std::vector<bool> supplied_;
    int returnValue_ = 0;
    ado::RowSet rows_;
};

using ProcBody = std::function<void(ProcCall&)>;

struct ProcedureDef {
    std::string name;
    std::vector<ado::ParamSpec> params;
    ProcBody body;
};

// A fixed text command or query; its ":name" parameters are declared as
// "@name" in params.
struct TextDef {
    std::string text;  // white space reduced to single blanks
    ProcedureDef def;
};

class Catalogue {
public:
    // declaration in the catalogue's notation: "@A int, @B str(10) io".
    void addProcedure(std::string name, std::string_view declaration, ProcBody body);
    void addText(std::string_view text, std::string_view declaration, ProcBody body);
    // Found without regard to case.
    const ProcedureDef* procedure(std::string_view name) const;
    const TextDef* text(std::string_view normalisedText) const;

private:
    std::vector<ProcedureDef> procedures_;
    std::vector<TextDef> texts_;
};

// Every procedure family registered once.
const Catalogue& catalogue();

// White space runs made one blank, ends trimmed.
std::string normaliseSpace(std::string_view text);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" from a GUID text with or without
// braces in any letter case; false for anything else.
bool normaliseGuid(std::string_view text, std::string& out);

// Raises a procedure's error with its message.
[[noreturn]] void raiseError(const std::string& message);

// Loads a packet argument as its Windows-1250 text: a Unicode one straight
// from the text the argument holds, without a copy of it.
void loadPacketArgument(datasets::TClientDataSet& rows, const Value& packet);

}  // namespace dravolen::accountingdb
