#pragma once
// Sets of list positions (unsigned indexes), kept in ascending order. NSMutableIndexSet
// adds the changing operations. Queries that find nothing answer NSNotFound.

#include <cstddef>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "NSRange.h"
#include "Value.h"

class NSIndexSet : public Object {
public:
    NSIndexSet() = default;
    explicit NSIndexSet(size_t index) { m_indexes.insert(index); }
    explicit NSIndexSet(NSRange range);

    static std::shared_ptr<NSIndexSet> indexSet() { return std::make_shared<NSIndexSet>(); }
    static std::shared_ptr<NSIndexSet> indexSetWithIndex(size_t index) {
        return std::make_shared<NSIndexSet>(index);
    }
    static std::shared_ptr<NSIndexSet> indexSetWithIndexesInRange(NSRange range) {
        return std::make_shared<NSIndexSet>(range);
    }

    size_t count() const { return m_indexes.size(); }
    bool containsIndex(size_t index) const { return m_indexes.count(index) != 0; }
    // Whether every index of the range is in the set (an empty range: NO).
    bool containsIndexesInRange(NSRange range) const;
    size_t firstIndex() const;
    size_t lastIndex() const;
    // The nearest index above / below the given one, or NSNotFound.
    size_t indexGreaterThanIndex(size_t index) const;
    size_t indexLessThanIndex(size_t index) const;
    // Every index in ascending order; the block may set stop to end early.
    void enumerateIndexesUsingBlock(
        const std::function<void(size_t index, bool& stop)>& block) const;

    friend bool operator==(const NSIndexSet& a, const NSIndexSet& b) {
        return a.m_indexes == b.m_indexes;
    }

    std::string className() const override { return "NSIndexSet"; }
    bool isEqual(const Object& other) const override;
    std::string description() const override;

protected:
    std::set<size_t> m_indexes;
};

class NSMutableIndexSet : public NSIndexSet {
public:
    using NSIndexSet::NSIndexSet;

    static std::shared_ptr<NSMutableIndexSet> indexSet() {
        return std::make_shared<NSMutableIndexSet>();
    }

    void addIndex(size_t index) { m_indexes.insert(index); }
    void addIndexesInRange(NSRange range);
    void addIndexes(const NSIndexSet& other);
    void removeIndex(size_t index) { m_indexes.erase(index); }
    void removeIndexesInRange(NSRange range);
    void removeAllIndexes() { m_indexes.clear(); }

    std::string className() const override { return "NSMutableIndexSet"; }
};
