/*
 * Draws one of three signs: a check box whose tick layer sits inside a grey rim, a radio whose
 * circle view sits inside it, or an image view. The three state flags feed
 * backgroundColorWithCurState and foregroundColorWithCurState, and updateDisplayColor pushes the
 * results onto the backround view and the tick or circle; the image sign skips all of this.
 * viewSizeChanged redoes the corner radii, frames, tick width and circle transform from the
 * bounds, at construction and on each resize. Selection animates colours and the circle transform
 * in a view animation and the tick width in a layer animation of the same length.
 */
#include "CSelectorSignView.h"

#include "CAAnimation.h"
#include "UIColorExtend.h"

namespace {

// The inner square the tick or circle covers: the bounds less the light grey rim; nothing
// for a sign too small to have one.
CGRect selectorSignInner(CGRect bounds) {
    // A 22-point sign gives a 21×21 inner square at (0.5, 0.5); a sign of 1 point or less gets an
    // empty rect.
    if (bounds.size.width <= 1 || bounds.size.height <= 1) return CGRect{};
    return CGRectInset(bounds, CSelectorSignView::kRimInset, CSelectorSignView::kRimInset);
}

}  // namespace

CSelectorSignView::CSelectorSignView(CGRect frame, unsigned type)
    : UIView(frame),
      m_type(type == SelectorSignTypeCheckBox ? SelectorSignTypeCheckBox : SelectorSignTypeRadio) {
    // The sign takes no touches, so they reach the enclosing control.
    setUserInteractionEnabled(false);
    setClipsToBounds(true);
    // The base setter is called directly because this class's override sends the colour to the
    // radio circle instead; the sign itself stays clear.
    UIView::setBackgroundColor(UIColor::clearColor());
    // Fills the bounds; the half point left around the inner square shows its colour as the rim.
    m_backroundView = std::make_shared<UIView>(bounds());
    m_backroundView->setBackgroundColor(UIColor::lightGrayColor());
    addSubview(m_backroundView);
    const CGRect inner = selectorSignInner(bounds());
    if (m_type == SelectorSignTypeCheckBox) {
        m_tickLayer = std::make_shared<CTickLayer>();
        m_tickLayer->setMasksToBounds(true);
        m_tickLayer->setFrame(inner);
        layer()->addSublayer(m_tickLayer);
    } else {
        m_radioCircleView = std::make_shared<UIView>(inner);
        addSubview(m_radioCircleView);
    }
    // Through the override the radio circle starts white; a check box has no circle, so nothing
    // changes.
    setBackgroundColor(UIColor::whiteColor());
    // Must come after the subviews exist, since it derives the highlight colours and
    // updateDisplayColor writes to those views.
    setRenderColor(UIColorExtend::colorWithHex(kDefaultRenderColor));
    // Sets the radii, the tick width and the circle's scale for the initial size.
    viewSizeChanged();
}

CSelectorSignView::CSelectorSignView(CGRect frame, std::shared_ptr<UIImage> image,
                                     std::shared_ptr<UIImage> highlightedImage)
    : UIView(frame), m_type(SelectorSignTypeImage) {
    setUserInteractionEnabled(false);
    UIView::setBackgroundColor(UIColor::clearColor());
    m_imageView = std::make_shared<UIImageView>(bounds());
    m_imageView->setImage(std::move(image));
    m_imageView->setHighlightedImage(std::move(highlightedImage));
    addSubview(m_imageView);
}

void CSelectorSignView::setBackgroundColor(std::shared_ptr<UIColor> color) {
    if (m_type == SelectorSignTypeImage) {
        UIView::setBackgroundColor(std::move(color));
    } else if (m_radioCircleView) {
        m_radioCircleView->setBackgroundColor(std::move(color));
    }
}

void CSelectorSignView::setRenderColor(std::shared_ptr<UIColor> color) {
    if (m_type == SelectorSignTypeImage) return;
    // The brighter colour is the highlighted background, and a lighter shade of that is the
    // highlighted tick or circle.
    m_renderColor = color ? std::move(color) : UIColorExtend::colorWithHex(kDefaultRenderColor);
    m_highlightBackgroundColor = UIColorExtend::brighterColorWithColor(*m_renderColor);
    m_highlightForegroundColor = UIColorExtend::lighterColorWithColor(*m_highlightBackgroundColor);
    updateDisplayColor();
}

CGAffineTransform CSelectorSignView::transformOfRadioView() const {
    // Example: a 21-point inner circle scaled by 0.375 shows as a dot of about 7.9 points.
    return m_selected ? CGAffineTransformMakeScale(kSelectedRadioScale, kSelectedRadioScale)
                      : CGAffineTransformIdentity;
}

float CSelectorSignView::lineWidthOfTickLayer() const {
    // Example for a 22-point sign: 2.86 when selected, 26.4 when not, which is wider than the box,
    // so the stroke hides the render colour.
    return static_cast<float>(bounds().size.width *
                              (m_selected ? kSelectedTickWidth : kUnselectedTickWidth));
}

std::shared_ptr<UIColor> CSelectorSignView::backgroundColorWithCurState() const {
    // Highlight wins over the enabled flag; an unselected sign is light grey in every state.
    if (m_highlighted) return m_selected ? m_highlightBackgroundColor : UIColor::lightGrayColor();
    if (m_enabled) return m_selected ? m_renderColor : UIColor::lightGrayColor();
    return m_selected ? UIColorExtend::colorWithHex(kDisabledBackground)
                      : UIColor::lightGrayColor();
}

std::shared_ptr<UIColor> CSelectorSignView::foregroundColorWithCurState() const {
    // The foreground depends on selection only when disabled.
    if (m_highlighted) return m_highlightForegroundColor;
    if (m_enabled) return UIColor::whiteColor();
    return UIColorExtend::colorWithHex(m_selected ? kDisabledForeground : kDisabledBackground);
}

void CSelectorSignView::updateDisplayColor() {
    if (m_type == SelectorSignTypeImage) return;
    m_backroundView->setBackgroundColor(backgroundColorWithCurState());
    if (m_radioCircleView) m_radioCircleView->setBackgroundColor(foregroundColorWithCurState());
    if (m_tickLayer) m_tickLayer->setRenderColor(foregroundColorWithCurState());
}

void CSelectorSignView::resizeSubviewsWithOldSize(CGSize oldSize) {
    UIView::resizeSubviewsWithOldSize(oldSize);
    // The geometry follows the new bounds after the base class has resized the subviews.
    viewSizeChanged();
}

void CSelectorSignView::viewSizeChanged() {
    if (m_type == SelectorSignTypeImage) {
        m_imageView->setFrame(bounds());
        return;
    }
    const CGRect b = bounds();
    // A check box keeps a fixed corner radius; a radio's is half its width, which makes a square
    // sign round.
    layer()->setCornerRadius(m_type == SelectorSignTypeCheckBox ? kBoxCornerRadius
                                                                : b.size.width / 2);
    m_backroundView->setFrame(b);
    const CGRect inner = selectorSignInner(b);
    if (m_tickLayer) {
        m_tickLayer->setFrame(inner);
        m_tickLayer->setCornerRadius(kBoxCornerRadius);
        m_tickLayer->setLineWidth(lineWidthOfTickLayer());
    }
    if (m_radioCircleView) {
        // The circle returns to identity before its frame is set, so the frame describes the
        // unscaled circle, and the selected scale is then applied to the new size.
        m_radioCircleView->setTransform(CGAffineTransformIdentity);
        m_radioCircleView->setFrame(inner);
        m_radioCircleView->layer()->setCornerRadius(inner.size.width / 2);
        m_radioCircleView->setTransform(transformOfRadioView());
    }
}

void CSelectorSignView::setLineWidthAnimated() {
    if (!m_tickLayer) return;
    const float target = lineWidthOfTickLayer();
    auto animation = CABasicAnimation::animationWithKeyPath(CTickLayer::kLineWidthKey);
    // Starts from the present stroke width.
    animation->setFromValue(static_cast<double>(m_tickLayer->lineWidth()));
    animation->setToValue(static_cast<double>(target));
    animation->setDuration(kSelectDuration);
    animation->setTimingFunction(
        CAMediaTimingFunction::functionWithName(CAMediaTimingFunction::Name::EaseInEaseOut));
    m_tickLayer->addAnimation(animation, CTickLayer::kLineWidthKey);
    // The layer gets the target value after the animation is added, so the stroke stays at the
    // target once the animation ends.
    m_tickLayer->setLineWidth(target);
}

void CSelectorSignView::setSelected(bool selected, bool animated) {
    // Stored first so that lineWidthOfTickLayer and the colour methods see the new state.
    m_selected = selected;
    if (m_type == SelectorSignTypeImage) {
        // The image view's highlighted image serves as the selected image.
        m_imageView->setHighlighted(selected);
        return;
    }
    applySelected(animated);
}

void CSelectorSignView::applySelected(bool animated) {
    if (animated) {
        UIView::animateWithDuration(kSelectDuration, [this] {
            updateDisplayColor();
            if (m_radioCircleView) m_radioCircleView->setTransform(transformOfRadioView());
        });
        // The tick width is a layer property, animated on its own with the same duration, outside
        // the view animation.
        setLineWidthAnimated();
        return;
    }
    updateDisplayColor();
    if (m_radioCircleView) m_radioCircleView->setTransform(transformOfRadioView());
    if (m_tickLayer) m_tickLayer->setLineWidth(lineWidthOfTickLayer());
}

void CSelectorSignView::setHighlighted(bool highlighted, bool animated) {
    // The flag is set inside the block, so when animated the colour change is made within the
    // animation.
    auto apply = [this, highlighted] {
        m_highlighted = highlighted;
        updateDisplayColor();
    };
    if (animated) {
        UIView::animateWithDuration(kStateDuration, apply);
    } else {
        apply();
    }
}

// As with setHighlighted, the flag and the colours change together, over kStateDuration when
// animated.
void CSelectorSignView::setEnabled(bool enabled, bool animated) {
    auto apply = [this, enabled] {
        m_enabled = enabled;
        updateDisplayColor();
    };
    if (animated) {
        UIView::animateWithDuration(kStateDuration, apply);
    } else {
        apply();
    }
}
