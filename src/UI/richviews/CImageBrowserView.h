#pragma once
// A full-screen, horizontally paging browser of zoomable images. It is laid over the key
// window (or a given superview), grows its first image out of a thumbnail below (the
// anchor) and shrinks the current image back into a thumbnail when it closes. A row of
// round toolbar buttons may sit at the bottom and a round back button at the top left; a
// single tap shows or hides them (or, without toolbar, asks to leave).
//
// The browser knows nothing of where its images come from: the delegate gives the count
// and the content of each page, and is asked to close the browser, which it does by
// dismissWithAnchorView. The status bar is hidden while the browser is on screen.
//
// Page updates (reload, insert, delete) expect the delegate's count to include the change
// already; one whose index or count does not fit reloads every page instead.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CCircleButton.h"
#include "CImageAnimatedShowView.h"
#include "CImageBrowserButtonItem.h"
#include "CImageBrowserLayout.h"
#include "CImageBrowserViewCell.h"
#include "CImageBrowserViewCellInfo.h"
#include "OptionalMethods.h"
#include "UICollectionView.h"
#include "UIGestureRecognizer.h"

class CImageBrowserView;

enum class CImageBrowserViewDelegateOp { DidMoveToImageAtIndex, DidClickButtonItemAtIndex };

class CImageBrowserViewDelegate : public OptionalMethods<CImageBrowserViewDelegateOp> {
public:
    // The page count; asked whenever the pages reload.
    virtual unsigned numberOfImagesForImageBrowserView(CImageBrowserView& browser) = 0;
    // The content of a page, asked each time it comes on screen or reloads.
    virtual std::shared_ptr<CImageBrowserViewCellInfo> imageBrowserViewCellInfoAtIndex(
        CImageBrowserView& browser, unsigned index) = 0;
    // The user asked to leave, or the last page was deleted: the delegate dismisses.
    virtual void imageBrowserViewNeedGetBack(CImageBrowserView& browser) = 0;
    // Optional: a swipe came to rest on the page.
    virtual void imageBrowserViewDidMoveToImageAtIndex(CImageBrowserView& /*browser*/,
                                                       unsigned /*index*/) {}
    // Optional: the toolbar button of that position was tapped.
    virtual void imageBrowserViewDidClickButtonItemAtIndex(CImageBrowserView& /*browser*/,
                                                           unsigned /*index*/) {}
};

class CImageBrowserView : public UIView {
public:
    static constexpr const char* kCellIdentifier = "imageCell";
    static constexpr double kButtonsDuration = 0.25;
    static constexpr double kFadeDuration = 0.25;
    static constexpr CGFloat kButtonRadius = 16;
    static constexpr CGFloat kButtonMargin = 15;

    explicit CImageBrowserView(CGRect frame = CGRect{});
    ~CImageBrowserView() override;

    std::string className() const override { return "CImageBrowserView"; }

    bool showBtns() const { return m_showBtns; }
    const std::shared_ptr<UICollectionView>& imageBrowserView() const { return m_imageBrowserView; }
    unsigned curImageIndex() const { return m_curImageIndex; }
    const std::weak_ptr<CImageBrowserViewDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CImageBrowserViewDelegate> delegate) {
        m_delegate = std::move(delegate);
    }
    const std::vector<std::shared_ptr<CImageBrowserButtonItem>>& buttonItems() const {
        return m_buttonItems;
    }
    const std::shared_ptr<CImageAnimatedShowView>& showView() const { return m_showView; }
    const std::shared_ptr<CCircleButton>& backBtn() const { return m_backBtn; }
    const std::vector<std::shared_ptr<CCircleButton>>& optionBtns() const { return m_optionBtns; }
    // The top of the first toolbar button; 0 without toolbar.
    CGFloat buttonTop() const;

    // Replaces the toolbar: buttons spread evenly along the bottom, hidden below it; the back
    // button is hidden exactly when there are none.
    void setButtonItems(std::vector<std::shared_ptr<CImageBrowserButtonItem>> items);
    // Slide the toolbar and back button in or out (0.25 s, or at once); the block hears
    // whether the animation finished.
    void showButtonItemsAnimated(bool animated, std::function<void(bool)> complete);
    void hideButtonItemsAnimated(bool animated, std::function<void(bool)> complete);

    // Touches.
    void backButtonClicked();
    void operationButtonClicked(UIControl& sender);
    virtual void tapGestureResponse(UIGestureRecognizer& recognizer);
    // The page for the index path: a reused page of the browser's cell class set up with the
    // delegate's content. Browsers with their own pages make them here.
    virtual std::shared_ptr<UICollectionViewCell> collectionView(UICollectionView& view,
                                                                 const NSIndexPath& indexPath);

    void reloadImages();
    void didMoveToSuperview() override;
    // The page when it is on screen, else none.
    std::shared_ptr<UIImage> imageAtIndex(unsigned index);
    std::shared_ptr<CImageBrowserViewCell> cellAtIndex(unsigned index);
    void reloadImageAtIndex(unsigned index);
    void insertImageAtIndex(unsigned index);
    void deleteImageAtIndex(unsigned index);

    // Shows the browser over the key window (see the next).
    void showWithAnchorView(UIView* anchorView, std::shared_ptr<UIImage> image, unsigned index,
                            int fillStyle, std::function<void()> complete);
    // Hides the status bar, fills the superview, turns to the page and grows the image out
    // of the anchor (fades in without one); the block runs at the end. Without a superview
    // nothing is shown and the block runs at once.
    void showWithSupperView(UIView* superview, UIView* anchorView, std::shared_ptr<UIImage> image,
                            unsigned index, int fillStyle, std::function<void()> complete);
    // Shows the status bar, hides the toolbar and shrinks the current page into the anchor
    // (fades out without anchor or page), then leaves the superview; the block runs last.
    void dismissWithAnchorView(UIView* anchorView, int fillStyle, std::function<void()> complete);

private:
    class Pages;
    friend class Pages;
    // The delegate's page count (0 without delegate).
    unsigned delegateCount();
    void scrollToCurrentPage();

    bool m_showBtns = false;
    std::shared_ptr<UICollectionView> m_imageBrowserView;
    unsigned m_curImageIndex = 0;
    std::weak_ptr<CImageBrowserViewDelegate> m_delegate;
    std::vector<std::shared_ptr<CImageBrowserButtonItem>> m_buttonItems;
    std::shared_ptr<CImageAnimatedShowView> m_showView;
    std::shared_ptr<CCircleButton> m_backBtn;
    std::vector<std::shared_ptr<CCircleButton>> m_optionBtns;
    std::shared_ptr<Pages> m_pages;
};
