/*
 * Out-of-line NSIndexPath members: ordering folded to an int, equality checked by type, and a
 * printable form.
 */
#include "NSIndexPath.h"

int NSIndexPath::compare(const NSIndexPath& other) const {
    const auto order = *this <=> other;
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

bool NSIndexPath::isEqual(const Object& other) const {
    // Any Object that is not an NSIndexPath compares unequal.
    const auto* path = dynamic_cast<const NSIndexPath*>(&other);
    return path && *path == *this;
}

std::string NSIndexPath::description() const {
    return "<NSIndexPath {" + std::to_string(m_section) + ", " + std::to_string(m_row) + "}>";
}
