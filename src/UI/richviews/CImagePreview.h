#pragma once
// A grid of square thumbnails of the owner's images, with an add-photo cell after the last
// one while fewer than the limit are there. A tap on a thumbnail opens the image browser out
// of it; a long press toggles an edit mode in which every thumbnail carries a delete mark and
// a tap deletes it. The grid grows in height with its content and tells its owner.
//
// The owner keeps the images: the grid asks for the count and each image, and the owner
// calls the insert and delete operations after it has changed its list. An update whose
// count does not fit what the owner now answers reloads the whole grid instead.

#include <memory>
#include <string>
#include <vector>

#include "CImageBrowserView.h"
#include "CImageCollectionView.h"
#include "CImagePreviewCell.h"
#include "CImagePreviewLayout.h"
#include "OptionalMethods.h"
#include "UIGestureRecognizer.h"

class CImagePreview;

enum class CImagePreviewDelegateOp {
    DidClickTakeImageView,
    SizeChange,
    WillShowImageAtIndex,
    DidShowImageAtIndex,
    WillDeleteImageAtIndex,
    DidDeleteImageAtIndex,
};

class CImagePreviewDelegate : public OptionalMethods<CImagePreviewDelegateOp> {
public:
    // The image count; read on every reload, layout pass and update.
    virtual unsigned numberOfImagesForImagePreview(CImagePreview& preview) = 0;
    // The image of a thumbnail (also what the browser shows); none shows "image_error".
    virtual std::shared_ptr<UIImage> imagePreviewImageAtIndex(CImagePreview& preview,
                                                              unsigned index) = 0;
    // Optional: the add-photo cell was tapped.
    virtual void didClickTakeImageViewOfImagePreview(CImagePreview& /*preview*/) {}
    // Optional: the grid changed its height.
    virtual void imagePreviewSizeChange(CImagePreview& /*preview*/) {}
    // Optional: asked before the browser opens on a thumbnail; false cancels.
    virtual bool imagePreviewWillShowImageAtIndex(CImagePreview& /*preview*/, unsigned) {
        return true;
    }
    // Optional: the browser was asked to open.
    virtual void imagePreviewDidShowImageAtIndex(CImagePreview& /*preview*/, unsigned) {}
    // Optional: asked before a thumbnail is deleted in edit mode; the owner removes the image
    // from its list and answers true, or answers false to keep it.
    virtual bool imagePreviewWillDeleteImageAtIndex(CImagePreview& /*preview*/, unsigned) {
        return true;
    }
    // Optional: the thumbnail was deleted.
    virtual void imagePreviewDidDeleteImageAtIndex(CImagePreview& /*preview*/, unsigned) {}
};

class CImagePreview : public UIView, public CImageBrowserViewDelegate {
public:
    static constexpr const char* kCellIdentifier = "imageCellReuseIdentifier";
    static constexpr unsigned kDefaultLimit = 20;
    static constexpr CGFloat kSpacing = 5;

    explicit CImagePreview(CGRect frame = CGRect{});
    ~CImagePreview() override;

    std::string className() const override { return "CImagePreview"; }

    bool growingAutomatic() const { return m_growingAutomatic; }
    void setGrowingAutomatic(bool growing) { m_growingAutomatic = growing; }
    bool editable() const { return m_editable; }
    // A long press toggles the edit mode while editable.
    void setEditable(bool editable);
    bool isEditing() const { return m_editing; }
    // Switches the delete mark of every thumbnail on screen, animated.
    void setEditing(bool editing);
    bool takeImageEnable() const { return m_takeImageEnable; }
    void setTakeImageEnable(bool enable) { m_takeImageEnable = enable; }
    const std::weak_ptr<CImagePreviewDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CImagePreviewDelegate> delegate) {
        m_delegate = std::move(delegate);
    }
    unsigned limitImageNum() const { return m_limitImageNum; }
    void setLimitImageNum(unsigned limit) { m_limitImageNum = limit; }
    const std::shared_ptr<CImagePreviewLayout>& layout() const { return m_layout; }
    const std::shared_ptr<CImageCollectionView>& collectionView() const { return m_collectionView; }
    const std::shared_ptr<CImageBrowserView>& imageBrowserView() const {
        return m_imageBrowserView;
    }
    const std::shared_ptr<UILongPressGestureRecognizer>& longPressGesture() const {
        return m_longPressGesture;
    }
    CGSize minImageSize() const { return m_minImageSize; }
    void setMinImageSize(CGSize size) { m_minImageSize = size; }
    CGSize maxImageSize() const { return m_maxImageSize; }
    void setMaxImageSize(CGSize size) { m_maxImageSize = size; }
    // The owner's image count (0 without owner).
    unsigned imageNum() const;
    // The owner's image of the index (none without owner).
    std::shared_ptr<UIImage> imageAtIndex(unsigned index) const;

    void longPressGestureTrigger(UIGestureRecognizer& recognizer);
    void reloadImages();
    void didMoveToSuperview() override;
    // The thumbnail cell when there are images and it is on screen, else none.
    std::shared_ptr<CImagePreviewCell> cellAtIndex(unsigned index);
    void reloadImageAtIndex(unsigned index);
    void insertImageAtIndex(unsigned index);
    void insertImagesAtIndexes(const std::vector<unsigned>& indexes);
    void deleteImageAtIndex(unsigned index);
    // Opens the browser out of the thumbnail.
    void showImageAtIndex(unsigned index);
    bool isTakeImageCellForIndex(unsigned index) const;
    // The grid's height follows the collection's content height.
    void adjustContentSize();

    // Collection callbacks.
    int collectionViewNumberOfItemsInSection(UICollectionView& view, int section);
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(
        UICollectionView& view, const NSIndexPath& indexPath);
    void collectionViewDidSelectItemAtIndexPath(UICollectionView& view,
                                                const NSIndexPath& indexPath);
    void imageCollectionViewSizeChange(CImageCollectionView& view);

    // CImageBrowserViewDelegate.
    unsigned numberOfImagesForImageBrowserView(CImageBrowserView& browser) override;
    std::shared_ptr<CImageBrowserViewCellInfo> imageBrowserViewCellInfoAtIndex(
        CImageBrowserView& browser, unsigned index) override;
    void imageBrowserViewNeedGetBack(CImageBrowserView& browser) override;

private:
    class Items;
    // The item count for an image count: the images and, while allowed, the add-photo cell.
    unsigned itemCountFor(unsigned images) const;
    // Runs the batch when the owner's count fits it, else reloads everything.
    void update(unsigned expectedItems, const std::vector<NSIndexPath>& deletes,
                const std::vector<NSIndexPath>& inserts);

    bool m_growingAutomatic = true;
    bool m_editable = false;
    bool m_editing = false;
    bool m_takeImageEnable = true;
    std::weak_ptr<CImagePreviewDelegate> m_delegate;
    unsigned m_limitImageNum = kDefaultLimit;
    std::shared_ptr<CImagePreviewLayout> m_layout;
    std::shared_ptr<CImageCollectionView> m_collectionView;
    std::shared_ptr<CImageBrowserView> m_imageBrowserView;
    std::shared_ptr<UILongPressGestureRecognizer> m_longPressGesture;
    CGSize m_minImageSize;
    CGSize m_maxImageSize;
    std::shared_ptr<Items> m_items;
};
