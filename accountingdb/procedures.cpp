/*
 * Holds the catalogue of procedures and command texts and gives a procedure body access to its
 * arguments. The catalogue is filled by registerAllProcedures on first use and is only read after
 * that; a ProcCall pairs one definition with the argument values of one call, found by name
 * through indexOf. The remaining helpers normalise texts and GUIDs, raise database errors and load
 * XML packets into data sets.
 */
#include "accountingdb/procedures.h"

#include <cctype>
#include <stdexcept>

#include "accountingdb/procedures/families.h"
#include "platform/ado/error.h"
#include "platform/ado/param_values.h"
#include "platform/datasets/client_dataset.h"
#include "platform/text/codepage.h"

namespace dravolen::accountingdb {

// args must have one value for each of def.params, in the same order, since indexOf yields one
// index for both. supplied may be empty or equally long.
ProcCall::ProcCall(Db& db, SessionContext& session, const ProcedureDef& def, std::vector<Value> args,
                   std::vector<bool> supplied)
    : db_(db),
      session_(session),
      def_(def),
      args_(std::move(args)),
      outputSet_(def.params.size(), false),
      supplied_(std::move(supplied)) {}

size_t ProcCall::indexOf(std::string_view name) const {
    for (size_t i = 0; i < def_.params.size(); ++i)
        if (text::equalsNoCase(def_.params[i].name, name)) return i;
    throw std::logic_error("Procedure " + def_.name + " declares no parameter " + std::string(name));
}

const Value& ProcCall::arg(std::string_view name) const { return args_[indexOf(name)]; }

bool ProcCall::declares(std::string_view name) const {
    for (const auto& p : def_.params)
        if (text::equalsNoCase(p.name, name)) return true;
    return false;
}

// Without supplied flags a null argument counts as not supplied; with them the flag alone decides,
// so an explicit null can count as supplied.
bool ProcCall::supplied(std::string_view name) const {
    const size_t i = indexOf(name);
    return supplied_.empty() ? !args_[i].isNull() : supplied_[i];
}

void ProcCall::setOutput(std::string_view name, Value value) {
    size_t i = indexOf(name);
    // Conversion comes first: if it throws, neither the value nor the flag changes.
    args_[i] = ado::conformToParam(def_.params[i], value);
    outputSet_[i] = true;
}

void Catalogue::addProcedure(std::string name, std::string_view declaration, ProcBody body) {
    procedures_.push_back(ProcedureDef{std::move(name), ado::parseParamList(declaration), std::move(body)});
}

void Catalogue::addText(std::string_view text, std::string_view declaration, ProcBody body) {
    std::string normalised = normaliseSpace(text);
    texts_.push_back(TextDef{normalised, ProcedureDef{normalised, ado::parseParamList(declaration), std::move(body)}});
}

const ProcedureDef* Catalogue::procedure(std::string_view name) const {
    for (const auto& p : procedures_)
        if (text::equalsNoCase(p.name, name)) return &p;
    return nullptr;
}

// The text must have gone through normaliseSpace, as addText did with its own, or spacing alone
// can prevent a match.
const TextDef* Catalogue::text(std::string_view normalisedText) const {
    for (const auto& t : texts_)
        if (text::equalsNoCase(t.text, normalisedText)) return &t;
    return nullptr;
}

const Catalogue& catalogue() {
    static const Catalogue built = [] {
        Catalogue c;
        registerAllProcedures(c);
        return c;
    }();
    return built;
}

std::string normaliseSpace(std::string_view s) {
    std::string out;
    bool blank = false;
    for (char c : s) {
        // Blanks and control characters only set a flag, so a run of them becomes one space and
        // those at the ends vanish: "  A   B " gives "A B". The cast keeps bytes of 128 and above
        // from looking negative.
        if (static_cast<unsigned char>(c) <= ' ') {
            blank = true;
            continue;
        }
        if (blank && !out.empty()) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// out is written only on success, and then in braces and capitals, whichever form came in.
bool normaliseGuid(std::string_view s, std::string& out) {
    std::string t = text::trim(s);
    if (t.size() == 38 && t.front() == '{' && t.back() == '}') t = t.substr(1, 36);
    if (t.size() != 36) return false;
    std::string r = "{";
    for (size_t i = 0; i < 36; ++i) {
        char c = t[i];
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) return false;
        r += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    out = r + "}";
    return true;
}

void raiseError(const std::string& message) { throw ado::DatabaseError(message); }

void loadPacketArgument(datasets::TClientDataSet& rows, const Value& packet) {
    // The accessors are tried in turn, a null pointer passing on to the next; only the last resort
    // goes through asString.
    if (const std::u16string_view* wide = packet.wideText()) rows.LoadFromXml(std::u16string_view(*wide));
    // An 8-bit packet held as the Unicode text it is the form of: the text
    // loads as its Windows-1250 form, converted a piece at a time.
    else if (const std::u16string_view* form = packet.narrowedText()) rows.LoadFromXml(std::u16string_view(*form));
    else if (const std::string* narrow = packet.narrowText()) rows.LoadFromXml(std::string_view(*narrow));
    else rows.LoadFromXml(packet.asString());
}

}  // namespace dravolen::accountingdb
