/*
 * Draws a round button as a translucent disc in m_circleFrame, with an image view centred in that
 * disc. While the button is highlighted or selected, the disc gets a white ring and the image view
 * swaps to the highlighted image. initWithNormalImage makes a square button 2 × radius wide and
 * passes it to setUpCaptioned, which lays out an optional caption and may enlarge the frame and
 * move the disc. initWithFrame reuses that set-up with no caption, then places the frame.
 * setHighlighted and setSelected each redraw and call updateImage, so the ring and image follow
 * the state.
 */
#include "CCircleButton.h"

#include <algorithm>

#include "CGContext.h"
#include "NSStringExtend.h"
#include "UIFont.h"
#include "UIGraphics.h"

CCircleButton::CCircleButton(CGRect frame) : UIControl(frame) {
    setOpaque(false);
    // The disc fills the bounds, so a frame 40 wide gets radius 20, and a non-square frame gives
    // an ellipse.
    m_radius = frame.size.width / 2;
    m_circleFrame = bounds();
}

std::shared_ptr<CCircleButton> CCircleButton::initWithNormalImage(
    std::shared_ptr<UIImage> normalImage, std::shared_ptr<UIImage> highlightedImage, CGFloat radius,
    const std::string& title, int titlePosition) {
    // Starts at origin 0,0 with side 2 × radius; radius 16 gives a 32 × 32 button that
    // setUpCaptioned may grow.
    auto button = std::make_shared<CCircleButton>(CGRectMake(0, 0, 2 * radius, 2 * radius));
    button->setUpCaptioned(std::move(normalImage), std::move(highlightedImage), radius, title,
                           titlePosition);
    return button;
}

std::shared_ptr<CCircleButton> CCircleButton::initWithFrame(
    CGRect frame, std::shared_ptr<UIImage> normalImage, std::shared_ptr<UIImage> highlightedImage) {
    auto button = initWithNormalImage(std::move(normalImage), std::move(highlightedImage),
                                      frame.size.width / 2, std::string(), 0);
    // The caller's frame replaces the square from set-up, while the disc stays the width-sided
    // square at the top left of the bounds.
    button->setFrame(frame);
    return button;
}

void CCircleButton::setUpCaptioned(std::shared_ptr<UIImage> normalImage,
                                   std::shared_ptr<UIImage> highlightedImage, CGFloat radius,
                                   const std::string& title, int titlePosition) {
    const CGFloat diameter = 2 * radius;
    // Keeps the current origin and makes the button a square of the diameter before any caption
    // layout.
    setFrame(CGRectMake(frame().origin.x, frame().origin.y, diameter, diameter));
    m_normalImage = std::move(normalImage);
    m_highlightedImage = std::move(highlightedImage);
    m_radius = radius;
    m_title = title;
    m_titlePosition = titlePosition;
    m_circleFrame = CGRectMake(0, 0, diameter, diameter);
    // With an empty title no label is made or changed, so a label left from an earlier call keeps
    // its old text and place.
    if (!title.empty()) {
        // The label is made once and reused if set-up runs again.
        if (!m_titleLable) {
            m_titleLable = std::make_shared<UILabel>(CGRectZero);
            addSubview(m_titleLable);
        }
        auto font = UIFont::systemFontOfSize(kTitleFontSize);
        CGSize size = NSStringExtend::stringSizeWithFont(title, font);
        // The caption is its text's width plus 10 points of padding, and exactly the text's
        // height.
        const CGFloat w = size.width + 10;
        const CGFloat h = size.height;
        if (titlePosition == 0) {
            // Left of the disc, outside the bounds: it takes no touches there.
            m_titleLable->setFrame(
                CGRectMake(-kTitleGap - w, (bounds().size.height - h) / 2, w, h));
        } else {
            // Below the disc, the frame widens to the larger of caption and disc and grows by gap
            // plus caption height. With radius 16 and a 50 × 15 caption, the frame is 50 × 52, the
            // disc sits at x 9, and the label at (0, 37). A 20-wide caption keeps width 32 with
            // the label at x 6.
            setFrame(CGRectMake(frame().origin.x, frame().origin.y, std::max(w, diameter),
                                h + kTitleGap + diameter));
            // Centres the disc across the possibly widened bounds, at the top.
            m_circleFrame = CGRectMake(bounds().size.width / 2 - radius, 0, diameter, diameter);
            m_titleLable->setFrame(
                CGRectMake(w < diameter ? (diameter - w) / 2 : 0, diameter + kTitleGap, w, h));
        }
        m_titleLable->setTextAlignment(NSTextAlignment::Center);
        m_titleLable->setTextColor(UIColor::whiteColor());
        m_titleLable->setFont(font);
        m_titleLable->setBackgroundColor(UIColor::colorWithWhite(0.1, 0.5));
        // A corner radius of half the height rounds the caption's ends fully.
        m_titleLable->layer()->setCornerRadius(h / 2);
        m_titleLable->setText(title);
        addSubview(m_titleLable);
    }
    if (!m_imageView) {
        m_imageView = std::make_shared<UIImageView>(CGRectZero);
        addSubview(m_imageView);
    }
    // Runs after m_circleFrame is final, because the image is centred on it.
    updateImage();
}

void CCircleButton::setHighlighted(bool highlighted) {
    UIControl::setHighlighted(highlighted);
    // Redraws so drawRect adds or drops the ring, then swaps the image to match.
    setNeedsDisplay();
    updateImage();
}

void CCircleButton::setSelected(bool selected) {
    UIControl::setSelected(selected);
    setNeedsDisplay();
    updateImage();
}

void CCircleButton::updateImage() {
    if (!m_imageView) return;
    // With no highlighted image, the normal image stays shown in every state.
    const bool pressed = isHighlighted() || isSelected();
    std::shared_ptr<UIImage> image =
        pressed && m_highlightedImage ? m_highlightedImage : m_normalImage;
    m_imageView->setImage(image);
    // A missing image gives zero size, so the view shrinks to the disc's centre. A 20-point image
    // in a 32-point disc is inset 6 on each side. An image larger than the disc gets a negative
    // inset and spills past it.
    const CGSize size = image ? image->size() : CGSizeZero;
    m_imageView->setFrame(CGRectInset(m_circleFrame, (m_circleFrame.size.width - size.width) / 2,
                                      (m_circleFrame.size.height - size.height) / 2));
}

void CCircleButton::setTitleState(bool state, bool animated) {
    if (!m_titleLable) return;
    // The block captures its own pointer to the label, keeping the label alive until the fade
    // ends.
    auto label = m_titleLable;
    const double alpha = state ? 1 : 0;
    if (animated)
        UIView::animateWithDuration(kAnimationDuration, [label, alpha] { label->setAlpha(alpha); });
    else
        label->setAlpha(alpha);
}

void CCircleButton::drawRect(CGRect /*rect*/) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    // Fills the disc in translucent near-white; the area outside m_circleFrame stays clear, since
    // the view is not opaque.
    context->setFillColorWithColor(*UIColor::colorWithWhite(0.9, 0.7));
    context->fillEllipseInRect(m_circleFrame);
    if (isHighlighted() || isSelected()) {
        context->setStrokeColorWithColor(*UIColor::whiteColor());
        context->setLineWidth(1);
        // Insetting the 1-point ring by 1 keeps it inside the disc's edge.
        context->strokeEllipseInRect(CGRectInset(m_circleFrame, 1, 1));
    }
}
