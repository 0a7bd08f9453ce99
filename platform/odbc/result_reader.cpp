/*
 * Turns the statement's current result into a RowSet in two passes: the columns are described
 * first, then each row is fetched and read value by value. A column's SQL type decides both the
 * field type that callers see and the C type the driver is asked for, and readValue follows that C
 * type for every row. Values of fixed size are read in one call, while texts and binaries are
 * gathered in pieces of any total length. Errors go to the failure handler, which must throw,
 * because the code after it relies on the call having succeeded.
 */
#include "platform/odbc/result_reader.h"

#include <algorithm>
#include <vector>

#include "platform/odbc/value_buffers.h"
#include "platform/text/codepage.h"

namespace dravolen::odbc {
namespace {

using ado::FieldType;

// Settled once from the column's description and then used for every row; scale is kept because
// decimals arrive as text and need it for their conversion.
struct Column {
    ado::FieldSpec field;
    SQLSMALLINT sqlType = SQL_VARCHAR;
    SQLSMALLINT scale = 0;
    SQLSMALLINT cType = SQL_C_CHAR;
};

FieldType fieldTypeOf(SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT scale) {
    switch (sqlType) {
        case SQL_WCHAR:
        case SQL_WVARCHAR: return FieldType::WString;
        case SQL_WLONGVARCHAR:
        case SQL_LONGVARCHAR: return FieldType::Memo;
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_BIGINT: return FieldType::Integer;
        case SQL_DECIMAL:
        // Precision 19 with scale 4 is the shape of SQL Server's money. A decimal(19,4) column
        // therefore also becomes Currency, while a decimal(18,4) stays Decimal.
        case SQL_NUMERIC: return size == 19 && scale == 4 ? FieldType::Currency : FieldType::Decimal;
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE: return FieldType::Float;
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIMESTAMP:
        case SQL_DATETIME: return FieldType::DateTime;
        case SQL_BIT: return FieldType::Boolean;
        case SQL_GUID: return FieldType::Guid;
        // Narrow texts and binary types end here, along with types not listed; readingOf tells the
        // binary ones apart again by their SQL type.
        default: return FieldType::String;
    }
}

// A value read in pieces as long as the driver has more of it; false for Null.
bool readPieces(SQLHSTMT st, SQLUSMALLINT n, SQLSMALLINT cType, size_t unit, std::vector<unsigned char>& out,
                const FailureHandler& fail) {
    out.clear();
    std::vector<unsigned char> piece(4096);
    for (;;) {
        SQLLEN indicator = 0;
        SQLRETURN rc = SQLGetData(st, n, cType, piece.data(), static_cast<SQLLEN>(piece.size()), &indicator);
        // Reached when an earlier call has already delivered the last of the value, so what is
        // gathered is complete.
        if (rc == SQL_NO_DATA) return true;
        if (!SQL_SUCCEEDED(rc)) fail(SQL_HANDLE_STMT, st);
        if (indicator == SQL_NULL_DATA) return false;
        // For unit 2 this leaves 4094 bytes, or 2047 characters; for binary data, with unit 0, the
        // full 4096.
        size_t room = piece.size() - unit;  // the driver ends every piece with a terminator
        bool whole = rc == SQL_SUCCESS;
        // On a cut piece the indicator holds what was left before the call, not what was
        // delivered. A narrow text of 10000 bytes reports 10000, 5905 and 1810, and the pieces
        // taken are 4095, 4095 and 1810.
        size_t got = whole ? static_cast<size_t>(indicator) : room;
        if (indicator != SQL_NO_TOTAL && static_cast<size_t>(indicator) <= room) got = static_cast<size_t>(indicator);
        out.insert(out.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got));
        if (whole) return true;
    }
}

// T must be exactly the C type that cType names: for fixed-size types the driver writes by the
// type and ignores the buffer length. False means Null.
template <typename T>
bool readFixed(SQLHSTMT st, SQLUSMALLINT n, SQLSMALLINT cType, T& out, const FailureHandler& fail) {
    SQLLEN indicator = 0;
    SQLRETURN rc = SQLGetData(st, n, cType, &out, sizeof(T), &indicator);
    if (!SQL_SUCCEEDED(rc)) fail(SQL_HANDLE_STMT, st);
    return indicator != SQL_NULL_DATA;
}

// The C type a column is read in.
SQLSMALLINT readingOf(SQLSMALLINT sqlType, FieldType field) {
    switch (field) {
        case FieldType::Integer: return SQL_C_SBIGINT;
        case FieldType::Boolean: return SQL_C_BIT;
        case FieldType::Float: return SQL_C_DOUBLE;
        case FieldType::DateTime: return SQL_C_TYPE_TIMESTAMP;
        case FieldType::Guid: return SQL_C_GUID;
        case FieldType::WString: return SQL_C_WCHAR;
        default: break;
    }
    // This type is a Memo field, which the switch does not settle, so the SQL type has to choose
    // the wide reading.
    if (sqlType == SQL_WLONGVARCHAR) return SQL_C_WCHAR;
    if (sqlType == SQL_BINARY || sqlType == SQL_VARBINARY || sqlType == SQL_LONGVARBINARY) return SQL_C_BINARY;
    // Decimals are read as characters too, which leaves the choice of an exact number to
    // decimalFromText.
    return SQL_C_CHAR;
}

// Null becomes an empty Value for every type, distinct from an empty text or a zero.
Value readValue(SQLHSTMT st, SQLUSMALLINT n, const Column& c, const FailureHandler& fail) {
    std::vector<unsigned char> bytes;
    switch (c.cType) {
        case SQL_C_SBIGINT: {
            SQLBIGINT v = 0;
            return readFixed(st, n, c.cType, v, fail) ? Value(static_cast<std::int64_t>(v)) : Value();
        }
        case SQL_C_BIT: {
            unsigned char v = 0;
            return readFixed(st, n, c.cType, v, fail) ? Value(v != 0) : Value();
        }
        case SQL_C_DOUBLE: {
            double v = 0;
            return readFixed(st, n, c.cType, v, fail) ? Value(v) : Value();
        }
        case SQL_C_TYPE_TIMESTAMP: {
            SQL_TIMESTAMP_STRUCT v{};
            return readFixed(st, n, c.cType, v, fail) ? Value(fromTimestamp(v)) : Value();
        }
        case SQL_C_GUID: {
            SQLGUID v{};
            return readFixed(st, n, c.cType, v, fail) ? Value(fromSqlGuid(v)) : Value();
        }
        case SQL_C_WCHAR:
            if (!readPieces(st, n, c.cType, sizeof(SQLWCHAR), bytes, fail)) return Value();
            // bytes counts bytes, so it is divided by the unit size to give characters.
            return Value(fromSqlWChars(reinterpret_cast<const SQLWCHAR*>(bytes.data()), bytes.size() / sizeof(SQLWCHAR)));
        case SQL_C_BINARY:
            if (!readPieces(st, n, c.cType, 0, bytes, fail)) return Value();
            return Value(Bytes(bytes.begin(), bytes.end()));
        default: {
            if (!readPieces(st, n, SQL_C_CHAR, 1, bytes, fail)) return Value();
            std::string text(bytes.begin(), bytes.end());
            bool decimal = c.field.type == FieldType::Decimal || c.field.type == FieldType::Currency;
            return decimal ? decimalFromText(text, c.scale) : Value(std::move(text));
        }
    }
}

}  // namespace

ado::RowSet readResult(SQLHSTMT st, const FailureHandler& fail) {
    SQLSMALLINT count = 0;
    // The handler's type does not promise that it never returns, yet going on after it would use a
    // count that was not set.
    if (!SQL_SUCCEEDED(SQLNumResultCols(st, &count))) fail(SQL_HANDLE_STMT, st);
    std::vector<Column> columns(static_cast<size_t>(count));
    ado::RowSet rows;
    for (SQLUSMALLINT n = 1; n <= count; ++n) {
        // The wide function, as for the statement texts: the name in Windows-1250.
        SQLWCHAR name[256] = {};
        constexpr SQLSMALLINT kNameRoom = static_cast<SQLSMALLINT>(sizeof name / sizeof name[0]);
        SQLSMALLINT nameLength = 0, nullable = 0;
        SQLULEN size = 0;
        Column& c = columns[n - 1];
        if (!SQL_SUCCEEDED(SQLDescribeColW(st, n, name, kNameRoom, &nameLength, &c.sqlType, &size, &c.scale,
                                           &nullable)))
            fail(SQL_HANDLE_STMT, st);
        // The driver reports the full length even of a name it had to cut: a length of 300 is held
        // to the 255 characters that fit before the terminator.
        c.field.name = text::utf16ToCp1250(
            fromSqlWChars(name, static_cast<size_t>(std::clamp<SQLSMALLINT>(nameLength, 0, kNameRoom - 1))));
        c.field.type = fieldTypeOf(c.sqlType, size, c.scale);
        c.cType = readingOf(c.sqlType, c.field.type);
        // The size is capped before it is narrowed, so a huge column size cannot overflow the
        // 32-bit field.
        c.field.size = c.field.type == FieldType::Guid ? 38 : static_cast<std::int32_t>(std::min<SQLULEN>(size, ado::kStrMax));
        rows.fields.push_back(c.field);
    }
    for (;;) {
        SQLRETURN rc = SQLFetch(st);
        if (rc == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(rc)) fail(SQL_HANDLE_STMT, st);
        std::vector<Value> row;
        row.reserve(columns.size());
        // The columns are read from left to right because drivers may refuse SQLGetData for a
        // column before the one last read.
        for (SQLUSMALLINT n = 1; n <= count; ++n) row.push_back(readValue(st, n, columns[n - 1], fail));
        rows.rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace dravolen::odbc
