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

// Appends the value (not Null) as escaped attribute text in Windows-1250.
void appendFieldText(const FieldDef& field, const Value& value, std::string& out);

// Appends Windows-1250 text escaped for an XML attribute value.
void appendEscaped(std::string_view cp1250, std::string& out);

// Windows-1250 of UTF-8 text ("?" for what the code page lacks).
std::string cp1250FromUtf8(std::string_view utf8);
// UTF-8 of Windows-1250 text.
std::string utf8FromCp1250(std::string_view cp1250);

// Comparison of ASCII words (type names, subtypes) without regard to case.
bool equalsAscii(std::string_view a, std::string_view b);

}  // namespace dravolen::datasets
