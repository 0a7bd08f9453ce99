#pragma once
// Conversions between VARIANTs and the service's values.
#include "platform/com/variant.h"
#include "platform/value/value.h"

namespace dravolen::com {

// Empty and Null become Null, numbers Int or Double, CY Currency, DATE a
// date, BSTR Unicode text, by-reference values what they refer to, an
// omitted argument (VT_ERROR DISP_E_PARAMNOTFOUND) Null. Interfaces, other
// errors and unknown kinds raise ConversionError.
Value valueFromVariant(const VARIANT& v);

// A fresh VARIANT that the caller owns: Null VT_NULL, Int VT_I4 (VT_I8 when
// it does not fit), texts VT_BSTR (8-bit texts from Windows-1250). Bytes
// raise ConversionError.
VARIANT variantFromValue(const Value& value);

}  // namespace dravolen::com
