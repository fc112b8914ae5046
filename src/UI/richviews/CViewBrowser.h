#pragma once
// A black, paging surface of zoomable image pages. Every page is built at once when the
// browser reloads and kept by its index; deleting a page closes the gap by moving the later
// pages left. The delegate makes the pages and hears which page comes into and leaves view.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "CViewBrowserCell.h"
#include "UIGestureRecognizer.h"
#include "UIInterfaceOrientation.h"

class CViewBrowser;

class CViewBrowserDelegate {
public:
    virtual ~CViewBrowserDelegate() = default;
    virtual int numberOfViews(CViewBrowser& browser) = 0;
    // A new page view for the index.
    virtual std::shared_ptr<CViewBrowserCell> viewBrowserCellViewAtIndex(CViewBrowser& browser,
                                                                         int index) = 0;
    // A page came into view (also after reloading, selecting and deleting).
    virtual void viewBrowserDidShowViewAtIndex(CViewBrowser& browser, int index) = 0;
    // The page that was in view left it.
    virtual void viewBrowserDidHideViewAtIndex(CViewBrowser& browser, int index) = 0;
    // The page in view was tapped.
    virtual void viewBrowserClickViewAtIndex(CViewBrowser& browser, int index) = 0;
    // The user paged to a new page.
    virtual void viewBrowserDidScrollToNewIndex(CViewBrowser& browser, int index) = 0;
};

class CViewBrowser : public UIView {
public:
    using SortFunction = std::function<bool(unsigned, unsigned)>;

    explicit CViewBrowser(CGRect frame = CGRect{});
    ~CViewBrowser() override;

    std::string className() const override { return "CViewBrowser"; }

    const std::shared_ptr<UIScrollView>& scrollView() const { return m_scrollView; }
    unsigned currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(unsigned index) { m_currentIndex = index; }
    const std::weak_ptr<CViewBrowserDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CViewBrowserDelegate> delegate) {
        m_delegate = std::move(delegate);
    }
    // Every page, by index.
    const std::map<unsigned, std::shared_ptr<CViewBrowserCell>>& dicCellIndex() const {
        return m_dicCellIndex;
    }
    // The page of the index, or none.
    std::shared_ptr<CViewBrowserCell> cellAtIndex(unsigned index) const;

    void reloadView();
    void reloadCellViewAtIndex(int index);
    void deleteCellAtIndex(int index);
    void selectCellAtIndex(int index);
    // Lays the pages out for the orientation: the screen's size, turned in landscape.
    void resetViewContentLocation(UIInterfaceOrientation orientation);
    void tapGestureResponse(UIGestureRecognizer& recognizer);
    void enableActivityIndicatorAtIndex(int index);
    void disableActivityIndicatorAtIndex(int index);
    // The page takes the natural size and the image and lays itself out again.
    void updateCellAtIndex(int index, std::shared_ptr<UIImage> image, CGSize originalSize);

    void scrollViewDidScroll(UIScrollView& scrollView);
    void scrollViewDidEndDecelerating(UIScrollView& scrollView);

private:
    class Paging;
    // The whole part of the offset over the page width, within the pages.
    unsigned indexAtOffset() const;

    std::shared_ptr<UIScrollView> m_scrollView;
    unsigned m_currentIndex = 0;
    std::weak_ptr<CViewBrowserDelegate> m_delegate;
    std::map<unsigned, std::shared_ptr<CViewBrowserCell>> m_dicCellIndex;
    SortFunction m_sortFun;
    std::shared_ptr<Paging> m_paging;
};
