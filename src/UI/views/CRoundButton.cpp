/*
 * Builds a rounded, outlined control whose content is either a title label or an image view, made
 * by the two factories. Each factory sizes the button to its content plus padding. setHighlighted
 * keeps that content in step with the press state and asks for a redraw. drawRect then strokes the
 * outline in the render colour and also fills it while highlighted. The colour setters re-run
 * setHighlighted with the current state, so a new colour reaches the label at once.
 */
#include "CRoundButton.h"

#include "CGContext.h"
#include "NSStringExtend.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIGraphics.h"

namespace {
constexpr CGFloat kPadding = 10;
constexpr CGFloat kTitleHeight = 30;
constexpr CGFloat kTitleFontSize = 14;
}  // namespace

CRoundButton::CRoundButton(CGRect frame)
    : UIControl(frame),
      m_renderColor(UIColorExtend::colorWithHex(0x3498DB)),
      m_selectedColor(UIColor::whiteColor()) {
    // Not opaque, because the area outside the rounded outline is left undrawn.
    setOpaque(false);
}

std::shared_ptr<CRoundButton> CRoundButton::buttonWithTitle(const std::string& title) {
    auto font = UIFont::systemFontOfSize(kTitleFontSize);
    // An empty title is not measured and gives width 0, so the button is 10 wide. A title
    // measuring 46 points gives a 56 by 30 frame.
    const CGFloat width = title.empty() ? 0 : NSStringExtend::stringSizeWithFont(title, font).width;
    auto button = std::make_shared<CRoundButton>(CGRectMake(0, 0, width + kPadding, kTitleHeight));
    // The label covers the whole button and starts in the render colour, which is the colour for
    // the unpressed state.
    auto label = std::make_shared<UILabel>(button->bounds());
    label->setBackgroundColor(UIColor::clearColor());
    label->setTextAlignment(NSTextAlignment::Center);
    label->setText(title);
    label->setTextColor(button->m_renderColor);
    label->setFont(font);
    button->m_titleLabel = label;
    button->addSubview(label);
    return button;
}

std::shared_ptr<CRoundButton> CRoundButton::buttonWithNormalImage(
    std::shared_ptr<UIImage> normal, std::shared_ptr<UIImage> highlighted) {
    // With no normal image the size is zero and the button is 10 by 10.
    const CGSize size = normal ? normal->size() : CGSize{0, 0};
    auto button = std::make_shared<CRoundButton>(
        CGRectMake(0, 0, size.width + kPadding, size.height + kPadding));
    auto imageView = std::make_shared<UIImageView>(button->bounds());
    imageView->setImage(std::move(normal));
    imageView->setHighlightedImage(std::move(highlighted));
    imageView->setContentMode(UIViewContentMode::Center);
    button->m_imageView = imageView;
    button->addSubview(imageView);
    return button;
}

void CRoundButton::setRenderColor(std::shared_ptr<UIColor> color) {
    m_renderColor = std::move(color);
    // Re-applies the present press state so the label's colour and the drawing pick up the new
    // colour.
    setHighlighted(isHighlighted());
}

void CRoundButton::setSelectedColor(std::shared_ptr<UIColor> color) {
    m_selectedColor = std::move(color);
    setHighlighted(isHighlighted());
}

void CRoundButton::setCornerRadius(CGFloat radius) {
    m_cornerRadius = radius;
    setNeedsDisplay();
}

void CRoundButton::setHighlighted(bool highlighted) {
    UIControl::setHighlighted(highlighted);
    // While pressed the text turns to the selected colour (white by default) over the filled
    // background. Otherwise it shows in the render colour over a clear inside.
    if (m_titleLabel) m_titleLabel->setTextColor(highlighted ? m_selectedColor : m_renderColor);
    if (m_imageView) m_imageView->setHighlighted(highlighted);
    setNeedsDisplay();
}

void CRoundButton::drawRect(CGRect /*rect*/) {
    CGContext* context = UIGraphicsGetCurrentContext();
    // Without a context or a render colour nothing is drawn.
    if (!context || !m_renderColor) return;
    // The stroke is centred on the path, so insetting by half the border keeps it inside the
    // bounds. A border of 1 gives an inset of 0.5.
    const CGFloat inset = m_borderSize / 2;
    CGPath path;
    path.addRoundedRect(CGRectInset(bounds(), inset, inset), m_cornerRadius, m_cornerRadius);
    context->setLineWidth(m_borderSize);
    context->setStrokeColorWithColor(*m_renderColor);
    context->setFillColorWithColor(*m_renderColor);
    context->addPath(path);
    context->drawPath(isHighlighted() ? CGPathDrawingMode::FillStroke : CGPathDrawingMode::Stroke);
}
