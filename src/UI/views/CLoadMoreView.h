#pragma once
// The load-more footer of the lists: a button under the last row that offers more rows
// when the content is pulled up past its end or when it is tapped. It watches nothing by
// itself: the owner feeds it the scroll view's scroll and end-of-drag events.

#include <memory>
#include <string>

#include "UIActivityIndicatorView.h"
#include "UIButton.h"
#include "UILabel.h"
#include "UIScrollView.h"

class CLoadMoreView;

class CLoadMoreViewDelegate {
public:
    virtual ~CLoadMoreViewDelegate() = default;
    // Whether a load runs now (the scroll view is absent when a tap asks).
    virtual bool loadMoreRefreshScrollViewIsLoading(UIScrollView* scrollView) = 0;
    // The user let go with the end of the content pulled up past the threshold.
    virtual void loadMoreRefreshScrollViewDidEndDragging(UIScrollView& scrollView) = 0;
    virtual void loadMoreClick(CLoadMoreView& footer) = 0;
};

class CLoadMoreView : public UIButton {
public:
    static constexpr const char* kTextMore = "更多";
    static constexpr const char* kTextLoadMore = "加载更多";
    static constexpr const char* kTextLoading = "加载中";
    static constexpr const char* kTextNoMore = "无更多数据";
    // How far the end of the content must be pulled past the view's bottom.
    static constexpr CGFloat kPullThreshold = 20;

    CLoadMoreView(CGRect frame, std::weak_ptr<CLoadMoreViewDelegate> delegate);

    std::string className() const override { return "CLoadMoreView"; }

    // Switches the load action on ("更多") or off ("无更多数据": drags and taps do nothing).
    void responseLoadAction(bool on);
    void loadMoreRefreshScrollViewDidScroll(UIScrollView& scrollView);
    void loadMoreRefreshScrollViewDidEndDragging(UIScrollView& scrollView);
    void loadMoreRefreshScrollViewDidLoading();
    void loadMoreRefreshScrollViewDidFinishLoading();
    // The footer was tapped.
    void loadMoreClick();

    const std::shared_ptr<UILabel>& textLabel() const { return m_textLabel; }
    const std::shared_ptr<UIActivityIndicatorView>& ai() const { return m_ai; }
    bool bLoadMoreAction() const { return m_bLoadMoreAction; }
    const std::weak_ptr<CLoadMoreViewDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CLoadMoreViewDelegate> delegate) {
        m_delegate = std::move(delegate);
    }

private:
    bool delegateIsLoading(UIScrollView* scrollView) const;
    // The end of the content is pulled up past the threshold.
    static bool pulledPastEnd(const UIScrollView& scrollView);
    // The content fills the scroll view at least.
    static bool contentFills(const UIScrollView& scrollView);

    std::shared_ptr<UILabel> m_textLabel;
    std::shared_ptr<UIActivityIndicatorView> m_ai;
    std::weak_ptr<CLoadMoreViewDelegate> m_delegate;
    bool m_bLoadMoreAction = true;
};
