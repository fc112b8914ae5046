/*
 * The map screen's tool box: three icon buttons and a separator line, showing the list button
 * (type 0), the search button (type 1), or search, list and cancel (type 2). setType passes only
 * real changes to changeType. changeType unhides what the new type shows, then runs layoutForType,
 * directly or animated, to set the frame, button positions and alpha. When that finishes,
 * finishType hides what the type does not show. Each tap tells the weak delegate, and search and
 * cancel then switch between types 2 and 1.
 */
#include "CMapAffairHeadView.h"

#include "UIImage.h"
#include "UIImageExtend.h"

CMapAffairHeadView::CMapAffairHeadView(int32_t type) : UIView(CGRectMake(0, 0, kSide, kSide)) {
    setClipsToBounds(true);
    auto background = std::make_shared<UIImageView>(bounds());
    background->setImage(UIImageExtend::resizeableCenterImage(UIImage::imageNamed("gtv_group_bg")));
    background->setAlpha(0.95);
    background->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                    UIViewAutoresizingFlexibleHeight);
    addSubview(background);
    // Each button is 40 by 40 points, and its accessibility label also names its action. The
    // action calls the given member function on this view.
    auto makeButton = [&](const char* image, const char* label, void (CMapAffairHeadView::*act)()) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(CGRectMake(0, 0, kSide, kSide));
        button->setImage(UIImage::imageNamed(image), UIControlStateNormal);
        button->setAccessibilityLabel(label);
        button->addTarget(
            this, UIControlAction{label, [this, act](UIControl&, UIEvent*) { (this->*act)(); }},
            UIControlEventTouchUpInside);
        addSubview(button);
        return button;
    };
    m_listBtn = makeButton("map_list", "列表", &CMapAffairHeadView::listBtnClicked);
    m_searchBtn = makeButton("map_search", "搜索", &CMapAffairHeadView::searchBtnClicked);
    m_cancelBtn = makeButton("map_cancel", "取消搜索", &CMapAffairHeadView::cancelBtnClicked);
    m_sepLine = std::make_shared<UIImageView>(CGRectMake(-1, 5, 1, 30));
    m_sepLine->setImage(
        UIImageExtend::resizeableCenterImage(UIImage::imageNamed("gtv_cell_sepline")));
    addSubview(m_sepLine);
    // m_type starts at -1, so the first setType always passes its change check.
    setType(type, false);
}

void CMapAffairHeadView::setType(int32_t type, bool animated) {
    if (type == m_type) return;
    changeType(type, animated);
}

// The right edge stays fixed and the view grows leftward. Example: a frame at x 200 with width 40
// (right edge 240) becomes x 119 with width 121 for type 2. In that layout search sits at 0 to 40,
// list at 40 to 80, the line at 80 and cancel at 81 to 121.
void CMapAffairHeadView::layoutForType(int32_t type) {
    const CGFloat right = CGRectGetMaxX(frame());
    const CGFloat width = type == 2 ? 121 : kSide;
    CGRect f = frame();
    f.origin.x = right - width;
    f.size.width = width;
    setFrame(f);
    auto place = [](const std::shared_ptr<UIView>& v, CGFloat x, double alpha) {
        CGRect r = v->frame();
        r.origin.x = x;
        v->setFrame(r);
        v->setAlpha(alpha);
    };
    if (type == 2) {
        place(m_searchBtn, 0, 1);
        place(m_listBtn, 40, 1);
        place(m_cancelBtn, 81, 1);
        place(m_sepLine, 80, 1);
    } else if (type == 1) {
        place(m_listBtn, 0, 0);
        // The cancel button keeps its position and only fades out.
        place(m_cancelBtn, m_cancelBtn->frame().origin.x, 0);
        place(m_searchBtn, 0, 1);
        place(m_sepLine, -1, 0);
    } else {
        place(m_listBtn, 0, 1);
        place(m_cancelBtn, m_cancelBtn->frame().origin.x, 0);
        place(m_searchBtn, 0, 0);
        place(m_sepLine, -1, 0);
    }
}

void CMapAffairHeadView::finishType(int32_t type) {
    m_listBtn->setHidden(type == 1);
    m_cancelBtn->setHidden(type != 2);
    m_searchBtn->setHidden(type == 0);
}

void CMapAffairHeadView::changeType(int32_t type, bool animated) {
    m_type = type;
    // Everything the new type shows is visible while it moves in.
    if (type == 2) {
        m_listBtn->setHidden(false);
        m_cancelBtn->setHidden(false);
        m_searchBtn->setHidden(false);
    } else if (type == 1) {
        m_searchBtn->setHidden(false);
    } else {
        m_listBtn->setHidden(false);
    }
    if (!animated) {
        layoutForType(type);
        finishType(type);
        return;
    }
    // Taps are blocked while the buttons move and are allowed again in the completion block.
    setUserInteractionEnabled(false);
    std::weak_ptr<UIView> weak = std::static_pointer_cast<UIView>(shared_from_this());
    UIView::animateWithDuration(
        kChangeDuration,
        [this, weak, type] {
            // The block uses this directly, so it acts only while the weak reference shows the
            // view still exists.
            if (!weak.expired()) layoutForType(type);
        },
        [this, weak, type](bool) {
            if (weak.expired()) return;
            // If another change started during the animation, that change hides its own buttons,
            // so this one leaves them alone.
            if (m_type == type) finishType(type);
            setUserInteractionEnabled(true);
        });
}

void CMapAffairHeadView::listBtnClicked() {
    // Holds the view alive while the delegate runs.
    auto keep = shared_from_this();
    if (auto d = m_delegate.lock()) d->mapAffairHeadViewListBtnClicked(*this);
}

void CMapAffairHeadView::searchBtnClicked() {
    auto keep = shared_from_this();
    if (auto d = m_delegate.lock()) d->mapAffairHeadViewSearchBtnClicked(*this);
    // The delegate hears the tap before the tool box switches to type 2.
    setType(2, true);
}

void CMapAffairHeadView::cancelBtnClicked() {
    auto keep = shared_from_this();
    if (auto d = m_delegate.lock()) d->mapAffairHeadViewCancelBtnClicked(*this);
    setType(1, true);
}
