/*
 * Builds gradients from RGBA components or from colours, giving evenly spread locations when none
 * are passed, and then normalises the stops in the constructor, so every gradient's stops are
 * clamped to 0…1 and sorted by location. Both factories return null rather than read past arrays
 * that are too short.
 */
#include "CGGradient.h"

#include <algorithm>
#include <cmath>

namespace {

std::vector<CGGradient::Stop> normalised(std::vector<CGGradient::Stop> stops) {
    // std::clamp would pass NaN through unchanged, so a NaN location is set to 0; otherwise −0.5
    // becomes 0 and 1.3 becomes 1.
    for (auto& stop : stops)
        stop.location = std::isnan(stop.location) ? 0 : std::clamp(stop.location, 0.0, 1.0);
    // The sort is stable, so stops at equal locations keep the order in which they were given.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const auto& a, const auto& b) { return a.location < b.location; });
    return stops;
}

CGFloat evenLocation(size_t i, size_t count) {
    // With 3 stops, i = 0, 1, 2 gives 0, 0.5, 1; a single stop sits at 0 and never divides by
    // zero.
    return count <= 1 ? 0 : static_cast<CGFloat>(i) / static_cast<CGFloat>(count - 1);
}

}  // namespace

std::shared_ptr<CGGradient> CGGradient::createWithColorComponents(
    const std::vector<CGFloat>& components, const std::vector<CGFloat>& locations, size_t count) {
    // Each stop takes four components; locations, when given, need at least count entries, and any
    // extras are ignored.
    if (count == 0 || components.size() < 4 * count ||
        (!locations.empty() && locations.size() < count))
        return nullptr;
    std::vector<Stop> stops;
    for (size_t i = 0; i < count; ++i)
        stops.push_back({locations.empty() ? evenLocation(i, count) : locations[i],
                         {components[4 * i], components[4 * i + 1], components[4 * i + 2],
                          components[4 * i + 3]}});
    return std::make_shared<CGGradient>(std::move(stops));
}

std::shared_ptr<CGGradient> CGGradient::createWithColors(const std::vector<CGColor>& colors,
                                                         const std::vector<CGFloat>& locations) {
    if (colors.empty() || (!locations.empty() && locations.size() < colors.size())) return nullptr;
    std::vector<Stop> stops;
    for (size_t i = 0; i < colors.size(); ++i)
        stops.push_back(
            {locations.empty() ? evenLocation(i, colors.size()) : locations[i], colors[i]});
    return std::make_shared<CGGradient>(std::move(stops));
}

CGGradient::CGGradient(std::vector<Stop> stops) : m_stops(normalised(std::move(stops))) {}
