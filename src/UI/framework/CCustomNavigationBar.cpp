/*
 * Builds the custom navigation bar in three layers. The bar holds a background image view and a
 * container, the container holds one item view per item, and each item view holds up to three
 * holder views, one per content position. Items create their contents on first read. When a
 * content changes its view, width, title or enabled state, it calls back into the item view
 * through the delegate methods; these reposition the matching holder and run the centre squeeze
 * again. An item reaches its view only through a weak reference, while the view shares ownership
 * of the item, and each holder of its content.
 */
#include "CCustomNavigationBar.h"

#include <algorithm>
#include <typeinfo>

#include "CCustomButtonEx.h"
#include "CUIStyleSkinManager.h"
#include "CViewBaseViewController.h"
#include "NSStringExtend.h"
#include "UIButton.h"
#include "UIDevice.h"
#include "UIFont.h"
#include "UIImageExtend.h"
#include "UILabel.h"

namespace {

// The bar's y when it sits directly under the status bar, and how far the background reaches up
// under it.
constexpr CGFloat kStatusBarHeight = 20;
constexpr CGFloat kCenterTitleFontSize = 17;
// A right text button is never narrower.
constexpr CGFloat kMinTextButtonWidth = 48;

// The skin's title colour, or white when there is no skin or it has no colour.
std::shared_ptr<UIColor> skinTitleColor() {
    auto skin = CUIStyleSkinManager::getNavigationBarStyleSkin();
    return skin && skin->titleColor() ? skin->titleColor() : UIColor::whiteColor();
}

void setWidth(UIView& view, CGFloat width) {
    CGRect f = view.frame();
    f.size.width = width;
    view.setFrame(f);
}

}  // namespace

// --- CCustomNavigationBarItem -----------------------------------------------------------------

const CCustomNavigationBarItem::ContentPtr& CCustomNavigationBarItem::slot(ContentPtr& content,
                                                                           int32_t position) {
    // The first read creates the content and stores it in the slot; later reads return the same
    // object.
    if (!content) content = getNewItemContent(position);
    return content;
}

const CCustomNavigationBarItem::ContentPtr& CCustomNavigationBarItem::m_leftitemcontent() {
    return slot(m_left, kNavigationBarPositionLeft);
}

const CCustomNavigationBarItem::ContentPtr& CCustomNavigationBarItem::m_centeritemcontent() {
    return slot(m_center, kNavigationBarPositionCenter);
}

const CCustomNavigationBarItem::ContentPtr& CCustomNavigationBarItem::m_rightitemcontent() {
    return slot(m_right, kNavigationBarPositionRight);
}

void CCustomNavigationBarItem::replaceSlot(ContentPtr& content, int32_t position,
                                           const ContentPtr& newContent) {
    // An empty slot is read first, so the new content takes the slot's own position.
    const ContentPtr old = slot(content, position);
    // setNewItemContentWith hands back the old content for an empty new one, so setting none keeps
    // the slot's content.
    content = setNewItemContentWith(old, newContent);
}

void CCustomNavigationBarItem::setM_leftitemcontent(const ContentPtr& content) {
    replaceSlot(m_left, kNavigationBarPositionLeft, content);
}

void CCustomNavigationBarItem::setM_centeritemcontent(const ContentPtr& content) {
    replaceSlot(m_center, kNavigationBarPositionCenter, content);
}

void CCustomNavigationBarItem::setM_rightitemcontent(const ContentPtr& content) {
    replaceSlot(m_right, kNavigationBarPositionRight, content);
}

CCustomNavigationBarItem::ContentPtr CCustomNavigationBarItem::getNewItemContent(
    int32_t position) const {
    auto content = std::make_shared<CCustomNavigationBarItemContent>();
    content->setM_position(position);
    // The delegate is the item view if it still exists; otherwise the weak reference yields none.
    content->setM_delegate(m_contain.lock());
    return content;
}

CCustomNavigationBarItem::ContentPtr CCustomNavigationBarItem::setNewItemContentWith(
    const ContentPtr& oldContent, const ContentPtr& newContent) {
    if (!newContent) return oldContent;
    if (oldContent && oldContent->customview()) oldContent->customview()->removeFromSuperview();
    // Through replaceSlot the old content is never empty, so the new one always takes the slot's
    // position.
    if (oldContent) newContent->setM_position(oldContent->m_position());
    auto view = m_contain.lock();
    newContent->setM_delegate(view);
    // Without a live item view, the content is stored but nothing is shown until a view adopts the
    // item.
    if (view) {
        view->customNavigationBarItemContentModifyCustomViewPosition(
            *newContent, newContent->customview(), newContent->m_position());
    }
    return newContent;
}

void CCustomNavigationBarItem::setM_containview(
    const std::shared_ptr<CCustomerNavigationBarItemView>& view) {
    m_contain = view;
}

// --- CCustomerNavigationBarItemView -------------------------------------------------------------

void CCustomerNavigationBarItemView::setM_item(std::shared_ptr<CCustomNavigationBarItem> item) {
    m_it = std::move(item);
    if (!m_it) return;
    // weak_from_this only works for an item view owned by a shared_ptr. Registering it lets later
    // content changes reach this view.
    m_it->setM_containview(
        std::dynamic_pointer_cast<CCustomerNavigationBarItemView>(weak_from_this().lock()));
    // Each getter creates a missing content. Holders are added centre first, then left, then
    // right, and the centre is squeezed once all three exist.
    createItemContent(m_it->m_centeritemcontent());
    createItemContent(m_it->m_leftitemcontent());
    createItemContent(m_it->m_rightitemcontent());
    fixItemContentWidth();
}

CGSize CCustomerNavigationBarItemView::limitedSize(CGSize size) const {
    const CGRect b = bounds();
    // Example: in an item view 320 wide, a 400-wide view is cut to 310. Its height is capped at
    // the item view's height.
    return CGSizeMake(std::min(b.size.width - 2 * kMargin, size.width),
                      std::min(b.size.height, size.height));
}

void CCustomerNavigationBarItemView::createItemContent(
    const std::shared_ptr<CCustomNavigationBarItemContent>& content) {
    if (!content) return;
    content->setM_delegate(
        std::dynamic_pointer_cast<CCustomerNavigationBarItemView>(weak_from_this().lock()));
    const CGFloat W = bounds().size.width;
    const CGFloat H = bounds().size.height;
    const int32_t position = content->m_position();

    std::shared_ptr<UIView> shown = content->customview();
    // A centre with no custom view but a title gets a bold 17-point label, sized to the measured
    // title.
    if (!shown && position == kNavigationBarPositionCenter && content->m_szTitle()) {
        auto label = std::make_shared<UILabel>(CGRect{});
        auto font = UIFont::boldSystemFontOfSize(kCenterTitleFontSize);
        label->setText(*content->m_szTitle());
        label->setFont(font);
        label->setBackgroundColor(UIColor::clearColor());
        label->setTextAlignment(NSTextAlignment::Center);
        label->setTextColor(skinTitleColor());
        const CGSize s = NSStringExtend::stringSizeWithFont(*content->m_szTitle(), font);
        label->setFrame(CGRectMake(0, 0, s.width, s.height));
        shown = label;
    }
    // A left or right content without a view, or a centre with neither view nor title, gets no
    // holder.
    if (!shown) return;

    const CGSize size = limitedSize(shown->frame().size);
    shown->setFrame(CGRectMake(0, 0, size.width, size.height));
    // The holder matches the limited view size, with the view at its origin.
    auto holder = std::make_shared<CCustomNavigationBarItemContentView>(shown->frame());
    holder->setM_content(content);
    // The holder follows the content's enabled flag, so a disabled content's view gets no touches.
    holder->setUserInteractionEnabled(content->m_bEnable());
    holder->addSubview(shown);
    switch (position) {
        case kNavigationBarPositionLeft:
            // 5 points from the left edge, centred vertically. Example: H 44 and a view 30 high
            // give y 7.
            holder->setFrame(CGRectMake(kMargin, H / 2 - size.height / 2, size.width, size.height));
            break;
        case kNavigationBarPositionRight:
            holder->setFrame(CGRectMake(W - kMargin - size.width, H / 2 - size.height / 2,
                                        size.width, size.height));
            break;
        default:
            // The centre holder clips, so a squeezed holder cuts off the overflow of its view.
            holder->setClipsToBounds(true);
            holder->setCenter(CGPointMake(W / 2, H / 2));
            break;
    }
    addSubview(holder);
}

CCustomNavigationBarItemContentView* CCustomerNavigationBarItemView::holderAt(
    int32_t position) const {
    // Scans every subview and keeps the last match, so a later holder at the same position wins.
    CCustomNavigationBarItemContentView* found = nullptr;
    for (const auto& sub : subviews()) {
        auto* holder = dynamic_cast<CCustomNavigationBarItemContentView*>(sub.get());
        if (holder && holder->m_content() && holder->m_content()->m_position() == position) {
            found = holder;
        }
    }
    return found;
}

void CCustomerNavigationBarItemView::fixItemContentWidth() {
    auto* center = holderAt(kNavigationBarPositionCenter);
    auto* left = holderAt(kNavigationBarPositionLeft);
    auto* right = holderAt(kNavigationBarPositionRight);
    if (!center || !left || !right) return;
    const CGRect c = center->frame();
    const CGRect l = left->frame();
    const CGRect r = right->frame();
    // Squeezes only when the centre overlaps both sides. Example: left holder 5..55, right
    // 265..315, centre 40..280. The centre becomes x 60 and width 265 − 55 − 10 = 200, ending 5
    // clear of each side.
    if (CGRectGetMinX(c) <= CGRectGetMaxX(l) && CGRectGetMaxX(c) >= CGRectGetMinX(r)) {
        center->setFrame(CGRectMake(CGRectGetMaxX(l) + kMargin, c.origin.y,
                                    CGRectGetMinX(r) - CGRectGetMaxX(l) - 2 * kMargin,
                                    c.size.height));
        // The shown view, the holder's first subview, is stretched to the narrowed holder.
        if (!center->subviews().empty()) center->subviews().front()->setFrame(center->bounds());
    }
}

std::shared_ptr<CCustomNavigationBarItemContent> CCustomerNavigationBarItemView::contentFor(
    CCustomNavigationBarItemContent& content) const {
    // Relies on the content already being owned by a shared_ptr.
    return std::static_pointer_cast<CCustomNavigationBarItemContent>(content.shared_from_this());
}

void CCustomerNavigationBarItemView::customNavigationBarItemContentModifyCustomViewPosition(
    CCustomNavigationBarItemContent& content, const std::shared_ptr<UIView>& view,
    int32_t position) {
    auto* holder = holderAt(position);
    // No holder at that position yet: one is built from the content as for a new item.
    if (!holder) {
        createItemContent(contentFor(content));
        fixItemContentWidth();
        return;
    }
    if (!view) {
        // The content has lost its view, so its holder leaves the item view.
        holder->removeFromSuperview();
        fixItemContentWidth();
        return;
    }
    const CGFloat W = bounds().size.width;
    const CGFloat H = bounds().size.height;
    holder->setM_content(contentFor(content));
    // Iterates over a copy, since removeFromSuperview changes the holder's subview list.
    for (const auto& sub : std::vector<std::shared_ptr<UIView>>(holder->subviews())) {
        sub->removeFromSuperview();
    }
    const CGSize size = limitedSize(view->frame().size);
    view->setFrame(CGRectMake(0, 0, size.width, size.height));
    holder->addSubview(view);
    // The old y is only kept until the holder is recentred vertically below.
    const CGFloat y = holder->frame().origin.y;
    switch (position) {
        case kNavigationBarPositionRight:
            holder->setFrame(CGRectMake(W - kMargin - size.width, y, size.width, size.height));
            holder->setCenter(CGPointMake(holder->center().x, H / 2));
            break;
        case kNavigationBarPositionLeft:
            holder->setFrame(CGRectMake(kMargin, y, size.width, size.height));
            holder->setCenter(CGPointMake(holder->center().x, H / 2));
            break;
        default:
            holder->setFrame(CGRectMake(0, 0, size.width, size.height));
            holder->setCenter(CGPointMake(W / 2, H / 2));
            break;
    }
    fixItemContentWidth();
}

void CCustomerNavigationBarItemView::customNavigationBarItemContentModifyCustomViewWithWidth(
    CCustomNavigationBarItemContent& content, const std::shared_ptr<UIView>& view, CGFloat width) {
    // Without a holder at the content's position, the width change is ignored.
    auto* holder = holderAt(content.m_position());
    if (!holder) return;
    const CGFloat W = bounds().size.width;
    if (view) setWidth(*view, width);
    setWidth(*holder, width);
    CGRect f = holder->frame();
    switch (content.m_position()) {
        case kNavigationBarPositionRight:
            // A right holder stays 5 points from the right edge and grows leftward.
            f.origin.x = W - kMargin - width;
            holder->setFrame(f);
            break;
        case kNavigationBarPositionLeft:
            f.origin.x = kMargin;
            holder->setFrame(f);
            break;
        default:
            // A centre holder keeps its y and is recentred horizontally in the item view.
            holder->setCenter(CGPointMake(W / 2, holder->center().y));
            break;
    }
    fixItemContentWidth();
}

void CCustomerNavigationBarItemView::customNavigationBarItemContentModifyTitle(
    CCustomNavigationBarItemContent& content, const std::optional<std::string>& title) {
    const int32_t position = content.m_position();
    auto* holder = holderAt(position);
    // The holder may be missing, for example for a centre that had no title. One is tried from the
    // content; if there is still none, nothing changes.
    if (!holder) {
        createItemContent(contentFor(content));
        holder = holderAt(position);
        if (!holder) return;
    }
    if (holder->subviews().empty()) return;
    UIView* first = holder->subviews().front().get();
    // An absent title is shown as empty text.
    const std::string text = title.value_or("");
    // Only exact types are handled; any other first subview keeps its frame and text.
    if (position == kNavigationBarPositionRight && typeid(*first) == typeid(CCustomButtonEx)) {
        auto* button = static_cast<CCustomButtonEx*>(first);
        // Measured width plus 10, at least 48. Example: a title 30 wide gives 48; one 60 wide
        // gives 70.
        const CGFloat width = std::max(
            NSStringExtend::stringSizeWithFont(text, button->titleLabel()->font()).width + 10,
            kMinTextButtonWidth);
        const CGRect f = holder->frame();
        // The holder keeps its right edge and grows or shrinks leftward.
        holder->setFrame(CGRectMake(CGRectGetMaxX(f) - width, f.origin.y, width, f.size.height));
        button->setFrame(holder->bounds());
        button->setTitle(text, UIControlStateNormal);
    } else if (position == kNavigationBarPositionCenter && typeid(*first) == typeid(UILabel)) {
        auto* label = static_cast<UILabel*>(first);
        label->setText(text);
        const CGFloat width = NSStringExtend::stringSizeWithFont(text, label->font()).width;
        setWidth(*label, width);
        setWidth(*holder, width);
        holder->setCenter(CGPointMake(bounds().size.width / 2, holder->center().y));
    }
}

void CCustomerNavigationBarItemView::customNavigationBarItemContentIsEnableCustomView(
    CCustomNavigationBarItemContent& content, bool enable) {
    // Without a holder at that position, nothing changes.
    if (auto* holder = holderAt(content.m_position())) holder->setUserInteractionEnabled(enable);
}

// --- CCustomNavigationBar ----------------------------------------------------------------------

CCustomNavigationBar::CCustomNavigationBar(CGRect frame) : UIView(frame) {
    setBackgroundColor(UIColor::clearColor());
    const CGRect b = bounds();
    m_background = std::make_shared<UIImageView>(b);
    // The image stretches from its centre. The autoresizing mask keeps the view as large as the
    // bar.
    m_background->setImage(
        UIImageExtend::resizeableCenterImage(UIImage::imageNamed(kBackgroundImageName)));
    m_background->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                      UIViewAutoresizingFlexibleHeight);
    addSubview(m_background);
    // The container matches the bar, sits above the background and holds the item views.
    m_contain = std::make_shared<UIView>(b);
    addSubview(m_contain);
    auto skin = CUIStyleSkinManager::getNavigationBarStyleSkin();
    // A skin's background image replaces the default one.
    if (skin && skin->backgroundImage()) m_background->setImage(skin->backgroundImage());
}

void CCustomNavigationBar::setM_backgroundimage(std::shared_ptr<UIImage> image) {
    m_background->setImage(std::move(image));
}

std::vector<std::shared_ptr<CCustomNavigationBarItem>> CCustomNavigationBar::m_arItem() const {
    std::vector<std::shared_ptr<CCustomNavigationBarItem>> items;
    for (const auto& sub : m_contain->subviews()) {
        // Only item views count, and one without an item is skipped.
        if (auto* view = dynamic_cast<CCustomerNavigationBarItemView*>(sub.get())) {
            if (view->m_item()) items.push_back(view->m_item());
        }
    }
    return items;
}

void CCustomNavigationBar::setM_arItem(
    const std::vector<std::shared_ptr<CCustomNavigationBarItem>>& items) {
    // Iterates over a copy because removals change the list; other subviews of the container stay.
    for (const auto& sub : std::vector<std::shared_ptr<UIView>>(m_contain->subviews())) {
        if (dynamic_cast<CCustomerNavigationBarItemView*>(sub.get())) sub->removeFromSuperview();
    }
    for (const auto& item : items) {
        // Each view gets the container's bounds before setM_item, so its holders are placed
        // against that size.
        auto view = std::make_shared<CCustomerNavigationBarItemView>(m_contain->bounds());
        view->setM_item(item);
        m_contain->addSubview(view);
    }
}

std::shared_ptr<CCustomNavigationBarItem> CCustomNavigationBar::m_topitem() const {
    auto items = m_arItem();
    // The item view added last gives the top item.
    return items.empty() ? nullptr : items.back();
}

void CCustomNavigationBar::didMoveToSuperview() {
    UIView::didMoveToSuperview();
    if (!superview()) return;
    // Continues only when screenOfView finds a screen for the superview.
    if (!screenOfView(superview())) return;
    const CGRect f = frame();
    // Not directly under the status bar: the background fills the bar exactly, undoing any earlier
    // extension.
    if (f.origin.y != kStatusBarHeight) {
        CGRect b = m_background->frame();
        b.origin.y = 0;
        b.size.height = f.size.height;
        m_background->setFrame(b);
        return;
    }
    // Systems before 7 leave the background as it is.
    if (UIDevice::currentDevice()->systemMajorVersion() < 7) return;
    auto skin = CUIStyleSkinManager::getNavigationBarStyleSkin();
    // A skin whose flag is not 1 keeps the background within the bar; without a skin it is
    // extended.
    if (skin && skin->bBackgroundTopAttach() != 1) return;
    // Placed from the bar's own height, not moved from where it is: a bar that enters a
    // screen again keeps its background under the status bar instead of drifting up.
    CGRect b = m_background->frame();
    // Example: a bar 44 high gets a background at y −20 that is 64 high.
    b.origin.y = -kStatusBarHeight;
    b.size.height = f.size.height + kStatusBarHeight;
    m_background->setFrame(b);
}
