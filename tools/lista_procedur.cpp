/*
 * Walks the service's catalogue once, folds entries with the same procedure name into one record,
 * and then renders the records as a single Markdown string. Records and their parameters sit in
 * vectors searched linearly, which keeps the order of first declaration; a sorted map would
 * reorder the document. Nothing is kept between calls, so the text depends on the catalogue alone.
 */
#include "tools/lista_procedur.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "service/katalog/katalog_procedur.h"

namespace dravolen::tools {
namespace {

std::string sqlType(const ado::ParamSpec& p) {
    using ado::ParamType;
    // A length at or above the type's limit prints as max: a String of size 36 gives varchar(36),
    // one of kStrMax gives varchar(max).
    auto length = [](std::int32_t n, std::int32_t max) { return n >= max ? std::string("max") : std::to_string(n); };
    switch (p.type) {
        case ParamType::Integer: return "int";
        case ParamType::Decimal:
            // A zero scale is left out: size 18 with scale 4 gives decimal(18,4), with scale 0
            // decimal(18).
            return "decimal(" + std::to_string(p.size) + (p.scale ? "," + std::to_string(p.scale) : "") + ")";
        case ParamType::Money: return "money";
        case ParamType::String: return "varchar(" + length(p.size, ado::kStrMax) + ")";
        case ParamType::WString: return "nvarchar(" + length(p.size, ado::kWStrMax) + ")";
        case ParamType::Guid: return "uniqueidentifier";
        case ParamType::DateTime: return "datetime";
        case ParamType::Bit: return "bit";
    }
    return "?";
}

struct Procedure {
    std::string name;
    std::vector<ado::ParamSpec> params;
    std::vector<std::string> components;
};

}  // namespace

std::string ListaProcedur() {
    std::vector<Procedure> all;
    for (const auto& k : service::KatalogProcedur()) {
        if (!k.wywolywany) continue;
        auto it = std::find_if(all.begin(), all.end(), [&](const Procedure& p) { return p.name == k.procedura; });
        // The iterator must be taken from insert, since growing the vector invalidates the earlier
        // one.
        if (it == all.end()) it = all.insert(all.end(), Procedure{k.procedura, {}, {}});
        it->components.push_back(k.nazwa);
        for (const auto& p : k.parametry) {
            // The return value gets no line of its own; the introductory text states it once for
            // all procedures.
            if (p.direction == ado::Direction::ReturnValue) continue;
            auto same = std::find_if(it->params.begin(), it->params.end(),
                                     [&](const ado::ParamSpec& q) { return q.name == p.name; });
            // The first declaration of a name fixes its type and size; a later one can change only
            // the direction.
            if (same == it->params.end()) {
                it->params.push_back(p);
            } else if (p.direction != ado::Direction::Input) {
                // The direction moves only away from Input: Input followed by Output prints
                // OUTPUT, and so does Output followed by Input.
                same->direction = p.direction;  // read back by one component at least
            }
        }
    }
    std::string out =
        "# The procedures an accounting database must have\n\n"
        "Every stored procedure the service calls on the accounting database, with the\n"
        "parameters its calls pass (the union over the service's versions, in the\n"
        "order of their first declaration; `OUTPUT` where the service reads the value\n"
        "back) and the service's components that call it. Each call also reads the\n"
        "procedure's return value. Generated from the service's catalogue by\n"
        "`build/tools/dravolen-procedures`; a test keeps this file equal to its output.\n"
        "The contractor service's two procedures are in [reference.md](reference.md).\n\n"
        "The embedded database serves those of the built methods; on SQL Server the\n"
        "accounting database provides them.\n";
    for (const auto& p : all) {
        out += "\n## " + p.name + "\n\n";
        for (const auto& q : p.params)
            out += "- `" + q.name + " " + sqlType(q) + (q.direction == ado::Direction::Input ? "" : " OUTPUT") + "`\n";
        if (p.params.empty()) out += "- no parameters\n";
        out += "\nCalled by: ";
        for (std::size_t i = 0; i < p.components.size(); ++i) out += (i ? ", `" : "`") + p.components[i] + "`";
        out += ".\n";
    }
    return out;
}

}  // namespace dravolen::tools
