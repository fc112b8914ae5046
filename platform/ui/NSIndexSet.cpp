/*
 * Implements the index-set queries over the ordered std::set, and the range mutations of the
 * mutable subclass. A query that finds nothing answers NSNotFound converted to size_t. Range
 * operations visit each index from location to location + length − 1 one at a time, so their cost
 * grows with the length.
 */
#include "NSIndexSet.h"

namespace {

// Converted once so the queries can return it in the same type as real indexes.
constexpr size_t kNotFound = static_cast<size_t>(NSNotFound);

}  // namespace

NSIndexSet::NSIndexSet(NSRange range) {
    // An empty range leaves the set empty; {location 3, length 2} inserts 3 and 4.
    for (size_t i = 0; i < range.length; ++i) m_indexes.insert(range.location + i);
}

bool NSIndexSet::containsIndexesInRange(NSRange range) const {
    if (range.length == 0) return false;
    for (size_t i = 0; i < range.length; ++i)
        if (!containsIndex(range.location + i)) return false;
    return true;
}

size_t NSIndexSet::firstIndex() const {
    return m_indexes.empty() ? kNotFound : *m_indexes.begin();
}

size_t NSIndexSet::lastIndex() const {
    return m_indexes.empty() ? kNotFound : *m_indexes.rbegin();
}

size_t NSIndexSet::indexGreaterThanIndex(size_t index) const {
    // upper_bound skips an equal index, so the answer is strictly greater.
    auto it = m_indexes.upper_bound(index);
    return it == m_indexes.end() ? kNotFound : *it;
}

size_t NSIndexSet::indexLessThanIndex(size_t index) const {
    // lower_bound finds the first index not below the argument; the one before it is the nearest
    // smaller, e.g. {2, 5, 9} and 5 gives 2.
    auto it = m_indexes.lower_bound(index);
    if (it == m_indexes.begin()) return kNotFound;
    return *--it;
}

void NSIndexSet::enumerateIndexesUsingBlock(
    const std::function<void(size_t index, bool& stop)>& block) const {
    // A copy, so that the block may change a mutable set it enumerates.
    const std::set<size_t> indexes = m_indexes;
    bool stop = false;
    for (size_t index : indexes) {
        block(index, stop);
        if (stop) break;
    }
}

bool NSIndexSet::isEqual(const Object& other) const {
    const auto* set = dynamic_cast<const NSIndexSet*>(&other);
    return set && *set == *this;
}

std::string NSIndexSet::description() const {
    std::string out = "<" + className() + " (";
    bool first = true;
    for (size_t index : m_indexes) {
        if (!first) out += " ";
        out += std::to_string(index);
        first = false;
    }
    return out + ")>";
}

void NSMutableIndexSet::addIndexesInRange(NSRange range) {
    for (size_t i = 0; i < range.length; ++i) m_indexes.insert(range.location + i);
}

void NSMutableIndexSet::addIndexes(const NSIndexSet& other) {
    // Enumeration copies other's indexes first, so adding a set to itself is well defined.
    other.enumerateIndexesUsingBlock([this](size_t index, bool&) { m_indexes.insert(index); });
}

void NSMutableIndexSet::removeIndexesInRange(NSRange range) {
    // Erasing an index that is not present does nothing.
    for (size_t i = 0; i < range.length; ++i) m_indexes.erase(range.location + i);
}
