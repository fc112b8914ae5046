/*
 * Builds one card of a grouped table: a background image view at the back, an inset content view
 * with clipped, rounded corners, and inside it rows stacked from the top, each with a separator
 * along its bottom edge and the last separator hidden. m_cells and m_separators are parallel
 * vectors, and every operation keeps them the same length and order. The table's updates come as
 * reloadCells, as prepareInsertCells followed by startInsertAnimation, or as deleteRows followed
 * by deleteRowsAnimationComplete once the animation ends. After each restack, the group's height
 * equals the rows' total plus the top and bottom background insets.
 */
#include "CGroupTableViewGroup.h"

#include <algorithm>

#include "UIColorExtend.h"

namespace {

constexpr uint32_t kGroupTableGroupSeparatorHex = 0xD2D8DF;

}  // namespace

CGroupTableViewGroup::CGroupTableViewGroup(CGRect frame)
    : UIView(frame), m_separatorColor(UIColorExtend::colorWithHex(kGroupTableGroupSeparatorHex)) {
    // Calls UIView's own version, because this class's override sends the colour to the content
    // view; the card itself stays clear so that the background image shows around the content.
    UIView::setBackgroundColor(UIColor::clearColor());
}

const std::shared_ptr<UIView>& CGroupTableViewGroup::contentView() {
    if (!m_contentView) {
        m_contentView = std::make_shared<UIView>(bounds());
        m_contentView->setBackgroundColor(UIColor::clearColor());
        // Masking makes the corner radius set later clip the rows as well.
        m_contentView->layer()->setMasksToBounds(true);
        addSubview(m_contentView);
    }
    return m_contentView;
}

const std::shared_ptr<UIImageView>& CGroupTableViewGroup::bgImageView() {
    if (!m_bgImageView) {
        m_bgImageView = std::make_shared<UIImageView>(bounds());
        // Index 0 keeps the background image behind the content view.
        insertSubview(m_bgImageView, 0);
    }
    return m_bgImageView;
}

void CGroupTableViewGroup::setBackgroundColor(std::shared_ptr<UIColor> color) {
    contentView()->setBackgroundColor(std::move(color));
}

// Example: bounds of 300 x 100 with insets {1, 1, 1.5, 1} give (1, 1, 298, 97.5).
CGRect CGroupTableViewGroup::insetContentFrame() const {
    const CGSize size = bounds().size;
    return CGRectMake(m_bgEdgeInsets.left, m_bgEdgeInsets.top,
                      size.width - m_bgEdgeInsets.left - m_bgEdgeInsets.right,
                      size.height - m_bgEdgeInsets.top - m_bgEdgeInsets.bottom);
}

CGFloat CGroupTableViewGroup::contentWidth() const {
    // Until the content view exists, the width comes from the inset frame it would get.
    return m_contentView ? m_contentView->frame().size.width : insetContentFrame().size.width;
}

void CGroupTableViewGroup::setGroupBackgroundImageWithImage(const std::shared_ptr<UIImage>& image,
                                                            UIEdgeInsets borderEdgeInsets,
                                                            CGFloat cornerRadius) {
    bgImageView()->setImage(image);
    m_bgEdgeInsets = borderEdgeInsets;
    // The content view is placed again, because its frame depends on the insets just stored.
    contentView()->setFrame(insetContentFrame());
    m_contentView->layer()->setCornerRadius(cornerRadius);
}

void CGroupTableViewGroup::resetGroupSizeWithContentHeight(CGFloat height) {
    CGRect f = frame();
    // Example: 88 points of rows with top inset 1 and bottom inset 1.5 give a 90.5-point group; a
    // negative height counts as 0.
    f.size.height = std::max<CGFloat>(0, height) + m_bgEdgeInsets.top + m_bgEdgeInsets.bottom;
    setFrame(f);
    bgImageView()->setFrame(bounds());
    contentView()->setFrame(insetContentFrame());
}

std::shared_ptr<UIView> CGroupTableViewGroup::makeSeparator(CGFloat bottom) const {
    auto separator = std::make_shared<UIView>(
        CGRectMake(0, bottom - m_separatorSize, contentWidth(), m_separatorSize));
    separator->setBackgroundColor(m_separatorColor);
    return separator;
}

void CGroupTableViewGroup::setGroupWithCells(const std::vector<std::shared_ptr<UIView>>& cells) {
    // The previous rows and separators are removed first, so calling this again leaves no
    // duplicates in the content view.
    for (const auto& cell : m_cells) cell->removeFromSuperview();
    for (const auto& separator : m_separators) separator->removeFromSuperview();
    m_separators.clear();
    m_cells.clear();
    // Creates the content view if needed, before its width is read and the rows are added to it.
    contentView();
    const CGFloat width = contentWidth();
    CGFloat y = 0;
    for (const auto& given : cells) {
        // A missing row view still takes its place, as an empty row.
        auto cell = given ? given : std::make_shared<UIView>();
        // The row keeps the height the table gave its frame; a negative height becomes 0.
        const CGFloat height = std::max<CGFloat>(0, cell->frame().size.height);
        cell->setFrame(CGRectMake(0, y, width, height));
        m_contentView->addSubview(cell);
        y += height;
        auto separator = makeSeparator(y);
        m_contentView->addSubview(separator);
        m_cells.push_back(cell);
        m_separators.push_back(separator);
    }
    // The bottom row gets no visible line, because the card's edge already closes it.
    if (!m_separators.empty()) m_separators.back()->setAlpha(0);
    resetGroupSizeWithContentHeight(y);
}

// Lays the rows out from their current heights and moves each separator to its row's bottom. It is
// called directly and from inside animation blocks, and it returns the total row height.
CGFloat CGroupTableViewGroup::stackRows() {
    const CGFloat width = contentWidth();
    CGFloat y = 0;
    for (size_t i = 0; i < m_cells.size(); ++i) {
        UIView& cell = *m_cells[i];
        const CGFloat height = cell.frame().size.height;
        cell.setFrame(CGRectMake(0, y, width, height));
        y += height;
        UIView& separator = *m_separators[i];
        separator.setFrame(CGRectMake(0, y - m_separatorSize, width, m_separatorSize));
        // Inserts and deletes change which row is last, so every separator's alpha is set again on
        // each pass.
        separator.setAlpha(i + 1 == m_cells.size() ? 0 : 1);
    }
    resetGroupSizeWithContentHeight(y);
    return y;
}

CGSize CGroupTableViewGroup::restackResizedCells() {
    // Reports the size the group had before the restack.
    const CGSize before = frame().size;
    stackRows();
    return before;
}

CGSize CGroupTableViewGroup::resizeCells() {
    const CGSize before = frame().size;
    // The restack runs inside the animation, so the size returned here is the one from before the
    // animation.
    UIView::animateWithDuration(kAnimationDuration, [this] { stackRows(); });
    return before;
}

int CGroupTableViewGroup::indexOfCell(const UIView* cell) const {
    for (size_t i = 0; i < m_cells.size(); ++i) {
        if (m_cells[i].get() == cell) return static_cast<int>(i);
    }
    // A view that is not one of this group's rows gives -1.
    return -1;
}

CGSize CGroupTableViewGroup::reloadCells(const std::vector<std::shared_ptr<UIView>>& cells,
                                         const std::vector<int>& rows,
                                         UITableViewRowAnimation animation) {
    const CGFloat width = contentWidth();
    CGFloat change = 0;
    std::vector<std::pair<std::shared_ptr<UIView>, std::shared_ptr<UIView>>> swaps;
    // rows[i] is paired with cells[i]; surplus entries on either side and rows out of range are
    // skipped.
    for (size_t i = 0; i < rows.size() && i < cells.size(); ++i) {
        const int row = rows[i];
        if (row < 0 || row >= static_cast<int>(m_cells.size())) continue;
        auto old = m_cells[row];
        auto fresh = cells[i] ? cells[i] : std::make_shared<UIView>();
        const CGFloat height = std::max<CGFloat>(0, fresh->frame().size.height);
        // Example: replacing a 44-point row with a 60-point one adds 16, so the answer is the
        // current height plus 16.
        change += height - old->frame().size.height;
        fresh->setFrame(CGRectMake(0, old->frame().origin.y, width, height));
        // The new view starts invisible at the old row's y, directly above it, and m_cells points
        // at it at once, so stackRows already uses the new height.
        fresh->setAlpha(0);
        contentView()->insertSubviewAbove(fresh, old.get());
        m_cells[row] = fresh;
        swaps.emplace_back(fresh, old);
    }
    const CGSize answer{frame().size.width, frame().size.height + change};
    auto crossfade = [this, swaps] {
        for (const auto& [fresh, old] : swaps) {
            fresh->setAlpha(1);
            old->setAlpha(0);
        }
        stackRows();
        // Each old view follows its replacement's new y and keeps its own height, so it fades out
        // in place under the row that replaces it.
        for (const auto& [fresh, old] : swaps) {
            CGRect f = old->frame();
            f.origin.y = fresh->frame().origin.y;
            old->setFrame(f);
        }
    };
    // The replaced views go when the crossfade is over, however it ended.
    auto dropOld = [swaps](bool) {
        for (const auto& swap : swaps) swap.second->removeFromSuperview();
    };
    // With code None, the same steps run at once and the old views are removed immediately.
    if (animation == UITableViewRowAnimation::None) {
        crossfade();
        dropOld(true);
    } else {
        UIView::animateWithDuration(kAnimationDuration, crossfade, dropOld);
    }
    return answer;
}

void CGroupTableViewGroup::prepareInsertCells(const std::vector<std::shared_ptr<UIView>>& cells,
                                              const std::vector<int>& rows,
                                              UITableViewRowAnimation /*animation*/) {
    const CGFloat width = contentWidth();
    for (size_t i = 0; i < rows.size() && i < cells.size(); ++i) {
        // Each row index applies to the array as it grows, and an index past the end appends.
        // Example: with 3 rows, rows {1, 2} put the first new row at 1 and the second right after
        // it.
        const int row = std::clamp(rows[i], 0, static_cast<int>(m_cells.size()));
        auto cell = cells[i] ? cells[i] : std::make_shared<UIView>();
        const CGFloat height = std::max<CGFloat>(0, cell->frame().size.height);
        // The new row starts just above the bottom of the row it will follow, hidden under that
        // row, so stackRows slides it down into place.
        const CGFloat above =
            row > 0 ? m_cells[row - 1]->frame().origin.y + m_cells[row - 1]->frame().size.height
                    : 0;
        cell->setFrame(CGRectMake(0, above - height, width, height));
        cell->setAlpha(0);
        auto separator = makeSeparator(above);
        separator->setAlpha(0);
        // Beneath the rows already there, so that it slides out from under the row above.
        contentView()->insertSubview(separator, 0);
        // The row also goes to the back, behind the existing rows, so it stays covered while it
        // moves.
        m_contentView->insertSubview(cell, 0);
        m_cells.insert(m_cells.begin() + row, cell);
        m_separators.insert(m_separators.begin() + row, separator);
    }
}

void CGroupTableViewGroup::startInsertAnimation(UITableViewRowAnimation /*animation*/) {
    // Every row is made visible, including the existing ones; inside the table's animation this
    // fades the new rows in while stackRows moves them.
    for (const auto& cell : m_cells) cell->setAlpha(1);
    stackRows();
}

// Gives every row its final frame in one pass: kept rows are stacked by the running sum, and each
// deleted row is set to end at the top of the next kept row and faded out. Example: deleting the
// middle row of three 44-point rows puts it at y 0, moves the third row to 44, and leaves 88
// points.
void CGroupTableViewGroup::deleteRows(const RowSet& rows, UITableViewRowAnimation /*animation*/) {
    const CGFloat width = contentWidth();
    CGFloat sum = 0;
    int lastKept = -1;
    for (size_t i = 0; i < m_cells.size(); ++i) {
        UIView& cell = *m_cells[i];
        UIView& separator = *m_separators[i];
        const CGFloat height = cell.frame().size.height;
        if (rows.count(static_cast<int>(i))) {
            cell.setFrame(CGRectMake(0, sum - height, width, height));
            cell.setAlpha(0);
            separator.setFrame(CGRectMake(0, sum - m_separatorSize, width, m_separatorSize));
            separator.setAlpha(0);
        } else {
            cell.setFrame(CGRectMake(0, sum, width, height));
            separator.setFrame(
                CGRectMake(0, sum + height - m_separatorSize, width, m_separatorSize));
            sum += height;
            lastKept = static_cast<int>(i);
        }
    }
    // The last kept row becomes the bottom one, so its separator is hidden.
    if (lastKept >= 0 && m_separators[lastKept]->alpha() > 0) {
        m_separators[lastKept]->setAlpha(0);
    }
    resetGroupSizeWithContentHeight(sum);
    std::vector<std::shared_ptr<UIView>> leaving;
    // Walking backwards lets each erase happen without shifting the indices still to be visited;
    // the views stay on screen until the animation completes.
    for (int i = static_cast<int>(m_cells.size()) - 1; i >= 0; --i) {
        if (!rows.count(i)) continue;
        leaving.push_back(m_cells[i]);
        leaving.push_back(m_separators[i]);
        m_cells.erase(m_cells.begin() + i);
        m_separators.erase(m_separators.begin() + i);
    }
    m_leaving.insert(m_leaving.end(), leaving.begin(), leaving.end());
    // Each deletion records its own batch size, so deletions that overlap remove their views in
    // the order they started; a deletion that matched no row records 0.
    m_leavingBatches.push_back(leaving.size());
}

void CGroupTableViewGroup::deleteRowsAnimationComplete(const RowSet& /*rows*/) {
    // The rows argument is not used: the completion removes the oldest pending batch, and a
    // completion with no batch pending does nothing.
    if (m_leavingBatches.empty()) return;
    const size_t count = std::min(m_leavingBatches.front(), m_leaving.size());
    m_leavingBatches.erase(m_leavingBatches.begin());
    for (size_t i = 0; i < count; ++i) m_leaving[i]->removeFromSuperview();
    m_leaving.erase(m_leaving.begin(), m_leaving.begin() + static_cast<long>(count));
}
