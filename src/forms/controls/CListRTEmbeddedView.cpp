/*
 * Builds and lays out the list's editing pop-up: a translucent dim view over the whole bounds, and
 * a title-frame panel holding a content area with a scroll view for the page's controls and a
 * confirm button under it. setContentView fills the scroll view and calls adjustFrame, which sizes
 * the panel to the content (height capped at m_maxContentViewH) and centres it. setDicData then
 * copies the row's parameter values into the controls by key. The show and hide calls slide the
 * panel while the dim fades; the keyboard handlers move or shrink the panel and restore it through
 * adjustFrame. The content view is held only weakly.
 */
#include "CListRTEmbeddedView.h"

#include <algorithm>

#include "CALayer.h"
#include "CListRTRowKeys.h"
#include "Keyboard.h"
#include "UIButtonExtend.h"
#include "UIColorExtend.h"
#include "UIDevice.h"
#include "UIFont.h"
#include "UINotifications.h"
#include "UIScreen.h"

namespace {

constexpr uint32_t kListRTEmbeddedDimColor = 0xECF0F1;
constexpr uint32_t kListRTEmbeddedButtonColor = 0x3498DB;

CGFloat listRTEmbeddedTitleHeight() {
    return CListRTEmbeddedTitleFrameView::kTitleHeight;
}

}  // namespace

CListRTEmbeddedView::CListRTEmbeddedView(CGRect frame) : UIView(frame) {
    const CGRect b = bounds();
    m_bgView = std::make_shared<UIView>(b);
    m_bgView->setBackgroundColor(UIColorExtend::colorWithHex(kListRTEmbeddedDimColor, 0.9));
    addSubview(m_bgView);
    m_titleFrameView = std::make_shared<CListRTEmbeddedTitleFrameView>(b);
    addSubview(m_titleFrameView);
    // Example: a screen 568 high caps the scroll area at 408.
    m_maxContentViewH = UIScreen::mainScreen()->bounds().size.height - kScreenMargin;
    m_contentFrameView = std::make_shared<UIView>(b);
    m_titleFrameView->addSubview(m_contentFrameView);
    setBackgroundColor(UIColor::clearColor());

    // The button and the scroll view get real frames only in adjustFrame.
    m_confirmBtn = UIButton::buttonWithType(UIButtonType::Custom);
    m_confirmBtn->titleLabel()->setFont(UIFont::boldSystemFontOfSize(16));
    m_confirmBtn->layer()->setCornerRadius(1.5);
    m_confirmBtn->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    m_confirmBtn->setTitleColor(UIColor::lightGrayColor(), UIControlStateHighlighted);
    m_confirmBtn->setBackgroundColor(UIColorExtend::colorWithHex(kListRTEmbeddedButtonColor));
    m_confirmBtn->setTitle(kConfirmTitle, UIControlStateNormal);
    m_contentFrameView->addSubview(m_confirmBtn);

    m_scrollView = std::make_shared<UIScrollView>(b);
    m_scrollView->setShowsVerticalScrollIndicator(false);
    m_contentFrameView->addSubview(m_scrollView);
}

void CListRTEmbeddedView::addConfirmBtnTarget(const void* target, UIControlAction action,
                                              unsigned events) {
    m_confirmBtn->addTarget(target, std::move(action), events);
}

void CListRTEmbeddedView::setContentView(const std::shared_ptr<CViewRT>& view) {
    m_contentView = view;
    if (view) {
        const CGSize size = view->frame().size;
        // Moves the content to the scroll view's origin and keeps its size.
        view->setFrame(CGRectMake(0, 0, size.width, size.height));
    }
    // Iterates over a copy of the list, because each removal changes the scroll view's own
    // subviews.
    for (const auto& sub : std::vector<std::shared_ptr<UIView>>(m_scrollView->subviews()))
        sub->removeFromSuperview();
    if (view) {
        m_scrollView->addSubview(view);
        m_scrollView->setContentSize(view->frame().size);
    }
    adjustFrame();
}

void CListRTEmbeddedView::adjustFrame() {
    const auto view = m_contentView.lock();
    const CGSize content = view ? view->frame().size : CGSizeZero;
    // Example: content 300x500 in bounds 320x568 with a cap of 408 gives h 408, a panel at x 10, y
    // 35 ((568 - 408 - 90) / 2), 498 high, a scroll view 300x408, and a button at y 408, 280 wide.
    const CGFloat h = std::min(content.height, m_maxContentViewH);
    const CGSize mine = bounds().size;
    m_titleFrameView->setFrame(CGRectMake((mine.width - content.width) / 2,
                                          (mine.height - h - kPanelExtraHeight) / 2, content.width,
                                          h + kPanelExtraHeight));
    // The content area sits under the title bar, tall enough for the scroll view and the button.
    m_contentFrameView->setFrame(CGRectMake(0, listRTEmbeddedTitleHeight(),
                                            m_titleFrameView->frame().size.width,
                                            h + listRTEmbeddedTitleHeight()));
    m_scrollView->setFrame(CGRectMake(0, 0, content.width, h));
    m_confirmBtn->setFrame(CGRectMake(10, CGRectGetMaxY(m_scrollView->frame()),
                                      m_scrollView->frame().size.width - 20, kButtonHeight));
}

void CListRTEmbeddedView::setDicData(const CRTRowDictionaryPtr& row) {
    m_row = row;
    const auto view = m_contentView.lock();
    // With no row, or no parameters dictionary in it, every control keeps what it shows.
    const Dictionary* values = row ? row->dictionary(listrowkey::kParameters) : nullptr;
    if (view && values) {
        view->enumRichTextCtrl([values](const std::shared_ptr<CRichTextCtrl>& ctrl, bool&) {
            const auto key = ctrl->m_att()->m_szKey();
            // Controls without a key are skipped.
            if (!key || key->empty()) return;
            // A control whose key the row lacks keeps what it shows.
            if (const Value* value = values->find(*key)) ctrl->SetText(value->stringValue(), 0);
        });
    }
    // Scrolls back to the top with animation.
    m_scrollView->setContentOffset(CGPointZero, true);
}

void CListRTEmbeddedView::setTitle(const std::string& title) {
    m_titleFrameView->setTitle(title);
}

void CListRTEmbeddedView::showContentViewComplete(const std::function<void()>& complete) {
    const CGRect place = m_titleFrameView->frame();
    // Keeps the panel's size and y from adjustFrame and starts it just past the right edge; it
    // then slides back to the centre x worked out from the bounds.
    m_titleFrameView->setFrame(
        CGRectMake(bounds().size.width, place.origin.y, place.size.width, place.size.height));
    m_bgView->setAlpha(0);
    const auto panel = m_titleFrameView;
    const auto background = m_bgView;
    const CGFloat centreX = (bounds().size.width - place.size.width) / 2;
    // The blocks hold their own references to the panel and the dim view, so they do not reach
    // back through this view.
    UIView::animateWithDuration(
        kAnimationDuration,
        [panel, background, place, centreX] {
            background->setAlpha(1);
            panel->setFrame(
                CGRectMake(centreX, place.origin.y, place.size.width, place.size.height));
        },
        [complete](bool) {
            if (complete) complete();
        });
}

void CListRTEmbeddedView::hideContentViewComplete(const std::function<void()>& complete) {
    const auto panel = m_titleFrameView;
    const auto background = m_bgView;
    // Slides the panel to x = -width, fully off the left side; the next show moves it back in from
    // the right.
    const CGRect place = panel->frame();
    UIView::animateWithDuration(
        kAnimationDuration,
        [panel, background, place] {
            background->setAlpha(0);
            panel->setFrame(
                CGRectMake(-place.size.width, place.origin.y, place.size.width, place.size.height));
        },
        [complete](bool) {
            if (complete) complete();
        });
}

void CListRTEmbeddedView::keyboardWillShowWithNoti(const Notification& noti, UIView* targetView) {
    const Value* end = noti.userInfo.find(UIKeyboardFrameEndUserInfoKey);
    if (!end) return;
    CGRect keyboard = keyboardFrameFromValue(*end);
    CGFloat top = 20;
    // Below system version 7 the keyboard frame is lifted 20 points and no top band is kept; from
    // 7 on, 20 points at the top stay clear.
    if (Value(UIDevice::currentDevice()->systemVersion()).doubleValue() < 7) {
        keyboard.origin.y -= 20;
        top = 0;
    }
    const auto panel = m_titleFrameView;
    const auto area = m_contentFrameView;
    const auto scroll = m_scrollView;
    const auto button = m_confirmBtn;
    const CGFloat height = bounds().size.height;
    UIView::animateWithDuration(kAnimationDuration, [=] {
        CGRect f = panel->frame();
        // Example: height 568, top 20, keyboard 216 high at y 352. A panel 300 high fits (516 <
        // 528) and moves to y 42, so its bottom sits 10 above the keyboard. A panel 400 high does
        // not fit, so it is pinned at y 30, the content area shrinks to 272, the scroll view to
        // 232, and the button goes just below the scroll view.
        if (keyboard.size.height + f.size.height < height - top - 20) {
            f.origin.y = keyboard.origin.y - 10 - f.size.height;
            panel->setFrame(f);
            return;
        }
        f.origin.y = top + 10;
        panel->setFrame(f);
        CGRect a = area->frame();
        a.size.height = keyboard.origin.y - top - 20 - listRTEmbeddedTitleHeight();
        area->setFrame(a);
        CGRect s = scroll->frame();
        s.size.height = a.size.height - kButtonHeight;
        scroll->setFrame(s);
        button->setFrame(CGRectMake(10, CGRectGetMaxY(s), s.size.width - 20, kButtonHeight));
    });
    // Scrolls the edited control into view, with its bounds converted into scroll-view
    // coordinates.
    if (targetView) {
        m_scrollView->scrollRectToVisible(
            targetView->convertRectToView(targetView->bounds(), m_scrollView.get()), true);
    }
}

void CListRTEmbeddedView::keyboardWillHideWithNoti(const Notification& /*noti*/) {
    // After a scroll, the scroll view takes back its full size at once, before the animated
    // re-layout.
    if (m_scrollView->contentOffset().y > 0) {
        const auto view = m_contentView.lock();
        const CGSize content = view ? view->frame().size : CGSizeZero;
        m_scrollView->setFrame(
            CGRectMake(0, 0, content.width, std::min(content.height, m_maxContentViewH)));
    }
    // A weak pointer keeps the animation from holding the view. shared_from_this needs the view to
    // be owned by a shared_ptr.
    std::weak_ptr<CListRTEmbeddedView> weakSelf =
        std::static_pointer_cast<CListRTEmbeddedView>(shared_from_this());
    UIView::animateWithDuration(kAnimationDuration, [weakSelf] {
        // adjustFrame restores every size the keyboard handler changed and centres the panel
        // again.
        if (auto self = weakSelf.lock()) self->adjustFrame();
    });
}
