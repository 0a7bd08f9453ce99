/*
 * Turns named text arguments into variants, passes them through IDispatch and prints what comes
 * back. The constructor does the checking and conversion, so a refused argument stops the work
 * before the object is touched. invoke then builds a reversed argument array whose output slots
 * point into values_, which is why the results are read from values_ after the call. The method
 * description is held by reference and must outlive the PreparedCall.
 */
#include "tools/wywolanie.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <stdexcept>

#include "platform/com/bstr.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"
#include "platform/text/codepage.h"

namespace dravolen::tools {
namespace {

// Callers cast an HRESULT to unsigned first, so a failure prints in its usual form: E_FAIL gives
// 0x80004005. The longest result has ten characters and fits the buffer.
std::string hex(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", v);
    return buf;
}

const char* directionName(com::ParamDirection d) {
    switch (d) {
        case com::ParamDirection::In: return "in";
        case com::ParamDirection::Out: return "out";
        case com::ParamDirection::InOut: return "in/out";
        case com::ParamDirection::Retval: return "out, retval";
    }
    return "";
}

// A value as --json prints it: numbers and truth values as themselves, an
// amount as its exact decimal text, a date as "yyyy-mm-dd hh:nn:ss", Empty
// and Null as null, a vector of variants as an array, a byte vector (a data
// packet, in Windows-1250) and anything else as its printed text.
nlohmann::ordered_json jsonOf(const com::VARIANT& value) {
    using namespace com;
    // A direct string is converted from its view without a copy. One held by reference is resolved
    // by VariantCopyInd below and ends in the default case.
    if (value.vt == VT_BSTR) return text::utf16ToUtf8(bstrView(value.bstrVal));
    VARIANT v;
    VariantInit(&v);
    // v becomes an own copy with any reference followed, so the switch needs no by-reference
    // cases, and v must be cleared at the end. A value that can't be copied prints as null.
    if (failed(VariantCopyInd(&v, &value))) return nullptr;
    nlohmann::ordered_json j;
    switch (v.vt) {
        case VT_EMPTY:
        case VT_NULL: j = nullptr; break;
        case VT_I4: j = v.lVal; break;
        case VT_I2: j = v.iVal; break;
        case VT_UI1: j = v.bVal; break;
        case VT_R8: j = v.dblVal; break;
        case VT_R4: j = v.fltVal; break;
        case VT_BOOL: j = v.boolVal != VARIANT_FALSE; break;
        case VT_ARRAY | VT_VARIANT: {
            SAFEARRAY* a = v.parray;
            LONG low = 0, high = -1;
            void* data = nullptr;
            // The data is locked last, once the array is known to have one dimension and both
            // bounds. If any step fails, nothing stays locked and the value falls back to its
            // printed text.
            if (!a || SafeArrayGetDim(a) != 1 || failed(SafeArrayGetLBound(a, 1, &low)) ||
                failed(SafeArrayGetUBound(a, 1, &high)) || failed(SafeArrayAccessData(a, &data))) {
                j = printable(v);
                break;
            }
            j = nlohmann::ordered_json::array();
            // The data pointer starts at the lower bound, so i counts from zero: bounds 1 to 3
            // read data[0] to data[2], and bounds 0 to -1 give an empty array. Elements go through
            // jsonOf again, so nested vectors become nested arrays.
            for (LONG i = 0; i + low <= high; ++i) j.push_back(jsonOf(static_cast<const VARIANT*>(data)[i]));
            SafeArrayUnaccessData(a);
            break;
        }
        default: j = printable(v);
    }
    VariantClear(&v);
    return j;
}

// "pROK (Integer)": a parameter as a refusal names it.
std::string named(const com::ParamDescription& p) {
    return std::string(p.name) + " (" + com::vartypeName(p.baseType()) + ")";
}

}  // namespace

PreparedCall::PreparedCall(const com::MethodDescription& method, const Arguments& args) : method_(method) {
    // Only the first count entries of params are dispatch arguments. The code relies on their
    // standing ahead of the others, because the same index serves params and values_.
    const std::size_t count = method.dispatchParamCount();
    for (const auto& [name, value] : args) {
        bool known = false;
        // The keys of args must already be in upper case, since only the parameter's name is
        // converted before the comparison.
        for (std::size_t i = 0; i < count && !known; ++i) known = text::upperAscii(method.params[i].name) == name;
        if (!known) throw Refusal(std::string(method.name) + " has no parameter " + value.name);
    }
    // As a dispatch call refuses a missing argument, every value the method
    // reads must be given: a left-out date or amount would be booked as its
    // empty value.
    std::string missing;
    for (std::size_t i = 0; i < count; ++i) {
        const auto& p = method.params[i];
        // Only a pure [out] parameter may be left out. All missing names are gathered first, so
        // one refusal lists them together.
        if (p.direction != com::ParamDirection::Out && !args.count(text::upperAscii(p.name)))
            missing += (missing.empty() ? "" : ", ") + named(p);
    }
    if (!missing.empty())
        throw Refusal(std::string(method.name) + " needs a value for " + missing +
                      " (NAME=VALUE; NAME=null for Null where the type takes it, NAME= for an empty text)");
    // With the room reserved, push_back needs no allocation, so a value just converted can't be
    // lost to a failing one.
    values_.reserve(count);
    try {
        for (std::size_t i = 0; i < count; ++i) {
            const auto& p = method.params[i];
            auto it = args.find(text::upperAscii(p.name));
            const Argument* arg = it != args.end() ? &it->second : nullptr;
            try {
                // arg is null for an [out] parameter left out; the conversion then works from the
                // parameter's type alone.
                values_.push_back(variantForParameter(p.baseType(), arg));
            } catch (const std::runtime_error& e) {
                throw Refusal(named(p) + ": " + e.what());
            }
        }
    } catch (...) {
        // The destructor doesn't run for a constructor that throws, so the values converted so far
        // are released here.
        for (auto& v : values_) com::VariantClear(&v);
        throw;
    }
}

PreparedCall::~PreparedCall() {
    for (auto& v : values_) com::VariantClear(&v);
}

int PreparedCall::invoke(com::IDispatch& object, std::ostream& out, std::ostream& err,
                         const std::function<std::string()>& lastError, Output format) {
    using com::HRESULT;
    const std::string name = method_.name;
    std::u16string wide = text::utf8ToUtf16(name);
    com::OLECHAR* names[] = {wide.data()};
    com::DISPID dispid = 0;
    HRESULT hr = object.GetIDsOfNames(com::IID_NULL, names, 1, 0, &dispid);
    if (com::failed(hr)) {
        err << "GetIDsOfNames failed for " << name << ": " << hex(static_cast<std::uint32_t>(hr)) << "\n";
        return 1;
    }

    // Dispatch arguments go in reverse order; outputs are passed by
    // reference to their own value.
    const std::size_t count = values_.size();
    std::vector<com::VARIANT> passed(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto& p = method_.params[i];
        // With three arguments, params[0] goes to passed[2] and params[2] to passed[0].
        com::VARIANT& slot = passed[count - 1 - i];
        // An input slot is a plain copy of the structure and shares its string or array with
        // values_. values_ stays the owner, so passed must not be cleared, or the contents would
        // be freed twice. A variant output gets the address of the whole variant; other types get
        // the address of the union's data, which lVal shares with the other members.
        if (p.direction == com::ParamDirection::In)
            slot = values_[i];
        else if (p.baseType() == com::VT_VARIANT)
            slot = com::makeByRef(com::VT_VARIANT, &values_[i]);
        else
            slot = com::makeByRef(p.baseType(), &values_[i].lVal);
    }
    com::DISPPARAMS params{passed.data(), nullptr, static_cast<com::UINT>(count), 0};
    com::VARIANT result;
    com::VariantInit(&result);
    com::EXCEPINFO excep{};
    com::UINT argErr = 0;
    hr = object.Invoke(dispid, com::IID_NULL, 0, com::DISPATCH_METHOD, &params, &result, &excep, &argErr);

    // What the method wrote back counts after a failure too.
    nlohmann::ordered_json answer = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < count; ++i) {
        if (method_.params[i].direction == com::ParamDirection::In) continue;
        if (format == Output::Json) {
            answer[method_.params[i].name] = jsonOf(values_[i]);
        } else {
            out << method_.params[i].name << "=";
            writeOneLine(out, values_[i]);
            out << "\n";
        }
    }
    int status = 0;
    if (com::failed(hr)) {
        // The text is sought in the exception information first, then from lastError. A type
        // mismatch replaces either with the name of the parameter concerned.
        std::string why = hr == com::DISP_E_EXCEPTION ? text::utf16ToUtf8(com::bstrView(excep.bstrDescription))
                                                      : std::string();
        if (why.empty() && lastError) why = lastError();
        // argErr indexes the reversed array: with three arguments, 0 means params[2]. The bound
        // check also covers a method without arguments.
        if (hr == com::DISP_E_TYPEMISMATCH && argErr < count)
            why = std::string("wrong type for ") + method_.params[count - 1 - argErr].name;
        // DISP_E_EXCEPTION only says that details are in excep, so the code shown is then its
        // scode.
        const std::string code = hex(static_cast<std::uint32_t>(hr == com::DISP_E_EXCEPTION ? excep.scode : hr));
        err << name << " failed: " << code << (why.empty() ? "" : " " + oneLine(why)) << "\n";
        if (format == Output::Json) answer["error"] = {{"code", code}, {"description", why}};
        status = 1;
    } else {
        // The result under its own name (`wynik` in the posting methods); a
        // negative `wynik` is the method's refusal, which a script must see.
        const int retval = method_.retvalIndex();
        const std::string resultName = retval >= 0 ? method_.params[static_cast<std::size_t>(retval)].name : "wynik";
        if (format == Output::Json)
            answer[resultName] = jsonOf(result);
        else
            out << resultName << "=" << oneLine(printable(result)) << "\n";
        // Status 3 needs a successful call and a 32-bit integer result; a result of another type
        // leaves 0.
        if (result.vt == com::VT_I4 && result.lVal < 0) status = 3;
    }
    // The object is printed compactly on one line. Invalid UTF-8 is replaced, because the
    // library's default is to throw, which would skip the clean-up below.
    if (format == Output::Json)
        out << answer.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    com::clearExcepInfo(&excep);
    com::VariantClear(&result);
    return status;
}

// Lists all of params, including a return value, unlike the constructor, which stops at the
// dispatch arguments. A negative DISPID prints as unsigned: -1 gives 0xFFFFFFFF.
std::string describeMethod(const com::MethodDescription& m) {
    std::string s = std::string(m.name) + "  DISPID " + hex(static_cast<std::uint32_t>(m.dispid)) + "  slot " +
                    std::to_string(m.slot) + "\n";
    for (const auto& p : m.params)
        s += std::string("    ") + p.name + " : " + com::vartypeName(p.baseType()) + " [" +
             directionName(p.direction) + "]\n";
    return s;
}

}  // namespace dravolen::tools
