/*
 * Shows a view's current image: the setters store the image, the highlighted image and the
 * highlight state and mark the view for redisplay, and drawRect asks displayedImage which picture
 * applies, then has imageRect place that picture's size in the bounds by the content mode.
 * sizeThatFits and intrinsicContentSize both report the displayed image's size. Animation images
 * are only stored, with a flag for whether animating was started.
 */
#include "UIImageView.h"

#include "PropertyObserver.h"

#include <algorithm>

// The frame takes the image's size at the origin, or zero for a null image; the highlighted image
// never affects it.
UIImageView::UIImageView(std::shared_ptr<UIImage> image, std::shared_ptr<UIImage> highlightedImage)
    : UIView(CGRect{{0, 0}, image ? image->size() : CGSizeZero}),
      m_image(std::move(image)),
      m_highlightedImage(std::move(highlightedImage)) {
    setUserInteractionEnabled(false);
    setOpaque(false);
    // The image is drawn to the bounds: a new size draws again.
    layer()->setNeedsDisplayOnBoundsChange(true);
}

UIImageView::UIImageView(CGRect frame) : UIView(frame) {
    setUserInteractionEnabled(false);
    setOpaque(false);
    layer()->setNeedsDisplayOnBoundsChange(true);
}

void UIImageView::setImage(std::shared_ptr<UIImage> image) {
    // Pointers are compared, not pixels: setting the same image object again returns early with no
    // redraw and no observer notice.
    if (image == m_image) return;
    m_image = std::move(image);
    setNeedsDisplay();
    // Layout is asked for as well because the reported sizes come from the displayed image.
    setNeedsLayout();
    if (PropertyObserver::isObserved(*this)) PropertyObserver::didChange(*this, "image");
}

void UIImageView::setHighlightedImage(std::shared_ptr<UIImage> image) {
    if (image == m_highlightedImage) return;
    m_highlightedImage = std::move(image);
    // Only a highlighted view shows the highlighted image, so only then does the change need a
    // redraw.
    if (m_highlighted) setNeedsDisplay();
}

void UIImageView::setHighlighted(bool highlighted) {
    if (highlighted == m_highlighted) return;
    m_highlighted = highlighted;
    setNeedsDisplay();
}

std::shared_ptr<UIImage> UIImageView::displayedImage() const {
    // Highlighted with no highlighted image falls back to the normal image.
    if (m_highlighted && m_highlightedImage) return m_highlightedImage;
    return m_image;
}

void UIImageView::setAnimationImages(std::vector<std::shared_ptr<UIImage>> images) {
    m_animationImages = std::move(images);
    // Emptying the sequence also clears the flag, so isAnimating is never true with no images.
    if (m_animationImages.empty()) m_animating = false;
}

void UIImageView::startAnimating() {
    // With no images, starting does nothing.
    if (!m_animationImages.empty()) m_animating = true;
}

void UIImageView::stopAnimating() {
    m_animating = false;
}

CGSize UIImageView::sizeThatFits(CGSize) const {
    auto image = displayedImage();
    return image ? image->size() : CGSizeZero;
}

CGSize UIImageView::intrinsicContentSize() const {
    auto image = displayedImage();
    // No image gives −1 in each dimension here, while sizeThatFits gives zero.
    if (!image) return CGSize{-1, -1};
    return image->size();
}

CGRect UIImageView::imageRect(CGSize size, CGRect b, UIViewContentMode mode) {
    const double bw = b.size.width, bh = b.size.height;
    switch (mode) {
        case UIViewContentMode::ScaleToFill:
        case UIViewContentMode::Redraw:
            return b;
        case UIViewContentMode::ScaleAspectFit:
        case UIViewContentMode::ScaleAspectFill: {
            // An image with no area fills the bounds, which also keeps the scales below from
            // dividing by zero.
            if (size.width <= 0 || size.height <= 0) return b;
            const double sx = bw / size.width, sy = bh / size.height;
            // Fit takes the smaller scale and Fill the larger. A 200×100 image in 100×100 bounds
            // gives sx 0.5 and sy 1: Fit draws it 100×50 at y 25, while Fill draws it 200×100 at x
            // −50, spilling over both sides.
            const double s =
                mode == UIViewContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
            const double w = size.width * s, h = size.height * s;
            return CGRect{{b.origin.x + (bw - w) / 2, b.origin.y + (bh - h) / 2}, {w, h}};
        }
        // Every other mode keeps the natural size and goes to the placement below.
        default:
            break;
    }
    // Natural size, placed by the mode.
    double x = b.origin.x + (bw - size.width) / 2;
    // Both axes start centred, so Center and any mode not listed keep that. For example, a 40×20
    // image in 100×100 bounds sits at (30, 40), and with Bottom at (30, 80).
    double y = b.origin.y + (bh - size.height) / 2;
    switch (mode) {
        case UIViewContentMode::Top:
            y = b.origin.y;
            break;
        case UIViewContentMode::Bottom:
            y = b.origin.y + bh - size.height;
            break;
        case UIViewContentMode::Left:
            x = b.origin.x;
            break;
        case UIViewContentMode::Right:
            x = b.origin.x + bw - size.width;
            break;
        case UIViewContentMode::TopLeft:
            x = b.origin.x;
            y = b.origin.y;
            break;
        case UIViewContentMode::TopRight:
            x = b.origin.x + bw - size.width;
            y = b.origin.y;
            break;
        case UIViewContentMode::BottomLeft:
            x = b.origin.x;
            y = b.origin.y + bh - size.height;
            break;
        case UIViewContentMode::BottomRight:
            x = b.origin.x + bw - size.width;
            y = b.origin.y + bh - size.height;
            break;
        default:
            break;
    }
    return CGRect{{x, y}, size};
}

void UIImageView::drawRect(CGRect rect) {
    auto image = displayedImage();
    if (!image || image->isEmpty()) {
        UIView::drawRect(rect);  // nothing to draw: keeps no bitmap
        return;
    }
    // The rectangle can reach past the bounds, for Fill or for an image larger than the view.
    image->drawInRect(imageRect(image->size(), bounds(), contentMode()));
}
