#pragma once
// Values in the C buffers of the ODBC driver: stored-procedure and query
// parameters bound with the type, size and digits that their declaration
// gives, and the conversions between our values and the driver's dates,
// GUIDs, wide texts and decimal texts.
#include <sql.h>
#include <sqlext.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/ado/types.h"
#include "platform/value/value.h"

namespace dravolen::odbc {

// Texts above these sizes go as the driver's long types (varchar(max), nvarchar(max)).
constexpr std::int32_t kLongestVarchar = 8000;
constexpr std::int32_t kLongestWVarchar = 4000;
// How texts above those sizes are bound: as the long types, which FreeTDS
// sends as varchar(max)/nvarchar(max), or as varchar/nvarchar of
// SQL_SS_LENGTH_UNLIMITED, which Microsoft's driver needs for a (max)
// parameter (it sends the long types as text/ntext, refused as OUTPUT).
enum class LongTexts { LongTypes, UnlimitedLength };
// The room kept for an output of a text without a practical limit, in
// characters. An output longer than its room fails the call: it is never
// returned cut.
constexpr std::int32_t kLongTextOutputRoom = 4 * 1024 * 1024;
// The column size that Microsoft's driver reads as "(max)".
constexpr SQLULEN kSsLengthUnlimited = 0;

// One parameter as SQLBindParameter takes it. The buffer must not move
// between binding and reading the outputs: keep bindings in a container
// that is not resized meanwhile.
struct ParamBinding {
    SQLSMALLINT ioType = SQL_PARAM_INPUT;
    SQLSMALLINT cType = SQL_C_CHAR;
    SQLSMALLINT sqlType = SQL_VARCHAR;
    SQLULEN columnSize = 0;
    SQLSMALLINT decimalDigits = 0;
    std::vector<unsigned char> buffer;  // heap storage: aligned for every C type used here
    SQLLEN indicator = SQL_NULL_DATA;
};

// The binding of a declared parameter carrying value (ignored for outputs
// and the return value; Null binds SQL_NULL_DATA). The value is first shaped
// to the declaration; raises ado::DatabaseError for a value the type cannot take.
ParamBinding bindingFor(const ado::ParamSpec& spec, const Value& value, LongTexts longTexts = LongTexts::LongTypes);

// What the driver left in an output or in/out binding; Null for SQL_NULL_DATA.
Value boundValue(const ado::ParamSpec& spec, const ParamBinding& binding);

// UTF-16 in the driver manager's SQLWCHAR units and back.
std::vector<SQLWCHAR> toSqlWChars(std::u16string_view text);
std::u16string fromSqlWChars(const SQLWCHAR* units, size_t count);

SQL_TIMESTAMP_STRUCT toTimestamp(DateTime date);
// Raises ado::DatabaseError for a timestamp outside the dates the platform knows.
DateTime fromTimestamp(const SQL_TIMESTAMP_STRUCT& ts);

// Raises ado::DatabaseError for a text that is not a GUID (braces optional).
SQLGUID toSqlGuid(std::string_view text);
// The braced, upper-case text form.
std::string fromSqlGuid(const SQLGUID& guid);

// A decimal as the driver writes it in text: an integer for scale 0 when it
// fits 64 bits, a currency value for up to four decimals, else a double.
Value decimalFromText(std::string_view text, int scale);

}  // namespace dravolen::odbc
