/*
 * Builds the browser: a paging collection view inside the animated show view's content view, a tap
 * recognizer, a back button and a toolbar of round buttons. The private Pages helper is the
 * collection view's data source and delegate. It forwards the count and each page to the browser,
 * which asks its weakly held delegate, and it writes the page where a swipe settles into
 * m_curImageIndex. Showing adds the browser to a superview, turns to the index and grows the
 * image. Dismissing shrinks or fades it, then removes it. Page updates compare the delegate's
 * count with the shown count before choosing an item update or a full reload.
 */
#include "CImageBrowserView.h"

#include <cmath>

#include "UIApplication.h"
#include "UIImage.h"
#include "UIWindow.h"

// The pages' data source and delegate: answers from the browser's delegate.
class CImageBrowserView::Pages : public UICollectionViewDataSource,
                                 public UICollectionViewDelegate {
public:
    explicit Pages(CImageBrowserView* browser) : m_browser(browser) {
        // Declares the end of deceleration as the only optional scroll message it answers; the
        // current index is updated there and nowhere while a swipe is moving.
        UICollectionViewDelegate::setResponds({UIScrollViewDelegateOp::DidEndDecelerating});
    }
    int numberOfItemsInSection(UICollectionView&, int) override {
        return m_browser ? static_cast<int>(m_browser->delegateCount()) : 0;
    }
    std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(
        UICollectionView& view, const NSIndexPath& indexPath) override {
        // Once the browser has cleared this pointer, a page is still dequeued and given no
        // content, so the collection view still receives a cell.
        if (m_browser) return m_browser->collectionView(view, indexPath);
        auto cell = std::static_pointer_cast<CImageBrowserViewCell>(
            view.dequeueReusableCellWithReuseIdentifier(kCellIdentifier, indexPath));
        cell->updateWithCellInfo(nullptr);
        return cell;
    }
    void scrollViewDidEndDecelerating(UIScrollView& scroll) override {
        if (!m_browser) return;
        const CGFloat width = scroll.bounds().size.width;
        if (width <= 0) return;
        // Floor of offset over width: with width 320, offsets 640 and 650 both give page 2, and a
        // negative offset from bouncing gives a negative floor, which becomes 0.
        const double page = std::floor(scroll.contentOffset().x / width);
        m_browser->m_curImageIndex = page > 0 ? static_cast<unsigned>(page) : 0;
        auto delegate = m_browser->m_delegate.lock();
        // The delegate hears of the move only if it declared this optional method.
        if (delegate && delegate->responds(CImageBrowserViewDelegateOp::DidMoveToImageAtIndex))
            delegate->imageBrowserViewDidMoveToImageAtIndex(*m_browser, m_browser->m_curImageIndex);
    }
    // Raw pointer back to the browser, cleared by the browser's destructor.
    CImageBrowserView* m_browser;
};

CImageBrowserView::CImageBrowserView(CGRect frame) : UIView(frame) {
    const unsigned flexible = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    // m_pages keeps the helper alive; it gets a raw this, which the destructor later clears.
    m_pages = std::make_shared<Pages>(this);
    m_imageBrowserView =
        std::make_shared<UICollectionView>(bounds(), std::make_shared<CImageBrowserLayout>());
    m_imageBrowserView->setDataSource(m_pages);
    m_imageBrowserView->setDelegate(m_pages);
    m_imageBrowserView->setPagingEnabled(true);
    m_imageBrowserView->setBackgroundColor(UIColor::clearColor());
    // Pages are later dequeued under this identifier and cast to this class.
    m_imageBrowserView->registerClass<CImageBrowserViewCell>(kCellIdentifier);

    m_showView = std::make_shared<CImageAnimatedShowView>(bounds());
    // The stage, its background, mask and content all stretch with the browser, so filling a new
    // superview resizes every layer.
    m_showView->setAutoresizingMask(flexible);
    m_showView->bgView()->setAutoresizingMask(flexible);
    m_showView->maskView()->setAutoresizingMask(flexible);
    m_showView->contentView()->setAutoresizingMask(flexible);
    addSubview(m_showView);
    m_imageBrowserView->setFrame(CGRectMake(0, 0, frame.size.width, frame.size.height));
    m_imageBrowserView->setAutoresizingMask(flexible);
    // The pages sit in the stage's content view, which the show and dismiss calls on m_showView
    // act on.
    m_showView->contentView()->addSubview(m_imageBrowserView);

    auto tap = std::make_shared<UITapGestureRecognizer>(
        this, [this](UIGestureRecognizer& recognizer) { tapGestureResponse(recognizer); });
    tap->setNumberOfTapsRequired(1);
    tap->setNumberOfTouchesRequired(1);
    m_imageBrowserView->addGestureRecognizer(tap);

    // The back button starts above the top edge (y = -32 for a height of 32) and stays hidden
    // until toolbar items exist.
    m_backBtn = CCircleButton::initWithFrame(CGRectMake(kButtonMargin, -32, 32, 32),
                                             UIImage::imageNamed("pb_backarrow_normal"),
                                             UIImage::imageNamed("pb_backarrow_selected"));
    m_backBtn->setHidden(true);
    m_backBtn->addTarget(
        this, {"backButtonClicked:", [this](UIControl&, UIEvent*) { backButtonClicked(); }},
        UIControlEventTouchUpInside);
    addSubview(m_backBtn);
}

std::shared_ptr<UICollectionViewCell> CImageBrowserView::collectionView(
    UICollectionView& view, const NSIndexPath& indexPath) {
    // static_pointer_cast relies on the class registered in the constructor under kCellIdentifier.
    auto cell = std::static_pointer_cast<CImageBrowserViewCell>(
        view.dequeueReusableCellWithReuseIdentifier(kCellIdentifier, indexPath));
    std::shared_ptr<CImageBrowserViewCellInfo> info;
    // Without a delegate, info stays null and the page is shown empty.
    if (auto delegate = m_delegate.lock())
        info = delegate->imageBrowserViewCellInfoAtIndex(*this,
                                                         static_cast<unsigned>(indexPath.item()));
    cell->updateWithCellInfo(info);
    return cell;
}

CImageBrowserView::~CImageBrowserView() {
    // The pages may outlive the browser in a pending update: they then answer nothing.
    m_pages->m_browser = nullptr;
}

unsigned CImageBrowserView::delegateCount() {
    auto delegate = m_delegate.lock();
    return delegate ? delegate->numberOfImagesForImageBrowserView(*this) : 0;
}

CGFloat CImageBrowserView::buttonTop() const {
    return m_optionBtns.empty() ? 0 : m_optionBtns.front()->frame().origin.y;
}

void CImageBrowserView::setButtonItems(
    std::vector<std::shared_ptr<CImageBrowserButtonItem>> items) {
    m_buttonItems = std::move(items);
    m_backBtn->setHidden(m_buttonItems.empty());
    // Old buttons lose their targets and leave the view before the list is rebuilt, so none stays
    // on screen after its item is gone.
    for (const auto& button : m_optionBtns) {
        button->removeTarget(this, {}, UIControlEventAllEvents);
        button->removeFromSuperview();
    }
    m_optionBtns.clear();
    const size_t n = m_buttonItems.size();
    if (n == 0) return;
    const CGFloat width = bounds().size.width, height = bounds().size.height;
    // The width is cut into n + 1 truncated parts; for example, width 320 with 3 items gives a
    // spacing of 80.
    const CGFloat spacing = std::trunc(width / static_cast<CGFloat>(n + 1));
    for (size_t i = 0; i < n; ++i) {
        const auto& item = m_buttonItems[i];
        auto button = CCircleButton::initWithNormalImage(
            item ? item->image() : nullptr, item ? item->selectedImage() : nullptr, kButtonRadius,
            item ? item->title() : std::string(), 1);
        button->setTag(static_cast<long>(i));
        button->addTarget(this,
                          {"operationButtonClicked:",
                           [this](UIControl& sender, UIEvent*) { operationButtonClicked(sender); }},
                          UIControlEventTouchUpInside);
        const CGSize size = button->frame().size;
        // Each button is centred in its own slot, the first slot starting half a spacing in. With
        // width 320, 3 items and buttons 32 wide, x = 40 + i*80 + 24, which gives 64, 144 and 224.
        const CGFloat x = std::floor(spacing / 2) + i * spacing + (spacing - size.width) / 2;
        // Placed at y = height, just below the bottom edge, until showButtonItemsAnimated slides
        // them up.
        button->setFrame(CGRectMake(x, height, size.width, size.height));
        m_optionBtns.push_back(button);
        addSubview(button);
    }
}

void CImageBrowserView::showButtonItemsAnimated(bool animated, std::function<void(bool)> complete) {
    // The flag changes before the animation runs, so a tap during it toggles the other way.
    m_showBtns = true;
    const CGFloat height = bounds().size.height;
    // The animation works on copies of the list and of the back button, that is, on the buttons
    // present when it starts.
    auto buttons = m_optionBtns;
    auto back = m_backBtn;
    UIView::animateWithDuration(
        animated ? kButtonsDuration : 0,
        [buttons, back, height] {
            for (const auto& button : buttons) {
                CGRect f = button->frame();
                // The bottom edge sits kButtonMargin above the view's bottom. For height 568 and a
                // button 32 high, y = 568 - 32 - 15 = 521.
                f.origin.y = height - f.size.height - kButtonMargin;
                button->setFrame(f);
            }
            CGRect f = back->frame();
            f.origin.y = kButtonMargin;
            back->setFrame(f);
        },
        [complete = std::move(complete)](bool finished) {
            if (complete) complete(finished);
        });
}

void CImageBrowserView::hideButtonItemsAnimated(bool animated, std::function<void(bool)> complete) {
    m_showBtns = false;
    const CGFloat height = bounds().size.height;
    auto buttons = m_optionBtns;
    auto back = m_backBtn;
    UIView::animateWithDuration(
        animated ? kButtonsDuration : 0,
        [buttons, back, height] {
            for (const auto& button : buttons) {
                CGRect f = button->frame();
                // The toolbar goes just under the bottom edge, and the back button goes exactly
                // its own height above the top.
                f.origin.y = height;
                button->setFrame(f);
            }
            CGRect f = back->frame();
            f.origin.y = -f.size.height;
            back->setFrame(f);
        },
        [complete = std::move(complete)](bool finished) {
            if (complete) complete(finished);
        });
}

void CImageBrowserView::backButtonClicked() {
    // A weak reference, so a browser released during the zoom-out is neither kept alive nor
    // called.
    std::weak_ptr<Object> weakSelf = weak_from_this();
    auto askToLeave = [weakSelf] {
        auto self = std::static_pointer_cast<CImageBrowserView>(weakSelf.lock());
        if (!self) return;
        if (auto delegate = self->m_delegate.lock()) delegate->imageBrowserViewNeedGetBack(*self);
    };
    // A page that is not on screen skips only the zoom reset: the user can always leave.
    if (auto cell = cellAtIndex(m_curImageIndex))
        cell->setImageZoomScale(1, true, askToLeave);
    else
        askToLeave();
}

void CImageBrowserView::operationButtonClicked(UIControl& sender) {
    auto delegate = m_delegate.lock();
    // The tag set in setButtonItems is the item's position, so it comes back as the index.
    if (delegate && delegate->responds(CImageBrowserViewDelegateOp::DidClickButtonItemAtIndex))
        delegate->imageBrowserViewDidClickButtonItemAtIndex(*this,
                                                            static_cast<unsigned>(sender.tag()));
}

void CImageBrowserView::tapGestureResponse(UIGestureRecognizer& /*recognizer*/) {
    // Without a toolbar a tap means back; otherwise it toggles the toolbar by m_showBtns.
    if (m_buttonItems.empty()) {
        backButtonClicked();
    } else if (m_showBtns) {
        hideButtonItemsAnimated(true, nullptr);
    } else {
        showButtonItemsAnimated(true, nullptr);
    }
}

void CImageBrowserView::reloadImages() {
    m_imageBrowserView->reloadData();
}

void CImageBrowserView::didMoveToSuperview() {
    UIView::didMoveToSuperview();
    // Reloads only on being attached; being removed from a superview leaves the pages untouched.
    if (superview()) reloadImages();
}

std::shared_ptr<CImageBrowserViewCell> CImageBrowserView::cellAtIndex(unsigned index) {
    // dynamic_pointer_cast gives null when there is no cell, or the cell is of another class.
    return std::dynamic_pointer_cast<CImageBrowserViewCell>(
        m_imageBrowserView->cellForItemAtIndexPath(NSIndexPath(0, static_cast<int>(index))));
}

std::shared_ptr<UIImage> CImageBrowserView::imageAtIndex(unsigned index) {
    auto cell = cellAtIndex(index);
    return cell ? cell->image() : nullptr;
}

void CImageBrowserView::scrollToCurrentPage() {
    // Uses this view's width without animation: index 3 on a view 320 wide scrolls to x = 960.
    m_imageBrowserView->setContentOffset(CGPointMake(bounds().size.width * m_curImageIndex, 0),
                                         false);
}

void CImageBrowserView::reloadImageAtIndex(unsigned index) {
    const unsigned count = delegateCount();
    const int shown = m_imageBrowserView->numberOfItemsInSection(0);
    // Reloads one item only when the index is in range and the collection view already shows the
    // delegate's count. With count 5, shown 5 and index 2, one item reloads; with shown 4,
    // everything reloads.
    if (index < count && static_cast<int>(count) == shown)
        m_imageBrowserView->reloadItemsAtIndexPaths({NSIndexPath(0, static_cast<int>(index))});
    else
        reloadImages();
}

void CImageBrowserView::insertImageAtIndex(unsigned index) {
    const unsigned count = delegateCount();
    const int shown = m_imageBrowserView->numberOfItemsInSection(0);
    // Needs exactly one more than shown and an index from 0 to shown, which allows appending:
    // shown 4, count 5 and index 4 inserts at the end.
    if (static_cast<int>(count) == shown + 1 && static_cast<int>(index) <= shown)
        m_imageBrowserView->insertItemsAtIndexPaths({NSIndexPath(0, static_cast<int>(index))});
    else
        reloadImages();
}

void CImageBrowserView::deleteImageAtIndex(unsigned index) {
    const unsigned count = delegateCount();
    const int shown = m_imageBrowserView->numberOfItemsInSection(0);
    // Needs exactly one fewer than shown and an index among the shown items.
    if (static_cast<int>(count) + 1 == shown && static_cast<int>(index) < shown)
        m_imageBrowserView->deleteItemsAtIndexPaths({NSIndexPath(0, static_cast<int>(index))});
    else
        reloadImages();
    // With nothing left the delegate is asked to close, and the index and offset stay as they are.
    if (count == 0) {
        if (auto delegate = m_delegate.lock()) delegate->imageBrowserViewNeedGetBack(*this);
        return;
    }
    // The index keeps its place, the page after moving into it; only past the end it moves
    // back one.
    if (m_curImageIndex >= count) m_curImageIndex = count - 1;
    // For example, with count 3 and current index 3, the index becomes 2 and the offset 2 × width.
    scrollToCurrentPage();
}

void CImageBrowserView::showWithAnchorView(UIView* anchorView, std::shared_ptr<UIImage> image,
                                           unsigned index, int fillStyle,
                                           std::function<void()> complete) {
    // The key window may be null; showWithSupperView then runs the block and shows nothing.
    showWithSupperView(UIApplication::sharedApplication()->keyWindow(), anchorView,
                       std::move(image), index, fillStyle, std::move(complete));
}

void CImageBrowserView::showWithSupperView(UIView* superview, UIView* anchorView,
                                           std::shared_ptr<UIImage> image, unsigned index,
                                           int fillStyle, std::function<void()> complete) {
    // Nowhere to show it: nothing is shown, and the caller's block runs at once, so that an
    // owner waiting for the zoom (a thumbnail hidden for it) is not left waiting.
    if (!superview) {
        if (complete) complete();
        return;
    }
    UIApplication::sharedApplication()->setStatusBarHidden(true, UIStatusBarAnimation::Slide);
    setFrame(superview->bounds());
    // shared_from_this requires the browser to be owned by a shared_ptr already.
    superview->addSubview(std::static_pointer_cast<UIView>(shared_from_this()));
    m_curImageIndex = index;
    // The first layout lets prepareLayout set the content size for the current count before the
    // scroll; the second lays out the page at the new offset.
    m_imageBrowserView->layoutIfNeeded();
    scrollToCurrentPage();
    m_imageBrowserView->layoutIfNeeded();
    // The toolbar slides in only when items exist, matching the tap handling.
    if (!m_buttonItems.empty()) showButtonItemsAnimated(true, nullptr);
    // A browser closed by the fade shows at full opacity again.
    m_showView->setAlpha(1);
    m_showView->showContentViewForImage(image, anchorView, fillStyle, std::move(complete));
}

void CImageBrowserView::dismissWithAnchorView(UIView* anchorView, int fillStyle,
                                              std::function<void()> complete) {
    UIApplication::sharedApplication()->setStatusBarHidden(false, UIStatusBarAnimation::Slide);
    // The toolbar slides out alongside the shrink or fade.
    if (!m_buttonItems.empty()) hideButtonItemsAnimated(true, nullptr);
    std::weak_ptr<Object> weakSelf = weak_from_this();
    // finish removes the browser only if it still exists, and runs the caller's block in both
    // cases.
    auto finish = [weakSelf, complete = std::move(complete)] {
        if (auto self = std::static_pointer_cast<CImageBrowserView>(weakSelf.lock()))
            self->removeFromSuperview();
        if (complete) complete();
    };
    // Null when the current page is not on screen, which leads to the fade below.
    auto cell = cellAtIndex(m_curImageIndex);
    // Without a rectangle to shrink into (no anchor, no key window) the stage fades.
    const CGRect anchorRect = CImageAnimatedShowView::anchorRectInKeyWindow(anchorView);
    // A zero-sized anchor rectangle counts as none.
    if (cell && anchorRect.size.width > 0 && anchorRect.size.height > 0) {
        m_showView->dismissContentViewForImage(cell->image(), anchorView, fillStyle, finish);
    } else {
        auto stage = m_showView;
        // Fades only the stage; showWithSupperView restores its alpha.
        UIView::animateWithDuration(
            kFadeDuration, [stage] { stage->setAlpha(0); }, [finish](bool) { finish(); });
    }
}
