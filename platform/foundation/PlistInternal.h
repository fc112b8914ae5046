#pragma once
// Internal to platform/foundation: the bridge between libplist nodes and Values that the
// property list and keyed archive code share. Include it from .cpp files only; libplist
// stays out of every public header.

#include <plist/plist.h>

#include <memory>
#include <optional>

#include "Value.h"

namespace plistinternal {

// Containers may nest at most this deep. Deeper input is refused before libplist sees it:
// its parsers recurse once per level and would overflow the stack.
constexpr int kMaxDepth = 256;
// At most this many nodes may result from parsing one binary plist. Binary objects can be
// referenced more than once, and libplist copies a shared object at every reference, so a
// small file could otherwise expand without bound.
constexpr uint64_t kMaxExpandedNodes = 8'000'000;

// Seconds from 1970-01-01 to 2001-01-01, the origin of plist dates and archived dates.
constexpr double kReferenceDateOffset = 978307200.0;

struct PlistFree {
    void operator()(void* node) const {
        if (node) plist_free(static_cast<plist_t>(node));
    }
};
// An owned libplist node tree.
using PlistPtr = std::unique_ptr<void, PlistFree>;

// Parses XML or binary plist bytes after checking that they are safe to hand to libplist;
// null when they are malformed, too deep or too large.
PlistPtr parseBytes(const uint8_t* bytes, size_t length);

// The node as XML or binary plist bytes; empty on failure.
Data toXML(plist_t node);
Data toBinary(plist_t node);

// Dates: Date (seconds since 1970) <-> plist date nodes.
plist_t newDate(const Date& date);
Date dateOf(plist_t node);

// A Value as a node tree: strings, integers (64-bit), reals, booleans, dates, data, arrays
// and dictionaries (in order). Null when the value holds nil or an object anywhere.
plist_t toNode(const Value& value);
// A node tree as a Value (a UID becomes its integer). Nothing on a node kind without a Value.
std::optional<Value> toValue(plist_t node);

}  // namespace plistinternal
