#pragma once
// Values of packet columns: conversion of an assigned value to its field's
// type, and the text forms of the ROW attributes (read from UTF-8 as the XML
// parser gives them, written as escaped Windows-1250 XML text).
#include <string>
#include <string_view>

#include "platform/datasets/client_dataset.h"

namespace dravolen::datasets {

// The value as the field holds it; Null stays Null. ConversionError or
// DataSetError when it does not fit the field.
Value toFieldValue(const FieldDef& field, const Value& value);

// Reads an attribute's text; false when it is not a value of the field's type.
bool parseFieldText(const FieldDef& field, std::string_view utf8, Value& out);

// The same for many texts of one field, its type's choices made once.
class FieldTextParser {
public:
    explicit FieldTextParser(const FieldDef& field);
    bool parse(std::string_view utf8, Value& out) const;

private:
    const FieldDef* field_;
    bool currency_;     // a number read as currency where it fits
    int blobText_;      // what a bin.hex column holds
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

// Position of the first byte from 0x80 on at or after from (the size when none).
std::size_t nextUpperByte(std::string_view s, std::size_t from = 0);

// Comparison of ASCII words (type names, subtypes) without regard to case.
bool equalsAscii(std::string_view a, std::string_view b);

}  // namespace dravolen::datasets
