/*
 * Implements the layer tree: validated property setters, the sublayer hierarchy, drawing into a
 * bitmap, key-path access for animation, presentation copies and coordinate conversion. Each
 * setter that changes what is drawn goes through assignShown, which notes a screen change unless
 * the layer is a presentation copy. display paints through drawInContext (owning view, then
 * delegate) and keeps the bitmap as contents. presentationLayer copies the layer, marks the copy
 * with its model, and lets each running animation write interpolated values into it through
 * setValueForKeyPath. AnimationEngine hears of every animation added, replaced or removed, and of
 * a layer destroyed while animations remain.
 */
#include "CALayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "AnimationEngine.h"
#include "CAAnimation.h"
#include "CGContextCairo.h"
#include "Clock.h"
#include "DisplayCycle.h"
#include "TransformParts.h"
#include "UIGraphics.h"
#include "UIView.h"

namespace {

// NaN or infinite coordinates fail these checks, so each geometry setter returns early and leaves
// the old value in place.
bool finite(CGPoint p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

bool finite(const CGRect& r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

bool finite(const CGAffineTransform& t) {
    return std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c) && std::isfinite(t.d) &&
           std::isfinite(t.tx) && std::isfinite(t.ty);
}

// Yields a pointer to the variant's alternative of type T, or null when the value holds another
// kind; callers test it before dereferencing.
template <class T>
const T* as(const AnimationValue& v) {
    return std::get_if<T>(&v);
}

// Whether a layer is a presentation copy: one whose model is set (see presentationLayer), even
// if that model is gone since. Compares ownership only, without touching the count.
bool isPresentationCopy(const std::weak_ptr<CALayer>& model) {
    // A weak_ptr that was ever assigned from a shared_ptr keeps its control block after expiry, so
    // it orders differently from an empty one. Only two empty pointers are equivalent under
    // owner_before in both directions.
    const std::weak_ptr<CALayer> none;
    return model.owner_before(none) || none.owner_before(model);
}

// What a layer shows changed (see DisplayCycle::noteChange). A presentation copy is made to be
// drawn: what it takes on is no change of the screen.
void changed(const std::weak_ptr<CALayer>& model) {
    if (!isPresentationCopy(model)) DisplayCycle::noteChange();
}

// Splits "a.b.c" into the first component and the rest.
std::pair<std::string_view, std::string_view> head(std::string_view path) {
    // For example, "transform.rotation.z" gives {"transform", "rotation.z"}, and "opacity" gives
    // {"opacity", ""}, which callers treat as a whole key.
    auto dot = path.find('.');
    if (dot == std::string_view::npos) return {path, {}};
    return {path.substr(0, dot), path.substr(dot + 1)};
}

}  // namespace

CALayer::CALayer() = default;

// For a model layer m_model is empty, so every change is noted; for a presentation copy it is set,
// so nothing is noted.
void CALayer::noteShownChange() const {
    changed(m_model);
}

// The base Object is constructed fresh rather than copied. The tree, mask, view, needs-display
// flags, animations and model are left at their defaults, so the copy stands alone.
CALayer::CALayer(const CALayer& other)
    : Object(),
      m_bounds(other.m_bounds),
      m_position(other.m_position),
      m_anchorPoint(other.m_anchorPoint),
      m_transform(other.m_transform),
      m_opacity(other.m_opacity),
      m_hidden(other.m_hidden),
      m_contentsScale(other.m_contentsScale),
      m_backgroundColor(other.m_backgroundColor),
      m_cornerRadius(other.m_cornerRadius),
      m_masksToBounds(other.m_masksToBounds),
      m_borderWidth(other.m_borderWidth),
      m_borderColor(other.m_borderColor),
      m_shadowColor(other.m_shadowColor),
      m_shadowOffset(other.m_shadowOffset),
      m_shadowOpacity(other.m_shadowOpacity),
      m_shadowRadius(other.m_shadowRadius),
      m_shadowPath(other.m_shadowPath),
      m_contents(other.m_contents),
      m_name(other.m_name),
      m_zPosition(other.m_zPosition),
      m_delegate(other.m_delegate),
      m_needsDisplayOnBoundsChange(other.m_needsDisplayOnBoundsChange),
      m_contentsFromDisplay(other.m_contentsFromDisplay) {}

CALayer::~CALayer() {
    // Sublayers are shared and may outlive this layer, so their back pointers are cleared to keep
    // them from pointing at freed memory.
    for (auto& sub : m_sublayers) sub->m_superlayer = nullptr;
    if (m_mask && m_mask->m_maskHost == this) m_mask->m_maskHost = nullptr;
    // The engine is told only when animations remain; a layer with none has nothing registered to
    // clean up.
    if (!m_animations.empty()) AnimationEngine::layerGone(*this);
}

std::string CALayer::description() const {
    char buf[160];
    // snprintf truncates to the 160-byte buffer, so a long class name shortens the text rather
    // than overflowing it.
    std::snprintf(buf, sizeof buf, "<%s: %p; position = (%g, %g); bounds = (%g %g; %g %g)>",
                  className().c_str(), static_cast<const void*>(this), m_position.x, m_position.y,
                  m_bounds.origin.x, m_bounds.origin.y, m_bounds.size.width, m_bounds.size.height);
    return buf;
}

// --- Geometry ---------------------------------------------------------------------------

void CALayer::setBounds(CGRect bounds) {
    if (!finite(bounds)) return;
    const CGSize old = m_bounds.size;
    // The size is captured before the write. Only a real size change triggers the redraw and view
    // hook; a change of origin alone just notes a shown change.
    if (assignShown(m_bounds, bounds) && old != bounds.size) boundsSizeChanged(old);
}

void CALayer::boundsSizeChanged(CGSize oldSize) {
    // Redraws only when the layer asked for it, then lets the owning view react with the previous
    // size.
    if (m_needsDisplayOnBoundsChange) setNeedsDisplay();
    if (m_view) m_view->boundsSizeDidChange(oldSize);
}

void CALayer::setPosition(CGPoint position) {
    if (!finite(position)) return;
    assignShown(m_position, position);
}

void CALayer::setAnchorPoint(CGPoint anchorPoint) {
    if (!finite(anchorPoint)) return;
    assignShown(m_anchorPoint, anchorPoint);
}

void CALayer::setAffineTransform(const CGAffineTransform& transform) {
    if (!finite(transform)) return;
    assignShown(m_transform, transform);
}

// Worked example: bounds (0,0,100,50), anchor (0.5,0.5), position (200,100) and identity transform
// give ax=50, ay=25. The bounds origin maps to (150,75), so frame() is (150,75,100,50).
CGAffineTransform CALayer::transformToSuperlayer() const {
    // Bounds space → relative to the anchor point → transformed → placed at the position.
    const CGFloat ax = m_bounds.origin.x + m_anchorPoint.x * m_bounds.size.width;
    const CGFloat ay = m_bounds.origin.y + m_anchorPoint.y * m_bounds.size.height;
    CGAffineTransform t = CGAffineTransformMakeTranslation(-ax, -ay);
    t = CGAffineTransformConcat(t, m_transform);
    return CGAffineTransformConcat(t, CGAffineTransformMakeTranslation(m_position.x, m_position.y));
}

CGRect CALayer::frame() const {
    return CGRectApplyAffineTransform(m_bounds, transformToSuperlayer());
}

void CALayer::setFrame(CGRect frame) {
    if (!finite(frame)) return;
    // Standardizing turns a negative width or height into a positive one with a moved origin
    // before any division.
    frame = CGRectStandardize(frame);
    CGSize size = frame.size;
    const auto& t = m_transform;
    if (!CGAffineTransformIsIdentity(t)) {
        // Only pure scaling is undone. Example: frame (10,20,100,50) with a=d=2 gives bounds size
        // 50x25 and position (60,45), and frame() then returns (10,20,100,50) again.
        if (t.b == 0 && t.c == 0 && t.a != 0 && t.d != 0) {
            size = CGSize{size.width / std::fabs(t.a), size.height / std::fabs(t.d)};
        } else {
            size = m_bounds.size;  // rotated: the frame only moves the layer
        }
    }
    // The frame's box is centred on the anchor point when the anchor is the centre; in
    // general the anchor sits at the same unit position of the frame.
    setPosition(CGPoint{frame.origin.x + m_anchorPoint.x * frame.size.width,
                        frame.origin.y + m_anchorPoint.y * frame.size.height});
    // The bounds origin is kept, so only the size changes; setBounds re-checks finiteness, and a
    // division above could have produced infinity.
    CGRect b = m_bounds;
    b.size = size;
    setBounds(b);
}

// --- Appearance -------------------------------------------------------------------------

void CALayer::setOpacity(double opacity) {
    if (!std::isfinite(opacity)) return;
    // Out-of-range values are clamped, so 1.5 stores 1 and -0.2 stores 0.
    opacity = std::clamp(opacity, 0.0, 1.0);
    assignShown(m_opacity, opacity);
}

void CALayer::setHidden(bool hidden) {
    // Computed before the write: true only for the hidden-to-visible transition, which needs a
    // display pass scheduled.
    const bool shown = m_hidden && !hidden;
    assignShown(m_hidden, hidden);
    // The display cycle passes hidden layers by: what they were asked to draw meanwhile is
    // drawn once they show.
    if (shown) DisplayCycle::schedule();
}

void CALayer::setContentsScale(double scale) {
    // Zero, negative and non-finite scales are ignored. The scale goes through no assignShown, so
    // a layer showing an image set by the code notes no change here.
    if (!std::isfinite(scale) || scale <= 0) return;
    if (scale != m_contentsScale) {
        m_contentsScale = scale;
        // Only drawn contents depend on the scale, so only they are redrawn at the new resolution.
        if (m_contentsFromDisplay) setNeedsDisplay();
    }
}

void CALayer::setBackgroundColor(std::optional<CGColor> color) {
    assignShown(m_backgroundColor, color);
}

void CALayer::setCornerRadius(double radius) {
    if (!std::isfinite(radius)) return;
    radius = std::max(0.0, radius);
    assignShown(m_cornerRadius, radius);
}

void CALayer::setMasksToBounds(bool masks) {
    assignShown(m_masksToBounds, masks);
}

void CALayer::setBorderWidth(double width) {
    if (!std::isfinite(width)) return;
    width = std::max(0.0, width);
    assignShown(m_borderWidth, width);
}

void CALayer::setBorderColor(std::optional<CGColor> color) {
    assignShown(m_borderColor, color);
}

void CALayer::setBackgroundPattern(CGImageRef image, double scale) {
    // Zero, negative or non-finite scales fall back to 1.
    scale = std::isfinite(scale) && scale > 0 ? scale : 1;
    // Images are read-only and shared: the same one is the same picture (a pattern colour made
    // anew from the same image brings the same one). Without an image the scale shows nothing.
    const bool same = m_backgroundPattern == image && (!image || m_backgroundPatternScale == scale);
    m_backgroundPattern = std::move(image);
    m_backgroundPatternScale = scale;
    if (!same) noteShownChange();
}

void CALayer::setContents(CGImageRef image) {
    // An image set by the code is no longer drawn output, so an empty-bounds display or a display
    // that paints nothing will not discard it.
    m_contentsFromDisplay = false;
    assignShown(m_contents, std::move(image));
}

void CALayer::setMask(std::shared_ptr<CALayer> mask) {
    // A layer cannot be its own mask, and setting the same mask again notes nothing.
    if (mask.get() == this || m_mask == mask) return;
    // The old mask's host is cleared only if it still points here, so it is left alone when
    // another layer has taken the mask since.
    if (m_mask && m_mask->m_maskHost == this) m_mask->m_maskHost = nullptr;
    if (mask) mask->m_maskHost = this;
    m_mask = std::move(mask);
    noteShownChange();
}

// --- Tree -------------------------------------------------------------------------------

bool CALayer::isAncestorOf(const CALayer* layer) const {
    // Walks up from the given layer through superlayers; this layer counts as its own ancestor, so
    // a layer cannot be inserted under itself.
    for (const CALayer* l = layer; l; l = l->m_superlayer) {
        if (l == this) return true;
    }
    return false;
}

void CALayer::detachSublayer(CALayer* layer) {
    auto it = std::find_if(m_sublayers.begin(), m_sublayers.end(),
                           [layer](const auto& l) { return l.get() == layer; });
    // A layer that is not a sublayer here is ignored without a shown change.
    if (it == m_sublayers.end()) return;
    (*it)->m_superlayer = nullptr;
    m_sublayers.erase(it);
    noteShownChange();
}

void CALayer::addSublayer(const std::shared_ptr<CALayer>& layer) {
    // Any index past the end is clamped by insertSublayer, so count + 1 appends.
    insertSublayer(layer, m_sublayers.size() + 1);
}

void CALayer::insertSublayer(const std::shared_ptr<CALayer>& layer, size_t index) {
    // Rejects null and any insertion that would create a cycle, such as adding a layer's own
    // ancestor under it.
    if (!layer || layer->isAncestorOf(this)) return;
    // The caller's shared_ptr may be the very element the old superlayer erases; this extra owner
    // keeps the layer alive across the detach.
    auto keep = layer;
    if (layer->m_superlayer) layer->m_superlayer->detachSublayer(layer.get());
    // Clamped after the detach, because removing the layer from this same parent shrinks the list
    // first.
    index = std::min(index, m_sublayers.size());
    m_sublayers.insert(m_sublayers.begin() + static_cast<std::ptrdiff_t>(index), layer);
    layer->m_superlayer = this;
    noteShownChange();
}

void CALayer::insertSublayerBelow(const std::shared_ptr<CALayer>& layer, const CALayer* sibling) {
    if (!layer || layer.get() == sibling) return;
    // Detaching first removes the layer from the list, so the sibling's index below counts
    // positions without it.
    if (layer->m_superlayer == this) detachSublayer(layer.get());
    auto it = std::find_if(m_sublayers.begin(), m_sublayers.end(),
                           [sibling](const auto& l) { return l.get() == sibling; });
    // When the sibling is not found, the iterator is end and the layer is appended.
    insertSublayer(layer, static_cast<size_t>(it - m_sublayers.begin()));
}

void CALayer::insertSublayerAbove(const std::shared_ptr<CALayer>& layer, const CALayer* sibling) {
    if (!layer || layer.get() == sibling) return;
    if (layer->m_superlayer == this) detachSublayer(layer.get());
    auto it = std::find_if(m_sublayers.begin(), m_sublayers.end(),
                           [sibling](const auto& l) { return l.get() == sibling; });
    // An unknown sibling appends; otherwise the index falls just after the sibling, one step
    // further forward in drawing order.
    size_t index = it == m_sublayers.end() ? m_sublayers.size()
                                           : static_cast<size_t>(it - m_sublayers.begin()) + 1;
    insertSublayer(layer, index);
}

void CALayer::removeFromSuperlayer() {
    if (!m_superlayer) return;
    // The superlayer's entry may be the last owner of this layer; the local copy keeps this object
    // alive until the call returns.
    auto keep = std::static_pointer_cast<CALayer>(shared_from_this());
    m_superlayer->detachSublayer(this);
}

// --- Drawing ----------------------------------------------------------------------------

void CALayer::setNeedsDisplay() {
    // The flag is set even for a presentation copy; presentationLayer and the renderer read it
    // directly.
    m_needsDisplay = true;
    // A presentation copy displays when it is drawn; no pass is needed for it.
    if (!isPresentationCopy(m_model)) DisplayCycle::schedule();
}

void CALayer::displayIfNeeded() {
    if (m_needsDisplay) display();
}

void CALayer::display() {
    m_needsDisplay = false;
    // A view found earlier to draw nothing skips every later display until that flag is reset
    // elsewhere.
    if (m_view && m_view->m_drawsNothing) return;
    const CGRect b = m_bounds;
    // With zero or negative area there is nothing to paint; previously drawn contents are dropped,
    // while an image set by the code stays.
    if (CGRectIsEmpty(b)) {
        if (m_contentsFromDisplay) m_contents.reset();
        return;
    }
    // The bitmap covers the bounds size in points at the contents scale; if it cannot be made, the
    // old contents stay.
    auto context = CGContext::createBitmap(b.size, false, m_contentsScale);
    if (!context) return;
    // Shifts drawing so that the bounds origin lands at the bitmap's corner; bounds (10,10,50,50)
    // draws point (10,10) at pixel origin.
    context->translateCTM(-b.origin.x, -b.origin.y);
    // Reset before drawing so that only this pass's drawInContext can set it, through
    // noteDrewNothing.
    m_drewNothing = false;
    // The context is made current so that code drawing through UIGraphics during drawInContext
    // reaches this bitmap; push and pop stay paired.
    UIGraphicsPushContext(context.get());
    drawInContext(*context);
    UIGraphicsPopContext();
    if (m_drewNothing) {
        // What an earlier display painted is gone; an image set by the code stays.
        if (m_contentsFromDisplay) m_contents.reset();
        m_contentsFromDisplay = false;
        if (m_view) m_view->m_drawsNothing = true;
        return;
    }
    // The drawing becomes the contents without a copy; it is kept for as long as the layer
    // shows and nothing asks it to draw again, so that a frame that changes nothing here
    // draws nothing here (UIView::setHidden lets it go while the view is hidden).
    m_contents = takeBitmapImage(std::move(context));
    m_contentsFromDisplay = true;
}

// The owning view takes precedence over the delegate; the delegate is asked only if it is alive
// and reports that it handles the drawing operation.
void CALayer::drawInContext(CGContext& context) {
    if (m_view) {
        m_view->drawLayerInContext(*this, context);
        return;
    }
    auto delegate = m_delegate.lock();
    if (delegate && delegate->responds(CALayerDelegateOp::DrawLayerInContext)) {
        delegate->drawLayerInContext(*this, context);
        return;
    }
    // With neither a view nor a drawing delegate, the layer records that it painted nothing, and
    // display keeps no bitmap.
    noteDrewNothing();
}

bool CALayer::needsDisplayForKey(std::string_view key) const {
    // The base redraws only for contentsScale; subclasses add their keys and defer here for the
    // rest.
    return key == "contentsScale";
}

// --- Key paths --------------------------------------------------------------------------

AnimationValue CALayer::valueForKeyPath(std::string_view keyPath) const {
    auto [key, rest] = head(keyPath);
    // A path without a dot is a whole key and goes to the virtual valueForKey, so subclasses
    // answer their own keys.
    if (rest.empty()) return valueForKey(key);
    if (key == "position") {
        if (rest == "x") return m_position.x;
        if (rest == "y") return m_position.y;
    } else if (key == "anchorPoint") {
        if (rest == "x") return m_anchorPoint.x;
        if (rest == "y") return m_anchorPoint.y;
    } else if (key == "bounds") {
        if (rest == "size") return m_bounds.size;
        if (rest == "origin") return m_bounds.origin;
        if (rest == "size.width") return m_bounds.size.width;
        if (rest == "size.height") return m_bounds.size.height;
        if (rest == "origin.x") return m_bounds.origin.x;
        if (rest == "origin.y") return m_bounds.origin.y;
    } else if (key == "shadowOffset") {
        if (rest == "width") return m_shadowOffset.width;
        if (rest == "height") return m_shadowOffset.height;
    } else if (key == "transform") {
        // The transform is decomposed into rotation, scales and translation on each read, so every
        // sub-key reflects the current matrix.
        const auto p = TransformParts::of(m_transform);
        if (rest == "rotation" || rest == "rotation.z") return p.rotation;
        // A single scale is the average of the two: sx=2 and sy=4 read as 3.
        if (rest == "scale") return (p.sx + p.sy) / 2;
        if (rest == "scale.x") return p.sx;
        if (rest == "scale.y") return p.sy;
        if (rest == "translation") return CGSize{p.tx, p.ty};
        if (rest == "translation.x") return p.tx;
        if (rest == "translation.y") return p.ty;
    }
    // Unknown sub-keys, and sub-keys of keys without components, yield the empty value.
    return {};
}

bool CALayer::setValueForKeyPath(std::string_view keyPath, const AnimationValue& value) {
    auto [key, rest] = head(keyPath);
    bool done = false;
    if (rest.empty()) {
        done = setValueForKey(key, value);
    } else if (const double* v = as<double>(value)) {
        if (key == "position" && (rest == "x" || rest == "y")) {
            CGPoint p = m_position;
            (rest == "x" ? p.x : p.y) = *v;
            setPosition(p);
            done = true;
        } else if (key == "anchorPoint" && (rest == "x" || rest == "y")) {
            CGPoint p = m_anchorPoint;
            (rest == "x" ? p.x : p.y) = *v;
            setAnchorPoint(p);
            done = true;
        } else if (key == "bounds" && (rest == "size.width" || rest == "size.height" ||
                                       rest == "origin.x" || rest == "origin.y")) {
            // The whole rectangle is rebuilt and set at once, so setBounds's finiteness check and
            // size-change handling still apply.
            CGRect b = m_bounds;
            if (rest == "size.width") b.size.width = *v;
            if (rest == "size.height") b.size.height = *v;
            if (rest == "origin.x") b.origin.x = *v;
            if (rest == "origin.y") b.origin.y = *v;
            setBounds(b);
            done = true;
        } else if (key == "shadowOffset" && (rest == "width" || rest == "height")) {
            CGSize offset = m_shadowOffset;
            (rest == "width" ? offset.width : offset.height) = *v;
            setShadowOffset(offset);
            done = true;
        } else if (key == "transform") {
            // Setting one part keeps the others from the decomposition, then rebuilds the matrix
            // with make().
            auto p = TransformParts::of(m_transform);
            done = true;
            if (rest == "rotation" || rest == "rotation.z") {
                p.rotation = *v;
            } else if (rest == "scale") {
                // Unlike the read, which averages, a written scale sets both axes to the same
                // value.
                p.sx = p.sy = *v;
            } else if (rest == "scale.x") {
                p.sx = *v;
            } else if (rest == "scale.y") {
                p.sy = *v;
            } else if (rest == "translation.x") {
                p.tx = *v;
            } else if (rest == "translation.y") {
                p.ty = *v;
            } else {
                // An unknown transform sub-key changes nothing and reports failure.
                done = false;
            }
            if (done) setAffineTransform(p.make());
        }
    } else if (key == "bounds" && rest == "size" && as<CGSize>(value)) {
        CGRect b = m_bounds;
        b.size = *as<CGSize>(value);
        setBounds(b);
        done = true;
    } else if (key == "bounds" && rest == "origin" && as<CGPoint>(value)) {
        CGRect b = m_bounds;
        b.origin = *as<CGPoint>(value);
        setBounds(b);
        done = true;
    } else if (key == "transform" && rest == "translation" && as<CGSize>(value)) {
        auto p = TransformParts::of(m_transform);
        p.tx = as<CGSize>(value)->width;
        p.ty = as<CGSize>(value)->height;
        setAffineTransform(p.make());
        done = true;
    }
    // The redraw check uses the first component only, so a path under "contentsScale" would redraw
    // just as the whole key does.
    if (done && needsDisplayForKey(key)) setNeedsDisplay();
    return done;
}

AnimationValue CALayer::valueForKey(std::string_view key) const {
    // An absent colour reads as the empty value, matching what colorOf accepts as "no colour".
    auto color = [](const std::optional<CGColor>& c) -> AnimationValue {
        if (c) return *c;
        return {};
    };
    if (key == "position") return m_position;
    if (key == "bounds") return m_bounds;
    if (key == "frame") return frame();
    if (key == "anchorPoint") return m_anchorPoint;
    if (key == "transform") return m_transform;
    if (key == "opacity") return m_opacity;
    if (key == "hidden") return m_hidden ? 1.0 : 0.0;
    if (key == "cornerRadius") return m_cornerRadius;
    if (key == "borderWidth") return m_borderWidth;
    if (key == "backgroundColor") return color(m_backgroundColor);
    if (key == "borderColor") return color(m_borderColor);
    if (key == "shadowColor") return color(m_shadowColor);
    if (key == "shadowOpacity") return m_shadowOpacity;
    if (key == "shadowRadius") return m_shadowRadius;
    if (key == "shadowOffset") return m_shadowOffset;
    if (key == "shadowPath") {
        if (m_shadowPath) return *m_shadowPath;
        return {};
    }
    if (key == "contents") return m_contents;
    if (key == "contentsScale") return m_contentsScale;
    if (key == "zPosition") return m_zPosition;
    return {};
}

bool CALayer::setValueForKey(std::string_view key, const AnimationValue& value) {
    auto number = as<double>(value);
    // A colour key accepts a colour or the empty value (meaning none); any other kind returns
    // false with the slot untouched.
    auto colorOf = [&](std::optional<CGColor>& slot) {
        if (auto c = as<CGColor>(value)) {
            assignShown(slot, std::optional<CGColor>(*c));
            return true;
        }
        if (isEmptyValue(value)) {
            assignShown(slot, std::optional<CGColor>());
            return true;
        }
        return false;
    };
    if (key == "position" && as<CGPoint>(value)) {
        setPosition(*as<CGPoint>(value));
    } else if (key == "bounds" && as<CGRect>(value)) {
        setBounds(*as<CGRect>(value));
    } else if (key == "frame" && as<CGRect>(value)) {
        setFrame(*as<CGRect>(value));
    } else if (key == "anchorPoint" && as<CGPoint>(value)) {
        setAnchorPoint(*as<CGPoint>(value));
    } else if (key == "transform" && as<CGAffineTransform>(value)) {
        setAffineTransform(*as<CGAffineTransform>(value));
    } else if (key == "opacity" && number) {
        setOpacity(*number);
    } else if (key == "hidden" && number) {
        // Hidden is carried as a number: any nonzero value hides, 0 shows, matching valueForKey's
        // 1.0 and 0.0.
        setHidden(*number != 0);
    } else if (key == "cornerRadius" && number) {
        setCornerRadius(*number);
    } else if (key == "borderWidth" && number) {
        setBorderWidth(*number);
    } else if (key == "backgroundColor") {
        return colorOf(m_backgroundColor);
    } else if (key == "borderColor") {
        return colorOf(m_borderColor);
    } else if (key == "shadowColor") {
        return colorOf(m_shadowColor);
    } else if (key == "shadowOpacity" && number) {
        setShadowOpacity(*number);
    } else if (key == "shadowRadius" && number) {
        setShadowRadius(*number);
    } else if (key == "shadowOffset" && as<CGSize>(value)) {
        setShadowOffset(*as<CGSize>(value));
    } else if (key == "shadowPath" && as<CGPath>(value)) {
        setShadowPath(*as<CGPath>(value));
    } else if (key == "shadowPath" && isEmptyValue(value)) {
        setShadowPath(std::nullopt);
    } else if (key == "contents" && (as<CGImageRef>(value) || isEmptyValue(value))) {
        // The empty value clears the contents; an image replaces them.
        assignShown(m_contents, as<CGImageRef>(value) ? *as<CGImageRef>(value) : CGImageRef{});
    } else if (key == "contentsScale" && number) {
        setContentsScale(*number);
    } else if (key == "zPosition" && number) {
        assignShown(m_zPosition, *number);
    } else {
        return false;
    }
    return true;
}

std::shared_ptr<CALayer> CALayer::copyLayer() const {
    // Uses the protected copy constructor, so the result is a plain CALayer unless a subclass
    // overrides this.
    return std::shared_ptr<CALayer>(new CALayer(*this));
}

std::shared_ptr<CALayer> CALayer::presentationLayer() {
    auto self = std::static_pointer_cast<CALayer>(shared_from_this());
    // With nothing running, the model layer itself is what is on screen, and no copy is made.
    if (m_animations.empty()) return self;
    auto copy = copyLayer();
    // Setting the model marks the copy as a presentation copy, so the animated writes below note
    // no screen change and schedule no display.
    copy->m_model = self;
    const double now = CACurrentMediaTime();
    bool redraw = false;
    for (const auto& [key, animation] : m_animations) {
        // Each animation gets the time since its own start and may read the model while writing
        // the copy; later animations in added order write over earlier ones on shared keys.
        animation->applyTo(*copy, *this, now - animation->startTime());
        for (const auto& path : animation->keyPaths()) {
            // Any animated key whose first component needs display, such as contentsScale, makes
            // the copy redraw instead of showing the model's bitmap.
            if (needsDisplayForKey(head(path).first)) redraw = true;
        }
    }
    // Set directly rather than through setNeedsDisplay, since a copy schedules no pass anyway.
    copy->m_needsDisplay = redraw;
    // When no redraw is needed, the copy carries the model's result of its last display, so a
    // layer that drew nothing still shows nothing.
    if (!redraw) copy->m_drewNothing = m_drewNothing;
    return copy;
}

// --- Animations -------------------------------------------------------------------------

void CALayer::addAnimation(const std::shared_ptr<CAAnimation>& animation, const std::string& key) {
    if (!animation) return;
    // The caller's animation is copied, so later changes to it do not affect the running one; the
    // copy is what animationForKey returns.
    auto copy = animation->copy();
    const double now = CACurrentMediaTime();
    // A positive begin time is used as an absolute start; zero or negative means start now.
    copy->m_startTime = animation->beginTime() > 0 ? animation->beginTime() : now;
    // An animation already under the key stops, unfinished.
    std::shared_ptr<CAAnimation> replaced;
    auto it = std::find_if(m_animations.begin(), m_animations.end(),
                           [&](const auto& entry) { return entry.first == key; });
    if (it != m_animations.end()) {
        replaced = it->second;
        m_animations.erase(it);
    }
    // The new entry goes at the end, so a replaced key moves to the back of the added order.
    m_animations.emplace_back(key, copy);
    changed(m_model);
    // Removal is reported before the addition, so the engine handles the stop of the old animation
    // before starting the new one.
    if (replaced) AnimationEngine::animationRemoved(*this, replaced);
    AnimationEngine::animationAdded(*this, copy, key);
}

std::shared_ptr<CAAnimation> CALayer::animationForKey(const std::string& key) const {
    for (const auto& [k, animation] : m_animations) {
        if (k == key) return animation;
    }
    return nullptr;
}

void CALayer::removeAnimationForKey(const std::string& key) {
    auto it = std::find_if(m_animations.begin(), m_animations.end(),
                           [&](const auto& entry) { return entry.first == key; });
    if (it == m_animations.end()) return;
    auto animation = it->second;
    m_animations.erase(it);
    changed(m_model);
    AnimationEngine::animationRemoved(*this, animation);
}

void CALayer::removeAllAnimations() {
    // The list is emptied before any notification, so callbacks run against a layer that already
    // has no animations; clear gives the moved-from vector a definite state.
    auto animations = std::move(m_animations);
    m_animations.clear();
    if (!animations.empty()) changed(m_model);
    for (const auto& [key, animation] : animations) {
        AnimationEngine::animationRemoved(*this, animation);
    }
}

std::vector<std::string> CALayer::animationKeys() const {
    std::vector<std::string> keys;
    for (const auto& [key, animation] : m_animations) keys.push_back(key);
    return keys;
}

// --- Points -----------------------------------------------------------------------------

CGAffineTransform CALayer::transformToRoot() const {
    CGAffineTransform t = CGAffineTransformIdentity;
    // Stops at the root without applying the root's own transform, so root space is the root's
    // bounds space; for a lone layer the result is identity.
    for (const CALayer* l = this; l->m_superlayer; l = l->m_superlayer) {
        t = CGAffineTransformConcat(t, l->transformToSuperlayer());
    }
    return t;
}

CGPoint CALayer::convertPointToLayer(CGPoint point, const CALayer* layer) const {
    CGPoint p = CGPointApplyAffineTransform(point, transformToRoot());
    if (!layer) return p;
    // Maps to root space, then into the target through its inverted root transform; a null target
    // stops at root space.
    return CGPointApplyAffineTransform(p, CGAffineTransformInvert(layer->transformToRoot()));
}

CGPoint CALayer::convertPointFromLayer(CGPoint point, const CALayer* layer) const {
    CGPoint p = layer ? CGPointApplyAffineTransform(point, layer->transformToRoot()) : point;
    return CGPointApplyAffineTransform(p, CGAffineTransformInvert(transformToRoot()));
}

CGRect CALayer::convertRectToLayer(CGRect rect, const CALayer* layer) const {
    CGAffineTransform t = transformToRoot();
    // The forward and inverse transforms are combined first, so the rectangle is mapped once and
    // its bounding box taken once.
    if (layer) t = CGAffineTransformConcat(t, CGAffineTransformInvert(layer->transformToRoot()));
    return CGRectApplyAffineTransform(rect, t);
}

CGRect CALayer::convertRectFromLayer(CGRect rect, const CALayer* layer) const {
    // Without a layer, the rectangle is taken as already in root space.
    CGAffineTransform t = layer ? layer->transformToRoot() : CGAffineTransformIdentity;
    t = CGAffineTransformConcat(t, CGAffineTransformInvert(transformToRoot()));
    return CGRectApplyAffineTransform(rect, t);
}

CGPoint CALayer::convertPointFromSuperlayer(CGPoint point) const {
    return CGPointApplyAffineTransform(point, CGAffineTransformInvert(transformToSuperlayer()));
}

CGPoint CALayer::convertPointToSuperlayer(CGPoint point) const {
    return CGPointApplyAffineTransform(point, transformToSuperlayer());
}

bool CALayer::containsPoint(CGPoint point) const {
    return CGRectContainsPoint(m_bounds, point);
}

CALayer* CALayer::hitTest(CGPoint point) {
    // A hidden layer hides its whole subtree from hits.
    if (m_hidden) return nullptr;
    const CGPoint local = convertPointFromSuperlayer(point);
    // Sublayers are reached only through a hit on this layer's bounds, so parts of sublayers
    // outside them are never found.
    if (!containsPoint(local)) return nullptr;
    // Sublayers are tried from last to first, so the frontmost layer, drawn last, wins where
    // layers overlap.
    for (auto it = m_sublayers.rbegin(); it != m_sublayers.rend(); ++it) {
        if (CALayer* hit = (*it)->hitTest(local)) return hit;
    }
    return this;
}
