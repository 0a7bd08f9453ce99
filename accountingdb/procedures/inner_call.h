#pragma once
// One of the database's own procedures run inside another procedure's
// call, on its session and in its transaction, as a stored procedure calls
// another: the arguments by name, shaped to the inner procedure's
// declaration, its outputs and return value read back afterwards.
#include <utility>
#include <vector>

#include "accountingdb/procedures.h"
#include "platform/ado/param_values.h"
#include "platform/text/codepage.h"

namespace dravolen::accountingdb {

// What a posting by one procedure answers: a new posting, a key posted
// already (nothing written), a posting replaced under its key.
constexpr int kAdded = 0;
constexpr int kAlreadyPosted = 90001;
constexpr int kReplaced = 90002;

using InnerArgs = std::vector<std::pair<const char*, Value>>;

// A new GUID in the database's braced upper-case form.
inline Value newGuid(Db& db) {
    Stmt make(db,
              "SELECT '{' || substr(h, 1, 8) || '-' || substr(h, 9, 4) || '-4' || substr(h, 14, 3) || '-8' ||"
              " substr(h, 18, 3) || '-' || substr(h, 21, 12) || '}' FROM (SELECT upper(hex(randomblob(16))) AS h)");
    make.step();
    return make.value(0);
}

class InnerCall {
  public:
    InnerCall(ProcCall& outer, const char* name, const InnerArgs& args)
        : def_(*catalogue().procedure(name)), call_(outer.db(), outer.session(), def_, shaped(args)) {
        def_.body(call_);
    }
    const Value& operator[](const char* name) const { return call_.arg(name); }
    int returned() const { return call_.returnValue(); }

  private:
    std::vector<Value> shaped(const InnerArgs& args) const {
        std::vector<Value> values(def_.params.size());
        for (const auto& [name, value] : args)
            for (size_t i = 0; i < def_.params.size(); ++i)
                if (text::equalsNoCase(def_.params[i].name, name)) values[i] = ado::conformToParam(def_.params[i], value);
        return values;
    }

    const ProcedureDef& def_;
    ProcCall call_;
};

}  // namespace dravolen::accountingdb
