#pragma once
// The headless host's hands and eyes: tests and scripts touch the screen through it as a
// person would, and find what the screen shows.
//
// Touches are injected at points of a window's space (the key window unless one is
// given), each finger numbered; every injection is one event holding every finger that is
// down. The helpers move the manual clock as a person's fingers take time (a tap lasts
// kTapDuration; a drag spreads its steps over its duration), so timers such as a long
// press's fire on the way. On the system clock they do not wait.
//
// Views are found in a tree depth first, back to front; only views that show (not hidden,
// nor inside a hidden view) are found.

#include <functional>
#include <string>
#include <vector>

#include "Geometry.h"
#include "UITouch.h"

class UIView;
class UIWindow;

class HeadlessHost {
public:
    static constexpr double kTapDuration = 0.05;

    // --- Touch injection -------------------------------------------------------------
    struct FingerStep {
        int finger = 0;
        UITouchPhase phase = UITouchPhase::Began;
        // Window space; ignored when a finger ends or is cancelled (it lifts where it is).
        CGPoint point;
    };
    // One event of several fingers changing at once. A finger that begins while down, or
    // moves or ends while up, is ignored.
    static void inject(const std::vector<FingerStep>& steps, UIWindow* window = nullptr);
    static void touchDown(CGPoint point, int finger = 0, UIWindow* window = nullptr);
    static void touchMove(CGPoint point, int finger = 0);
    static void touchUp(int finger = 0);
    static void touchCancel(int finger = 0);
    // Cancels every finger that is down (between tests).
    static void cancelAllTouches();
    static size_t activeTouchCount();

    // --- Gestures --------------------------------------------------------------------
    static void tap(CGPoint point, UIWindow* window = nullptr);
    // Taps the centre of the view (in its window); false when the view is in no window.
    static bool tapView(UIView& view);
    // Taps a point of the view's bounds space (in its window); false without a window.
    static bool tapView(UIView& view, CGPoint pointInView);
    static void longPress(CGPoint point, double seconds = 1.0, UIWindow* window = nullptr);
    // Down at `from`, `steps` moves to `to` spread over `seconds`, up.
    static void drag(CGPoint from, CGPoint to, int steps = 10, double seconds = 0.3,
                     UIWindow* window = nullptr);
    // A quick drag: 5 steps in 0.1 s.
    static void swipe(CGPoint from, CGPoint to, UIWindow* window = nullptr);
    // The centre of the view in its window's space.
    static CGPoint centerInWindow(const UIView& view);

    // --- The mouse wheel -------------------------------------------------------------
    // A desktop's mouse wheel turned at a point of the window by notches along each axis
    // (positive down and right, towards the content's end; fractions from precise wheels),
    // while no finger is down there: offered to the view the point hits, then to its
    // superviews in turn, until one takes it (UIView::scrollWheel: the innermost scroll view
    // that scrolls that way scrolls, a picker spins, a map zooms). False when none took it.
    static bool wheel(CGPoint point, double dx, double dy, UIWindow* window = nullptr);
    // The wheel turned with Ctrl held, by notches (positive up, away from the person: in;
    // fractions from precise wheels): the innermost scroll view at the point that zooms (its
    // delegate names a view for zooming) zooms about the point as a pinch there would, by
    // kWheelZoomStep a notch, within its minimum and maximum zoom scale. The content under
    // the point stays under it as far as the content's edges allow; the delegate hears the
    // zoom begin, change and end, as from a pinch. A scroll view at its limit takes the turn
    // and does nothing. False when no scroll view there zooms.
    static bool zoomWheel(CGPoint point, double notches, UIWindow* window = nullptr);
    static constexpr double kWheelZoomStep = 1.25;

    // --- Keys ------------------------------------------------------------------------
    // The Tab key of a desktop's keyboard: on to the next field. From a text field or a text
    // view it makes the next text input of the same screen (the view of the view controller
    // that holds the field) the first responder: the next one shown that can take typing, in
    // reading order (top to bottom, then left to right, by their places in the window). It
    // never does what the return key does: Tab in a screen's last field submits nothing.
    // False when the first responder is no text input, or no such field comes after it
    // (then nothing changes).
    static bool pressTab();

    // --- Queries ---------------------------------------------------------------------
    static std::vector<UIView*> findViews(UIView& root, const std::function<bool(UIView&)>& match);
    static UIView* findByTag(UIView& root, long tag);
    static UIView* findByAccessibilityLabel(UIView& root, const std::string& label);
    // A view whose text (see textOf) is the text.
    static UIView* findByText(UIView& root, const std::string& text);
    // Views whose class name (className()) is the name.
    static std::vector<UIView*> findByClassName(UIView& root, const std::string& name);
    template <class T>
    static std::vector<T*> findByClass(UIView& root) {
        std::vector<T*> out;
        for (UIView* v : findViews(root, [](UIView& v) { return dynamic_cast<T*>(&v) != nullptr; }))
            out.push_back(dynamic_cast<T*>(v));
        return out;
    }
    // What a view shows as text: a label's text, a button's current title; empty else.
    static std::string textOf(const UIView& view);
    // Whether the view and all its ancestors are shown.
    static bool isShown(const UIView& view);

    // The key window, else the front-most window shown; none without one.
    static UIWindow* mainWindow();
};
