#include "tools/wywolanie.h"

#include <cstdio>
#include <stdexcept>

#include "platform/com/bstr.h"
#include "platform/com/variant.h"
#include "platform/text/codepage.h"

namespace dravolen::tools {
namespace {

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

std::string parameterList(const com::MethodDescription& method) {
    std::string list;
    for (std::size_t i = 0; i < method.dispatchParamCount(); ++i)
        list += (list.empty() ? "" : ", ") + std::string(method.params[i].name);
    return list.empty() ? "none" : list;
}

}  // namespace

PreparedCall::PreparedCall(const com::MethodDescription& method, const Arguments& args) : method_(method) {
    const std::size_t count = method.dispatchParamCount();
    for (const auto& [name, value] : args) {
        bool known = false;
        for (std::size_t i = 0; i < count && !known; ++i) known = text::upperAscii(method.params[i].name) == name;
        if (!known)
            throw std::runtime_error(std::string(method.name) + " has no parameter " + value.name +
                                     "; its parameters are: " + parameterList(method));
    }
    values_.reserve(count);
    try {
        for (std::size_t i = 0; i < count; ++i) {
            const auto& p = method.params[i];
            auto it = args.find(text::upperAscii(p.name));
            const Argument* arg = it != args.end() ? &it->second : nullptr;
            try {
                values_.push_back(variantForParameter(p.baseType(), arg));
            } catch (const std::runtime_error& e) {
                throw std::runtime_error(std::string(p.name) + ": " + e.what());
            }
        }
    } catch (...) {
        for (auto& v : values_) com::VariantClear(&v);
        throw;
    }
}

PreparedCall::~PreparedCall() {
    for (auto& v : values_) com::VariantClear(&v);
}

int PreparedCall::invoke(com::IDispatch& object, std::ostream& out, std::ostream& err,
                         const std::function<std::string()>& lastError) {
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
        com::VARIANT& slot = passed[count - 1 - i];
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
    for (std::size_t i = 0; i < count; ++i)
        if (method_.params[i].direction != com::ParamDirection::In)
            out << method_.params[i].name << "=" << printable(values_[i]) << "\n";
    int status = 0;
    if (com::failed(hr)) {
        std::string why = hr == com::DISP_E_EXCEPTION ? text::utf16ToUtf8(com::bstrView(excep.bstrDescription))
                                                      : std::string();
        if (why.empty() && lastError) why = lastError();
        if (hr == com::DISP_E_TYPEMISMATCH && argErr < count)
            why = std::string("wrong type for ") + method_.params[count - 1 - argErr].name;
        err << name << " failed: "
            << hex(static_cast<std::uint32_t>(hr == com::DISP_E_EXCEPTION ? excep.scode : hr))
            << (why.empty() ? "" : " " + why) << "\n";
        status = 1;
    } else {
        // The result under its own name (`wynik` in the posting methods).
        const int retval = method_.retvalIndex();
        out << (retval >= 0 ? method_.params[static_cast<std::size_t>(retval)].name : "wynik") << "="
            << printable(result) << "\n";
    }
    com::clearExcepInfo(&excep);
    com::VariantClear(&result);
    return status;
}

std::string describeMethod(const com::MethodDescription& m) {
    std::string s = std::string(m.name) + "  DISPID " + hex(static_cast<std::uint32_t>(m.dispid)) + "  slot " +
                    std::to_string(m.slot) + "\n";
    for (const auto& p : m.params)
        s += std::string("    ") + p.name + " : " + com::vartypeName(p.baseType()) + " [" +
             directionName(p.direction) + "]\n";
    return s;
}

}  // namespace dravolen::tools
