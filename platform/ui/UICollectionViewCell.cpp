/*
 * Implements the views a collection view fills from layout attributes. A cell keeps its content
 * view on top, with an optional background and a selected background beneath it. Every change to a
 * background, the selection, the highlight or a reuse reset goes through updateBackgrounds, which
 * restores that stacking.
 */
#include "UICollectionViewCell.h"

#include "UICollectionViewLayout.h"

void UICollectionReusableView::applyLayoutAttributes(
    const UICollectionViewLayoutAttributes& attributes) {
    setFrame(attributes.frame());
    setAlpha(attributes.alpha());
    setHidden(attributes.isHidden());
}

UICollectionViewCell::UICollectionViewCell(CGRect frame) : UICollectionReusableView(frame) {
    // Sized to the bounds and kept so by the autoresizing mask. It is added first, so backgrounds
    // inserted later at low indexes sit behind it.
    m_contentView = std::make_shared<UIView>(bounds());
    m_contentView->setOpaque(false);
    m_contentView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                       UIViewAutoresizingFlexibleHeight);
    addSubview(m_contentView);
}

void UICollectionViewCell::setBackgroundView(std::shared_ptr<UIView> view) {
    if (m_backgroundView) m_backgroundView->removeFromSuperview();
    m_backgroundView = std::move(view);
    updateBackgrounds();
}

void UICollectionViewCell::setSelectedBackgroundView(std::shared_ptr<UIView> view) {
    if (m_selectedBackgroundView) m_selectedBackgroundView->removeFromSuperview();
    m_selectedBackgroundView = std::move(view);
    updateBackgrounds();
}

void UICollectionViewCell::setSelected(bool selected) {
    m_selected = selected;
    updateBackgrounds();
}

void UICollectionViewCell::setHighlighted(bool highlighted) {
    m_highlighted = highlighted;
    updateBackgrounds();
}

void UICollectionViewCell::prepareForReuse() {
    UICollectionReusableView::prepareForReuse();
    // Cleared so a dequeued cell never shows the previous item's selection or highlight;
    // updateBackgrounds then detaches the selected background.
    m_selected = false;
    m_highlighted = false;
    updateBackgrounds();
}

void UICollectionViewCell::updateBackgrounds() {
    // Back to front: background, selected background (while selected or highlighted),
    // content.
    size_t index = 0;
    // The background takes index 0 and bumps index, so the selected background goes to 1 above it,
    // or to 0 when there is no background.
    if (m_backgroundView) {
        insertSubview(m_backgroundView, index++);
        m_backgroundView->setFrame(bounds());
    }
    if (m_selectedBackgroundView) {
        if (m_selected || m_highlighted) {
            insertSubview(m_selectedBackgroundView, index);
            m_selectedBackgroundView->setFrame(bounds());
        } else {
            m_selectedBackgroundView->removeFromSuperview();
        }
    }
}

void UICollectionViewCell::layoutSubviews() {
    UICollectionReusableView::layoutSubviews();
    m_contentView->setFrame(bounds());
    if (m_backgroundView) m_backgroundView->setFrame(bounds());
    if (m_selectedBackgroundView) m_selectedBackgroundView->setFrame(bounds());
}
