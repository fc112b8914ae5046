/*
 * Keeps one round item button per normal image; while closed only the chosen one is in the
 * superview, at the selector's bottom-right corner. Tapping it opens the selector: the other items
 * are added to the superview, faded in and moved along a column from the selector's top, with
 * their titles shown. Tapping an item while open records its index, sends value-changed if it
 * differs, and closes: every item slides back to the closed spot, the others fade and are removed
 * when the animation ends. frameOfItemAtIndex works out each position from the selector's current
 * frame and the chosen index.
 */
#include "CExtendItemSelector.h"

#include <algorithm>

CExtendItemSelector::CExtendItemSelector(CGRect frame, const Images& normalImages,
                                         const Images& highlightedImages,
                                         const std::vector<std::string>& titles)
    : UIControl(frame), m_iconH(frame.size.height) {
    setItemsWithNormalImages(normalImages, highlightedImages, titles);
}

CExtendItemSelector::~CExtendItemSelector() {
    // The items live in the superview and call back here: they leave with the selector.
    for (const auto& item : m_arItems) {
        item->removeTarget(this, {}, UIControlEventAllEvents);
        item->removeFromSuperview();
    }
}

void CExtendItemSelector::setItemsWithNormalImages(const Images& normalImages,
                                                   const Images& highlightedImages,
                                                   const std::vector<std::string>& titles) {
    for (const auto& item : m_arItems) {
        item->removeTarget(this, {}, UIControlEventAllEvents);
        item->removeFromSuperview();
    }
    m_arItems.clear();
    for (size_t i = 0; i < normalImages.size(); ++i) {
        // A missing highlighted image becomes null and a missing title an empty string.
        auto item = CCircleButton::initWithNormalImage(
            normalImages[i], i < highlightedImages.size() ? highlightedImages[i] : nullptr,
            kItemRadius, i < titles.size() ? titles[i] : std::string(), 0);
        item->addTarget(
            this,
            {"extendSelectorItemClicked:",
             [this](UIControl& sender, UIEvent*) { extendSelectorItemClicked(sender); }},
            UIControlEventTouchUpInside);
        m_arItems.push_back(item);
        // Titles are hidden while closed.
        item->setTitleState(false, false);
        // Framed after push_back: frameOfItemAtIndex reads the item's own size from m_arItems and
        // would use zero for an item not yet in it.
        item->setFrame(frameOfItemAtIndex(static_cast<unsigned>(i), false));
    }
    // The old items are gone from the superview already; this adds the chosen item of the new
    // list, if there is one.
    setCurSelectedIndex(m_curSelectedIndex);
}

CGRect CExtendItemSelector::frameOfItemAtIndex(unsigned index, bool extendState) const {
    const CGRect s = frame();
    const CGSize size = index < m_arItems.size() ? m_arItems[index]->frame().size : CGSizeZero;
    // Right-aligned with the selector's frame in both states.
    const CGFloat x = CGRectGetMaxX(s) - size.width;
    CGFloat y;
    if (extendState && index != m_curSelectedIndex) {
        // The chosen item takes no slot: the others fill slots 1, 2, … in list order.
        const unsigned slot = index < m_curSelectedIndex ? index + 1 : index;
        const CGFloat direction = m_extendDir == 1 ? -1 : 1;
        // With the frame at y 200, icon height 32 and item 1 chosen, opening downwards puts item 0
        // in slot 1 at 242 and item 2 in slot 2 at 284; extendDir 1 gives 158 and 116.
        y = CGRectGetMinY(s) + (m_iconH + kItemGap) * slot * direction;
    } else {
        // Closed items, and the chosen one while open, are bottom-aligned with the frame.
        y = CGRectGetMaxY(s) - size.height;
    }
    return CGRectMake(x, y, size.width, size.height);
}

void CExtendItemSelector::setCurSelectedIndex(unsigned index) {
    if (!m_arItems.empty()) {
        // The old chosen item leaves before the new one joins; an out-of-range index is stored but
        // shows no item.
        if (m_curSelectedIndex < m_arItems.size())
            m_arItems[m_curSelectedIndex]->removeFromSuperview();
        if (index < m_arItems.size() && superview()) superview()->addSubview(m_arItems[index]);
    }
    m_curSelectedIndex = index;
}

void CExtendItemSelector::extend() {
    if (m_bIsExtend) return;
    UIView* parent = superview();
    for (size_t i = 0; i < m_arItems.size(); ++i) {
        // The chosen item is already shown; the others start transparent at their closed frames.
        if (i == m_curSelectedIndex) continue;
        if (parent) parent->addSubview(m_arItems[i]);
        m_arItems[i]->setAlpha(0);
    }
    if (parent && m_curSelectedIndex < m_arItems.size())
        parent->bringSubviewToFront(m_arItems[m_curSelectedIndex].get());
    m_bIsExtend = true;
    std::vector<CGRect> frames;
    for (size_t i = 0; i < m_arItems.size(); ++i)
        frames.push_back(frameOfItemAtIndex(static_cast<unsigned>(i), true));
    // Copied so the animation block holds its own list and frames.
    auto items = m_arItems;
    UIView::animateWithDuration(kAnimationDuration, [items, frames] {
        for (size_t i = 0; i < items.size(); ++i) {
            items[i]->setFrame(frames[i]);
            items[i]->setAlpha(1);
        }
    });
    // The titles come in along with the movement.
    for (const auto& item : items) item->setTitleState(true, true);
}

void CExtendItemSelector::shrink() {
    if (!m_bIsExtend) return;
    m_bIsExtend = false;
    UIView* parent = superview();
    if (parent && m_curSelectedIndex < m_arItems.size())
        parent->bringSubviewToFront(m_arItems[m_curSelectedIndex].get());
    std::vector<CGRect> frames;
    for (size_t i = 0; i < m_arItems.size(); ++i)
        frames.push_back(frameOfItemAtIndex(static_cast<unsigned>(i), false));
    auto items = m_arItems;
    // Captured so the block keeps the chosen item opaque while the others fade.
    const unsigned chosen = m_curSelectedIndex;
    UIView::animateWithDuration(
        kAnimationDuration,
        [items, frames, chosen] {
            for (size_t i = 0; i < items.size(); ++i) {
                items[i]->setFrame(frames[i]);
                if (i != chosen) items[i]->setAlpha(0);
            }
        },
        [weakSelf = weak_from_this()](bool) {
            auto self = std::static_pointer_cast<CExtendItemSelector>(weakSelf.lock());
            // Opened again before the end: the items stay.
            if (!self || self->m_bIsExtend) return;
            for (size_t i = 0; i < self->m_arItems.size(); ++i)
                if (i != self->m_curSelectedIndex) self->m_arItems[i]->removeFromSuperview();
        });
    for (const auto& item : items) item->setTitleState(false, true);
}

void CExtendItemSelector::extendSelectorItemClicked(UIControl& sender) {
    if (m_bIsExtend) {
        auto it = std::find_if(m_arItems.begin(), m_arItems.end(),
                               [&](const auto& item) { return item.get() == &sender; });
        if (it != m_arItems.end()) {
            const auto index = static_cast<unsigned>(it - m_arItems.begin());
            // Tapping the chosen item only closes, with no value-changed.
            if (index != m_curSelectedIndex) {
                m_curSelectedIndex = index;
                sendActionsForControlEvents(UIControlEventValueChanged);
            }
        }
        shrink();
    } else {
        // While closed only the chosen item is on screen, so this tap just opens the selector.
        sendActionsForControlEvents(UIControlEventTouchUpInside);
        extend();
    }
}

void CExtendItemSelector::setFrame(CGRect frame) {
    const CGPoint old = this->frame().origin;
    UIControl::setFrame(frame);
    const CGFloat dx = frame.origin.x - old.x, dy = frame.origin.y - old.y;
    // Every item moves by the change of origin, open or closed.
    for (const auto& item : m_arItems) item->setFrame(CGRectOffset(item->frame(), dx, dy));
}

void CExtendItemSelector::didMoveToSuperview() {
    UIControl::didMoveToSuperview();
    if (UIView* parent = superview()) {
        // Only the chosen item joins a new superview; leaving takes every item out.
        if (m_curSelectedIndex < m_arItems.size())
            parent->addSubview(m_arItems[m_curSelectedIndex]);
    } else {
        for (const auto& item : m_arItems) item->removeFromSuperview();
    }
}
