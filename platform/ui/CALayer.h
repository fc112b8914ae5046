#pragma once
// Layers: the drawable tree under every view.
//
// A layer has bounds (its own coordinate space), a position in its superlayer's space, an
// anchor point (the point of the bounds, in unit coordinates, that sits at the position;
// the centre by default) and an affine transform applied about the anchor point. Its frame
// is the bounding box of its bounds under all of that, in the superlayer's space.
//
// A layer draws, back to front: its background colour (clipped to the rounded corners),
// its contents (an image set by the code, or what `drawInContext` painted at the last
// display), its sublayers, its border. Opacity applies to the whole; `masksToBounds` clips
// contents and sublayers to the rounded bounds; a mask layer's alpha masks everything.
// Under all of it the shadow, when its opacity is above 0: the shadow path, or else the
// shape of everything the layer paints, filled with the shadow colour at the shadow
// opacity, moved by the offset (y down) and blurred so that it fades out over about the
// radius on either side of the shape's edge.
//
// Animatable values are read and written by key path ("position.x", "transform.rotation.z",
// "bounds.size", "lineWidth", a subclass's own keys). A layer subclass with animatable
// fields of its own overrides valueForKey/setValueForKey, answers needsDisplayForKey for
// them, and copies them in copyLayer, so that presentation copies (what is on screen during
// an animation) paint with interpolated values.
//
// Layers are used on the main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "AnimationValue.h"
#include "CGAffineTransform.h"
#include "CGImage.h"
#include "CGPath.h"
#include "Geometry.h"
#include "OptionalMethods.h"
#include "UIColor.h"
#include "Value.h"

class CALayer;
class CAAnimation;
class CGContext;
class UIView;

enum class CALayerDelegateOp { DrawLayerInContext };

// Paints a layer that has no drawing of its own (`drawLayer:inContext:`).
class CALayerDelegate : public OptionalMethods<CALayerDelegateOp> {
public:
    virtual void drawLayerInContext(CALayer& /*layer*/, CGContext& /*context*/) {}
};

class CALayer : public Object {
public:
    CALayer();
    ~CALayer() override;
    static std::shared_ptr<CALayer> layer() { return std::make_shared<CALayer>(); }

    std::string className() const override { return "CALayer"; }
    std::string description() const override;

    // --- Geometry -------------------------------------------------------------------
    CGRect bounds() const { return m_bounds; }
    void setBounds(CGRect bounds);
    CGPoint position() const { return m_position; }
    void setPosition(CGPoint position);
    // In unit coordinates of the bounds; (0.5, 0.5) by default.
    CGPoint anchorPoint() const { return m_anchorPoint; }
    void setAnchorPoint(CGPoint anchorPoint);
    CGAffineTransform affineTransform() const { return m_transform; }
    void setAffineTransform(const CGAffineTransform& transform);
    // The bounding box of the transformed bounds in the superlayer's space. Setting it
    // moves the position and sets the bounds size (divided by the transform's scale when
    // the transform only scales; a rotated layer keeps its bounds size).
    CGRect frame() const;
    void setFrame(CGRect frame);

    // --- Appearance -----------------------------------------------------------------
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);
    double contentsScale() const { return m_contentsScale; }
    void setContentsScale(double scale);
    // None by default (nothing is painted).
    const std::optional<CGColor>& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<CGColor> color);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    bool masksToBounds() const { return m_masksToBounds; }
    void setMasksToBounds(bool masks);
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width);
    // Opaque black by default.
    const std::optional<CGColor>& borderColor() const { return m_borderColor; }
    void setBorderColor(std::optional<CGColor> color);

    // The shadow (see the top of the file); opaque black by default.
    const std::optional<CGColor>& shadowColor() const { return m_shadowColor; }
    void setShadowColor(std::optional<CGColor> color) { assignShown(m_shadowColor, color); }
    CGSize shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(CGSize offset) { assignShown(m_shadowOffset, offset); }
    double shadowOpacity() const { return m_shadowOpacity; }
    void setShadowOpacity(double opacity) { assignShown(m_shadowOpacity, opacity); }
    double shadowRadius() const { return m_shadowRadius; }
    void setShadowRadius(double radius) { assignShown(m_shadowRadius, radius); }
    const std::optional<CGPath>& shadowPath() const { return m_shadowPath; }
    void setShadowPath(std::optional<CGPath> path) { assignShown(m_shadowPath, std::move(path)); }

    // An image drawn over the background, scaled to fill the bounds. Display replaces it
    // with what drawInContext painted when the layer draws anything.
    // An image tiled over the bounds below the contents (a view's pattern background):
    // tiles of the image's size in points (its pixel size over its scale).
    const CGImageRef& backgroundPattern() const { return m_backgroundPattern; }
    double backgroundPatternScale() const { return m_backgroundPatternScale; }
    void setBackgroundPattern(CGImageRef image, double scale = 1);
    const CGImageRef& contents() const { return m_contents; }
    void setContents(CGImageRef image);

    // A layer whose alpha masks this one (in this layer's coordinates); not a sublayer.
    const std::shared_ptr<CALayer>& mask() const { return m_mask; }
    void setMask(std::shared_ptr<CALayer> mask);

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }

    // --- Tree -----------------------------------------------------------------------
    const std::vector<std::shared_ptr<CALayer>>& sublayers() const { return m_sublayers; }
    // The layer this one is a sublayer of (not owned); none at the root.
    CALayer* superlayer() const { return m_superlayer; }
    // Appends the layer (moving it from another superlayer). Adding a layer to itself or
    // to one of its own sublayers is ignored.
    void addSublayer(const std::shared_ptr<CALayer>& layer);
    // Inserts at the index (clamped to the count).
    void insertSublayer(const std::shared_ptr<CALayer>& layer, size_t index);
    void insertSublayerBelow(const std::shared_ptr<CALayer>& layer, const CALayer* sibling);
    void insertSublayerAbove(const std::shared_ptr<CALayer>& layer, const CALayer* sibling);
    void removeFromSuperlayer();

    // --- Drawing --------------------------------------------------------------------
    const std::weak_ptr<CALayerDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CALayerDelegate> delegate) { m_delegate = std::move(delegate); }

    void setNeedsDisplay();
    bool needsDisplay() const { return m_needsDisplay; }
    // Displays the layer when it needs it (not its sublayers).
    void displayIfNeeded();
    // Paints the layer now: a bitmap of the bounds at the contents scale is made current,
    // drawInContext paints into it, and the result becomes the contents (unless nothing
    // was painted by a layer that draws nothing).
    virtual void display();
    // Paints the layer's own drawing into the context (bounds coordinates). By default asks
    // the delegate (drawLayer:inContext:), or the owning view.
    virtual void drawInContext(CGContext& context);
    // Paints what the layer shows at render time besides its contents (a shape layer's
    // path); the base paints nothing. Bounds coordinates.
    virtual void paintContent(CGContext& /*context*/) const {}
    // Renders the layer and its sublayers into the context, in the layer's own bounds
    // space (its position and transform are not applied; its opacity is).
    void renderInContext(CGContext& context);
    // Redraws when the bounds change size; false by default.
    bool needsDisplayOnBoundsChange() const { return m_needsDisplayOnBoundsChange; }
    void setNeedsDisplayOnBoundsChange(bool needs) { m_needsDisplayOnBoundsChange = needs; }
    // Whether a change (or animation) of the key redraws the layer. Subclasses add their
    // own keys and defer to this for the rest.
    virtual bool needsDisplayForKey(std::string_view key) const;

    // --- Key paths and presentation --------------------------------------------------
    // The value of an animatable key path; empty when the layer has no such key.
    // Known: "position", "position.x", "position.y", "bounds", "bounds.size",
    // "bounds.size.width", "bounds.size.height", "bounds.origin", "anchorPoint",
    // "transform", "transform.rotation", "transform.rotation.z", "transform.scale",
    // "transform.scale.x", "transform.scale.y", "transform.translation",
    // "transform.translation.x", "transform.translation.y", "opacity", "cornerRadius",
    // "borderWidth", "backgroundColor", "borderColor", "shadowOpacity", "shadowRadius",
    // "shadowOffset", "shadowPath", "shadowColor", "contents", "hidden", "zPosition".
    AnimationValue valueForKeyPath(std::string_view keyPath) const;
    // Sets an animatable key path; false (and nothing changes) for an unknown path or a
    // value of the wrong kind. A key for which needsDisplayForKey answers yes redraws.
    bool setValueForKeyPath(std::string_view keyPath, const AnimationValue& value);
    // Whole keys of a subclass (no dots); the base answers its own properties.
    virtual AnimationValue valueForKey(std::string_view key) const;
    virtual bool setValueForKey(std::string_view key, const AnimationValue& value);

    // A new layer of the same class with this layer's properties and fields copied, not
    // its sublayers, superlayer, mask or animations (`initWithLayer:`). Subclasses with
    // fields of their own override it: `return std::make_shared<Mine>(*this);`.
    virtual std::shared_ptr<CALayer> copyLayer() const;
    // What is on screen now: a copy with every running animation applied at the current
    // time; the layer itself when nothing runs. The copy's modelLayer() is this layer.
    std::shared_ptr<CALayer> presentationLayer();
    // For a presentation copy, the layer it presents; else none.
    std::shared_ptr<CALayer> modelLayer() const { return m_model.lock(); }

    // --- Animations -----------------------------------------------------------------
    // Adds a copy of the animation under the key (replacing, and stopping unfinished, one
    // already there). The empty key is a key like any other.
    void addAnimation(const std::shared_ptr<CAAnimation>& animation, const std::string& key);
    // The running animation under the key (the copy that was added), or none.
    std::shared_ptr<CAAnimation> animationForKey(const std::string& key) const;
    // Removes an animation: its delegate hears that it stopped unfinished.
    void removeAnimationForKey(const std::string& key);
    void removeAllAnimations();
    std::vector<std::string> animationKeys() const;

    // --- Points ---------------------------------------------------------------------
    // Converts between this layer's coordinates and another layer's; none means the root
    // of this layer's tree. Layers of different trees meet in their roots' space.
    CGPoint convertPointToLayer(CGPoint point, const CALayer* layer) const;
    CGPoint convertPointFromLayer(CGPoint point, const CALayer* layer) const;
    CGRect convertRectToLayer(CGRect rect, const CALayer* layer) const;
    CGRect convertRectFromLayer(CGRect rect, const CALayer* layer) const;
    // The point in the superlayer's space to this layer's space and back.
    CGPoint convertPointFromSuperlayer(CGPoint point) const;
    CGPoint convertPointToSuperlayer(CGPoint point) const;
    // Whether the point (this layer's space) lies inside the bounds.
    virtual bool containsPoint(CGPoint point) const;
    // The deepest visible layer containing the point (given in the superlayer's space).
    CALayer* hitTest(CGPoint point);

    // The view whose layer this is; none for a free layer.
    UIView* owningView() const { return m_view; }
    // The transform from this layer's bounds space to the superlayer's space.
    CGAffineTransform transformToSuperlayer() const;

protected:
    // Copies properties, not the tree (the base of copyLayer).
    CALayer(const CALayer& other);
    CALayer& operator=(const CALayer&) = delete;

    // What the layer shows changed: the window draws again (nothing for a presentation copy,
    // which is made to be drawn).
    void noteShownChange() const;
    // Sets a property that changes what is drawn, noting the change when the value is new;
    // true when it was. The note follows the write, so that a thread that sees the change
    // count move sees the new value too.
    template <typename Field, typename New>
    bool assignShown(Field& field, New&& value) {
        if (field == value) return false;
        field = std::forward<New>(value);
        noteShownChange();
        return true;
    }

    // Called by the base drawInContext when it had nothing to paint: the display keeps no
    // bitmap then.
    void noteDrewNothing() { m_drewNothing = true; }

private:
    friend class UIView;
    friend class AnimationEngine;
    friend class AnimationEngineSteps;
    friend class LayerRenderer;

    void boundsSizeChanged(CGSize oldSize);
    void detachSublayer(CALayer* layer);
    bool isAncestorOf(const CALayer* layer) const;
    CGAffineTransform transformToRoot() const;

    CGRect m_bounds{};
    CGPoint m_position{};
    CGPoint m_anchorPoint{0.5, 0.5};
    CGAffineTransform m_transform = CGAffineTransformIdentity;
    double m_opacity = 1;
    bool m_hidden = false;
    double m_contentsScale = 1;
    std::optional<CGColor> m_backgroundColor;
    CGImageRef m_backgroundPattern;
    double m_backgroundPatternScale = 1;
    double m_cornerRadius = 0;
    bool m_masksToBounds = false;
    double m_borderWidth = 0;
    std::optional<CGColor> m_borderColor = CGColor{0, 0, 0, 1};
    std::optional<CGColor> m_shadowColor = CGColor{0, 0, 0, 1};
    CGSize m_shadowOffset{0, -3};
    double m_shadowOpacity = 0;
    double m_shadowRadius = 3;
    std::optional<CGPath> m_shadowPath;
    CGImageRef m_contents;
    std::shared_ptr<CALayer> m_mask;
    // The layer this one is the mask of (not owned; cleared when that layer lets go of it).
    CALayer* m_maskHost = nullptr;
    std::string m_name;
    double m_zPosition = 0;

    std::vector<std::shared_ptr<CALayer>> m_sublayers;
    CALayer* m_superlayer = nullptr;
    std::weak_ptr<CALayerDelegate> m_delegate;
    UIView* m_view = nullptr;
    bool m_needsDisplay = false;
    bool m_needsDisplayOnBoundsChange = false;
    bool m_drewNothing = false;
    // The contents are what the last display painted (not an image set by the code).
    bool m_contentsFromDisplay = false;

    // Running animations in the order added.
    std::vector<std::pair<std::string, std::shared_ptr<CAAnimation>>> m_animations;
    std::weak_ptr<CALayer> m_model;
};
