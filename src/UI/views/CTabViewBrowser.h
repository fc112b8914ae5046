#pragma once
// A tab strip 36 points high over a horizontally paging area with one page per tab. Pages
// are asked of the delegate when first visited and kept; a tap on a title pages the content,
// a drag of the content slides the highlight, and the page becomes current when the drag's
// deceleration ends.

#include <map>
#include <memory>
#include <vector>

#include "CTabView.h"
#include "OptionalMethods.h"
#include "UIScrollView.h"

class CTabViewBrowser;

enum class CTabViewBrowserDelegateOp { ContentWillMove, WillMoveToIndex, DidMoveToIndex };

class CTabViewBrowserDelegate : public OptionalMethods<CTabViewBrowserDelegateOp> {
public:
    // The page of a tab; none leaves the page empty (and it is asked for again).
    virtual std::shared_ptr<UIView> tabViewBorwserContentViewAtIndex(CTabViewBrowser& browser,
                                                                     unsigned index) = 0;
    // The user starts dragging the pages.
    virtual void tabViewBorwserContentWillMove(CTabViewBrowser& /*browser*/) {}
    // A tab tap is about to change the page.
    virtual void tabViewBorwserWillMoveToIndex(CTabViewBrowser& /*browser*/, unsigned /*index*/) {}
    // A page has become the current one.
    virtual void tabViewBorwserDidMoveToIndex(CTabViewBrowser& /*browser*/, unsigned /*index*/) {}
};

class CTabViewBrowser : public UIView, public CTabViewDelegate, public UIScrollViewDelegate {
public:
    static constexpr CGFloat kTabHeight = 36;

    // Browsers are made by these (the strip and the pages report to the browser).
    static std::shared_ptr<CTabViewBrowser> initWithFrame(CGRect frame);
    static std::shared_ptr<CTabViewBrowser> initWithFrame(
        CGRect frame, const std::vector<std::shared_ptr<CTabItem>>& items);

    explicit CTabViewBrowser(CGRect frame);
    std::string className() const override { return "CTabViewBrowser"; }

    const std::shared_ptr<CTabView>& tabView() const { return m_tabView; }
    const std::shared_ptr<UIScrollView>& scrollView() const { return m_scrollView; }
    std::weak_ptr<CTabViewBrowserDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CTabViewBrowserDelegate> d) { m_delegate = std::move(d); }
    const std::map<unsigned, std::shared_ptr<UIView>>& dicContentView() const { return m_pages; }
    bool moveContentViewInner() const { return m_dragging; }

    void setTabItems(const std::vector<std::shared_ptr<CTabItem>>& items);
    unsigned currentViewIndex() const { return m_tabView->curSelectedIndex(); }
    void moveToViewIndex(unsigned index);
    // Asks the delegate for the page again; the new page replaces the old one.
    void reloadViewAtIndex(unsigned index);
    CGRect contentViewBounds() const { return m_scrollView->bounds(); }
    void disableItemFromIndex(unsigned index);
    void disableScroll() { m_scrollView->setScrollEnabled(false); }
    void enableScroll() { m_scrollView->setScrollEnabled(true); }

    void tabViewWillSelectItemAtIndex(CTabView& tabView, unsigned index) override;
    void tabViewDidSelectItemAtIndex(CTabView& tabView, unsigned index) override;
    void scrollViewWillBeginDragging(UIScrollView& scrollView) override;
    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(UIScrollView& scrollView) override;

private:
    void moveContentViewToIndex(unsigned index);
    void loadContentViewAtIndex(unsigned index);
    CGRect pageFrame(unsigned index) const;

    std::shared_ptr<CTabView> m_tabView;
    std::weak_ptr<CTabViewBrowserDelegate> m_delegate;
    std::shared_ptr<UIScrollView> m_scrollView;
    std::map<unsigned, std::shared_ptr<UIView>> m_pages;
    bool m_dragging = false;
};
