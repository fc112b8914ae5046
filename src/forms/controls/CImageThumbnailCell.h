#pragma once
// One thumbnail of an image control: the picture filling the cell and a grey activity
// indicator in its centre while the picture loads.

#include <memory>

#include "UIActivityIndicatorView.h"
#include "UICollectionViewCell.h"
#include "UIImageView.h"

class CImageThumbnailCell : public UICollectionViewCell {
public:
    explicit CImageThumbnailCell(CGRect frame = CGRect{});
    std::string className() const override { return "CImageThumbnailCell"; }

    const std::shared_ptr<UIImageView>& imageView() const { return m_imageView; }
    const std::shared_ptr<UIActivityIndicatorView>& indicatorView() const { return m_indicator; }

private:
    std::shared_ptr<UIImageView> m_imageView;
    std::shared_ptr<UIActivityIndicatorView> m_indicator;
};
