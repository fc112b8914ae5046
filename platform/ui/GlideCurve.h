#pragma once
// How content let go by a moving finger glides on: a flung list, a flung picker wheel and a
// flung map follow this one curve.
//
// A glide sets off at the speed the finger had and loses speed by a fixed fraction every
// millisecond (the rate: a scroll view's deceleration rate). It ends once it moves less than
// a third of a point a frame (kStopSpeed), so that no glide creeps on where it looks still.
// Speeds are in points per millisecond, distances in points, times in seconds.
//
// A glide may be aimed at a place nearer than its speed would carry it (an edge, a page, a
// row): it then loses speed faster, so that it still sets off at the finger's speed and comes
// to its place as it slows to kStopSpeed. Aimed further (or let go without speed), it loses
// speed at the rate and sets off as fast as it must to get there by the time it has slowed
// to kStopSpeed.

#include <algorithm>
#include <cmath>

class GlideCurve {
public:
    // A third of a point: less than that a frame, motion no longer shows.
    static constexpr double kStopStep = 1.0 / 3.0;
    // A third of a point in a frame of 1/60 s.
    static constexpr double kStopSpeed = kStopStep * 60.0 / 1000.0;
    // The longest a glide lasts, however fast it set off.
    static constexpr double kLongest = 2.5;

    // How far a glide let go at the speed carries before it has slowed to kStopSpeed; nothing
    // from that speed or less.
    static double reach(double speed, double rate) {
        const double a = decay(rate);
        return speed > kStopSpeed ? (speed - kStopSpeed) / a : 0;
    }

    // No glide: it has ended before it began.
    GlideCurve() = default;
    // A glide over the distance, let go at the speed, at the rate.
    GlideCurve(double distance, double speed, double rate) : m_decay(decay(rate)) {
        if (!(distance > 0) || !std::isfinite(distance)) return;
        if (!std::isfinite(speed)) speed = 0;
        double ms;
        if (speed > kStopSpeed && distance <= reach(speed, rate)) {
            // Braking harder to stop at the nearer place, from the finger's speed.
            m_decay = (speed - kStopSpeed) / distance;
            ms = std::log(speed / kStopSpeed) / m_decay;
        } else {
            // At the rate: the curve that ends at kStopSpeed sets off at kStopSpeed plus the
            // distance times the speed's loss per millisecond.
            ms = std::log1p(distance * m_decay / kStopSpeed) / m_decay;
        }
        m_duration = std::min(ms / 1000.0, kLongest);
    }

    // How long the glide lasts.
    double duration() const { return m_duration; }
    // The fraction of its distance the glide has covered at the time since it began.
    double progress(double elapsed) const {
        if (!(elapsed < m_duration)) return 1;
        const double whole = -std::expm1(-m_decay * m_duration * 1000);
        if (!(whole > 0)) return std::max(0.0, elapsed / m_duration);
        return -std::expm1(-m_decay * std::max(0.0, elapsed) * 1000) / whole;
    }

private:
    // The speed's loss per millisecond as an exponent: speed(ms) = speed(0) · e^(−decay·ms).
    // A rate outside 0..1 stands for a scroll view's normal one.
    static double decay(double rate) { return -std::log(rate > 0 && rate < 1 ? rate : 0.998); }

    double m_decay = decay(0.998);
    double m_duration = 0;
};
