#pragma once
// The values of `dravolen call` as the method's parameters need them.
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "platform/com/type_description.h"
#include "platform/com/variant.h"

namespace dravolen::tools {

// A refusal of what the user wrote (a malformed or repeated argument, a
// value its parameter cannot take, a parameter left out): the command exits
// with its usage status and shows the method's parameters after the message.
struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// NAME=VALUE arguments by name in upper case (names compare without regard
// to case). A value "@FILE" is the file's content, "null" is Null; a value
// beginning with a backslash is the text after it, taken as it stands (so
// "\null" is the text null and "\@x" the text @x).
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

// Raises Refusal for a malformed argument, a name given twice, a directory
// or an unreadable file.
Arguments parseArguments(int argc, char** argv, int first);

// A VARIANT of the parameter's base type from an argument, or the empty
// value of that type (Null for a VARIANT) when the argument is absent (an
// [out] parameter). Raises Refusal for a value the type cannot take: Null
// for any type but a VARIANT, a number that does not fit it, a date that is
// not exactly yyyy-mm-dd[ hh:nn[:ss]] or does not exist, and a value of more
// characters than a data packet may hold (a file so large is refused before
// it is read whole). A file given for anything but a text loses one final
// line break, as a value written by `echo` has.
com::VARIANT variantForParameter(com::VARTYPE baseType, const Argument* argument);
com::VARIANT variantForParameter(com::VARTYPE baseType, const std::optional<Argument>& argument);

// One output value as `NAME=VALUE` prints it (UTF-8).
std::string printable(const com::VARIANT& value);

// A printed value on one line: a backslash as \\, a line feed as \n, a
// carriage return as \r.
std::string oneLine(const std::string& value);

// printable(value) on one line, written to `out`; a text is converted and
// written a piece at a time, so that a packet the method hands back is
// never held whole a second time.
void writeOneLine(std::ostream& out, const com::VARIANT& value);

}  // namespace dravolen::tools
