/*
 * Presents the photo browser in the key window and mediates between it and its owner delegate.
 * Page counts, cell info, page moves and saved remarks are passed to the owner. The five toolbar
 * buttons, in order, retake, draw on, sign, edit the remark of and delete the current photo.
 * Drawing and signing first zoom the page back to 1, then open a board over the photo's frame; a
 * finished board's image is drawn over the photo and the result goes to the owner. Neither board
 * opens while either one is held.
 */
#include "CPhotoBrowserViewController.h"

#include "CUserGuideManager.h"
#include "CUserGuideView.h"
#include "UIApplication.h"
#include "UIGraphics.h"
#include "UIScreen.h"
#include "UIWindow.h"

CPhotoBrowserViewController::CPhotoBrowserViewController() {
    // Declares that it answers these two browser callbacks.
    CImageBrowserViewDelegate::setResponds(
        {CImageBrowserViewDelegateOp::DidMoveToImageAtIndex,
         CImageBrowserViewDelegateOp::DidClickButtonItemAtIndex});
}

namespace {
// The page at rest at zoom 1, its photo fitted and centred: the zoom back may still be
// running when its completion comes, and the board must lie over the photo's final place.
void photoBrowserSettlePage(CPhotoBrowserViewCell& page) {
    // The zoom back to 1 may still be under way when the re-centring ends: it is finished
    // here, so the board opens over the photo at scale 1.
    page.scrollView()->stopScrolling();
    // Forces scale 1 even when the zoom back has not yet finished.
    page.scrollView()->setZoomScale(1);
    if (page.image()) page.setImage(page.image());
}
}  // namespace

std::shared_ptr<CPhotoBrowserViewController> CPhotoBrowserViewController::self() {
    // Requires the controller to be owned by a shared_ptr.
    return std::dynamic_pointer_cast<CPhotoBrowserViewController>(shared_from_this());
}

const std::shared_ptr<CPhotoBrowserView>& CPhotoBrowserViewController::photoBrowserView() {
    if (!m_photoBrowserView) {
        // Made on first use at screen size; later calls return the same view.
        m_photoBrowserView = std::make_shared<CPhotoBrowserView>(UIScreen::mainScreen()->bounds());
        m_photoBrowserView->setDelegate(self());
        std::vector<std::shared_ptr<CImageBrowserButtonItem>> items;
        // This order fixes the button indexes 0 to 4 used in
        // imageBrowserViewDidClickButtonItemAtIndex.
        for (const char* name : {"pb_retake", "pb_palette", "pb_sign", "pb_remark", "pb_del"})
            items.push_back(CImageBrowserButtonItem::itemWithTitle(
                "", UIImage::imageNamed(std::string(name) + "_normal"),
                UIImage::imageNamed(std::string(name) + "_selected")));
        m_photoBrowserView->setButtonItems(std::move(items));
    }
    return m_photoBrowserView;
}

void CPhotoBrowserViewController::showWithAnchorView(UIView* anchorView, unsigned index,
                                                     std::function<void()> complete) {
    UIWindow* keyWindow = UIApplication::sharedApplication()->keyWindow();
    // Nowhere to show it: nothing is shown, and the caller's block runs at once, so that an
    // owner waiting for the zoom is not left waiting.
    if (!keyWindow) {
        if (complete) complete();
        return;
    }
    // The controller's view fills the key window, and the browser is shown inside it.
    view()->setFrame(keyWindow->bounds());
    keyWindow->addSubview(view());
    std::shared_ptr<UIImage> image;
    if (auto owner = m_delegate.lock())
        if (auto info = owner->photoBrowserViewControllerCellInfoAtIndex(*this, index))
            image = info->image();
    std::weak_ptr<CPhotoBrowserViewController> weakSelf = self();
    auto browser = photoBrowserView();
    browser->showWithSupperView(view().get(), anchorView, image, index, kFillStyle,
                                [weakSelf, complete = std::move(complete)] {
                                    if (auto strong = weakSelf.lock()) strong->showGuideOnce();
                                    if (complete) complete();
                                });
    // The pages were laid out before the toolbar came in: their remarks ride above it.
    const int pages = browser->imageBrowserView()->numberOfItemsInSection(0);
    for (int i = 0; i < pages; ++i)
        if (auto page = browser->photoCellAtIndex(static_cast<unsigned>(i)))
            page->setRemarkOffset(browser->showBtns() ? CPhotoBrowserViewCell::kShownOffset : 0);
}

void CPhotoBrowserViewController::showGuideOnce() {
    // Status 0 means the guide has not been shown; it is set to 1 right after, so it appears once
    // per key.
    if (CUserGuideManager::userGuideStatusForKey(kGuideKey) != 0) return;
    const CGRect b = view()->bounds();
    // Three units: a circle on the back button at the top left, one over the toolbar row 55 above
    // the bottom, and a text over the whole view.
    std::vector<std::shared_ptr<CUserGuideUnit>> units{
        CUserGuideUnit::unitWithType(CUserGuideUnitCircle, CGRectMake(15, 15, 34, 34),
                                     "点击这里返回", nullptr),
        CUserGuideUnit::unitWithType(CUserGuideUnitCircle,
                                     CGRectMake(30, b.size.height - 55, b.size.width - 60, 50),
                                     "以下按钮的功能分别是重拍，编辑，签名，备注，删除", nullptr),
        CUserGuideUnit::unitWithType(CUserGuideUnitText, b, "单击图片可以隐藏或者显示功能按钮",
                                     nullptr)};
    CUserGuideView::userGuideViewWithUnits(units, {})->show();
    CUserGuideManager::setUserGuideStatus(1, kGuideKey);
}

void CPhotoBrowserViewController::dismissWithAnchorView(UIView* anchorView,
                                                        std::function<void()> complete) {
    std::weak_ptr<CPhotoBrowserViewController> weakSelf = self();
    photoBrowserView()->dismissWithAnchorView(anchorView, kFillStyle,
                                              [weakSelf, complete = std::move(complete)] {
                                                  // The controller's view leaves the window only after
                                                  // the browser's dismissal ends.
                                                  if (auto strong = weakSelf.lock())
                                                      strong->view()->removeFromSuperview();
                                                  if (complete) complete();
                                              });
}

void CPhotoBrowserViewController::editPhotoAtIndex(unsigned index) {
    auto browser = photoBrowserView();
    auto cell = browser->photoCellAtIndex(index);
    // Refused while either board is open or when the page is not loaded.
    if (!cell || m_drawingBoard || m_handWritingBoard) return;
    browser->hideButtonItemsAnimated(true, nullptr);
    // The toolbar and remark move out of the way first; the board opens only when the zoom to 1
    // ends.
    cell->setRemarkShowState(false);
    std::weak_ptr<CPhotoBrowserViewController> weakSelf = self();
    std::weak_ptr<Object> weakCell = cell;
    cell->setImageZoomScale(1, true, [weakSelf, weakCell] {
        auto strong = weakSelf.lock();
        auto page = std::static_pointer_cast<CPhotoBrowserViewCell>(weakCell.lock());
        // Checked again here, since two taps before the zoom ends would otherwise open two boards.
        if (!strong || !page || strong->m_drawingBoard) return;
        photoBrowserSettlePage(*page);
        auto board = CDrawingBoardView::initWithFrame(strong->view()->bounds());
        board->setDelegate(strong);
        // The drawing frame is the photo's frame in the controller view's coordinates.
        board->setDrawingFrame(page->convertRectToView(page->frameOfImage(), strong->view().get()));
        strong->view()->addSubview(board);
        strong->m_drawingBoard = board;
    });
}

void CPhotoBrowserViewController::signPhotoAtIndex(unsigned index) {
    auto browser = photoBrowserView();
    auto cell = browser->photoCellAtIndex(index);
    if (!cell || m_drawingBoard || m_handWritingBoard) return;
    cell->setRemarkShowState(false);
    browser->hideButtonItemsAnimated(true, nullptr);
    std::weak_ptr<CPhotoBrowserViewController> weakSelf = self();
    std::weak_ptr<Object> weakCell = cell;
    cell->setImageZoomScale(1, true, [weakSelf, weakCell] {
        auto strong = weakSelf.lock();
        auto page = std::static_pointer_cast<CPhotoBrowserViewCell>(weakCell.lock());
        if (!strong || !page || strong->m_handWritingBoard) return;
        photoBrowserSettlePage(*page);
        auto board = CHandWritingView::initWithFrame(strong->view()->bounds());
        board->setDisplayFrame(page->convertRectToView(page->frameOfImage(), strong->view().get()));
        // No image gives a zero content size.
        board->setContentSize(page->image() ? page->image()->size() : CGSizeZero);
        board->setDelegate(strong);
        strong->view()->addSubview(board);
        strong->m_handWritingBoard = board;
    });
}

void CPhotoBrowserViewController::editRemarkAtIndex(unsigned index) {
    if (auto cell = photoBrowserView()->photoCellAtIndex(index)) cell->editRemark();
}

unsigned CPhotoBrowserViewController::numberOfImagesForImageBrowserView(CImageBrowserView&) {
    auto owner = m_delegate.lock();
    // No owner means no pages.
    return owner ? owner->numberOfPhotoForPhotoBrowserViewController(*this) : 0;
}

std::shared_ptr<CImageBrowserViewCellInfo>
CPhotoBrowserViewController::imageBrowserViewCellInfoAtIndex(CImageBrowserView&, unsigned index) {
    auto owner = m_delegate.lock();
    return owner ? owner->photoBrowserViewControllerCellInfoAtIndex(*this, index) : nullptr;
}

void CPhotoBrowserViewController::imageBrowserViewNeedGetBack(CImageBrowserView&) {
    if (auto owner = m_delegate.lock()) owner->photoBrowserViewControllerNeedGetBack(*this);
}

void CPhotoBrowserViewController::imageBrowserViewDidMoveToImageAtIndex(CImageBrowserView&,
                                                                        unsigned index) {
    auto owner = m_delegate.lock();
    // Called only when the owner declares it.
    if (owner && owner->responds(CPhotoBrowserViewControllerDelegateOp::DidMoveToPhotoAtIndex))
        owner->photoBrowserViewControllerDidMoveToPhotoAtIndex(*this, index);
}

void CPhotoBrowserViewController::imageBrowserViewDidClickButtonItemAtIndex(
    CImageBrowserView& browser, unsigned index) {
    // Every button acts on the page shown now.
    const unsigned current = browser.curImageIndex();
    auto owner = m_delegate.lock();
    switch (index) {
        case 0:
            if (owner && owner->responds(CPhotoBrowserViewControllerDelegateOp::RetakePhotoAtIndex))
                owner->photoBrowserViewControllerRetakePhotoAtIndex(*this, current);
            break;
        case 1:
            editPhotoAtIndex(current);
            break;
        case 2:
            signPhotoAtIndex(current);
            break;
        case 3:
            editRemarkAtIndex(current);
            break;
        case 4:
            if (owner && owner->responds(CPhotoBrowserViewControllerDelegateOp::DelPhotoAtIndex))
                owner->photoBrowserViewControllerDelPhotoAtIndex(*this, current);
            break;
        default:
            break;
    }
}

void CPhotoBrowserViewController::photoBrowserView(CPhotoBrowserView&, unsigned index,
                                                   const std::string& remark) {
    auto owner = m_delegate.lock();
    if (owner && owner->responds(CPhotoBrowserViewControllerDelegateOp::UpdateRemarkAtIndex))
        owner->photoBrowserViewControllerUpdateRemarkAtIndex(*this, index, remark);
}

std::shared_ptr<UIImage> CPhotoBrowserViewController::composePhoto(
    const std::shared_ptr<UIImage>& photo, const std::shared_ptr<UIImage>& overlay) {
    // No photo, or one smaller than 1×1, gives nullptr.
    if (!photo) return nullptr;
    const CGSize size = photo->size();
    if (size.width < 1 || size.height < 1) return nullptr;
    // Scale 1, so the bitmap has the photo's point size as its pixel size; it is not opaque.
    UIGraphicsBeginImageContextWithOptions(size, false, 1);
    photo->drawAtPoint(CGPointZero);
    // The overlay is stretched over the whole photo.
    if (overlay) overlay->drawInRect(CGRectMake(0, 0, size.width, size.height));
    auto result = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return result;
}

void CPhotoBrowserViewController::sendComposedPhoto(const std::shared_ptr<UIImage>& overlay) {
    auto browser = photoBrowserView();
    const unsigned index = browser->curImageIndex();
    auto cell = browser->photoCellAtIndex(index);
    // A photo that does not decode is left as it is.
    auto composed = composePhoto(cell ? cell->image() : nullptr, overlay);
    // Nothing is sent or reloaded when composing fails.
    if (!composed) return;
    auto owner = m_delegate.lock();
    if (owner && owner->responds(CPhotoBrowserViewControllerDelegateOp::UpdatePhotoAtIndex))
        owner->photoBrowserViewControllerUpdatePhotoAtIndex(*this, index, composed);
    // Reloaded whether or not the owner took the photo.
    browser->reloadImageAtIndex(index);
}

template <class Board>
void CPhotoBrowserViewController::closeBoard(std::shared_ptr<Board>& board) {
    auto browser = photoBrowserView();
    if (auto cell = browser->photoCellAtIndex(browser->curImageIndex()))
        cell->setRemarkShowState(true);
    if (board) {
        std::weak_ptr<Object> weakBoard = board;
        board->hideButtonsAnimated(true, [weakBoard](bool) {
            // Removed once its buttons are hidden; the capture is weak, so nothing runs on a board
            // that is already freed.
            if (auto gone = std::static_pointer_cast<UIView>(weakBoard.lock()))
                gone->removeFromSuperview();
        });
        // Dropped now, so a new board can open while the old one is still hiding.
        board.reset();
    }
    browser->showButtonItemsAnimated(true, nullptr);
}

void CPhotoBrowserViewController::drawingBoardViewCancelEdit(CDrawingBoardView&) {
    closeBoard(m_drawingBoard);
}

void CPhotoBrowserViewController::drawingBoardViewFinishedEdit(CDrawingBoardView& board) {
    // The drawing view's image is the overlay.
    sendComposedPhoto(board.drawingView()->m_image());
    closeBoard(m_drawingBoard);
}

void CPhotoBrowserViewController::handWritingViewCancelEdit(CHandWritingView& board) {
    // The board takes no more touches while it closes.
    board.setUserInteractionEnabled(false);
    closeBoard(m_handWritingBoard);
}

void CPhotoBrowserViewController::handWritingView(CHandWritingView& board,
                                                  std::shared_ptr<UIImage> content) {
    board.setUserInteractionEnabled(false);
    sendComposedPhoto(content);
    closeBoard(m_handWritingBoard);
}
