#pragma once
// One finger on the screen, from the moment it touches down until it lifts or the touch
// is cancelled. The view is the one hit-tested where the finger came down; it stays the
// touch's view while the finger moves. Locations are kept in the window's space.
//
// Touches are made by whoever delivers events (the headless host); everything else reads
// them.

#include <memory>
#include <string>
#include <vector>

#include "Geometry.h"
#include "Value.h"

class UIView;
class UIWindow;
class UIGestureRecognizer;

enum class UITouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Cancelled = 4 };

class UITouch : public Object {
public:
    // A finger coming down at the point of the window's space (the view is hit-tested
    // when the touch is delivered).
    UITouch(UIWindow* window, CGPoint windowPoint, double timestamp, int tapCount = 1);
    ~UITouch() override;

    std::string className() const override { return "UITouch"; }

    // The point in the view's bounds space (none: the window's space).
    CGPoint locationInView(const UIView* view) const;
    CGPoint previousLocationInView(const UIView* view) const;
    UITouchPhase phase() const { return m_phase; }
    // The hit view; none before delivery, or once it is gone.
    UIView* view() const;
    UIWindow* window() const;
    double timestamp() const { return m_timestamp; }
    int tapCount() const { return m_tapCount; }
    // The recognisers that receive this touch (fixed when it begins).
    std::vector<UIGestureRecognizer*> gestureRecognizers() const;

    // --- For the event delivery ---
    // Moves the touch: the previous location becomes the old one.
    void moveTo(CGPoint windowPoint, double timestamp);
    void setPhase(UITouchPhase phase) { m_phase = phase; }
    void setTimestamp(double timestamp) { m_timestamp = timestamp; }
    void setView(UIView* view);
    void setGestureRecognizers(std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers);
    const std::vector<std::weak_ptr<UIGestureRecognizer>>& recognizersWeak() const {
        return m_recognizers;
    }
    // Whether the touch still reaches its view (a recogniser that cancels touches in the
    // view stops it), and whether the view has had touchesBegan for it.
    bool deliversToView() const { return m_deliversToView; }
    void setDeliversToView(bool delivers) { m_deliversToView = delivers; }
    bool viewHasBegun() const { return m_viewHasBegun; }
    void setViewHasBegun(bool begun) { m_viewHasBegun = begun; }

private:
    UIWindow* m_window;
    std::weak_ptr<Object> m_windowWeak;
    UIView* m_view = nullptr;
    std::weak_ptr<Object> m_viewWeak;
    CGPoint m_location;
    CGPoint m_previous;
    double m_timestamp;
    int m_tapCount;
    UITouchPhase m_phase = UITouchPhase::Began;
    std::vector<std::weak_ptr<UIGestureRecognizer>> m_recognizers;
    bool m_windowTracked = false;
    bool m_viewTracked = false;
    bool m_deliversToView = true;
    bool m_viewHasBegun = false;
};
