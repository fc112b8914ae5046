#pragma once
// Field-by-field equality of nested data objects and their lists, for the isEqual of the
// wire data objects: two objects are equal when both are missing or both are present and
// isEqual; two lists when both are unset or both hold equal elements in the same order.

#include <memory>
#include <optional>

#include "CModelBaseObj.h"
#include "Value.h"

namespace wireequality {

template <typename T>
bool sameObject(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) {
    if (!a || !b) return !a && !b;
    return a->isEqual(*b);
}

template <typename T>
bool sameList(const std::optional<ObjectArray<T>>& a, const std::optional<ObjectArray<T>>& b) {
    if (!a || !b) return !a && !b;
    if (a->size() != b->size()) return false;
    for (size_t i = 0; i < a->size(); ++i)
        if (!sameObject((*a)[i], (*b)[i])) return false;
    return true;
}

}  // namespace wireequality
