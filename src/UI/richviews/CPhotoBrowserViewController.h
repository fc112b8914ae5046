#pragma once
// The screen object of the photo browser that a photo control of the forms opens: it shows
// the browser over the key window with a toolbar to retake, edit, sign, remark or delete the
// current photo, talks to its owner and runs the edit and sign flows. Editing lays the
// doodle board over the photo, signing the handwriting board; what they produce is drawn
// into the photo at its pixel size and handed to the owner, and the page reloads. Retake
// and delete are only reported: the owner decides.

#include <functional>
#include <memory>
#include <string>

#include "CDrawingBoardView.h"
#include "CHandWritingView.h"
#include "CPhotoBrowserView.h"
#include "UIViewController.h"

class CPhotoBrowserViewController;

enum class CPhotoBrowserViewControllerDelegateOp {
    RetakePhotoAtIndex,
    DelPhotoAtIndex,
    UpdatePhotoAtIndex,
    UpdateRemarkAtIndex,
    DidMoveToPhotoAtIndex,
};

class CPhotoBrowserViewControllerDelegate
    : public OptionalMethods<CPhotoBrowserViewControllerDelegateOp> {
public:
    // The photo count; asked whenever the browser reloads.
    virtual unsigned numberOfPhotoForPhotoBrowserViewController(
        CPhotoBrowserViewController& controller) = 0;
    // The photo and its remark.
    virtual std::shared_ptr<CPhotoBrowserViewCellInfo> photoBrowserViewControllerCellInfoAtIndex(
        CPhotoBrowserViewController& controller, unsigned index) = 0;
    // The user asked to leave, or the last photo was deleted: the owner dismisses.
    virtual void photoBrowserViewControllerNeedGetBack(CPhotoBrowserViewController& controller) = 0;
    // Optional: toolbar button 0 on the photo.
    virtual void photoBrowserViewControllerRetakePhotoAtIndex(CPhotoBrowserViewController&,
                                                              unsigned /*index*/) {}
    // Optional: toolbar button 4; the owner removes the photo from its list and then calls
    // deleteImageAtIndex on the browser.
    virtual void photoBrowserViewControllerDelPhotoAtIndex(CPhotoBrowserViewController&,
                                                           unsigned /*index*/) {}
    // Optional: the photo now carries the drawing or the signature (before the page reloads).
    virtual void photoBrowserViewControllerUpdatePhotoAtIndex(CPhotoBrowserViewController&,
                                                              unsigned /*index*/,
                                                              std::shared_ptr<UIImage> /*photo*/) {}
    // Optional: the user saved a new remark.
    virtual void photoBrowserViewControllerUpdateRemarkAtIndex(CPhotoBrowserViewController&,
                                                               unsigned /*index*/,
                                                               const std::string& /*remark*/) {}
    // Optional: the user paged to another photo.
    virtual void photoBrowserViewControllerDidMoveToPhotoAtIndex(CPhotoBrowserViewController&,
                                                                 unsigned /*index*/) {}
};

class CPhotoBrowserViewController : public UIViewController,
                                    public CPhotoBrowserViewDelegate,
                                    public CHandWritingViewDeleagte,
                                    public CDrawingBoardViewDelegate {
public:
    static constexpr const char* kGuideKey = "photoBrowserViewController";
    static constexpr int kFillStyle = 5;

    CPhotoBrowserViewController();

    std::string className() const override { return "CPhotoBrowserViewController"; }

    // Made on first use with the main screen's bounds and the five toolbar buttons.
    const std::shared_ptr<CPhotoBrowserView>& photoBrowserView();
    std::weak_ptr<CPhotoBrowserViewControllerDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CPhotoBrowserViewControllerDelegate> delegate) {
        m_delegate = std::move(delegate);
    }
    // The board open over the photo, if any.
    const std::shared_ptr<CDrawingBoardView>& drawingBoard() const { return m_drawingBoard; }
    const std::shared_ptr<CHandWritingView>& handWritingBoard() const { return m_handWritingBoard; }

    // Lays the screen over the key window and grows the photo at the index out of the
    // anchor; the first time, the coach marks follow; then the block runs.
    void showWithAnchorView(UIView* anchorView, unsigned index, std::function<void()> complete);
    // Shrinks the photo into the anchor, leaves the window, then runs the block.
    void dismissWithAnchorView(UIView* anchorView, std::function<void()> complete);

    void editPhotoAtIndex(unsigned index);
    void signPhotoAtIndex(unsigned index);
    void editRemarkAtIndex(unsigned index);

    // The browser's questions.
    unsigned numberOfImagesForImageBrowserView(CImageBrowserView& browser) override;
    std::shared_ptr<CImageBrowserViewCellInfo> imageBrowserViewCellInfoAtIndex(
        CImageBrowserView& browser, unsigned index) override;
    void imageBrowserViewNeedGetBack(CImageBrowserView& browser) override;
    void imageBrowserViewDidMoveToImageAtIndex(CImageBrowserView& browser, unsigned index) override;
    void imageBrowserViewDidClickButtonItemAtIndex(CImageBrowserView& browser,
                                                   unsigned index) override;
    void photoBrowserView(CPhotoBrowserView& browser, unsigned index,
                          const std::string& remark) override;

    // The boards' answers.
    void drawingBoardViewCancelEdit(CDrawingBoardView& board) override;
    void drawingBoardViewFinishedEdit(CDrawingBoardView& board) override;
    void handWritingViewCancelEdit(CHandWritingView& board) override;
    void handWritingView(CHandWritingView& board, std::shared_ptr<UIImage> content) override;

    // The photo with the overlay drawn over it at the photo's pixel size (scale 1); the
    // photo itself without overlay; none without photo.
    static std::shared_ptr<UIImage> composePhoto(const std::shared_ptr<UIImage>& photo,
                                                 const std::shared_ptr<UIImage>& overlay);

private:
    void showGuideOnce();
    std::shared_ptr<CPhotoBrowserViewController> self();
    // The photo with the overlay goes to the owner and the page reloads.
    void sendComposedPhoto(const std::shared_ptr<UIImage>& overlay);
    // The remark and the toolbar come back; the board slides its buttons out and goes.
    template <class Board>
    void closeBoard(std::shared_ptr<Board>& board);

    std::shared_ptr<CPhotoBrowserView> m_photoBrowserView;
    std::weak_ptr<CPhotoBrowserViewControllerDelegate> m_delegate;
    std::shared_ptr<CDrawingBoardView> m_drawingBoard;
    std::shared_ptr<CHandWritingView> m_handWritingBoard;
};
