#pragma once
// Where a finger was over the last moments of its motion, to measure the speed it leaves
// with: the samples of the last `window` seconds, and the one before them when only the
// newest lies within it. A sample never goes back in time (an earlier time counts as the
// last one's). Samples of one instant tell no speed.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

template <typename Position>
class RecentMotion {
public:
    struct Sample {
        double time;
        Position position;
    };

    explicit RecentMotion(double window) : m_window(window) {}

    // Adds where the finger is at the time and drops the samples that have left the window.
    // Answers the oldest and the newest sample kept when they lie at different times: the
    // speed is their difference over that time; otherwise nothing (the last speed stands).
    std::optional<std::pair<Sample, Sample>> add(double time, Position position) {
        if (!m_samples.empty()) time = std::max(time, m_samples.back().time);
        m_samples.push_back({time, position});
        // A hair wider than the window, for sums of steps of the clock.
        const double from = time - m_window - 1e-9;
        size_t oldest = 0;
        while (m_samples[oldest].time < from) ++oldest;
        if (oldest + 1 == m_samples.size() && oldest > 0) --oldest;
        m_samples.erase(m_samples.begin(), m_samples.begin() + static_cast<std::ptrdiff_t>(oldest));
        if (m_samples.back().time <= m_samples.front().time) return std::nullopt;
        return std::make_pair(m_samples.front(), m_samples.back());
    }
    void clear() { m_samples.clear(); }

private:
    double m_window;
    // Oldest first.
    std::vector<Sample> m_samples;
};
