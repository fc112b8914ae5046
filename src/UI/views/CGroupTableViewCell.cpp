/*
 * Builds a table row's parts on demand and keeps their layout tied to the cell's frame. The
 * constructor registers a frame observer, so each setFrame, such as those from the group's
 * stacking, reruns layoutCellParts; the destructor removes that observer. The subviews keep one
 * order: the background at index 0, the highlight just above it (index 1 with a background, 0
 * without), and the image, title and accessory added on top. setSelectedState only changes the
 * highlight's alpha, and it does nothing on a cell that is not selectable.
 */
#include "CGroupTableViewCell.h"

#include <cmath>

#include "CGroupTableView.h"
#include "NSStringExtend.h"
#include "PropertyObserver.h"
#include "UIImageExtend.h"

CGroupTableViewCell::CGroupTableViewCell(CGRect frame) : UIView(frame) {
    // Parts that reach past the row's bounds are cut off instead of being drawn over the
    // neighbouring rows.
    setClipsToBounds(true);
    // Every new frame lays the parts out again, also one that only moves the cell.
    PropertyObserver::observe(this, *this, "frame",
                              [this](Object&, const std::string&) { layoutCellParts(); });
}

// Drops the frame observer registered in the constructor, so no frame change can call back into a
// destroyed cell.
CGroupTableViewCell::~CGroupTableViewCell() {
    PropertyObserver::removeObserver(this, *this);
}

UIImageView* CGroupTableViewCell::imageView() {
    if (!m_imageView) {
        m_imageView = std::make_shared<UIImageView>(CGRect{});
        addSubview(m_imageView);
    }
    return m_imageView.get();
}

UILabel* CGroupTableViewCell::titleLable() {
    if (!m_titleLable) {
        m_titleLable = std::make_shared<UILabel>(CGRect{});
        m_titleLable->setBackgroundColor(UIColor::clearColor());
        addSubview(m_titleLable);
    }
    return m_titleLable.get();
}

void CGroupTableViewCell::setBackgroundView(std::shared_ptr<UIView> view) {
    // The old background leaves the cell first, so passing null just removes it.
    if (m_backgroundView) m_backgroundView->removeFromSuperview();
    m_backgroundView = std::move(view);
    if (!m_backgroundView) return;
    m_backgroundView->setFrame(bounds());
    m_backgroundView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                          UIViewAutoresizingFlexibleHeight);
    // Index 0 puts it behind every other part; highlightIndex then reports 1, so a highlight added
    // later lands just above it.
    insertSubview(m_backgroundView, 0);
}

const std::shared_ptr<UIView>& CGroupTableViewCell::selectedBackgroundView() {
    if (!m_selectedBackgroundView) {
        // The stretchable image lets the default highlight fill a row of any size, and its
        // flexible mask keeps it sized to the cell.
        auto highlight = std::make_shared<UIImageView>(
            UIImageExtend::resizeableCenterImage(UIImage::imageNamed("gtv_cell_bg_selected")));
        highlight->setFrame(bounds());
        highlight->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                       UIViewAutoresizingFlexibleHeight);
        highlight->setAlpha(0);
        m_selectedBackgroundView = highlight;
        // Goes directly above the background, or to the back when there is none, so it always
        // stays under the image, title and accessory.
        insertSubview(m_selectedBackgroundView, highlightIndex());
    }
    return m_selectedBackgroundView;
}

void CGroupTableViewCell::setSelectedBackgroundView(std::shared_ptr<UIView> view) {
    if (m_selectedBackgroundView) m_selectedBackgroundView->removeFromSuperview();
    m_selectedBackgroundView = std::move(view);
    if (!m_selectedBackgroundView) return;
    m_selectedBackgroundView->setFrame(bounds());
    m_selectedBackgroundView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                                  UIViewAutoresizingFlexibleHeight);
    m_selectedBackgroundView->setAlpha(0);
    insertSubview(m_selectedBackgroundView, highlightIndex());
}

void CGroupTableViewCell::setBackgroundViewWithInversionableImage(
    const std::shared_ptr<UIImage>& image) {
    setBackgroundView(std::make_shared<UIImageView>(image));
    auto turned = std::make_shared<UIImageView>(image);
    turned->setFrame(bounds());
    // A rotation by pi is a half turn, so the pressed look is the same image upside down; the
    // frame is set before the transform.
    turned->setTransform(CGAffineTransformMakeRotation(M_PI));
    setSelectedBackgroundView(turned);
}

void CGroupTableViewCell::setAccessoryType(int type) {
    // Asking for the current type again keeps the existing accessory view instead of rebuilding
    // it.
    if (type == m_accessoryType) return;
    if (m_accessoryView) m_accessoryView->removeFromSuperview();
    m_accessoryView.reset();
    m_accessoryType = type;
    if (type == kAccessoryDisclosure) {
        m_accessoryView = std::make_shared<UIImageView>(UIImage::imageNamed("gtv_cell_disclosure"));
        addSubview(m_accessoryView);
    }
    // The title's width depends on whether an accessory is present, so the parts are placed again
    // after every change.
    layoutCellParts();
}

void CGroupTableViewCell::setSelectedState(bool selected, bool animated) {
    if (!m_selectable) return;
    // Getting the highlight builds the default one on first use.
    UIView* highlight = selectedBackgroundView().get();
    if (selected) {
        if (!animated) {
            highlight->setAlpha(1);
            return;
        }
        // Resets to hidden first, so the fade always runs from 0 to 1, even on a cell that was
        // already highlighted.
        highlight->setAlpha(0);
        UIView::animateWithDuration(kSelectDuration, [highlight] { highlight->setAlpha(1); });
    } else if (!animated) {
        highlight->setAlpha(0);
    } else {
        UIView::animateWithDuration(kSelectDuration, [highlight] { highlight->setAlpha(0); });
    }
}

CGFloat CGroupTableViewCell::cellContentWidth() const {
    // Walks up the superview chain and takes the width from the first CGroupTableView found; the
    // cell's direct parent is a group's content view, not the table.
    for (UIView* up = superview(); up; up = up->superview()) {
        if (auto* table = dynamic_cast<CGroupTableView*>(up)) return table->cellContentWidth();
    }
    return frame().size.width;
}

// Example: in a 300 x 44 cell with a 20 x 20 image, an 8-point-wide accessory and kMargin 15, the
// image goes to (15, 12), x becomes 50, the title is 300 - 50 - 38 = 212 wide, and the accessory
// sits at x = 277.
void CGroupTableViewCell::layoutCellParts() {
    const CGSize size = bounds().size;
    CGFloat x = kMargin;
    if (m_imageView) {
        // An image view with no image counts as zero size, yet it still moves the title to x = 30.
        const CGSize image = m_imageView->image() ? m_imageView->image()->size() : CGSize{};
        m_imageView->setFrame(
            CGRectMake(kMargin, (size.height - image.height) / 2, image.width, image.height));
        x = kMargin + image.width + kMargin;
    }
    if (m_titleLable) {
        const CGSize text =
            NSStringExtend::stringSizeWithFont(m_titleLable->text(), m_titleLable->font());
        const CGFloat right =
            m_accessoryView ? m_accessoryView->frame().size.width + 2 * kMargin : kMargin;
        m_titleLable->setFrame(
            CGRectMake(x, (size.height - text.height) / 2, size.width - x - right, text.height));
    }
    if (m_accessoryView) {
        // The accessory keeps its own size and is only moved to the right edge and centred
        // vertically.
        const CGSize own = m_accessoryView->frame().size;
        m_accessoryView->setFrame(CGRectMake(size.width - kMargin - own.width,
                                             (size.height - own.height) / 2, own.width,
                                             own.height));
    }
}

void CGroupTableViewCell::layoutSubviews() {
    // The layout pass also places the parts, covering bounds changes that do not come through a
    // frame change.
    UIView::layoutSubviews();
    layoutCellParts();
}
