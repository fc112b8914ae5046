#pragma once
// Views: the tree of rectangles that screens are made of.
//
// A view owns its layer and keeps its geometry there: frame, bounds and center are the
// layer's frame, bounds and position, its transform the layer's. Subviews are owned
// (ordered back to front); the superview is not owned and reads as none once the view has
// left it or the superview is gone. A view's subview layers are sublayers of its layer, in
// the same order, so that layers added by code sit among them as they were added.
//
// Geometry changes apply at once. A change of the bounds size resizes the subviews by
// their autoresizing masks (when autoresizesSubviews) and marks the view for layout;
// layout runs in the display pass of the main run loop (or layoutIfNeeded), which also
// redraws the views marked by setNeedsDisplay.
//
// Inside an animation block (UIView::animate…, beginAnimations/commitAnimations) the
// animatable properties (frame, bounds, center, transform, alpha, backgroundColor) take
// their new values at once and animate on screen from the old ones; see UIViewAnimation.h.
//
// Views are used on the main thread.

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "CALayer.h"
#include "CGAffineTransform.h"
#include "Geometry.h"
#include "NSLayoutConstraint.h"
#include "UIColor.h"
#include "UIResponder.h"
#include "UIViewAnimation.h"

class UIWindow;
class UIViewController;
class UIEvent;
class UIGestureRecognizer;

// Autoresizing mask bits: what of the view may stretch when its superview's size changes.
enum : unsigned {
    UIViewAutoresizingNone = 0,
    UIViewAutoresizingFlexibleLeftMargin = 1 << 0,
    UIViewAutoresizingFlexibleWidth = 1 << 1,
    UIViewAutoresizingFlexibleRightMargin = 1 << 2,
    UIViewAutoresizingFlexibleTopMargin = 1 << 3,
    UIViewAutoresizingFlexibleHeight = 1 << 4,
    UIViewAutoresizingFlexibleBottomMargin = 1 << 5,
};

// How content (an image view's image, a redrawn view's drawing) fits the bounds.
enum class UIViewContentMode {
    ScaleToFill = 0,
    ScaleAspectFit = 1,
    ScaleAspectFill = 2,
    Redraw = 3,
    Center = 4,
    Top = 5,
    Bottom = 6,
    Left = 7,
    Right = 8,
    TopLeft = 9,
    TopRight = 10,
    BottomLeft = 11,
    BottomRight = 12,
};

class UIView : public UIResponder, public CALayerDelegate {
public:
    explicit UIView(CGRect frame = CGRect{});
    ~UIView() override;
    UIView(const UIView&) = delete;
    UIView& operator=(const UIView&) = delete;

    std::string className() const override { return "UIView"; }
    // "<ClassName: 0x…; frame = (x y; w h)[; tag = n]>".
    std::string description() const override;

    // The layer the view draws in (a CALayer; views backed by a layer subclass replace it
    // with setBackingLayer in their constructor).
    const std::shared_ptr<CALayer>& layer() const { return m_layer; }

    // --- Geometry -------------------------------------------------------------------
    CGRect frame() const;
    void setFrame(CGRect frame);
    CGRect bounds() const;
    void setBounds(CGRect bounds);
    CGPoint center() const;
    void setCenter(CGPoint center);
    CGAffineTransform transform() const;
    void setTransform(const CGAffineTransform& transform);

    // --- Appearance -----------------------------------------------------------------
    double alpha() const;
    void setAlpha(double alpha);
    bool isHidden() const;
    virtual void setHidden(bool hidden);
    const std::shared_ptr<UIColor>& backgroundColor() const { return m_backgroundColor; }
    virtual void setBackgroundColor(std::shared_ptr<UIColor> color);
    bool isOpaque() const { return m_opaque; }
    void setOpaque(bool opaque) { m_opaque = opaque; }
    bool clipsToBounds() const;
    void setClipsToBounds(bool clips);
    UIViewContentMode contentMode() const { return m_contentMode; }
    void setContentMode(UIViewContentMode mode);

    bool isUserInteractionEnabled() const { return m_userInteractionEnabled; }
    virtual void setUserInteractionEnabled(bool enabled) { m_userInteractionEnabled = enabled; }
    bool isMultipleTouchEnabled() const { return m_multipleTouchEnabled; }
    void setMultipleTouchEnabled(bool enabled) { m_multipleTouchEnabled = enabled; }
    long tag() const { return m_tag; }
    void setTag(long tag) { m_tag = tag; }
    unsigned autoresizingMask() const { return m_autoresizingMask; }
    void setAutoresizingMask(unsigned mask) { m_autoresizingMask = mask; }
    bool autoresizesSubviews() const { return m_autoresizesSubviews; }
    void setAutoresizesSubviews(bool resizes) { m_autoresizesSubviews = resizes; }

    // --- Tree -----------------------------------------------------------------------
    // The view this one is a subview of (not owned); none at a root.
    UIView* superview() const { return m_superview; }
    const std::vector<std::shared_ptr<UIView>>& subviews() const { return m_subviews; }
    // The window at the root of this view's tree; none when the root is not a window.
    UIWindow* window() const;

    // Appends the view at the front (moving it from another superview; a subview of this
    // view moves to the front). Adding the view to itself or to one of its own subviews is
    // ignored, as is none.
    void addSubview(const std::shared_ptr<UIView>& view);
    // Inserts at the index (clamped to the count).
    void insertSubview(const std::shared_ptr<UIView>& view, size_t index);
    // Inserts just below / above a subview; a sibling that is not a subview appends.
    void insertSubviewBelow(const std::shared_ptr<UIView>& view, const UIView* sibling);
    void insertSubviewAbove(const std::shared_ptr<UIView>& view, const UIView* sibling);
    void bringSubviewToFront(const UIView* view);
    void sendSubviewToBack(const UIView* view);
    void exchangeSubviews(size_t index1, size_t index2);
    void removeFromSuperview();
    // Whether this view is the view or one of its descendants.
    bool isDescendantOfView(const UIView* view) const;
    // This view when its tag matches, else the first match in the subviews, depth first,
    // back to front; none when nothing matches.
    UIView* viewWithTag(long tag);

    // Hooks around moves; the defaults do nothing.
    virtual void willMoveToSuperview(UIView* newSuperview);
    virtual void didMoveToSuperview();
    virtual void willMoveToWindow(UIWindow* newWindow);
    virtual void didMoveToWindow();
    virtual void didAddSubview(UIView* subview);
    virtual void willRemoveSubview(UIView* subview);

    // --- Conversions ----------------------------------------------------------------
    // Between this view's bounds space and another view's; none means the window (the
    // root of the tree). Transforms and bounds origins are taken into account.
    CGPoint convertPointToView(CGPoint point, const UIView* view) const;
    CGPoint convertPointFromView(CGPoint point, const UIView* view) const;
    // Rectangles convert as the bounding box of their converted corners.
    CGRect convertRectToView(CGRect rect, const UIView* view) const;
    CGRect convertRectFromView(CGRect rect, const UIView* view) const;

    // --- Hit testing ----------------------------------------------------------------
    // The deepest view that takes touches at the point (this view's space): none when this
    // view is hidden, takes no touches, is almost transparent (alpha < 0.01) or the point
    // is not inside; else the front-most subview's answer, else this view.
    virtual UIView* hitTest(CGPoint point, const UIEvent* event = nullptr);
    // Whether the point lies within the bounds.
    virtual bool pointInside(CGPoint point, const UIEvent* event = nullptr) const;

    // --- The mouse wheel --------------------------------------------------------------
    // A desktop's mouse wheel turned over the view at the point (this view's space), by
    // notches along each axis (fractions from precise wheels): positive towards the
    // content's end, down and right. Answers whether the view took the turn; the base takes
    // none, so the host offers it to the superview next (see HeadlessHost::wheel).
    virtual bool scrollWheel(CGPoint point, double dx, double dy);

    // --- Drawing and layout ---------------------------------------------------------
    // Marks the view for redrawing: drawRect runs in the next display pass.
    void setNeedsDisplay();
    void setNeedsDisplayInRect(CGRect rect);
    // Draws the view's content into the current context (bounds coordinates); the base
    // draws nothing, and a view that does not override it keeps no bitmap.
    virtual void drawRect(CGRect rect);

    // Marks the view for layout: layoutSubviews runs in the next display pass.
    void setNeedsLayout();
    bool needsLayout() const { return m_needsLayout; }
    // Lays out now whatever of this view and its subtree is marked, top down.
    void layoutIfNeeded();
    // Places the subviews; the base applies the layout constraints of this view and of
    // its subviews. Subclasses that override it call the base first.
    virtual void layoutSubviews();

    // The size that suits the view within the size given; the base answers its own size.
    virtual CGSize sizeThatFits(CGSize size) const;
    // Resizes the view to sizeThatFits(its size), keeping its origin.
    void sizeToFit();
    // The natural size of the content for layout constraints; −1 for "none" in either
    // dimension (the base has none).
    virtual CGSize intrinsicContentSize() const;

    // --- Layout constraints ---------------------------------------------------------
    // Whether the layout places this view from its frame (autoresizing) rather than from
    // constraints; true by default.
    bool translatesAutoresizingMaskIntoConstraints() const { return m_translatesMask; }
    void setTranslatesAutoresizingMaskIntoConstraints(bool translates) {
        m_translatesMask = translates;
    }
    const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints() const {
        return m_constraints;
    }
    void addConstraint(const std::shared_ptr<NSLayoutConstraint>& constraint);
    void addConstraints(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints);
    void removeConstraint(const std::shared_ptr<NSLayoutConstraint>& constraint);
    void removeConstraints(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints);

    // --- Gesture recognisers and accessibility --------------------------------------
    // Attaches the recogniser (owned; moving it from another view).
    void addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    void removeGestureRecognizer(const UIGestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<UIGestureRecognizer>>& gestureRecognizers() const {
        return m_gestureRecognizers;
    }
    // Asked of a touch's hit view before a recogniser of it or of an ancestor begins;
    // yes by default.
    virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer);
    // The name spoken for the view (scripts find views by it).
    const std::string& accessibilityLabel() const { return m_accessibilityLabel; }
    void setAccessibilityLabel(std::string label) { m_accessibilityLabel = std::move(label); }

    // --- Responder chain ------------------------------------------------------------
    UIResponder* nextResponder() const override;
    // The controller whose view this is; none otherwise (not owned).
    UIViewController* viewController() const { return m_viewController; }

    // Paints the view: drawRect into the context, which is made current.
    void drawLayerInContext(CALayer& layer, CGContext& context) override;

    // --- Animations (see UIViewAnimation.h) -----------------------------------------
    using Completion = std::function<void(bool finished)>;
    static void animateWithDuration(double duration, const std::function<void()>& animations);
    static void animateWithDuration(double duration, const std::function<void()>& animations,
                                    Completion completion);
    static void animateWithDuration(double duration, double delay, unsigned options,
                                    const std::function<void()>& animations, Completion completion);
    // Replaces fromView by toView in fromView's superview (toView takes its place among
    // the subviews), animated by the transition of the options; with
    // UIViewAnimationOptionShowHideTransitionViews fromView is hidden and toView shown
    // instead. The completion runs after the duration.
    static void transitionFromView(UIView* fromView, const std::shared_ptr<UIView>& toView,
                                   double duration, unsigned options, Completion completion);
    // Runs the changes of the block on the view with the transition of the options.
    static void transitionWithView(UIView* view, double duration, unsigned options,
                                   const std::function<void()>& animations, Completion completion);
    // The older form: changes between beginAnimations and commitAnimations animate with
    // the settings made in between (0.2 s, ease-in-ease-out by default); the did-stop
    // handler hears the animation's identifier, the finished flag and the context.
    using DidStopHandler =
        std::function<void(const std::string& animationID, bool finished, void* context)>;
    static void beginAnimations(const std::string& animationID, void* context = nullptr);
    static void commitAnimations();
    static void setAnimationDuration(double duration);
    static void setAnimationDelay(double delay);
    static void setAnimationCurve(UIViewAnimationCurve curve);
    static void setAnimationRepeatCount(double count);
    static void setAnimationBeginsFromCurrentState(bool fromCurrentState);
    // Stands for setAnimationDelegate: + setAnimationDidStopSelector:.
    static void setAnimationDidStopHandler(DidStopHandler handler);
    // With animations disabled, changes in animation blocks apply without animating.
    static void setAnimationsEnabled(bool enabled);
    static bool areAnimationsEnabled();
    static void performWithoutAnimation(const std::function<void()>& actions);

protected:
    // Replaces the backing layer by one of a subclass (only from a constructor, before
    // the view has subviews).
    void setBackingLayer(std::shared_ptr<CALayer> layer);
    // The size change of the bounds: resizes the subviews by their masks.
    virtual void resizeSubviewsWithOldSize(CGSize oldSize);
    // Called by the layer when the view's bounds changed size.
    void boundsSizeDidChange(CGSize oldSize);

private:
    friend class CALayer;
    friend class UIViewController;
    friend class DisplayCycle;
    friend class AnimationEngine;

    void insertSubviewAt(const std::shared_ptr<UIView>& view, size_t index);
    // Tells the observers of "frame".
    void frameDidChange();
    void placeLayerOf(UIView* view, size_t index);
    void detachFromSuperview(bool callHooks);
    void applyConstraints();
    static void sendWillMoveToWindow(UIView* view, UIWindow* window);
    static void sendDidMoveToWindow(UIView* view);
    // Runs a change of animatable layer keys; inside an animation block the keys animate
    // from their old values.
    void changeAnimatable(std::initializer_list<const char*> keys,
                          const std::function<void()>& change);

    std::shared_ptr<CALayer> m_layer;
    UIView* m_superview = nullptr;
    std::vector<std::shared_ptr<UIView>> m_subviews;
    UIViewController* m_viewController = nullptr;
    std::shared_ptr<UIColor> m_backgroundColor;
    std::vector<std::shared_ptr<NSLayoutConstraint>> m_constraints;
    std::vector<std::shared_ptr<UIGestureRecognizer>> m_gestureRecognizers;
    std::string m_accessibilityLabel;
    UIViewContentMode m_contentMode = UIViewContentMode::ScaleToFill;
    long m_tag = 0;
    unsigned m_autoresizingMask = UIViewAutoresizingNone;
    bool m_autoresizesSubviews = true;
    bool m_userInteractionEnabled = true;
    bool m_multipleTouchEnabled = false;
    bool m_opaque = true;
    bool m_translatesMask = true;
    bool m_needsLayout = true;
    // The view's drawRect was found to draw nothing: it keeps no bitmap.
    bool m_drawsNothing = false;
    bool m_baseDrawRectRan = false;
};
