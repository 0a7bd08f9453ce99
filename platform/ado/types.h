#pragma once
// Declared shapes of stored-procedure parameters and of the fields of rows,
// as the catalogue lists them and the providers bind them.
#include <cstdint>
#include <string>
#include <vector>

namespace dravolen::ado {

enum class ParamType {
    Integer,   // int: 32-bit integer
    Decimal,   // dec(p) and dec(p,s): precision in size, scale in scale
    Money,     // dec(19): the database's currency type, fed with four-decimal values
    String,    // str(n): 8-bit text (Windows-1250), size = n; max = 2147483647
    WString,   // wstr(n): Unicode text, size = n; max = 1073741823
    Guid,      // guid: braced text form
    DateTime,  // datetime
    Bit,       // bit
};

enum class Direction { Input, Output, InputOutput, ReturnValue };

constexpr std::int32_t kStrMax = 2147483647;
constexpr std::int32_t kWStrMax = 1073741823;

struct ParamSpec {
    std::string name;  // with its "@"
    ParamType type = ParamType::Integer;
    std::int32_t size = 0;  // characters for texts, precision for decimals
    std::int32_t scale = 0;
    Direction direction = Direction::Input;
};

enum class FieldType {
    String,    // 8-bit text
    WString,   // Unicode text
    Guid,      // GUID text (38)
    Integer,
    Decimal,
    Float,
    Currency,
    DateTime,
    Boolean,
    Memo,      // text without a practical limit
};

struct FieldSpec {
    std::string name;
    FieldType type = FieldType::String;
    std::int32_t size = 0;
};

// The isolation levels a connection can ask for; the service uses read committed.
enum class IsolationLevel { ReadCommitted, Serializable };

}  // namespace dravolen::ado
