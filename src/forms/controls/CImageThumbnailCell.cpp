/*
 * Builds a thumbnail cell whose image view follows the content view's size and whose activity
 * indicator stays centred as the cell resizes.
 */
#include "CImageThumbnailCell.h"

CImageThumbnailCell::CImageThumbnailCell(CGRect frame) : UICollectionViewCell(frame) {
    m_imageView = std::make_shared<UIImageView>(contentView()->bounds());
    m_imageView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                     UIViewAutoresizingFlexibleHeight);
    contentView()->addSubview(m_imageView);
    m_indicator = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
    // The indicator is centred from the frame passed in, and its flexible margins keep it centred
    // afterwards.
    m_indicator->setCenter(CGPointMake(frame.size.width / 2, frame.size.height / 2));
    m_indicator->setAutoresizingMask(
        UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
        UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    contentView()->addSubview(m_indicator);
}
