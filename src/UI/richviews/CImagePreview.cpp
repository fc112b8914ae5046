/*
 * Drives a collection view of thumbnails from an owner that keeps the images. The private Items
 * object is the collection's data source and delegate and forwards each call here, and the owner
 * is asked for the count and each image whenever they are needed. Content-size changes from the
 * collection reach adjustContentSize through Items; it resizes the grid and tells the owner. The
 * owner changes its list first and then calls an insert or delete method, which builds index paths
 * against the collection's old count and hands them to update to run as a batch or as a full
 * reload. A selected item either starts the add-photo action, deletes the image in edit mode, or
 * opens the lazily made image browser, for which this grid is also the delegate.
 */
#include "CImagePreview.h"

#include <algorithm>
#include <cmath>

#include "CDispatchHelpers.h"
#include "UIApplication.h"
#include "UIImageExtend.h"
#include "UIWindow.h"

// The collection's data source and delegate: passes every question on to the grid, and
// answers nothing once the grid is gone.
class CImagePreview::Items : public UICollectionViewDataSource,
                             public CImageCollectionViewDelegate {
public:
    // Only the select operation is declared as answered among the collection delegate operations.
    explicit Items(CImagePreview* preview) : m_preview(preview) {
        UICollectionViewDelegate::setResponds({UICollectionViewDelegateOp::DidSelectItem});
    }
    int numberOfItemsInSection(UICollectionView& view, int section) override {
        // The grid's destructor clears m_preview, so without a grid the section is empty.
        return m_preview ? m_preview->collectionViewNumberOfItemsInSection(view, section) : 0;
    }
    std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(
        UICollectionView& view, const NSIndexPath& indexPath) override {
        if (m_preview) return m_preview->collectionViewCellForItemAtIndexPath(view, indexPath);
        // Without a grid a plain dequeued cell is still handed back, so the collection always gets
        // a cell.
        return view.dequeueReusableCellWithReuseIdentifier(kCellIdentifier, indexPath);
    }
    void didSelectItemAtIndexPath(UICollectionView& view, const NSIndexPath& indexPath) override {
        if (m_preview) m_preview->collectionViewDidSelectItemAtIndexPath(view, indexPath);
    }
    void imageCollectionViewSizeChange(CImageCollectionView& view) override {
        if (m_preview) m_preview->imageCollectionViewSizeChange(view);
    }
    // A non-owning back pointer that the grid sets to null when it is destroyed.
    CImagePreview* m_preview;
};

CImagePreview::CImagePreview(CGRect frame) : UIView(frame) {
    const CGFloat width = frame.size.width;
    // Grids narrower than 300 get three columns and wider ones get one per 100 points; the side
    // fills the width less the gaps between columns. For a width of 320 there are 3 columns, the
    // side is floor((320 − 10) / 3) = 103 and the largest size is 160. For a width of 414 there
    // are 4 columns and the side is floor((414 − 15) / 4) = 99.
    const int columns = width < 300 ? 3 : static_cast<int>(std::floor(width / 100));
    const CGFloat side = std::floor((width - (kSpacing * columns - kSpacing)) / columns);
    m_minImageSize = CGSizeMake(side, side);
    const CGFloat largest = std::floor(width * 0.5);
    m_maxImageSize = CGSizeMake(largest, largest);

    // Items and the layout get raw pointers to this grid, and the destructor clears both.
    m_items = std::make_shared<Items>(this);
    m_layout = std::make_shared<CImagePreviewLayout>();
    m_layout->setImagePreview(this);
    m_collectionView = std::make_shared<CImageCollectionView>(bounds(), m_layout);
    m_collectionView->setDataSource(m_items);
    // CImageCollectionView keeps its delegate only weakly, so m_items is what keeps Items alive.
    m_collectionView->setDelegate(std::weak_ptr<CImageCollectionViewDelegate>(m_items));
    m_collectionView->setBackgroundColor(UIColor::clearColor());
    // Every dequeued cell is a CImagePreviewCell, which collectionViewCellForItemAtIndexPath
    // relies on when it casts without a check.
    m_collectionView->registerClass<CImagePreviewCell>(kCellIdentifier);
    addSubview(m_collectionView);
    // A finger's tap selects the item under it, as the collection does for code.
    auto tap = std::make_shared<UITapGestureRecognizer>(this, [this](UIGestureRecognizer& r) {
        // The point is taken in the collection's coordinates so it can be matched to an item; a
        // tap between items selects nothing.
        const CGPoint point = r.locationInView(m_collectionView.get());
        if (auto path = m_collectionView->indexPathForItemAtPoint(point))
            m_collectionView->tapItem(*path);
    });
    m_collectionView->addGestureRecognizer(tap);
    // A new grid is editable, so the long-press toggle is on from the start.
    setEditable(true);
}

CImagePreview::~CImagePreview() {
    // The collection may outlive the grid in a pending update: it then hears nothing.
    m_items->m_preview = nullptr;
    m_layout->setImagePreview(nullptr);
    // The browser can also outlive the grid, so its delegate is cleared and it stops calling back.
    if (m_imageBrowserView) m_imageBrowserView->setDelegate({});
}

unsigned CImagePreview::imageNum() const {
    auto delegate = m_delegate.lock();
    // The owner's callbacks take a non-const reference, hence the cast. Without an owner the count
    // is zero.
    return delegate ? delegate->numberOfImagesForImagePreview(const_cast<CImagePreview&>(*this))
                    : 0;
}

std::shared_ptr<UIImage> CImagePreview::imageAtIndex(unsigned index) const {
    auto delegate = m_delegate.lock();
    return delegate ? delegate->imagePreviewImageAtIndex(const_cast<CImagePreview&>(*this), index)
                    : nullptr;
}

void CImagePreview::setEditable(bool editable) {
    m_editable = editable;
    if (editable) {
        // The recognizer is made only once. Turning editing off only detaches it, and a later
        // enable attaches the same object again.
        if (!m_longPressGesture)
            m_longPressGesture = std::make_shared<UILongPressGestureRecognizer>(
                this,
                [this](UIGestureRecognizer& recognizer) { longPressGestureTrigger(recognizer); });
        addGestureRecognizer(m_longPressGesture);
    } else if (m_longPressGesture) {
        removeGestureRecognizer(m_longPressGesture.get());
    }
}

void CImagePreview::setEditing(bool editing) {
    // The flag is stored even when there are no images, because cells dequeued later read
    // m_editing.
    m_editing = editing;
    const unsigned count = imageNum();
    if (count == 0) return;
    // Only visible cells switch here, and the others pick up the mode when they are dequeued. The
    // add-photo cell sits at index count, fails the item < count check and never gets a delete
    // mark.
    for (const auto& cell : m_collectionView->visibleCells()) {
        auto preview = std::dynamic_pointer_cast<CImagePreviewCell>(cell);
        auto path = preview ? m_collectionView->indexPathForCell(*preview) : std::nullopt;
        if (path && static_cast<unsigned>(path->item()) < count) preview->setEditing(editing, true);
    }
}

void CImagePreview::longPressGestureTrigger(UIGestureRecognizer& recognizer) {
    // Acts once per press, in its Began state, and never with no images, so an empty grid cannot
    // enter edit mode.
    if (recognizer.state() != UIGestureRecognizerState::Began || imageNum() == 0) return;
    setEditing(!m_editing);
}

void CImagePreview::reloadImages() {
    m_collectionView->reloadData();
}

void CImagePreview::didMoveToSuperview() {
    UIView::didMoveToSuperview();
    // Reloads on attach so the grid shows the owner's current list once it is in a view hierarchy.
    if (superview()) reloadImages();
}

std::shared_ptr<CImagePreviewCell> CImagePreview::cellAtIndex(unsigned index) {
    // With no images, index 0 would be the add-photo cell, so no cell is returned for any index.
    if (imageNum() == 0) return nullptr;
    return std::dynamic_pointer_cast<CImagePreviewCell>(
        m_collectionView->cellForItemAtIndexPath(NSIndexPath(0, index)));
}

unsigned CImagePreview::itemCountFor(unsigned images) const {
    // With a limit of 20, 3 images give 4 items and 20 images give 20. With take-image off, the
    // item count equals the image count.
    return images + ((m_takeImageEnable && images < m_limitImageNum) ? 1 : 0);
}

bool CImagePreview::isTakeImageCellForIndex(unsigned index) const {
    const unsigned count = imageNum();
    // True only for the slot right after the last image, while the add-photo cell is on and the
    // count is not at the limit. For example, with 3 images, index 3 is the add-photo cell.
    return m_takeImageEnable && count != m_limitImageNum && index == count;
}

void CImagePreview::update(unsigned expectedItems, const std::vector<NSIndexPath>& deletes,
                           const std::vector<NSIndexPath>& inserts) {
    // The collection still holds the counts from before the owner's change.
    const int before = m_collectionView->numberOfItemsInSection(0);
    // now is what the data source will answer once the batch runs.
    const unsigned now = itemCountFor(imageNum());
    // A batch fits when the owner's count gives the expected item count, and when the old count
    // minus deletes plus inserts equals it. For example, 4 images and the add cell make 5 items;
    // one insert expects 6, and with 5 images 5 − 0 + 1 = 6.
    bool fits = now == expectedItems &&
                before - static_cast<int>(deletes.size()) + static_cast<int>(inserts.size()) ==
                    static_cast<int>(now);
    // Deletes are checked against the old items and inserts against the new ones, matching how a
    // batch reads them.
    for (const auto& path : deletes) fits = fits && path.item() >= 0 && path.item() < before;
    for (const auto& path : inserts)
        fits = fits && path.item() >= 0 && path.item() < static_cast<int>(now);
    // Any mismatch falls back to a full reload, which reads the owner's count again.
    if (!fits) {
        reloadImages();
        // With the last image gone there is nothing left to edit, batch or not.
        if (m_editing && imageNum() == 0) setEditing(false);
        return;
    }
    // The completion keeps only a weak pointer, so a grid destroyed before the animation ends is
    // not touched.
    std::weak_ptr<Object> weak = weak_from_this();
    m_collectionView->performBatchUpdates(
        [&] {
            // Deletes are issued before inserts.
            if (!deletes.empty()) m_collectionView->deleteItemsAtIndexPaths(deletes);
            if (!inserts.empty()) m_collectionView->insertItemsAtIndexPaths(inserts);
        },
        [weak](bool) {
            auto self = std::static_pointer_cast<CImagePreview>(weak.lock());
            // With the last image gone there is nothing left to edit.
            if (self && self->m_editing && self->imageNum() == 0) self->setEditing(false);
        });
}

void CImagePreview::insertImageAtIndex(unsigned index) {
    insertImagesAtIndexes({index});
}

void CImagePreview::insertImagesAtIndexes(const std::vector<unsigned>& indexes) {
    // count is the owner's count after it has added the new images.
    const unsigned count = imageNum();
    const unsigned k = static_cast<unsigned>(indexes.size());
    std::vector<NSIndexPath> deletes, inserts;
    // Reaching the limit removes the add-photo cell, which sat at count − k before the change. For
    // example, with a limit of 5, 4 images and the add cell, adding one gives a count of 5, so
    // item 4 is deleted and the new image inserted, keeping 5 items.
    if (m_takeImageEnable && count == m_limitImageNum && count >= k)
        deletes.push_back(NSIndexPath(0, static_cast<int>(count - k)));
    for (unsigned index : indexes) inserts.push_back(NSIndexPath(0, static_cast<int>(index)));
    const int before = m_collectionView->numberOfItemsInSection(0);
    // The expected count is the old item count plus the k new images, less any removed add-photo
    // cell, and never below zero.
    update(static_cast<unsigned>(std::max(0, before + static_cast<int>(k - deletes.size()))),
           deletes, inserts);
}

void CImagePreview::deleteImageAtIndex(unsigned index) {
    const unsigned count = imageNum();
    std::vector<NSIndexPath> inserts;
    // Dropping from the limit to one below brings the add-photo cell back after the last image.
    // For example, with a limit of 5 and 5 images, deleting one leaves 4, so item 4 is inserted
    // and the count stays 5.
    if (m_takeImageEnable && m_limitImageNum == count + 1)
        inserts.push_back(NSIndexPath(0, static_cast<int>(count)));
    const int before = m_collectionView->numberOfItemsInSection(0);
    update(static_cast<unsigned>(std::max(0, before - 1 + static_cast<int>(inserts.size()))),
           {NSIndexPath(0, static_cast<int>(index))}, inserts);
}

void CImagePreview::reloadImageAtIndex(unsigned index) {
    // A single reload needs the index to exist and the collection's count to match the owner's.
    // Otherwise the whole grid is reloaded.
    if (static_cast<int>(index) >= m_collectionView->numberOfItemsInSection(0) ||
        itemCountFor(imageNum()) !=
            static_cast<unsigned>(m_collectionView->numberOfItemsInSection(0))) {
        reloadImages();
        return;
    }
    m_collectionView->performBatchUpdates(
        [&] {
            m_collectionView->reloadItemsAtIndexPaths({NSIndexPath(0, static_cast<int>(index))});
        },
        nullptr);
}

void CImagePreview::showImageAtIndex(unsigned index) {
    // The browser is made on first use, sized to the key window or to a zero rect when there is
    // none, with this grid as its delegate. shared_from_this needs the grid to be owned by a
    // shared_ptr.
    if (!m_imageBrowserView) {
        UIWindow* key = UIApplication::sharedApplication()->keyWindow();
        m_imageBrowserView = std::make_shared<CImageBrowserView>(key ? key->bounds() : CGRectZero);
        m_imageBrowserView->setDelegate(std::dynamic_pointer_cast<CImageBrowserViewDelegate>(
            std::static_pointer_cast<CImagePreview>(shared_from_this())));
    }
    auto cell = cellAtIndex(index);
    // The thumbnail stays hidden while the browser opens out of it, and the completion shows it
    // again. The weak pointer skips a cell that is gone by then.
    if (cell) cell->setHidden(true);
    std::weak_ptr<CImagePreviewCell> weakCell = cell;
    m_imageBrowserView->showWithAnchorView(cell ? cell->imageView().get() : nullptr,
                                           imageAtIndex(index), index, 5, [weakCell] {
                                               if (auto shown = weakCell.lock())
                                                   shown->setHidden(false);
                                           });
}

void CImagePreview::adjustContentSize() {
    // Returns early when the collection already has the content height, which also ends the loop
    // of size notifications.
    if (!m_growingAutomatic) return;
    const CGFloat content = m_collectionView->contentSize().height;
    if (m_collectionView->frame().size.height == content) return;
    CGRect grid = frame();
    grid.size.height = content;
    // The grid and the collection both take the content height and keep their origins and widths.
    // The owner is told afterwards, so it reads the new frame.
    setFrame(grid);
    CGRect collection = m_collectionView->frame();
    collection.size.height = content;
    m_collectionView->setFrame(collection);
    auto delegate = m_delegate.lock();
    if (delegate && delegate->responds(CImagePreviewDelegateOp::SizeChange))
        delegate->imagePreviewSizeChange(*this);
}

int CImagePreview::collectionViewNumberOfItemsInSection(UICollectionView&, int) {
    return static_cast<int>(itemCountFor(imageNum()));
}

std::shared_ptr<UICollectionViewCell> CImagePreview::collectionViewCellForItemAtIndexPath(
    UICollectionView& view, const NSIndexPath& indexPath) {
    // The unchecked cast relies on the cell class registered in the constructor.
    auto cell = std::static_pointer_cast<CImagePreviewCell>(
        view.dequeueReusableCellWithReuseIdentifier(kCellIdentifier, indexPath));
    const unsigned index = static_cast<unsigned>(indexPath.item());
    std::shared_ptr<UIImage> image;
    if (isTakeImageCellForIndex(index)) {
        // The add-photo cell never shows a delete mark, even in edit mode.
        cell->setEditing(false);
        image = UIImage::imageNamed("imagepicker_addphoto");
    } else {
        cell->setEditing(m_editing);
        image = imageAtIndex(index);
        // A missing image, or one with no area, shows the error image.
        if (!image || image->size().width <= 0 || image->size().height <= 0)
            image = UIImage::imageNamed("image_error");
    }
    // A reused cell may still be hidden from a browser animation, so it is shown again.
    cell->setHidden(false);
    // Every thumbnail is scaled to the layout's item size.
    cell->imageView()->setImage(UIImageExtend::imageFromImage(image, m_layout->itemSize(), 5));
    return cell;
}

void CImagePreview::collectionViewDidSelectItemAtIndexPath(UICollectionView&,
                                                           const NSIndexPath& indexPath) {
    const unsigned index = static_cast<unsigned>(indexPath.item());
    auto delegate = m_delegate.lock();
    // The add-photo check comes first: its index equals the image count, so the bound check below
    // would drop it.
    if (isTakeImageCellForIndex(index)) {
        if (m_editing) setEditing(false);
        if (delegate && delegate->responds(CImagePreviewDelegateOp::DidClickTakeImageView))
            delegate->didClickTakeImageViewOfImagePreview(*this);
        return;
    }
    if (index >= imageNum()) return;
    if (m_editing) {
        // The owner removes the image while answering will-delete, so deleteImageAtIndex sees the
        // new count. An owner without that method does not stop the deletion.
        if (delegate && delegate->responds(CImagePreviewDelegateOp::WillDeleteImageAtIndex) &&
            !delegate->imagePreviewWillDeleteImageAtIndex(*this, index))
            return;
        deleteImageAtIndex(index);
        if (delegate && delegate->responds(CImagePreviewDelegateOp::DidDeleteImageAtIndex))
            delegate->imagePreviewDidDeleteImageAtIndex(*this, index);
        return;
    }
    // An owner without will-show does not stop the browser from opening.
    if (delegate && delegate->responds(CImagePreviewDelegateOp::WillShowImageAtIndex) &&
        !delegate->imagePreviewWillShowImageAtIndex(*this, index))
        return;
    showImageAtIndex(index);
    if (delegate && delegate->responds(CImagePreviewDelegateOp::DidShowImageAtIndex))
        delegate->imagePreviewDidShowImageAtIndex(*this, index);
}

void CImagePreview::imageCollectionViewSizeChange(CImageCollectionView&) {
    // The collection calls this each time its content size changes.
    adjustContentSize();
}

unsigned CImagePreview::numberOfImagesForImageBrowserView(CImageBrowserView&) {
    return imageNum();
}

std::shared_ptr<CImageBrowserViewCellInfo> CImagePreview::imageBrowserViewCellInfoAtIndex(
    CImageBrowserView&, unsigned index) {
    auto info = std::make_shared<CImageBrowserViewCellInfo>();
    info->setImage(imageAtIndex(index));
    // The images come straight from the owner, so none is marked as still processing.
    info->setProcessing(false);
    return info;
}

void CImagePreview::imageBrowserViewNeedGetBack(CImageBrowserView& browser) {
    // The browser's current image, which may differ from the one it opened on, decides which
    // thumbnail it shrinks back into.
    const unsigned index = browser.curImageIndex();
    auto cell = cellAtIndex(index);
    if (cell) cell->setHidden(true);
    std::weak_ptr<CImagePreviewCell> weakCell = cell;
    std::weak_ptr<Object> weak = weak_from_this();
    // Both captures are weak, so a cell or grid freed during the animation is skipped.
    browser.dismissWithAnchorView(cell ? cell->imageView().get() : nullptr, 5, [weakCell, weak] {
        if (auto shown = weakCell.lock()) shown->setHidden(false);
        auto self = std::static_pointer_cast<CImagePreview>(weak.lock());
        if (!self || !self->m_imageBrowserView) return;
        // The browser is still running this block: it is let go on the next turn.
        auto done = std::move(self->m_imageBrowserView);
        dispatchMainQueueAsync([done] {});
    });
}
