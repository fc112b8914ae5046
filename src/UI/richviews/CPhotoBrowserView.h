#pragma once
// The photo browser: the image browser whose pages carry a remark. The remark rides just
// above the toolbar while the toolbar is shown and sits at the bottom edge while it is
// hidden; while a remark is edited, paging is off and the toolbar hidden.

#include <memory>
#include <string>

#include "CImageBrowserView.h"
#include "CPhotoBrowserViewCell.h"

class CPhotoBrowserView;

class CPhotoBrowserViewDelegate : public CImageBrowserViewDelegate {
public:
    // The remark of the page at the index was saved.
    virtual void photoBrowserView(CPhotoBrowserView& browser, unsigned index,
                                  const std::string& remark) = 0;
};

class CPhotoBrowserView : public CImageBrowserView, public CPhotoBrowserViewCellDelegate {
public:
    static constexpr const char* kPhotoCellIdentifier = "photoCell";

    explicit CPhotoBrowserView(CGRect frame = CGRect{});

    std::string className() const override { return "CPhotoBrowserView"; }

    std::shared_ptr<CPhotoBrowserViewDelegate> photoDelegate() const {
        return std::dynamic_pointer_cast<CPhotoBrowserViewDelegate>(delegate().lock());
    }
    std::shared_ptr<CPhotoBrowserViewCell> photoCellAtIndex(unsigned index) {
        return std::dynamic_pointer_cast<CPhotoBrowserViewCell>(cellAtIndex(index));
    }

    std::shared_ptr<UICollectionViewCell> collectionView(UICollectionView& view,
                                                         const NSIndexPath& indexPath) override;
    void tapGestureResponse(UIGestureRecognizer& recognizer) override;

    void photoBrowserViewCellStartEditRemark(CPhotoBrowserViewCell& cell) override;
    void photoBrowserViewCellEndEditRemark(CPhotoBrowserViewCell& cell) override;
    void photoBrowserViewCellRemarkChange(CPhotoBrowserViewCell& cell) override;

private:
    // 55 with the toolbar shown, else 0.
    CGFloat remarkOffsetForToolbar() const;
};
