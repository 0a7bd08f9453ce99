#pragma once
// Parameter declarations in the catalogue's notation and the shaping of a
// value to its declared parameter.
#include <string_view>
#include <vector>

#include "platform/ado/types.h"
#include "platform/value/value.h"

namespace dravolen::ado {

// Parses a list such as "@NAZWA str(100), @ID_FIRMY dec(10), @WARTOSC
// str(200) io, @KURS dec(19), @ID guid out". Types: int, dec(p), dec(p,s),
// dec(19) (the currency type), str(n|max), wstr(n|max), guid, datetime,
// bit; "out" marks an output, "io" an input and output. Raises
// std::invalid_argument naming the item on anything else (an empty item, a
// name that is not an identifier, an unknown type or direction, a size or
// precision out of range).
std::vector<ParamSpec> parseParamList(std::string_view declaration);

// The @RETURN_VALUE parameter that heads every procedure's list.
ParamSpec returnValueParam();

// A value as a parameter of this declaration carries it: texts cut to their
// size (8-bit texts in Windows-1250 bytes, wide texts in UTF-16 units),
// decimals rounded to their scale half away from zero, integers, dates and
// bits in their kinds; Null stays Null. Raises ConversionError for a value
// the type cannot take and DatabaseError for a number too large for it.
Value conformToParam(const ParamSpec& spec, const Value& value);

}  // namespace dravolen::ado
