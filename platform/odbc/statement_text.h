#pragma once
// The SQL texts the provider hands to the driver: the call escape of a
// stored procedure and queries whose ":name" parameters become markers.
// No value is ever written into a text; every value is bound.
#include <string>
#include <string_view>
#include <vector>

#include "platform/ado/provider.h"

namespace dravolen::odbc {

// A procedure name as the catalogue writes it: an identifier of ASCII
// letters, digits and "_" (not beginning with a digit), optionally after a
// schema of the same form and a ".", optionally followed by the group
// number ";1".
bool isValidProcedureName(std::string_view name);

// The name to call: the group suffix ";1" left out, since group 1 is the
// procedure itself. Raises ado::DatabaseError for a name the check refuses.
std::string callableProcedureName(std::string_view name);

// "{? = call NAME(?, ?)}": a marker for the return value when the list has
// one, then one marker per other parameter in the list's order.
std::string callText(std::string_view procedure, const std::vector<ado::BoundParam>& params);

struct MarkedQuery {
    std::string text;             // ":name" replaced by "?"
    std::vector<size_t> markers;  // for each "?" in order, its parameter's index
};

// Replaces every ":name" outside quoted texts, bracketed names and comments
// with "?", matched without regard to case against the parameters' names
// (a leading "@" or ":" of a declared name is not part of it). Raises
// ado::DatabaseError "Parameter '<name>' not found" for a name not declared.
MarkedQuery markNamedParameters(std::string_view text, const std::vector<ado::BoundParam>& params);

}  // namespace dravolen::odbc
