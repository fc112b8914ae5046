#pragma once
// Internal to src/Misc: measured text sizes are reported in whole points, rounded up so the
// text always fits the box laid out for it.

#include <cmath>

#include "Geometry.h"

namespace textsize {

inline CGSize wholePoints(CGSize size) {
    return {std::ceil(size.width), std::ceil(size.height)};
}

}  // namespace textsize
