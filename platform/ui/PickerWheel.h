#pragma once
// The spinning wheels that the list wheel and the date picker show, and the finger that
// turns them.
//
// The wheels stand side by side across the view, each a column of rows kRowHeight tall.
// Every wheel's selected row sits in a light band across the middle; the rows above and
// below fade and shrink as they move away from it. A finger that comes down on a wheel and
// drags moves that wheel's rows with it (a little past either end at most); when it lifts,
// the wheel settles on the row nearest the band. A touch that barely moves is a tap: a row
// tapped above or below the band is the one the wheel turns to.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "CGContext.h"
#include "Geometry.h"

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

    // The wheels' columns across the bounds, by their weights.
    static std::vector<CGRect> columns(CGRect bounds, const std::vector<PickerWheel>& wheels);
    // Draws the band and the rows of every wheel; the dragged wheel's rows are moved by
    // the drag.
    static void draw(CGContext& context, CGRect bounds, const std::vector<PickerWheel>& wheels,
                     const PickerWheelDrag& drag);

    // A touch comes down at a point of the bounds: the wheel under it is held. False when
    // the point is on no wheel with rows.
    bool begin(CGPoint point, CGRect bounds, const std::vector<PickerWheel>& wheels);
    // The finger moves; false when no wheel is held.
    bool move(CGPoint point);
    // The finger lifts at the point: the row the held wheel settles on (within its rows), or
    // -1 when no wheel was held. The wheel is let go.
    long end(CGPoint point);
    void cancel() { m_wheel = -1; }

    // A turn of the mouse wheel at a point of the bounds, a row a notch (down: on to later
    // rows), within the rows of the wheel under the point: that wheel and the row it turns
    // to, or {-1, -1} when no wheel with rows is there. Fractions of a notch (a precise
    // wheel's) add up in `pending` until they make a row.
    static std::pair<long, long> wheelTurn(CGPoint point, CGRect bounds,
                                           const std::vector<PickerWheel>& wheels, double notches,
                                           double& pending);

    // The wheel held, or -1.
    long wheel() const { return m_wheel; }
    // How far the held wheel's rows are moved (down positive), within its ends.
    CGFloat offset() const;

private:
    long m_wheel = -1;
    long m_selected = 0;
    long m_rows = 0;
    CGFloat m_centerY = 0;
    CGPoint m_start{};
    CGPoint m_last{};
    bool m_moved = false;
};
