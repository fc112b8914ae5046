/*
 * Implements a button control that keeps a title, title colour, shadow colour, image and
 * background image per control state in maps, and shows the present state's values in three
 * subviews it owns. Each setter stores or clears one map entry and then calls updateContent.
 * updateContent reads every value back through the per-state getters (exact state, then selected,
 * then normal) and hides any subview that has nothing to show; stateDidChange does the same when
 * the control's state changes. layoutSubviews then frames the subviews through the virtual
 * rectangle hooks, which size image and title from the current content and place them as one block
 * by the content alignments.
 */
#include "UIButton.h"

#include <algorithm>
#include <cmath>

namespace {
// The tint of system buttons.
std::shared_ptr<UIColor> systemTint() {
    return UIColor::colorWithRed(0, 122.0 / 255, 1, 1);
}
}  // namespace

std::shared_ptr<UIButton> UIButton::buttonWithType(UIButtonType type) {
    auto button = std::make_shared<UIButton>();
    // Construction gives a custom button and the type's defaults are applied afterwards, so the
    // Custom type changes nothing but m_type.
    button->applyButtonType(type);
    return button;
}

void UIButton::applyButtonType(UIButtonType type) {
    m_type = type;
    // Custom buttons store no colours, so titleColorForState falls back to white for them.
    if (type != UIButtonType::Custom) {
        setTitleColor(systemTint(), UIControlStateNormal);
        setTitleColor(systemTint()->colorWithAlphaComponent(0.2), UIControlStateHighlighted);
        setTitleColor(UIColor::lightGrayColor(), UIControlStateDisabled);
    }
    // These four types get a fixed 22 by 22 frame; the others keep the frame from construction,
    // which is empty for buttonWithType.
    if (type == UIButtonType::DetailDisclosure || type == UIButtonType::InfoLight ||
        type == UIButtonType::InfoDark || type == UIButtonType::ContactAdd)
        setFrame(CGRectMake(0, 0, 22, 22));
}

UIButton::UIButton(CGRect frame) : UIControl(frame) {
    setOpaque(false);
    m_backgroundView = std::make_shared<UIImageView>(CGRect{});
    m_imageView = std::make_shared<UIImageView>(CGRect{});
    m_titleLabel = std::make_shared<UILabel>(CGRect{});
    m_titleLabel->setFont(UIFont::systemFontOfSize(15));
    m_titleLabel->setTextColor(UIColor::whiteColor());
    // No label background, so the button's own background shows behind the title.
    m_titleLabel->setBackgroundColor(nullptr);
    // All three subviews start hidden; updateContent shows each one only once its state resolves
    // some content.
    for (auto* v :
         {static_cast<UIView*>(m_backgroundView.get()), static_cast<UIView*>(m_imageView.get()),
          static_cast<UIView*>(m_titleLabel.get())})
        v->setHidden(true);
    addSubview(m_backgroundView);
    addSubview(m_imageView);
    addSubview(m_titleLabel);
}

UIButton::~UIButton() = default;

template <class T>
T UIButton::pick(const std::map<unsigned, T>& values, unsigned state) {
    // Keys are whole state bit sets, not single bits: a value stored for Highlighted alone is
    // never found for Highlighted|Disabled, which goes straight to Normal.
    auto it = values.find(state);
    if (it != values.end()) return it->second;
    // A highlighted selected button falls back to its selected value before normal.
    if ((state & UIControlStateSelected) != 0) {
        it = values.find(UIControlStateSelected);
        if (it != values.end()) return it->second;
    }
    it = values.find(UIControlStateNormal);
    // With no normal entry the result is a default value: an empty string or a null pointer.
    return it == values.end() ? T{} : it->second;
}

namespace {
template <class T>
void store(std::map<unsigned, T>& values, T value, unsigned state, bool empty) {
    // An empty value removes the entry instead of storing it, so the state falls back through pick
    // again; for titles this means an empty string can never override normal's title.
    if (empty)
        values.erase(state);
    else
        values[state] = std::move(value);
}
}  // namespace

void UIButton::setTitle(const std::string& title, unsigned state) {
    store(m_titles, title, state, title.empty());
    updateContent();
}
std::string UIButton::titleForState(unsigned state) const {
    return pick(m_titles, state);
}

void UIButton::setTitleColor(std::shared_ptr<UIColor> color, unsigned state) {
    const bool none = !color;
    store(m_titleColors, std::move(color), state, none);
    updateContent();
}
std::shared_ptr<UIColor> UIButton::titleColorForState(unsigned state) const {
    auto color = pick(m_titleColors, state);
    // A state with no colour at any level still gets white, the same as the label's initial text
    // colour.
    return color ? color : UIColor::whiteColor();
}

void UIButton::setTitleShadowColor(std::shared_ptr<UIColor> color, unsigned state) {
    const bool none = !color;
    store(m_shadowColors, std::move(color), state, none);
    updateContent();
}
std::shared_ptr<UIColor> UIButton::titleShadowColorForState(unsigned state) const {
    // No fallback here: with no entry at any level the label gets a null shadow colour.
    return pick(m_shadowColors, state);
}

void UIButton::setImage(std::shared_ptr<UIImage> image, unsigned state) {
    const bool none = !image;
    store(m_images, std::move(image), state, none);
    updateContent();
}
std::shared_ptr<UIImage> UIButton::imageForState(unsigned state) const {
    return pick(m_images, state);
}

void UIButton::setBackgroundImage(std::shared_ptr<UIImage> image, unsigned state) {
    const bool none = !image;
    store(m_backgroundImages, std::move(image), state, none);
    updateContent();
}
std::shared_ptr<UIImage> UIButton::backgroundImageForState(unsigned state) const {
    return pick(m_backgroundImages, state);
}

// The insets lay the button out again only when they change: a layout that sets the same
// insets (a subclass's rectangle methods may) would otherwise ask for itself for ever.
void UIButton::setContentEdgeInsets(UIEdgeInsets insets) {
    if (insets == m_contentInsets) return;
    m_contentInsets = insets;
    setNeedsLayout();
}
void UIButton::setTitleEdgeInsets(UIEdgeInsets insets) {
    if (insets == m_titleInsets) return;
    m_titleInsets = insets;
    setNeedsLayout();
}
void UIButton::setImageEdgeInsets(UIEdgeInsets insets) {
    if (insets == m_imageInsets) return;
    m_imageInsets = insets;
    setNeedsLayout();
}

void UIButton::stateDidChange() {
    UIControl::stateDidChange();
    updateContent();
}

void UIButton::updateContent() {
    // Reads the state once so every value comes from the same state; the final setNeedsLayout lets
    // the hooks resize for a new title or image.
    const unsigned s = state();
    const std::string title = titleForState(s);
    m_titleLabel->setText(title);
    m_titleLabel->setTextColor(titleColorForState(s));
    m_titleLabel->setShadowColor(titleShadowColorForState(s));
    // The label hides whenever the resolved title is empty, including when no level has a title.
    m_titleLabel->setHidden(title.empty());
    const auto image = imageForState(s);
    m_imageView->setImage(image);
    m_imageView->setHidden(!image);
    const auto background = backgroundImageForState(s);
    m_backgroundView->setImage(background);
    m_backgroundView->setHidden(!background);
    setNeedsLayout();
}

CGSize UIButton::titleSize() const {
    // An empty label measures as zero, so an image-only block is just the image; otherwise the
    // label is measured against a very large box so the button does not limit its size.
    if (m_titleLabel->text().empty()) return CGSizeZero;
    return m_titleLabel->sizeThatFits(CGSizeMake(1e6, 1e6));
}

CGSize UIButton::imageSize() const {
    // Measured from the state's resolved image, not from the image view, and zero when none
    // resolves.
    const auto image = currentImage();
    return image ? image->size() : CGSizeZero;
}

CGFloat UIButton::blockX(CGRect rect, CGFloat width) const {
    // Left and Fill both start at the rectangle's left edge; Fill does not stretch the block here.
    switch (contentHorizontalAlignment()) {
        case UIControlContentHorizontalAlignment::Left:
        case UIControlContentHorizontalAlignment::Fill:
            return rect.origin.x;
        case UIControlContentHorizontalAlignment::Right:
            return CGRectGetMaxX(rect) - width;
        case UIControlContentHorizontalAlignment::Center:
            break;
    }
    // Center, and any value not listed, rounds to whole points: a 45-wide block in a rectangle
    // from x 0 to 100 starts at round(27.5) = 28.
    return std::round(CGRectGetMidX(rect) - width / 2);
}

CGFloat UIButton::blockY(CGRect rect, CGFloat height) const {
    // Vertical counterpart of blockX, with the same rounding for Center.
    switch (contentVerticalAlignment()) {
        case UIControlContentVerticalAlignment::Top:
        case UIControlContentVerticalAlignment::Fill:
            return rect.origin.y;
        case UIControlContentVerticalAlignment::Bottom:
            return CGRectGetMaxY(rect) - height;
        case UIControlContentVerticalAlignment::Center:
            break;
    }
    return std::round(CGRectGetMidY(rect) - height / 2);
}

CGRect UIButton::backgroundRectForBounds(CGRect bounds) const {
    // The background fills the whole bounds; the content insets do not apply to it.
    return bounds;
}

CGRect UIButton::contentRectForBounds(CGRect bounds) const {
    return UIEdgeInsetsInsetRect(bounds, m_contentInsets);
}

CGRect UIButton::imageRectForContentRect(CGRect contentRect) const {
    const CGSize image = imageSize();
    // An image with no size gets an empty rectangle, which gives the image view zero size.
    if (image.width <= 0 && image.height <= 0) return CGRect{};
    const CGRect r = UIEdgeInsetsInsetRect(contentRect, m_imageInsets);
    const CGFloat width = std::min(image.width, r.size.width);
    // The block is image plus title, capped to the image's inset rectangle, and the image lands at
    // the block's start: in a 100-wide centred rectangle, a 20-wide image and a 50-wide title make
    // a 70-wide block starting at 15.
    const CGFloat block = std::min(width + titleSize().width, r.size.width);
    const CGFloat height = std::min(image.height, r.size.height);
    return CGRectMake(blockX(r, block), blockY(r, height), width, height);
}

CGRect UIButton::titleRectForContentRect(CGRect contentRect) const {
    const CGSize title = titleSize();
    // Only the width is tested, so any title with width gets a frame.
    if (title.width <= 0) return CGRect{};
    const CGRect r = UIEdgeInsetsInsetRect(contentRect, m_titleInsets);
    // The image's width is reserved first and the title gets what is left, never less than zero.
    const CGFloat image = std::min(imageSize().width, r.size.width);
    const CGFloat width = std::min(title.width, std::max<CGFloat>(0, r.size.width - image));
    const CGFloat height = std::min(title.height, r.size.height);
    // The title starts right after the image in the same block: continuing the example, 15 + 20 =
    // 35. Each rectangle is inset by its own edge insets, so title and image insets move them
    // independently.
    return CGRectMake(blockX(r, image + width) + image, blockY(r, height), width, height);
}

void UIButton::layoutSubviews() {
    UIControl::layoutSubviews();
    const CGRect b = bounds();
    m_backgroundView->setFrame(backgroundRectForBounds(b));
    const CGRect content = contentRectForBounds(b);
    m_imageView->setFrame(imageRectForContentRect(content));
    m_titleLabel->setFrame(titleRectForContentRect(content));
}

CGSize UIButton::sizeThatFits(CGSize) const {
    // The argument is ignored. A 50 by 18 title, a 20 by 20 image and content insets of 5 all
    // round give 80 by 30.
    const CGSize title = titleSize();
    const CGSize image = imageSize();
    CGSize size{title.width + image.width, std::max(title.height, image.height)};
    // A background image can only enlarge the size; the title and image edge insets are not
    // counted.
    if (const auto bg = currentBackgroundImage()) {
        size.width = std::max(size.width, bg->size().width);
        size.height = std::max(size.height, bg->size().height);
    }
    size.width += m_contentInsets.left + m_contentInsets.right;
    size.height += m_contentInsets.top + m_contentInsets.bottom;
    return size;
}

CGSize UIButton::intrinsicContentSize() const {
    return sizeThatFits(CGSizeZero);
}
