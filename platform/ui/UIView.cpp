#include "UIView.h"

#include "UIImage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "CGContextCairo.h"
#include "DisplayCycle.h"
#include "PropertyObserver.h"
#include "UIGestureRecognizer.h"
#include "UIScreen.h"
#include "UIViewController.h"
#include "UIWindow.h"
#include "ViewAnimationInternal.h"

namespace {

bool finite(const CGRect& r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

// The transform from a view's bounds space to the screen: through its window's frame
// when the root of its tree is a window.
CGAffineTransform toScreen(const UIView& view) {
    CGAffineTransform t = CGAffineTransformIdentity;
    const UIView* v = &view;
    for (; v->superview(); v = v->superview()) {
        t = CGAffineTransformConcat(t, v->layer()->transformToSuperlayer());
    }
    if (dynamic_cast<const UIWindow*>(v)) {
        t = CGAffineTransformConcat(t, v->layer()->transformToSuperlayer());
    }
    return t;
}

// From a view's bounds space to its window's (or root's) space.
CGAffineTransform toRoot(const UIView& view) {
    CGAffineTransform t = CGAffineTransformIdentity;
    for (const UIView* v = &view; v->superview(); v = v->superview()) {
        t = CGAffineTransformConcat(t, v->layer()->transformToSuperlayer());
    }
    return t;
}

// From a view's bounds space to another view's, or to its window's (root's) space when
// there is no other view.
CGAffineTransform viewTransformToView(const UIView& view, const UIView* other) {
    if (!other) return toRoot(view);
    return CGAffineTransformConcat(toScreen(view), CGAffineTransformInvert(toScreen(*other)));
}

// From another view's bounds space, or from the window's (root's) space when there is no
// other view, to a view's.
CGAffineTransform viewTransformFromView(const UIView& view, const UIView* other) {
    const auto from = other ? toScreen(*other) : CGAffineTransformIdentity;
    const auto to = other ? toScreen(view) : toRoot(view);
    return CGAffineTransformConcat(from, CGAffineTransformInvert(to));
}

// Where a sibling sits among the subviews; none when it is not one of them.
std::optional<size_t> subviewIndexOf(const std::vector<std::shared_ptr<UIView>>& subviews,
                                     const UIView* sibling) {
    auto it = std::find_if(subviews.begin(), subviews.end(),
                           [sibling](const auto& v) { return v.get() == sibling; });
    if (it == subviews.end()) return std::nullopt;
    return static_cast<size_t>(it - subviews.begin());
}

// Whether any pixel of the bitmap has some alpha.
// Whether a bitmap holds any pixel that is not fully transparent (an opaque one always).
bool paintedAnything(cairo_surface_t* surface) {
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return false;
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data) return false;
    const int stride = cairo_image_surface_get_stride(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) return true;
    for (int y = 0; y < height; ++y) {
        const auto* row =
            reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            if (row[x] & 0xFF000000u) return true;
        }
    }
    return false;
}

}  // namespace

UIView::UIView(CGRect frame) : m_layer(std::make_shared<CALayer>()) {
    m_layer->m_view = this;
    m_layer->setContentsScale(UIScreen::mainScreen()->scale());
    // A view draws once before it is first shown.
    m_layer->m_needsDisplay = true;
    if (finite(frame)) m_layer->setFrame(frame);
}

UIView::~UIView() {
    for (auto& sub : m_subviews) sub->m_superview = nullptr;
    for (auto& recognizer : m_gestureRecognizers) recognizer->attach(nullptr);
    if (m_layer && m_layer->m_view == this) m_layer->m_view = nullptr;
}

std::string UIView::description() const {
    const CGRect f = frame();
    char buf[256];
    int n = std::snprintf(buf, sizeof buf, "<%s: %p; frame = (%g %g; %g %g)", className().c_str(),
                          static_cast<const void*>(this), f.origin.x, f.origin.y, f.size.width,
                          f.size.height);
    if (m_tag != 0 && n > 0 && static_cast<size_t>(n) < sizeof buf) {
        n += std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), "; tag = %ld", m_tag);
    }
    std::string out = buf;
    out += ">";
    return out;
}

void UIView::setBackingLayer(std::shared_ptr<CALayer> layer) {
    if (!layer || layer == m_layer) return;
    layer->m_bounds = m_layer->m_bounds;
    layer->m_position = m_layer->m_position;
    layer->m_contentsScale = m_layer->m_contentsScale;
    layer->m_needsDisplay = true;
    for (auto& sub : m_layer->m_sublayers) {
        sub->m_superlayer = layer.get();
        layer->m_sublayers.push_back(sub);
    }
    m_layer->m_sublayers.clear();
    if (CALayer* super = m_layer->m_superlayer) {
        auto& list = super->m_sublayers;
        std::replace(list.begin(), list.end(), m_layer, layer);
        layer->m_superlayer = super;
        m_layer->m_superlayer = nullptr;
    }
    m_layer->m_view = nullptr;
    m_layer = std::move(layer);
    m_layer->m_view = this;
    DisplayCycle::noteChange();
}

// --- Geometry ---------------------------------------------------------------------------

void UIView::changeAnimatable(std::initializer_list<const char*> keys,
                              const std::function<void()>& change) {
    if (!viewanimation::active()) {
        change();
        return;
    }
    std::vector<AnimationValue> before;
    std::shared_ptr<CALayer> shown;
    if (viewanimation::beginsFromCurrentState()) shown = m_layer->presentationLayer();
    for (const char* key : keys) {
        before.push_back((shown ? shown : m_layer)->valueForKey(key));
    }
    change();
    size_t i = 0;
    for (const char* key : keys) {
        viewanimation::animate(*this, key, before[i++], m_layer->valueForKey(key));
    }
}

CGRect UIView::frame() const {
    return m_layer->frame();
}

void UIView::setFrame(CGRect frame) {
    if (!finite(frame)) return;
    changeAnimatable({"position", "bounds"}, [&] { m_layer->setFrame(frame); });
    frameDidChange();
}

CGRect UIView::bounds() const {
    return m_layer->bounds();
}

void UIView::setBounds(CGRect bounds) {
    if (!finite(bounds)) return;
    changeAnimatable({"bounds"}, [&] { m_layer->setBounds(bounds); });
    frameDidChange();
}

CGPoint UIView::center() const {
    return m_layer->position();
}

void UIView::setCenter(CGPoint center) {
    changeAnimatable({"position"}, [&] { m_layer->setPosition(center); });
    frameDidChange();
}

CGAffineTransform UIView::transform() const {
    return m_layer->affineTransform();
}

void UIView::setTransform(const CGAffineTransform& transform) {
    changeAnimatable({"transform"}, [&] { m_layer->setAffineTransform(transform); });
    frameDidChange();
}

void UIView::frameDidChange() {
    if (PropertyObserver::isObserved(*this)) PropertyObserver::didChange(*this, "frame");
}

// --- Appearance -------------------------------------------------------------------------

double UIView::alpha() const {
    return m_layer->opacity();
}

void UIView::setAlpha(double alpha) {
    changeAnimatable({"opacity"}, [&] { m_layer->setOpacity(alpha); });
}

bool UIView::isHidden() const {
    return m_layer->isHidden();
}

void UIView::setHidden(bool hidden) {
    const bool was = m_layer->isHidden();
    m_layer->setHidden(hidden);
    if (was == hidden) return;
    // Shown again: the layer asks for the display cycle, which draws what was let go of.
    if (!hidden) return;
    // A hidden view shows nothing, and the screens that are not shown stay hidden for as long
    // as their container lives: the bitmaps that its layers and theirs drew are let go of, to
    // be drawn again when the view is shown. Pictures set by the code stay.
    // Why here and nowhere else: keeping the drawings of hidden screens held the demo tour's
    // resident set at 274-304 MiB; letting go of them brought it under 110 MiB. A shown
    // layer keeps its drawing until it is asked to draw again, so that a frame draws only
    // what changed (a scroll redraws the cells that came in, not the screen): do not let go
    // of shown layers' drawings to save memory, nor keep hidden ones to save drawing. The
    // large bitmaps let go of here return to the pixel pool (CGContext.cpp), which is bounded.
    std::function<void(CALayer&)> release = [&release](CALayer& layer) {
        if (layer.m_contentsFromDisplay) {
            layer.m_contents.reset();
            layer.m_contentsFromDisplay = false;
            layer.m_needsDisplay = true;
        }
        for (const auto& sub : layer.m_sublayers) release(*sub);
    };
    release(*m_layer);
}

void UIView::setBackgroundColor(std::shared_ptr<UIColor> color) {
    m_backgroundColor = std::move(color);
    std::optional<CGColor> cg;
    if (m_backgroundColor) cg = m_backgroundColor->cgColor();
    changeAnimatable({"backgroundColor"}, [&] { m_layer->setBackgroundColor(cg); });
    auto pattern = m_backgroundColor ? m_backgroundColor->patternImage() : nullptr;
    m_layer->setBackgroundPattern(pattern ? pattern->cgImage() : nullptr,
                                  pattern ? pattern->scale() : 1);
}

bool UIView::clipsToBounds() const {
    return m_layer->masksToBounds();
}

void UIView::setClipsToBounds(bool clips) {
    m_layer->setMasksToBounds(clips);
}

void UIView::setContentMode(UIViewContentMode mode) {
    if (mode == m_contentMode) return;
    m_contentMode = mode;
    setNeedsDisplay();
}

// --- Tree -------------------------------------------------------------------------------

UIWindow* UIView::window() const {
    const UIView* v = this;
    while (v->m_superview) v = v->m_superview;
    return dynamic_cast<UIWindow*>(const_cast<UIView*>(v));
}

bool UIView::isDescendantOfView(const UIView* view) const {
    for (const UIView* v = this; v; v = v->m_superview) {
        if (v == view) return true;
    }
    return false;
}

void UIView::placeLayerOf(UIView* view, size_t index) {
    // The subview's layer goes just below the layer of the subview that follows it, or on
    // top when it is the last subview.
    auto layer = view->m_layer;
    if (layer->m_superlayer) layer->m_superlayer->detachSublayer(layer.get());
    if (index + 1 < m_subviews.size()) {
        m_layer->insertSublayerBelow(layer, m_subviews[index + 1]->m_layer.get());
    } else {
        m_layer->addSublayer(layer);
    }
}

void UIView::sendWillMoveToWindow(UIView* view, UIWindow* window) {
    view->willMoveToWindow(window);
    auto subs = view->m_subviews;
    for (auto& sub : subs) sendWillMoveToWindow(sub.get(), window);
}

void UIView::sendDidMoveToWindow(UIView* view) {
    view->didMoveToWindow();
    // Off every window nothing can reach it any more: a first responder gives up.
    if (!view->window() && view->isFirstResponder()) view->resignFirstResponder();
    auto subs = view->m_subviews;
    for (auto& sub : subs) sendDidMoveToWindow(sub.get());
}

void UIView::insertSubviewAt(const std::shared_ptr<UIView>& view, size_t index) {
    if (!view || view.get() == this || isDescendantOfView(view.get())) return;
    auto keep = view;
    if (view->m_superview == this) {
        // A move among the subviews: no hooks.
        auto it = std::find(m_subviews.begin(), m_subviews.end(), view);
        const size_t from = static_cast<size_t>(it - m_subviews.begin());
        m_subviews.erase(it);
        if (index > from) --index;
        index = std::min(index, m_subviews.size());
        m_subviews.insert(m_subviews.begin() + static_cast<std::ptrdiff_t>(index), view);
        placeLayerOf(view.get(), index);
        return;
    }
    UIWindow* oldWindow = view->window();
    UIWindow* newWindow = window();
    view->willMoveToSuperview(this);
    if (oldWindow != newWindow) sendWillMoveToWindow(view.get(), newWindow);
    if (view->m_superview) {
        view->m_superview->willRemoveSubview(view.get());
        view->detachFromSuperview(false);
    }
    index = std::min(index, m_subviews.size());
    m_subviews.insert(m_subviews.begin() + static_cast<std::ptrdiff_t>(index), view);
    view->m_superview = this;
    placeLayerOf(view.get(), index);
    view->didMoveToSuperview();
    if (oldWindow != newWindow) sendDidMoveToWindow(view.get());
    didAddSubview(view.get());
    setNeedsLayout();
}

void UIView::addSubview(const std::shared_ptr<UIView>& view) {
    insertSubviewAt(view, m_subviews.size() + 1);
}

void UIView::insertSubview(const std::shared_ptr<UIView>& view, size_t index) {
    insertSubviewAt(view, index);
}

void UIView::insertSubviewBelow(const std::shared_ptr<UIView>& view, const UIView* sibling) {
    if (!view || view.get() == sibling) return;
    if (auto at = subviewIndexOf(m_subviews, sibling)) {
        insertSubviewAt(view, *at);
    } else {
        addSubview(view);
    }
}

void UIView::insertSubviewAbove(const std::shared_ptr<UIView>& view, const UIView* sibling) {
    if (!view || view.get() == sibling) return;
    if (auto at = subviewIndexOf(m_subviews, sibling)) {
        insertSubviewAt(view, *at + 1);
    } else {
        addSubview(view);
    }
}

void UIView::bringSubviewToFront(const UIView* view) {
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(),
                           [view](const auto& v) { return v.get() == view; });
    if (it == m_subviews.end()) return;
    auto keep = *it;
    m_subviews.erase(it);
    m_subviews.push_back(keep);
    placeLayerOf(keep.get(), m_subviews.size() - 1);
}

void UIView::sendSubviewToBack(const UIView* view) {
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(),
                           [view](const auto& v) { return v.get() == view; });
    if (it == m_subviews.end()) return;
    auto keep = *it;
    m_subviews.erase(it);
    m_subviews.insert(m_subviews.begin(), keep);
    // Below the layer of the subview now second (or first among the sublayers).
    auto layer = keep->m_layer;
    m_layer->detachSublayer(layer.get());
    if (m_subviews.size() > 1) {
        m_layer->insertSublayerBelow(layer, m_subviews[1]->m_layer.get());
    } else {
        m_layer->insertSublayer(layer, 0);
    }
}

void UIView::exchangeSubviews(size_t index1, size_t index2) {
    if (index1 >= m_subviews.size() || index2 >= m_subviews.size() || index1 == index2) return;
    std::swap(m_subviews[index1], m_subviews[index2]);
    auto& layers = m_layer->m_sublayers;
    auto a = std::find(layers.begin(), layers.end(), m_subviews[index1]->m_layer);
    auto b = std::find(layers.begin(), layers.end(), m_subviews[index2]->m_layer);
    if (a != layers.end() && b != layers.end()) {
        std::iter_swap(a, b);
        DisplayCycle::noteChange();
    }
}

void UIView::detachFromSuperview(bool callHooks) {
    UIView* super = m_superview;
    if (!super) return;
    auto it = std::find_if(super->m_subviews.begin(), super->m_subviews.end(),
                           [this](const auto& v) { return v.get() == this; });
    std::shared_ptr<UIView> keep;
    if (it != super->m_subviews.end()) {
        keep = *it;
        super->m_subviews.erase(it);
    }
    if (m_layer->m_superlayer == super->m_layer.get())
        super->m_layer->detachSublayer(m_layer.get());
    m_superview = nullptr;
    if (callHooks) super->setNeedsLayout();
}

void UIView::removeFromSuperview() {
    UIView* super = m_superview;
    if (!super) return;
    // The superview's list may hold the last reference: keep the view alive meanwhile.
    std::shared_ptr<UIView> keep;
    for (const auto& v : super->m_subviews) {
        if (v.get() == this) keep = v;
    }
    UIWindow* oldWindow = window();
    willMoveToSuperview(nullptr);
    if (oldWindow) sendWillMoveToWindow(this, nullptr);
    if (m_superview) m_superview->willRemoveSubview(this);
    detachFromSuperview(true);
    didMoveToSuperview();
    if (oldWindow) sendDidMoveToWindow(this);
}

UIView* UIView::viewWithTag(long tag) {
    if (m_tag == tag) return this;
    for (const auto& sub : m_subviews) {
        if (UIView* found = sub->viewWithTag(tag)) return found;
    }
    return nullptr;
}

void UIView::willMoveToSuperview(UIView*) {}
void UIView::didMoveToSuperview() {}
void UIView::willMoveToWindow(UIWindow*) {}
void UIView::didMoveToWindow() {}
void UIView::didAddSubview(UIView*) {}
void UIView::willRemoveSubview(UIView*) {}

// --- Conversions ------------------------------------------------------------------------

CGPoint UIView::convertPointToView(CGPoint point, const UIView* view) const {
    return CGPointApplyAffineTransform(point, viewTransformToView(*this, view));
}

CGPoint UIView::convertPointFromView(CGPoint point, const UIView* view) const {
    return CGPointApplyAffineTransform(point, viewTransformFromView(*this, view));
}

CGRect UIView::convertRectToView(CGRect rect, const UIView* view) const {
    return CGRectApplyAffineTransform(rect, viewTransformToView(*this, view));
}

CGRect UIView::convertRectFromView(CGRect rect, const UIView* view) const {
    return CGRectApplyAffineTransform(rect, viewTransformFromView(*this, view));
}

// --- Hit testing ------------------------------------------------------------------------

UIView* UIView::hitTest(CGPoint point, const UIEvent* event) {
    if (isHidden() || !m_userInteractionEnabled || alpha() < 0.01) return nullptr;
    if (!pointInside(point, event)) return nullptr;
    const auto subs = m_subviews;
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        const CGPoint local = (*it)->m_layer->convertPointFromSuperlayer(point);
        if (UIView* hit = (*it)->hitTest(local, event)) return hit;
    }
    return this;
}

bool UIView::pointInside(CGPoint point, const UIEvent*) const {
    return CGRectContainsPoint(bounds(), point);
}

bool UIView::scrollWheel(CGPoint, double, double) {
    return false;
}

// --- Drawing and layout -----------------------------------------------------------------

void UIView::setNeedsDisplay() {
    m_drawsNothing = false;
    m_layer->setNeedsDisplay();
}

void UIView::setNeedsDisplayInRect(CGRect) {
    setNeedsDisplay();
}

void UIView::drawRect(CGRect) {
    m_baseDrawRectRan = true;
}

void UIView::drawLayerInContext(CALayer& layer, CGContext& context) {
    m_baseDrawRectRan = false;
    drawRect(bounds());
    if (!m_baseDrawRectRan) return;
    // The base ran: either nothing else drew, or a subclass drew around it. Only the
    // pixels tell: they are read where they are drawn, not from an image of them.
    if (!paintedAnything(cairo_get_target(cairoOf(context)))) layer.noteDrewNothing();
}

void UIView::setNeedsLayout() {
    m_needsLayout = true;
    DisplayCycle::schedule();
}

void UIView::layoutIfNeeded() {
    if (m_needsLayout) {
        m_needsLayout = false;
        layoutSubviews();
    }
    const auto subs = m_subviews;
    for (const auto& sub : subs) {
        if (sub->m_superview == this) sub->layoutIfNeeded();
    }
}

void UIView::layoutSubviews() {
    applyConstraints();
}

void UIView::applyConstraints() {
    std::vector<std::shared_ptr<NSLayoutConstraint>> all = m_constraints;
    bool anyPlaced = false;
    for (const auto& sub : m_subviews) {
        if (!sub->m_translatesMask) anyPlaced = true;
        all.insert(all.end(), sub->m_constraints.begin(), sub->m_constraints.end());
    }
    if (anyPlaced && !all.empty()) solveLayoutConstraints(*this, all);
}

CGSize UIView::sizeThatFits(CGSize) const {
    return bounds().size;
}

void UIView::sizeToFit() {
    const CGSize size = sizeThatFits(bounds().size);
    CGRect f = frame();
    f.size = size;
    setFrame(f);
}

CGSize UIView::intrinsicContentSize() const {
    return CGSize{-1, -1};
}

void UIView::boundsSizeDidChange(CGSize oldSize) {
    if (m_autoresizesSubviews) resizeSubviewsWithOldSize(oldSize);
    setNeedsLayout();
    if (m_contentMode == UIViewContentMode::Redraw) setNeedsDisplay();
}

namespace {

// Shares a change of length among the flexible parts of one axis, in proportion to their
// lengths (equally when they are all zero). Returns the new (margin, size).
std::pair<double, double> resizeAxis(double margin, double size, double oldExtent, double delta,
                                     bool flexMargin, bool flexSize, bool flexFarMargin) {
    const double farMargin = oldExtent - margin - size;
    const int count = int(flexMargin) + int(flexSize) + int(flexFarMargin);
    if (count == 0 || delta == 0) return {margin, size};
    double total = 0;
    if (flexMargin) total += margin;
    if (flexSize) total += size;
    if (flexFarMargin) total += farMargin;
    auto share = [&](double part) { return total != 0 ? delta * part / total : delta / count; };
    if (flexMargin) margin += share(margin);
    if (flexSize) size += share(size);
    return {margin, std::max(0.0, size)};
}

}  // namespace

void UIView::resizeSubviewsWithOldSize(CGSize oldSize) {
    const CGSize newSize = bounds().size;
    const double dw = newSize.width - oldSize.width;
    const double dh = newSize.height - oldSize.height;
    const auto subs = m_subviews;
    for (const auto& sub : subs) {
        const unsigned mask = sub->m_autoresizingMask;
        if (mask == UIViewAutoresizingNone || !sub->m_translatesMask) continue;
        CGRect f = sub->frame();
        auto [x, w] = resizeAxis(f.origin.x, f.size.width, oldSize.width, dw,
                                 mask & UIViewAutoresizingFlexibleLeftMargin,
                                 mask & UIViewAutoresizingFlexibleWidth,
                                 mask & UIViewAutoresizingFlexibleRightMargin);
        auto [y, h] = resizeAxis(f.origin.y, f.size.height, oldSize.height, dh,
                                 mask & UIViewAutoresizingFlexibleTopMargin,
                                 mask & UIViewAutoresizingFlexibleHeight,
                                 mask & UIViewAutoresizingFlexibleBottomMargin);
        const CGRect nf{{x, y}, {w, h}};
        if (nf != f) sub->setFrame(nf);
    }
}

// --- Constraints ------------------------------------------------------------------------

void UIView::addConstraint(const std::shared_ptr<NSLayoutConstraint>& constraint) {
    if (!constraint) return;
    m_constraints.push_back(constraint);
    setNeedsLayout();
}

void UIView::addConstraints(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints) {
    for (const auto& c : constraints) addConstraint(c);
}

void UIView::removeConstraint(const std::shared_ptr<NSLayoutConstraint>& constraint) {
    auto it = std::find(m_constraints.begin(), m_constraints.end(), constraint);
    if (it == m_constraints.end()) return;
    m_constraints.erase(it);
    setNeedsLayout();
}

void UIView::removeConstraints(
    const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints) {
    for (const auto& c : constraints) removeConstraint(c);
}

// --- Responder chain --------------------------------------------------------------------

UIResponder* UIView::nextResponder() const {
    if (m_viewController) return m_viewController;
    return m_superview;
}
