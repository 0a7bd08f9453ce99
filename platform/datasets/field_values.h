#pragma once
// Values of packet columns: conversion of an assigned value to its field's
// type, and the text forms of the ROW attributes (read from UTF-8 as the XML
// parser gives them, written as escaped Windows-1250 XML text).
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/datasets/client_dataset.h"

namespace dravolen::datasets {

// The value as the field holds it; Null stays Null. ConversionError or
// DataSetError when it does not fit the field.
Value toFieldValue(const FieldDef& field, const Value& value);

// Reads an attribute's text; false when it is not a value of the field's type.
bool parseFieldText(const FieldDef& field, std::string_view utf8, Value& out);

// A value that fits in 64 bits, as a number, flag or date column reads it.
enum class ScalarKind : std::uint8_t { Other, Null, Bool, Int, Double, Currency, Date };
struct Scalar {
    ScalarKind kind = ScalarKind::Other;
    std::uint64_t bits = 0;  // the flag, the integer, the scaled currency, or the double's bits
};

// The same for many texts of one field, its type's choices made once.
class FieldTextParser {
public:
    explicit FieldTextParser(const FieldDef& field);
    bool parse(std::string_view utf8, Value& out) const;
    // As parse(), without building a Value; kind Other (and true) for a
    // column whose values are no scalars (texts and blobs).
    bool parseScalar(std::string_view utf8, Scalar& out) const;

private:
    // How the column's texts read, chosen once from its type.
    enum class Form : std::uint8_t { Other, Integer, Number, Boolean, Date };

    const FieldDef* field_;
    bool currency_;     // a number read as currency where it fits
    int blobText_;      // what a bin.hex column holds
    Form form_;
    std::int64_t low_ = 0, high_ = 0;  // the range of an integer column
};

// Appends the value (not Null) as escaped attribute text in Windows-1250.
void appendFieldText(const FieldDef& field, const Value& value, std::string& out);

// Appends Windows-1250 text escaped for an XML attribute value.
void appendEscaped(std::string_view cp1250, std::string& out);

// Windows-1250 of UTF-8 text ("?" for what the code page lacks).
std::string cp1250FromUtf8(std::string_view utf8);
// UTF-8 of Windows-1250 text.
std::string utf8FromCp1250(std::string_view cp1250);
// The same into out, allocated once at its exact size.
void utf8FromCp1250(std::string_view cp1250, std::string& out);
// Windows-1250 of the n bytes of UTF-8 at s, written over them (it is never
// longer); gives its length.
std::size_t cp1250FromUtf8InPlace(char* s, std::size_t n);

// The Windows-1250 byte of a code point from 0x80 on, 0 where the code page lacks it.
unsigned char cp1250OfCodePoint(char32_t cp);

// Position of the first byte from 0x80 on at or after from (the size when none).
std::size_t nextUpperByte(std::string_view s, std::size_t from = 0);

// Comparison of ASCII words (type names, subtypes) without regard to case.
bool equalsAscii(std::string_view a, std::string_view b);

}  // namespace dravolen::datasets
