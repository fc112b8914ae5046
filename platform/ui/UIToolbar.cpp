/*
 * Builds and lays out a toolbar's row of item views from its bar button items. setItems turns each
 * item into a view (its custom view, a tinted button wired to the item's tap, or nothing for a
 * space) and marks layout as needed. layoutSubviews then measures every item with naturalWidth,
 * splits the leftover width among flexible spaces and caches one frame per item in m_frames. The
 * frame and tap queries read that cache and the item list by the same index. A background image
 * view is kept beneath the items and shown only while a bottom-position image exists.
 */
#include "UIToolbar.h"

#include <algorithm>

#include "TextMeasure.h"
#include "UIButton.h"
#include "UIColor.h"
#include "UIFont.h"
#include "UIImageView.h"

namespace {
constexpr CGFloat kButtonHeight = 30;
constexpr CGFloat kTitlePadding = 8;
}  // namespace

// A zero height gets the standard 44-point height; the width and origin are kept.
UIToolbar::UIToolbar(CGRect frame) : UIView(frame) {
    if (frame.size.height == 0) {
        CGRect f = frame;
        f.size.height = kHeight;
        setFrame(f);
    }
    setBackgroundColor(UIColor::colorWithWhite(0.97, 1));
    // Added before any item view, so it stays below every item added later by setItems.
    m_backgroundView = std::make_shared<UIImageView>();
    m_backgroundView->setUserInteractionEnabled(false);
    m_backgroundView->setHidden(true);
    addSubview(m_backgroundView);
}

UIToolbar::~UIToolbar() = default;

// The animated flag is ignored. The old item views are removed only while this toolbar is still
// their superview, so a custom view moved elsewhere is left where it is.
void UIToolbar::setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool) {
    for (auto& view : m_itemViews)
        if (view && view->superview() == this) view->removeFromSuperview();
    m_items = std::move(items);
    m_itemViews.clear();
    // m_itemViews gets exactly one entry per item, null for spaces, so its indices match m_items
    // and m_frames.
    for (const auto& item : m_items) {
        std::shared_ptr<UIView> view;
        if (item->customView()) {
            view = item->customView();
        } else if (!item->isSpace()) {
            auto button = UIButton::buttonWithType(UIButtonType::Custom);
            button->setTitle(item->title(), UIControlStateNormal);
            button->setTitleColor(UIColor::colorWithRed(0, 0.48, 1, 1), UIControlStateNormal);
            button->setEnabled(item->isEnabled());
            // The button's action holds the item weakly, so the button does not keep the item
            // alive; a tap after the item is gone does nothing.
            std::weak_ptr<UIBarButtonItem> weak = item;
            button->addTarget(this,
                              {"itemTapped",
                               [weak](UIControl&, UIEvent*) {
                                   if (auto i = weak.lock()) i->tap();
                               }},
                              UIControlEventTouchUpInside);
            view = button;
        }
        if (view) addSubview(view);
        m_itemViews.push_back(view);
    }
    setNeedsLayout();
}

std::shared_ptr<UIImage> UIToolbar::backgroundImage(UIToolbarPosition position,
                                                    UIBarMetrics metrics) const {
    // An exact position-and-metrics match wins; otherwise the Any position with the same metrics
    // serves as the fallback.
    auto it = m_backgrounds.find({static_cast<int>(position), static_cast<int>(metrics)});
    if (it == m_backgrounds.end() && position != UIToolbarPosition::Any)
        it = m_backgrounds.find(
            {static_cast<int>(UIToolbarPosition::Any), static_cast<int>(metrics)});
    return it == m_backgrounds.end() ? nullptr : it->second;
}

void UIToolbar::setBackgroundImage(std::shared_ptr<UIImage> image, UIToolbarPosition position,
                                   UIBarMetrics metrics) {
    const std::pair<int, int> key{static_cast<int>(position), static_cast<int>(metrics)};
    // Passing no image removes the entry, so later lookups fall back to Any or return none.
    if (image)
        m_backgrounds[key] = std::move(image);
    else
        m_backgrounds.erase(key);
    setNeedsLayout();
}

CGFloat UIToolbar::naturalWidth(const UIBarButtonItem& item) const {
    if (item.customView()) return item.customView()->frame().size.width;
    // Checked before the explicit width, so a flexible space's own width never counts; layout
    // gives it a share instead.
    if (item.systemItem() == UIBarButtonSystemItem::FlexibleSpace) return 0;
    if (item.width() > 0 || item.isSpace()) return item.width();
    // A title is measured in the default system font, plus 8 points of padding each side, and at
    // least 30: a title 40 wide gives 56, one 10 wide gives 26, raised to 30.
    const auto font = UIFont::systemFontOfSize(UIFont::kDefaultPointSize);
    return std::max(kMinimumItemWidth,
                    measureTextLine(item.title(), *font).width + 2 * kTitlePadding);
}

void UIToolbar::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    // Only the Bottom position with Default metrics is shown, falling back to an Any image.
    auto image = backgroundImage(UIToolbarPosition::Bottom, UIBarMetrics::Default);
    m_backgroundView->setImage(image);
    m_backgroundView->setHidden(!image);
    m_backgroundView->setFrame(b);

    m_frames.assign(m_items.size(), CGRectZero);
    CGFloat used = 2 * kEdgeMargin;
    size_t flexible = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        used += naturalWidth(*m_items[i]);
        if (i > 0) used += kItemSpacing;
        if (m_items[i]->systemItem() == UIBarButtonSystemItem::FlexibleSpace) ++flexible;
    }
    // Example: width 320 with a 56-point button, a flexible space and another 56-point button:
    // used = 24 + 56 + 56 + 2 × 10 = 156, so the space gets 164. The items sit at x = 12, 78 and
    // 252, and the last ends 12 points from the edge. When used exceeds the width, the share is 0.
    const CGFloat share =
        flexible > 0 ? std::max<CGFloat>(0, b.size.width - used) / static_cast<CGFloat>(flexible)
                     : 0;
    CGFloat x = kEdgeMargin;
    for (size_t i = 0; i < m_items.size(); ++i) {
        const auto& item = *m_items[i];
        const bool flex = item.systemItem() == UIBarButtonSystemItem::FlexibleSpace;
        const CGFloat width = flex ? share : naturalWidth(item);
        CGFloat height = kButtonHeight;
        if (item.customView()) height = item.customView()->frame().size.height;
        // Spaces get zero height; every item is centred vertically in the bounds.
        if (item.isSpace()) height = 0;
        m_frames[i] = CGRectMake(x, (b.size.height - height) / 2, width, height);
        if (m_itemViews[i]) m_itemViews[i]->setFrame(m_frames[i]);
        x += width + kItemSpacing;
    }
}

CGRect UIToolbar::frameForItemAtIndex(size_t index) {
    layoutIfNeeded();
    // Lays out directly when the cached frames do not match the item count, so a fresh item list
    // always gets its frames.
    if (m_frames.size() != m_items.size()) layoutSubviews();
    return index < m_frames.size() ? m_frames[index] : CGRectZero;
}

bool UIToolbar::tapItemAtIndex(size_t index) {
    if (index >= m_items.size()) return false;
    // A copy of the pointer keeps the item alive while its action runs, even if that action
    // replaces the toolbar's items.
    auto item = m_items[index];
    return item->tap();
}
