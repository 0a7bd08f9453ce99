// The stored-procedure catalogue: every stored-procedure component of the
// data module with its procedure, command time-out, full parameter list and,
// for components opened as datasets, the fields of their rows.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ado/types.h"

namespace dravolen::service {

struct KomponentProcedury {
    std::string nazwa;      // component name, e.g. "spPobierzWD"
    std::string procedura;  // procedure name without the group number ";1"
    int limitCzasu = 30;    // command time-out in seconds; 0 waits without limit
    std::vector<ado::ParamSpec> parametry;  // @RETURN_VALUE first, then the procedure's order
    std::vector<ado::FieldSpec> wiersze;    // empty: executed without a result set
    bool wywolywany = true;                 // false: declared, but no operation executes it

    // The name the component calls: the procedure with group number 1.
    std::string NazwaWywolania() const { return procedura + ";1"; }
    bool ZwracaWiersze() const { return !wiersze.empty(); }
};

// A catalogue text that does not read; the message names the line.
class BladKatalogu : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// All components, in the order of their declaration. Built from the table on
// first use; a malformed table line raises BladKatalogu.
const std::vector<KomponentProcedury>& KatalogProcedur();

// The component of that exact name; std::out_of_range naming it otherwise.
const KomponentProcedury& ZnajdzKomponent(std::string_view nazwa);

// Reads a catalogue text: one component per line,
//   name | procedure | time-out | @PARAM type [io|out], ... [| rows: FIELD (kind), ...] [| never called]
// with types int, dec(p), dec(p,s), dec(19) (exchange rates), str(n), str(max),
// wstr(n), wstr(max), guid, datetime, bit, and field kinds "GUID text",
// "date-time", "text n", "memo". Blank lines and lines starting with "#" are
// skipped. @RETURN_VALUE is added in front of every list.
std::vector<KomponentProcedury> WczytajKatalog(std::string_view tekst);

}  // namespace dravolen::service
