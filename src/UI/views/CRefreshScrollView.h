#pragma once
// A scroll view and a screen prepared for pull-to-refresh on free-form content: the slot
// for a refresh header, the delegate protocol and the hooks. Neither makes a header, so a
// screen built on them scrolls its content without refreshing until a subclass adds one.

#include <memory>

#include "CRefreshHeaderView.h"
#include "CViewBaseViewController.h"
#include "OptionalMethods.h"
#include "UIScrollView.h"
#include "Value.h"

class CRefreshScrollView;

enum class CRefreshScrollViewDelegateOp {
    RefreshContent,
    LastUpdateTime,
    DataSourceIsLoading,
    CloseAtOnce,
};

// Every operation is optional: declare the ones answered with setResponds.
class CRefreshScrollViewDelegate : public OptionalMethods<CRefreshScrollViewDelegateOp> {
public:
    virtual void RefreshScrollViewContent(CRefreshScrollView& /*scrollView*/) {}
    // A text or a date for the header's last-update line.
    virtual Value RefreshScrollViewLastUpdateTime(CRefreshScrollView& /*scrollView*/) { return {}; }
    virtual bool ScrollRefreshDataSourceIsLoading(CRefreshScrollView& /*scrollView*/) {
        return false;
    }
    // Whether a refresh ends as soon as it starts.
    virtual bool ScrollRefreshViewCloseAtOnce(CRefreshScrollView& /*scrollView*/) { return false; }
};

class CRefreshScrollView : public UIScrollView, public CRefreshHeaderViewDelegate {
public:
    explicit CRefreshScrollView(CGRect frame = CGRect{}) : UIScrollView(frame) {}

    std::string className() const override { return "CRefreshScrollView"; }

    // Hooks: a subclass that wants a header makes and drives it here.
    virtual void CreateRefreshTipHead() {}
    virtual void CreateRefreshTipHead(bool /*enable*/) {}
    virtual void RefreshScrollViewDidScroll(UIScrollView& /*scrollView*/) {}
    virtual void RefreshScrollViewDidEndDragging(UIScrollView& /*scrollView*/) {}

    const std::weak_ptr<CRefreshScrollViewDelegate>& m_delegate() const { return _delegate; }
    void setM_delegate(std::weak_ptr<CRefreshScrollViewDelegate> delegate) {
        _delegate = std::move(delegate);
    }
    const std::shared_ptr<CRefreshHeaderView>& m_refreshtableheaderview() const {
        return _refreshtableheaderview;
    }
    bool m_bEnablerefreshhead() const { return _bEnablerefreshhead; }
    void setM_bEnablerefreshhead(bool enable) { _bEnablerefreshhead = enable; }

protected:
    std::shared_ptr<CRefreshHeaderView> _refreshtableheaderview;
    bool _bEnablerefreshhead = false;
    std::weak_ptr<CRefreshScrollViewDelegate> _delegate;
};

class CRefreshScrollViewController : public CViewBaseViewController,
                                     public CRefreshScrollViewDelegate,
                                     public UIScrollViewDelegate {
public:
    explicit CRefreshScrollViewController(CGRect frame = CGRect{}, ParamPtr param = nullptr);

    std::string className() const override { return "CRefreshScrollViewController"; }

    // Puts the content scroller over the whole view.
    virtual void CreateRefreshTipHead();
    virtual void CreateRefreshTipHead(bool /*enable*/) {}

    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;
    // Hooks for subclasses.
    virtual void ScrollViewDidScroll(UIScrollView& /*scrollView*/) {}
    virtual void ScrollViewDidEndDragging(UIScrollView& /*scrollView*/, bool /*willDecelerate*/) {}

    void RefreshScrollViewContent(CRefreshScrollView& /*scrollView*/) override {}
    bool ScrollRefreshViewCloseAtOnce(CRefreshScrollView& /*scrollView*/) override {
        return m_bCloseatonce;
    }
    bool ScrollRefreshDataSourceIsLoading(CRefreshScrollView& /*scrollView*/) override {
        return m_bRefreshing;
    }

    const std::shared_ptr<CRefreshScrollView>& scrollView() const { return m_scrollview; }

protected:
    bool m_bRefreshing = false;
    std::shared_ptr<CRefreshScrollView> m_scrollview;
    bool m_bCloseatonce = false;
};
