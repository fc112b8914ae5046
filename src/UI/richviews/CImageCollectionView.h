#pragma once
// A collection view that tells its delegate each time its content size changes, so that a
// view around it can grow with its content.

#include <memory>
#include <string>

#include "UICollectionView.h"

class CImageCollectionView;

class CImageCollectionViewDelegate : public UICollectionViewDelegate {
public:
    // The content size has just changed (the layout sets it on every pass).
    virtual void imageCollectionViewSizeChange(CImageCollectionView& view) = 0;
};

class CImageCollectionView : public UICollectionView {
public:
    CImageCollectionView(CGRect frame, std::shared_ptr<UICollectionViewLayout> layout)
        : UICollectionView(frame, std::move(layout)) {}

    std::string className() const override { return "CImageCollectionView"; }

    std::shared_ptr<CImageCollectionViewDelegate> imageDelegate() const {
        return m_imageDelegate.lock();
    }
    // Sets the collection view's delegate too.
    void setDelegate(std::weak_ptr<CImageCollectionViewDelegate> delegate) {
        m_imageDelegate = delegate;
        UICollectionView::setDelegate(std::weak_ptr<UICollectionViewDelegate>(delegate.lock()));
    }

    void setContentSize(CGSize size) override;

private:
    std::weak_ptr<CImageCollectionViewDelegate> m_imageDelegate;
};
