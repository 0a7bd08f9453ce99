#pragma once
// The values of `dravolen call` as the method's parameters need them.
#include <map>
#include <optional>
#include <string>

#include "platform/com/type_description.h"
#include "platform/com/variant.h"

namespace dravolen::tools {

// NAME=VALUE arguments by name in upper case (names compare without regard
// to case). A value "@FILE" is the file's content, "null" is Null.
struct Argument {
    bool isNull = false;
    std::string text;  // UTF-8
    std::string name;  // as the user wrote it
    // A regular file given as "@FILE": its content (UTF-8) is read when the
    // value is made, a text straight into its COM string. Any other file (a
    // pipe) is read into `text` at once.
    std::string file;
};
using Arguments = std::map<std::string, Argument>;

// Raises std::runtime_error for a malformed argument, a name given twice or
// an unreadable file.
Arguments parseArguments(int argc, char** argv, int first);

// A VARIANT of the parameter's base type from an argument, or the empty
// value of that type (Null for a VARIANT) when the argument is absent.
// Raises std::runtime_error for a value the type cannot take, a number that
// does not fit it included, and for a value of more characters than a data
// packet may hold (a file so large is refused before it is read whole).
com::VARIANT variantForParameter(com::VARTYPE baseType, const Argument* argument);
com::VARIANT variantForParameter(com::VARTYPE baseType, const std::optional<Argument>& argument);

// One output value as `NAME=VALUE` prints it (UTF-8).
std::string printable(const com::VARIANT& value);

}  // namespace dravolen::tools
