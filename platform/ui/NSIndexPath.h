#pragma once
// The position of a row (or item) in a section of a list. A value: index paths compare
// by section, then row, and can sit inside a Value as an object.

#include <compare>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "Value.h"

class NSIndexPath : public Object {
public:
    NSIndexPath() = default;
    NSIndexPath(int section, int row) : m_section(section), m_row(row) {}

    static std::shared_ptr<NSIndexPath> indexPathForRow(int row, int section) {
        return std::make_shared<NSIndexPath>(section, row);
    }
    static std::shared_ptr<NSIndexPath> indexPathForItem(int item, int section) {
        return std::make_shared<NSIndexPath>(section, item);
    }

    int section() const { return m_section; }
    int row() const { return m_row; }
    // The row under the name collection views use.
    int item() const { return m_row; }

    // −1, 0 or 1 as the index path sorts before, with or after the other.
    int compare(const NSIndexPath& other) const;

    friend bool operator==(const NSIndexPath& a, const NSIndexPath& b) {
        return a.m_section == b.m_section && a.m_row == b.m_row;
    }
    friend std::strong_ordering operator<=>(const NSIndexPath& a, const NSIndexPath& b) {
        if (auto c = a.m_section <=> b.m_section; c != 0) return c;
        return a.m_row <=> b.m_row;
    }

    std::string className() const override { return "NSIndexPath"; }
    bool isEqual(const Object& other) const override;
    std::string description() const override;

private:
    int m_section = 0;
    int m_row = 0;
};

template <>
struct std::hash<NSIndexPath> {
    size_t operator()(const NSIndexPath& p) const noexcept {
        return std::hash<long long>()((static_cast<long long>(p.section()) << 32) ^
                                      static_cast<unsigned>(p.row()));
    }
};
