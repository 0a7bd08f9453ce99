#pragma once
// The description of an interface: its methods with name, DISPID, vtable
// slot and parameters. IDispatch and the tools work from it.
#include <initializer_list>
#include <string_view>
#include <vector>

#include "platform/com/interfaces.h"

namespace dravolen::com {

enum class ParamDirection { In, Out, InOut, Retval };

struct ParamDescription {
    const char* name;
    VARTYPE vt;  // as the C signature has it: VT_BSTR, VT_BSTR|VT_BYREF, ...
    ParamDirection direction;

    VARTYPE baseType() const { return static_cast<VARTYPE>(vt & ~VT_BYREF); }
};

// Calls the method on the interface pointer `self` with one prepared VARIANT
// per parameter (retval included), each holding a value of the parameter's
// base type; pointer parameters point into these VARIANTs.
using InvokeAdapter = HRESULT (*)(void* self, VARIANT* slots);

struct MethodDescription {
    const char* name;
    DISPID dispid;
    int slot;
    std::vector<ParamDescription> params;
    InvokeAdapter invoke = nullptr;

    // The parameters a dispatch caller passes: all but the retval.
    std::size_t dispatchParamCount() const;
    // Position of the retval parameter, or -1.
    int retvalIndex() const;
    // Position of a dispatch parameter by name (without regard to case), or -1.
    int paramIndex(std::u16string_view name) const;
};

class InterfaceDescription {
public:
    InterfaceDescription(const char* name, REFIID iid, std::initializer_list<MethodDescription> methods)
        : name_(name), iid_(iid), methods_(methods) {}

    const char* name() const { return name_; }
    const IID& iid() const { return iid_; }
    const std::vector<MethodDescription>& methods() const { return methods_; }

    const MethodDescription* findByDispid(DISPID id) const;
    // Without regard to case.
    const MethodDescription* findByName(std::u16string_view name) const;
    const MethodDescription* findByName(std::string_view name) const;

private:
    const char* name_;
    IID iid_;
    std::vector<MethodDescription> methods_;
};

// The method with this DISPID; std::logic_error when the table lacks it.
const MethodDescription& methodOf(const InterfaceDescription& d, DISPID id);

// Names compared as the dispatch caller gives them: ASCII letters without
// regard to case.
bool sameName(std::u16string_view a, std::string_view b);

}  // namespace dravolen::com
