#pragma once
// The embedded editing view of a click list: a pop-up over the whole screen with a dimmed
// background and a panel that holds the list's "div" controls (a CViewRT the page built),
// filled with the tapped row's source values, and a confirm button. The content scrolls in the
// panel when it is taller than the screen less 160. With the keyboard up the panel keeps
// itself and the edited control above the keyboard. There is no cancel: the list closes the
// pop-up through the confirm button. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "CListRTEmbeddedTitleFrameView.h"
#include "CRTRowDictionary.h"
#include "CViewRT.h"
#include "NotificationCenter.h"
#include "UIButton.h"
#include "UIScrollView.h"
#include "UIView.h"

class CListRTEmbeddedView : public UIView {
public:
    static constexpr double kAnimationDuration = 0.25;
    static constexpr CGFloat kButtonHeight = 40;
    // Title bar, the button and the margin under it.
    static constexpr CGFloat kPanelExtraHeight = 90;
    static constexpr CGFloat kScreenMargin = 160;
    static constexpr const char* kConfirmTitle = "确定";

    explicit CListRTEmbeddedView(CGRect frame);
    std::string className() const override { return "CListRTEmbeddedView"; }

    void addConfirmBtnTarget(const void* target, UIControlAction action, unsigned events);
    // Places the content in the scroll view and sizes the panel for it.
    void setContentView(const std::shared_ptr<CViewRT>& view);
    // The row whose source values the content shows and edits; each content control gets the
    // value under its key, and the content scrolls to its top.
    void setDicData(const CRTRowDictionaryPtr& row);
    void setTitle(const std::string& title);
    // Slides the panel in from the right over a fading-in background; then the block.
    void showContentViewComplete(const std::function<void()>& complete);
    // Slides the panel out to the left; then the block.
    void hideContentViewComplete(const std::function<void()>& complete);
    void keyboardWillShowWithNoti(const Notification& noti, UIView* targetView);
    void keyboardWillHideWithNoti(const Notification& noti);
    // Sizes the panel for the content (at most the screen less 160) and centres it.
    void adjustFrame();

    const std::shared_ptr<CViewRT> contentView() const { return m_contentView.lock(); }
    const CRTRowDictionaryPtr& dicData() const { return m_row; }
    const std::shared_ptr<UIView>& bgView() const { return m_bgView; }
    const std::shared_ptr<CListRTEmbeddedTitleFrameView>& titleFrameView() const {
        return m_titleFrameView;
    }
    const std::shared_ptr<UIView>& contentFrameView() const { return m_contentFrameView; }
    const std::shared_ptr<UIButton>& confirmBtn() const { return m_confirmBtn; }
    const std::shared_ptr<UIScrollView>& scrollView() const { return m_scrollView; }
    CGFloat maxContentViewH() const { return m_maxContentViewH; }

private:
    std::weak_ptr<CViewRT> m_contentView;
    CRTRowDictionaryPtr m_row;
    std::shared_ptr<UIView> m_bgView;
    std::shared_ptr<CListRTEmbeddedTitleFrameView> m_titleFrameView;
    std::shared_ptr<UIView> m_contentFrameView;
    std::shared_ptr<UIButton> m_confirmBtn;
    std::shared_ptr<UIScrollView> m_scrollView;
    CGFloat m_maxContentViewH = 0;
};
