/*
 * Looks up methods by DISPID or name, and parameters by name, with linear scans in which the first
 * match wins. Names go through one comparison that folds ASCII case. Methods found are returned as
 * pointers into the description's own vector, so they stay usable only as long as that
 * description.
 */
#include "platform/com/type_description.h"

#include <stdexcept>
#include <string>

namespace dravolen::com {
namespace {
// Lower-case letters lie 32 above upper-case ones: u'a' (97) becomes u'A' (65).
char16_t fold(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }
}  // namespace

bool sameName(std::u16string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

std::size_t MethodDescription::dispatchParamCount() const {
    return params.size() - (retvalIndex() >= 0 ? 1 : 0);
}

int MethodDescription::retvalIndex() const {
    for (std::size_t i = 0; i < params.size(); ++i)
        if (params[i].direction == ParamDirection::Retval) return static_cast<int>(i);
    return -1;
}

// The retval is skipped, so no caller can address it by name, yet the position returned still
// counts it if it comes earlier.
int MethodDescription::paramIndex(std::u16string_view name) const {
    for (std::size_t i = 0; i < params.size(); ++i)
        if (params[i].direction != ParamDirection::Retval && sameName(name, params[i].name))
            return static_cast<int>(i);
    return -1;
}

const MethodDescription* InterfaceDescription::findByDispid(DISPID id) const {
    for (const MethodDescription& m : methods_)
        if (m.dispid == id) return &m;
    return nullptr;
}

const MethodDescription* InterfaceDescription::findByName(std::u16string_view name) const {
    for (const MethodDescription& m : methods_)
        if (sameName(name, m.name)) return &m;
    return nullptr;
}

const MethodDescription* InterfaceDescription::findByName(std::string_view name) const {
    // The temporary string lives until the call returns, and the result does not point into it.
    return findByName(std::u16string(name.begin(), name.end()));
}

const MethodDescription& methodOf(const InterfaceDescription& d, DISPID id) {
    if (const MethodDescription* m = d.findByDispid(id)) return *m;
    throw std::logic_error(std::string("No method with this DISPID in ") + d.name());
}

}  // namespace dravolen::com
