/*
 * Builds a tile cell lazily: the first titleLable call creates the title label inset 15 points,
 * the selection mark in the bottom-right corner and the hidden white border, and later calls
 * return the same label. setIsSelected forces that build, then fades the border and mark together.
 * setBeltTitle adds, retitles or removes the corner belt on its own.
 */
#include "CListRTTileViewCell.h"

#include "UIFont.h"
#include "UIImage.h"

CListRTTileViewCell::CListRTTileViewCell(CGRect frame) : UICollectionViewCell(frame) {
    setOpaque(false);
}

const std::shared_ptr<UILabel>& CListRTTileViewCell::titleLable() {
    // Later calls return the label without adding the parts again.
    if (m_titleLable) return m_titleLable;
    const CGRect b = bounds();
    m_titleLable = std::make_shared<UILabel>(CGRectInset(b, 15, 15));
    m_titleLable->setNumberOfLines(0);
    m_titleLable->setBackgroundColor(UIColor::clearColor());
    m_titleLable->setFont(UIFont::boldSystemFontOfSize(16));
    m_titleLable->setTextColor(UIColor::whiteColor());
    m_titleLable->setTextAlignment(NSTextAlignment::Center);
    addSubview(m_titleLable);

    m_selectedIcon = std::make_shared<UIImageView>(UIImage::imageNamed("listrt_tile_selected"));
    const CGSize mark = m_selectedIcon->image() ? m_selectedIcon->image()->size() : CGSizeZero;
    m_selectedIcon->setFrame(CGRectMake(0, 0, mark.width, mark.height));
    // Centres the mark 10 points in from the right and bottom edges; a 140-point tile with a
    // 20-point mark puts its centre at (120, 120).
    m_selectedIcon->setCenter(
        CGPointMake(b.size.width - 10 - mark.width / 2, b.size.height - 10 - mark.height / 2));
    // The mark stays invisible until the first setIsSelected, which takes it to full or to
    // kUnselectedMarkAlpha.
    m_selectedIcon->setAlpha(0);
    addSubview(m_selectedIcon);

    m_border = std::make_shared<CListRTTileViewCellBorder>(b);
    m_border->setAlpha(0);
    addSubview(m_border);
    return m_titleLable;
}

void CListRTTileViewCell::setIsSelected(bool selected) {
    m_isSelected = selected;
    // Called only so the border and the mark exist before the animation captures them.
    titleLable();
    const auto border = m_border;
    const auto icon = m_selectedIcon;
    UIView::animateWithDuration(kSelectDuration, [border, icon, selected] {
        border->setAlpha(selected ? 1 : 0);
        icon->setAlpha(selected ? 1 : kUnselectedMarkAlpha);
    });
}

void CListRTTileViewCell::setBeltTitle(const std::string& title) {
    if (title.empty()) {
        if (m_infoBeltView) m_infoBeltView->removeFromSuperview();
        // Dropped after removal so the next non-empty title builds a new belt.
        m_infoBeltView.reset();
        return;
    }
    if (!m_infoBeltView) {
        const CGFloat width = bounds().size.width;
        // A square half the tile wide in the top-right quarter; a 140-point tile gives (70, 0, 70,
        // 70).
        m_infoBeltView =
            std::make_shared<CInfoBeltView>(CGRectMake(width / 2, 0, width / 2, width / 2));
        addSubview(m_infoBeltView);
    }
    m_infoBeltView->setTitle(title);
}
