#pragma once
// The spinning wheels that the list wheel and the date picker show, and the finger that
// turns them.
//
// The wheels stand side by side across the view, each a column of rows kRowHeight tall.
// Every wheel's selected row sits in a light band across the middle; the rows above and
// below fade and shrink as they move away from it. A finger that comes down on a wheel and
// drags moves that wheel's rows with it (a little past either end at most); when it lifts
// slowly, the wheel settles at once on the row nearest the band. A touch that barely moves is
// a tap: a row tapped above or below the band is the one the wheel turns to.
//
// A wheel flung (the finger's motion over its last UIPanGestureRecognizer::kVelocityWindow
// seconds at least UIScrollView::kMinimumFlickSpeed) spins on after the lift as a flung list
// glides (GlideCurve.h at kDecelerationRate: setting off at the finger's speed), on a main-loop
// timer a frame at a time. The spin is aimed at the row nearest where the list's glide would
// come to rest, within the first and last rows, so it ends on that row; only then is the row
// told (onSettle), once. A press on the spinning wheel
// catches it where it is: the finger drags it on from there, and a lift without a drag snaps
// it to the nearest row (no tap). A press anywhere else, or the mouse wheel, settles it at once
// on the nearest row.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CGContext.h"
#include "Geometry.h"
#include "GlideCurve.h"
#include "RecentMotion.h"
#include "UIGestureRecognizer.h"

class Timer;

struct PickerWheel {
    long rows = 0;
    // -1 when the wheel has no rows.
    long selected = -1;
    std::function<std::string(long row)> title;
    // The wheel's share of the width, against the other wheels'.
    CGFloat weight = 1;
};

class PickerWheelDrag {
public:
    static constexpr CGFloat kRowHeight = 32;
    // Further than this from where it came down, a touch is a drag rather than a tap.
    static constexpr CGFloat kTapSlop = 6;
    // The fraction of a flung wheel's speed kept per millisecond: a scroll view's normal rate.
    static constexpr double kDecelerationRate = 0.998;

    PickerWheelDrag() = default;
    // A spin under way stops, untold.
    ~PickerWheelDrag();
    PickerWheelDrag(const PickerWheelDrag&) = delete;
    PickerWheelDrag& operator=(const PickerWheelDrag&) = delete;

    // Told, on the main thread, when a spinning wheel comes to rest: the wheel and its row
    // (which may be the row it had before the fling). Told after the spin has ended.
    std::function<void(long wheel, long row)> onSettle;
    // Told on every frame of a spin: the spinning wheel's rows have moved.
    std::function<void()> onFrame;

    // The wheels' columns across the bounds, by their weights.
    static std::vector<CGRect> columns(CGRect bounds, const std::vector<PickerWheel>& wheels);
    // Draws the band and the rows of every wheel; the dragged or spinning wheel's rows are
    // moved by the drag or the spin.
    static void draw(CGContext& context, CGRect bounds, const std::vector<PickerWheel>& wheels,
                     const PickerWheelDrag& drag);

    // A touch comes down at a point of the bounds at a time (seconds of Clock::monotonic): the
    // wheel under it is held. False when the point is on no wheel with rows. A spin under
    // way is caught where it is when the point is on its wheel, and settles otherwise.
    bool begin(CGPoint point, double time, CGRect bounds, const std::vector<PickerWheel>& wheels);
    // The finger moves; false when no finger holds a wheel.
    bool move(CGPoint point, double time);
    // The finger lifts at the point: the row the held wheel settles on now (within its rows),
    // or -1 when no wheel was held or the wheel was flung and spins on (onSettle tells its
    // row when it comes to rest). The finger lets the wheel go.
    long end(CGPoint point, double time);
    // Lets go of the finger's wheel and stops a spin, leaving every wheel at its selected row;
    // nothing is told.
    void cancel();
    // The finger's touch is cancelled: the wheel goes back to its selected row (-1), unless
    // the finger had caught it spinning: then it rests on the row nearest the band where it
    // was caught, which is answered for the caller to take.
    long cancelTouch();
    // A spin under way comes to rest at once on the row nearest the band (onSettle).
    void settle();
    bool isSpinning() const { return m_timer != nullptr; }

    // A turn of the mouse wheel at a point of the bounds, a row a notch (down: on to later
    // rows), within the rows of the wheel under the point: that wheel and the row it turns
    // to, or {-1, -1} when no wheel with rows is there. Fractions of a notch (a precise
    // wheel's) add up in `pending` until they make a row.
    static std::pair<long, long> wheelTurn(CGPoint point, CGRect bounds,
                                           const std::vector<PickerWheel>& wheels, double notches,
                                           double& pending);

    // The wheel held by the finger or spinning, or -1.
    long wheel() const { return m_wheel; }
    // How far that wheel's rows are moved (down positive), within its ends.
    CGFloat offset() const;

private:
    // Adds where the finger is at the time; the velocity is measured over the samples.
    void sample(double time);
    // The row nearest the band at the offset, within the rows.
    long rowAt(CGFloat offset) const;
    void spin(CGFloat velocity);
    void step();
    void stopSpin();

    long m_wheel = -1;
    long m_selected = 0;
    long m_rows = 0;
    CGFloat m_centerY = 0;
    CGPoint m_start{};
    CGPoint m_last{};
    bool m_moved = false;
    // A finger holds the wheel (rather than a spin moving it).
    bool m_touching = false;
    // The finger caught the wheel spinning: a lift without a drag is no tap.
    bool m_caught = false;
    // Where the rows stood when the finger came down (a caught spin's offset), or where a
    // spin has carried them.
    CGFloat m_base = 0;
    // Where the finger was over the last kVelocityWindow seconds (and the sample before).
    RecentMotion<CGFloat> m_samples{UIPanGestureRecognizer::kVelocityWindow};
    // Points per second, down positive.
    CGFloat m_velocity = 0;
    // The spin: from and to offsets, its start (Clock::monotonic) and curve.
    std::shared_ptr<Timer> m_timer;
    CGFloat m_spinFrom = 0;
    CGFloat m_spinTo = 0;
    double m_spinStart = 0;
    GlideCurve m_spin;
};
