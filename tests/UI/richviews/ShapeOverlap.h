// How much two pixel masks of the same size overlap.
#pragma once

#include <vector>

// Shared pixels over the pixels of either mask (1 for the same shape, or when both are empty).
inline double shapeOverlap(const std::vector<bool>& a, const std::vector<bool>& b) {
    int both = 0, either = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        both += a[i] && b[i];
        either += a[i] || b[i];
    }
    return either == 0 ? 1 : static_cast<double>(both) / either;
}
