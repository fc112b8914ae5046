/*
 * Keeps one segment's look in step with its state and two colours. applyState picks the background
 * (clear, the touched colour or the render colour), then recolours the label text or switches the
 * image view's highlight. Every colour setter recomputes the derived colour and the tinted images,
 * then reapplies the state, so a change shows at once in any state.
 */
#include "CSegmentedControlItem.h"

#include <map>

#include "NSLayoutConstraint.h"
#include "UIColorExtend.h"
#include "UIImageExtend.h"

namespace {

std::shared_ptr<UIColor> segmentItemDefaultRenderColor() {
    return UIColorExtend::colorWithHex(CSegmentedControlItem::kDefaultRenderColor);
}

// Centres the subview in the item: one format per axis, the views aligned on the other
// axis' centre.
void segmentItemCentre(UIView& item, UIView& subview, const std::string& name,
                       const std::string& sizePart) {
    const std::map<std::string, UIView*> views{{"self", &item}, {name, &subview}};
    // A gap of at most 1 from self, aligned on the other axis' centre, centres the subview in the
    // item. sizePart "(==self)" also makes the subview as tall and as wide as the item, while ""
    // leaves it its own size.
    item.addConstraints(NSLayoutConstraint::constraintsWithVisualFormat(
        "V:[self]-(<=1)-[" + name + sizePart + "]", NSLayoutFormatAlignAllCenterX, {}, views));
    item.addConstraints(NSLayoutConstraint::constraintsWithVisualFormat(
        "H:[self]-(<=1)-[" + name + sizePart + "]", NSLayoutFormatAlignAllCenterY, {}, views));
}

}  // namespace

CSegmentedControlItem::CSegmentedControlItem(CGRect frame)
    : UIView(frame),
      m_renderColor(segmentItemDefaultRenderColor()),
      m_selectedColor(UIColor::whiteColor()) {
    setBackgroundColor(UIColor::clearColor());
    // The owning control places the item with constraints, so its frame is never turned into
    // constraints.
    setTranslatesAutoresizingMaskIntoConstraints(false);
    // Derived from the render colour, so it is recomputed whenever that colour changes.
    m_touchedBackgroundColor = m_renderColor->colorWithAlphaComponent(kTouchedAlpha);
}

CSegmentedControlItem::CSegmentedControlItem(CGRect frame, std::shared_ptr<UIImage> image)
    : CSegmentedControlItem(frame) {
    m_image = std::move(image);
    m_imageView = std::make_shared<UIImageView>(m_image);
    m_imageView->setTranslatesAutoresizingMaskIntoConstraints(false);
    tintImage();
    addSubview(m_imageView);
    segmentItemCentre(*this, *m_imageView, "_imageView", "");
}

CSegmentedControlItem::CSegmentedControlItem(CGRect frame, const std::string& text)
    : CSegmentedControlItem(frame) {
    m_textLabel = std::make_shared<UILabel>(CGRectMake(0, 0, frame.size.width, frame.size.height));
    m_textLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_textLabel->setText(text);
    m_textLabel->setTextColor(m_renderColor);
    m_textLabel->setBackgroundColor(UIColor::clearColor());
    m_textLabel->setTextAlignment(NSTextAlignment::Center);
    m_textLabel->setFont(UIFont::systemFontOfSize(kFontSize));
    addSubview(m_textLabel);
    segmentItemCentre(*this, *m_textLabel, "_textLabel", "(==self)");
}

void CSegmentedControlItem::setState(int state) {
    m_state = state;
    applyState();
}

void CSegmentedControlItem::applyState() {
    const bool selected = m_state == SegmentItemStateSelected;
    switch (m_state) {
        case SegmentItemStateNormal:
            setBackgroundColor(UIColor::clearColor());
            break;
        case SegmentItemStateTouched:
            setBackgroundColor(m_touchedBackgroundColor);
            break;
        case SegmentItemStateSelected:
            setBackgroundColor(m_renderColor);
            break;
        default:
            return;
    }
    // Only the selected state highlights the image and switches the text to the selected colour;
    // normal and touched share the render colour.
    if (m_imageView) m_imageView->setHighlighted(selected);
    if (m_textLabel) m_textLabel->setTextColor(selected ? m_selectedColor : m_renderColor);
}

void CSegmentedControlItem::tintImage() {
    if (!m_imageView || !m_image) return;
    // Both tinted copies are built from the untinted m_image, so repeated tinting never compounds.
    m_imageView->setImage(UIImageExtend::imageFromImage(m_image, *m_renderColor));
    m_imageView->setHighlightedImage(UIImageExtend::imageFromImage(m_image, *m_selectedColor));
}

void CSegmentedControlItem::setRenderColor(std::shared_ptr<UIColor> color) {
    m_renderColor = color ? std::move(color) : segmentItemDefaultRenderColor();
    // The touched colour is rebuilt before applyState, so a segment currently shown as touched
    // picks up the new tint.
    m_touchedBackgroundColor = m_renderColor->colorWithAlphaComponent(kTouchedAlpha);
    tintImage();
    applyState();
}

void CSegmentedControlItem::setSelectedColor(std::shared_ptr<UIColor> color) {
    m_selectedColor = color ? std::move(color) : UIColor::whiteColor();
    tintImage();
    applyState();
}

void CSegmentedControlItem::setFont(std::shared_ptr<UIFont> font) {
    if (m_textLabel && font) m_textLabel->setFont(std::move(font));
}

std::shared_ptr<UIFont> CSegmentedControlItem::font() const {
    // Without a label, the default 14-point system font is returned rather than null.
    return m_textLabel ? m_textLabel->font() : UIFont::systemFontOfSize(kFontSize);
}
