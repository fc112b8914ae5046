/*
 * Keeps the process-wide name-to-class table and looks names up in it, giving null for an unknown
 * name.
 */
#include "CVclClass.h"

std::map<std::string, const CVclClass*, std::less<>>& CVclClass::registry() {
    static std::map<std::string, const CVclClass*, std::less<>> r;
    return r;
}

const CVclClass* CVclClass::named(std::string_view name) {
    auto& r = registry();
    const auto it = r.find(name);
    return it == r.end() ? nullptr : it->second;
}
