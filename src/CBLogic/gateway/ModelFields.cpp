/*
 * Keeps the per-thread nesting counter behind ReadDepthGuard and turns dictionary values into text
 * fields.
 */
#include "ModelFields.h"

#include <string>

namespace modelfields {

namespace {
thread_local int t_readDepth = 0;
}

ReadDepthGuard::ReadDepthGuard() {
    // The check comes before the increment, so a throwing constructor leaves the count as it was.
    // For example, at depth 64 the next guard throws.
    if (t_readDepth >= kMaxReadDepth)
        throw RangeError("data object: nested more than " + std::to_string(kMaxReadDepth) +
                         " levels deep");
    ++t_readDepth;
}

// Runs only for guards whose constructor completed, so each increment is undone exactly once.
ReadDepthGuard::~ReadDepthGuard() {
    --t_readDepth;
}

std::optional<std::string> textFrom(const Value& value) {
    if (const std::string* text = value.string()) return *text;
    // A number becomes its text, for example 12 becomes "12".
    if (value.isNumber()) return value.stringValue();
    return std::nullopt;
}

}  // namespace modelfields
