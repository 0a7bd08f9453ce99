/*
 * Translates in both directions between the automation runtime's VARIANT and the service's Value.
 * Reading strips a reference first, then switches on the bare type and takes the payload out, so
 * the source variant stays unchanged and with its owner. Writing switches on the value's kind and
 * returns a variant that the caller has to clear. Whatever has no counterpart on the other side
 * ends in ConversionError.
 */
#include "platform/com/variant_value.h"

#include <limits>
#include <string>

#include "platform/com/interfaces.h"
#include "platform/text/codepage.h"

namespace dravolen::com {
namespace {

[[noreturn]] void cannotConvert(VARTYPE vt, const char* target) {
    throw ConversionError(std::string("Could not convert variant of type (") + vartypeName(vt) +
                          ") into type (" + target + ")");
}

}  // namespace

Value valueFromVariant(const VARIANT& v) {
    const VARTYPE base = static_cast<VARTYPE>(v.vt & ~VT_BYREF);
    if (v.vt & VT_BYREF) {
        if (!v.byref) cannotConvert(v.vt, "Variant");
        if (base == VT_VARIANT) {
            // Only one level of reference is followed. A variant that refers to another reference
            // is refused, so the recursion below cannot run in circles on a variant that points to
            // itself.
            if (v.pvarVal->vt & VT_BYREF) cannotConvert(v.pvarVal->vt, "Variant");
            return valueFromVariant(*v.pvarVal);
        }
        VARIANT copy;
        VariantInit(&copy);
        if (failed(VariantCopyInd(&copy, &v))) cannotConvert(v.vt, "Variant");
        Value result = valueFromVariant(copy);
        VariantClear(&copy);
        return result;
    }
    switch (base) {
    case VT_EMPTY:
    case VT_NULL: return Value::null();
    case VT_I1: return Value(static_cast<std::int64_t>(v.cVal));
    case VT_UI1: return Value(static_cast<std::int64_t>(v.bVal));
    case VT_I2: return Value(static_cast<std::int64_t>(v.iVal));
    case VT_UI2: return Value(static_cast<std::int64_t>(v.uiVal));
    // Both types are signed 32-bit numbers at the same place in the union, so lVal reads either.
    case VT_I4:
    case VT_INT: return Value(static_cast<std::int64_t>(v.lVal));
    case VT_UI4:
    case VT_UINT: return Value(static_cast<std::int64_t>(v.ulVal));
    case VT_I8: return Value(v.llVal);
    case VT_UI8:
        // Values above the signed range become Double rather than wrap to a negative Int:
        // 9223372036854775807 is still an Int, 9223372036854775808 is a Double. Doubles of that
        // size no longer hold every integer exactly.
        if (v.ullVal > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return Value(static_cast<double>(v.ullVal));
        return Value(static_cast<std::int64_t>(v.ullVal));
    case VT_R4: return Value(static_cast<double>(v.fltVal));
    case VT_R8: return Value(v.dblVal);
    case VT_CY: return Value(Currency::fromScaled(v.cyVal.int64));
    case VT_DATE: return Value(DateTime{v.date});
    case VT_BOOL: return Value(v.boolVal != 0);
    case VT_BSTR: return Value(bstrToU16(v.bstrVal));
    case VT_ERROR:
        if (v.scode == DISP_E_PARAMNOTFOUND) return Value::null();
        break;
    default: break;
    }
    cannotConvert(v.vt, "Variant");
}

VARIANT variantFromValue(const Value& value) {
    switch (value.kind()) {
    case ValueKind::Null: return makeNull();
    case ValueKind::Bool: return makeBool(value.asBool());
    case ValueKind::Int: {
        std::int64_t i = value.asInt();
        // Both limits are inclusive: 2147483647 goes out as VT_I4, 2147483648 as VT_I8.
        if (i >= std::numeric_limits<std::int32_t>::min() && i <= std::numeric_limits<std::int32_t>::max())
            return makeI4(static_cast<std::int32_t>(i));
        VARIANT v = makeEmpty();
        v.vt = VT_I8;
        v.llVal = i;
        return v;
    }
    case ValueKind::Double: return makeR8(value.asDouble());
    case ValueKind::Currency: return makeCy(value.asCurrency().scaled);
    case ValueKind::Date: return makeDate(value.asDate().days);
    case ValueKind::String:
    case ValueKind::WString: return makeBstr(value.asWString());
    case ValueKind::Bytes: break;
    }
    throw ConversionError("Could not convert variant of type (Array Byte) into type (OleVariant)");
}

}  // namespace dravolen::com
