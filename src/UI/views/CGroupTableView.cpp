/*
 * Lays out a vertical stack of row groups, each with an optional header and footer view, inside a
 * scroll view that is made on first use. It asks an owner delegate for counts, heights, cells and
 * per-group backgrounds. reloadData discards everything and rebuilds the stack, keeping groups in
 * m_groups and headers and footers in maps keyed by group index. The row updates change individual
 * groups and then call runRestack, which re-places every header, group and footer from the top
 * inset down and resizes the scroll content. A touch highlights the selectable cell under it;
 * releasing reports that cell unless the finger moved or the touch was cancelled.
 */
#include "CGroupTableView.h"

#include <algorithm>

#include "CScrollView.h"
#include "UIColorExtend.h"
#include "UIImageExtend.h"
#include "UITouch.h"

namespace {

using GroupOp = CGroupTableViewDelegateOp;

// These serve as the initial separator color and the table's own background color.
constexpr uint32_t kGroupTableSeparatorHex = 0xD2D8DF;
constexpr uint32_t kGroupTableBackgroundHex = 0xE6E6E6;

}  // namespace

CGroupTableView::CGroupTableView(CGRect frame)
    : UIView(frame),
      m_separatorColor(UIColorExtend::colorWithHex(kGroupTableSeparatorHex)),
      m_groupBgImage(UIImageExtend::resizeableCenterImage(UIImage::imageNamed("gtv_group_bg"))),
      m_groupBackgroundColor(UIColor::clearColor()) {
    setBackgroundColor(UIColorExtend::colorWithHex(kGroupTableBackgroundHex));
}

// Made on first call, sized to the current bounds and added as a subview;
// resizeSubviewsWithOldSize keeps it matched to the bounds after that.
const std::shared_ptr<UIScrollView>& CGroupTableView::scrollView() {
    if (!m_scrollView) {
        m_scrollView = std::make_shared<CScrollView>(bounds());
        m_scrollView->setBackgroundColor(UIColor::clearColor());
        addSubview(m_scrollView);
    }
    return m_scrollView;
}

void CGroupTableView::resizeSubviewsWithOldSize(CGSize oldSize) {
    UIView::resizeSubviewsWithOldSize(oldSize);
    // Only an existing scroll view is resized, so a layout pass does not create one.
    if (m_scrollView) m_scrollView->setFrame(bounds());
}

// True only when an owner exists and announces op; the other methods repeat this test inline.
bool CGroupTableView::answers(GroupOp op) const {
    auto delegate = owner();
    return delegate && delegate->responds(op);
}

CGFloat CGroupTableView::cellContentWidth() const {
    // Subtracts the left border inset twice, once for each side, plus the group background's left
    // and right insets; e.g. width 320, border left 10 and background insets 5 and 5 give 320 - 20
    // - 10 = 290.
    return frame().size.width - 2 * m_borderEdgeInsets.left - m_groupBgEdgeInsets.left -
           m_groupBgEdgeInsets.right;
}

unsigned CGroupTableView::numberOfGroup() {
    auto delegate = owner();
    // Unless an owner announces the count, the table has exactly one group.
    if (!delegate || !delegate->responds(GroupOp::NumberOfGroups)) return 1;
    return delegate->numberOfGroupInGroupTableView(*this);
}

CGFloat CGroupTableView::heightForRowAtIndexPath(const NSIndexPath& indexPath) {
    auto delegate = owner();
    if (!delegate || !delegate->responds(GroupOp::HeightForRow)) return kDefaultRowHeight;
    // Negative heights from the delegate are clamped to 0; when no height is announced, every row
    // is kDefaultRowHeight high.
    return std::max<CGFloat>(0, delegate->groupTableViewHeightForRowAtIndexPath(*this, indexPath));
}

std::shared_ptr<UIView> CGroupTableView::cellForIndexPath(const NSIndexPath& indexPath) {
    auto delegate = owner();
    std::shared_ptr<UIView> cell;
    // The cell method is called without a responds check; a null cell is replaced by a plain empty
    // view, so every row slot holds a view.
    if (delegate) cell = delegate->groupTableViewCellForRowAtIndexPath(*this, indexPath);
    if (!cell) cell = std::make_shared<UIView>();
    // Overrides any frame the delegate set: the origin goes to 0,0, the width to the table's full
    // width and the height to the row's current height.
    cell->setFrame(CGRectMake(0, 0, frame().size.width, heightForRowAtIndexPath(indexPath)));
    return cell;
}

bool CGroupTableView::isValidRow(const NSIndexPath& indexPath) const {
    // Checks both indices before m_groups or cells are indexed; a negative value fails the first
    // test of its pair, so nothing is read out of range.
    return indexPath.section() >= 0 && indexPath.section() < static_cast<int>(m_groups.size()) &&
           indexPath.row() >= 0 &&
           indexPath.row() < static_cast<int>(m_groups[indexPath.section()]->cells().size());
}

std::shared_ptr<UIView> CGroupTableView::cellAtIndexPath(const NSIndexPath& indexPath) const {
    if (!isValidRow(indexPath)) return nullptr;
    return m_groups[indexPath.section()]->cells()[indexPath.row()];
}

std::shared_ptr<UIView> CGroupTableView::cellWithTag(const std::string& tag) const {
    for (const auto& group : m_groups) {
        for (const auto& cell : group->cells()) {
            // Only CGroupTableViewCell rows carry a tag, so other views are skipped; the first
            // match in group order, then row order, wins.
            auto* tagged = dynamic_cast<CGroupTableViewCell*>(cell.get());
            if (tagged && tagged->szTag() == tag) return cell;
        }
    }
    return nullptr;
}

std::optional<NSIndexPath> CGroupTableView::indexPathOfCell(const UIView* cell) const {
    if (!cell) return std::nullopt;
    for (size_t g = 0; g < m_groups.size(); ++g) {
        // A negative row is taken to mean the cell is not in this group, and the search moves on
        // to the next one.
        const int row = m_groups[g]->indexOfCell(cell);
        if (row >= 0) return NSIndexPath(static_cast<int>(g), row);
    }
    return std::nullopt;
}

CGRect CGroupTableView::frameOfGroup(unsigned index) const {
    // An out-of-range index gives a zero rect rather than failing.
    if (index >= m_groups.size()) return CGRectZero;
    return m_groups[index]->frame();
}

CGRect CGroupTableView::frameOfCellAtIndexPath(const std::optional<NSIndexPath>& indexPath) const {
    if (!indexPath) return CGRectZero;
    auto cell = cellAtIndexPath(*indexPath);
    if (!cell) return CGRectZero;
    CGRect rect = cell->frame();
    // Cell frames are relative to their group, so only the group's y is added; x stays as the cell
    // holds it.
    rect.origin.y += m_groups[indexPath->section()]->frame().origin.y;
    return rect;
}

void CGroupTableView::scrollToIndexPath(const std::optional<NSIndexPath>& indexPath,
                                        bool animated) {
    if (!indexPath) return;
    CGRect rect = frameOfCellAtIndexPath(indexPath);
    // Extends the target rect by the top border, so scrolling leaves that much room below the row;
    // a path that is not valid gives a zero rect that still gets this extra height.
    rect.size.height += m_borderEdgeInsets.top;
    scrollView()->scrollRectToVisible(rect, animated);
}

// Stores the defaults that reloadData gives to groups when the owner does not announce
// backgrounds; the values take effect at the next reloadData.
void CGroupTableView::setGroupBackgroundImageWithImage(std::shared_ptr<UIImage> image,
                                                       UIEdgeInsets borderEdgeInsets,
                                                       CGFloat cornerRadius) {
    m_groupBgImage = std::move(image);
    m_groupBgEdgeInsets = borderEdgeInsets;
    m_cornerRadius = cornerRadius;
}

void CGroupTableView::selectRowAtIndexPath(const std::optional<NSIndexPath>& /*indexPath*/,
                                           bool /*animated*/) {}

void CGroupTableView::deselectRowAtIndexPath(const std::optional<NSIndexPath>& /*indexPath*/,
                                             bool /*animated*/) {}

void CGroupTableView::reloadData() {
    // Headers, footers, cells and groups are detached from their superviews first, because
    // clearing the maps and list alone would leave them on screen.
    for (const auto& [group, view] : m_dicHeaderView) view->removeFromSuperview();
    for (const auto& [group, view] : m_dicFooterView) view->removeFromSuperview();
    m_dicHeaderView.clear();
    m_dicFooterView.clear();
    for (const auto& group : m_groups) {
        for (const auto& cell : group->cells()) cell->removeFromSuperview();
        group->removeFromSuperview();
    }
    m_groups.clear();
    // A selection would refer to rows that no longer exist, so it is dropped.
    m_curSelectedIndexPath.reset();

    UIScrollView& scroll = *scrollView();
    const CGFloat width = frame().size.width;
    const UIEdgeInsets border = m_borderEdgeInsets;
    // Headers, groups and footers all span the table width minus the left border inset taken
    // twice; y runs down from the top border.
    const CGFloat stackWidth = width - 2 * border.left;
    CGFloat y = border.top;
    const int count = static_cast<int>(numberOfGroup());
    for (int g = 0; g < count; ++g) {
        auto delegate = owner();
        if (delegate && delegate->responds(GroupOp::ViewForHeader)) {
            if (auto header = delegate->groupTableViewViewForHeaderInGroup(*this, g)) {
                // A header keeps the height it arrived with, with negative heights counted as 0;
                // only its x, y and width are set here.
                const CGFloat height = std::max<CGFloat>(0, header->frame().size.height);
                header->setFrame(CGRectMake(border.left, y, stackWidth, height));
                scroll.addSubview(header);
                m_dicHeaderView[g] = header;
                y += height;
            }
        }
        // The row count is requested without a responds check and clamped at 0; with no owner, a
        // group still gets made with no rows and its background.
        const int rows =
            delegate ? std::max(0, delegate->groupTableViewNumberOfRowsInGroup(*this, g)) : 0;
        std::vector<std::shared_ptr<UIView>> cells;
        cells.reserve(rows);
        for (int r = 0; r < rows; ++r) cells.push_back(cellForIndexPath(NSIndexPath(g, r)));

        auto group =
            std::make_shared<CGroupTableViewGroup>(CGRectMake(border.left, y, stackWidth, 0));
        group->setSeparatorColor(m_separatorColor);
        group->setSeparatorSize(m_separatorSize);
        // An owner that announces backgrounds but returns null for a group leaves that group with
        // neither its own nor the table's background image.
        if (delegate && delegate->responds(GroupOp::GroupBackgroundInfo)) {
            if (auto info = delegate->groupTableViewGroupBackgroundInfoForGroupIndex(*this, g)) {
                group->setGroupBackgroundImageWithImage(info->image(), info->borderEdgeInsets(),
                                                        info->cornerRadius());
            }
        } else {
            group->setGroupBackgroundImageWithImage(m_groupBgImage, m_groupBgEdgeInsets,
                                                    m_cornerRadius);
        }
        group->setGroupWithCells(cells);
        group->setBackgroundColor(m_groupBackgroundColor);
        scroll.addSubview(group);
        m_groups.push_back(group);
        y += group->frame().size.height;

        delegate = owner();
        if (delegate && delegate->responds(GroupOp::ViewForFooter)) {
            if (auto footer = delegate->groupTableViewViewForFooterInGroup(*this, g)) {
                const CGFloat height = std::max<CGFloat>(0, footer->frame().size.height);
                // The footer sits half a group spacing below the group, but y advances only by its
                // height. E.g. with spacing 10, a 20-high footer after a group ending at 100 spans
                // 105 to 125, and the next group starts at 130.
                footer->setFrame(
                    CGRectMake(border.left, y + m_groupSpacing / 2, stackWidth, height));
                scroll.addSubview(footer);
                m_dicFooterView[g] = footer;
                y += height;
            }
        }
        // Spacing goes between groups; after the last group the bottom border is added instead,
        // and the total becomes the scroll content height.
        y += g + 1 == count ? border.bottom : m_groupSpacing;
    }
    scroll.setContentSize(CGSizeMake(width, y));
}

// Walks the groups in order and moves each header, group and footer to a running y, changing only
// y origins. For Insert it starts the insertion animation of the groups named in inserted. For
// Delete it hands each named group its rows before the group's height is read, so the stack closes
// up around the shrunken group.
void CGroupTableView::restack(Update update, const InsertRows& inserted, const DeleteRows& deleted,
                              UITableViewRowAnimation animation) {
    CGFloat y = m_borderEdgeInsets.top;
    for (size_t g = 0; g < m_groups.size(); ++g) {
        const int index = static_cast<int>(g);
        if (auto header = m_dicHeaderView.find(index); header != m_dicHeaderView.end()) {
            CGRect f = header->second->frame();
            f.origin.y = y;
            header->second->setFrame(f);
            y += f.size.height;
        }
        CGroupTableViewGroup& group = *m_groups[g];
        if (update == Update::Insert && inserted.count(index))
            group.startInsertAnimation(animation);
        if (update == Update::Delete) {
            if (auto rows = deleted.find(index); rows != deleted.end()) {
                group.deleteRows(rows->second, animation);
            }
        }
        CGRect f = group.frame();
        f.origin.y = y;
        group.setFrame(f);
        y += f.size.height;
        if (auto footer = m_dicFooterView.find(index); footer != m_dicFooterView.end()) {
            CGRect ff = footer->second->frame();
            ff.origin.y = y;
            footer->second->setFrame(ff);
            y += ff.size.height;
        }
        y += g + 1 == m_groups.size() ? m_borderEdgeInsets.bottom : m_groupSpacing;
    }
}

// Gives the y where restack would end: the top border, then each header, group and footer height,
// then spacing between groups and the bottom border after the last; with no groups it is just the
// top border.
CGFloat CGroupTableView::stackHeight() const {
    CGFloat y = m_borderEdgeInsets.top;
    for (size_t g = 0; g < m_groups.size(); ++g) {
        const int index = static_cast<int>(g);
        if (auto header = m_dicHeaderView.find(index); header != m_dicHeaderView.end())
            y += header->second->frame().size.height;
        y += m_groups[g]->frame().size.height;
        if (auto footer = m_dicFooterView.find(index); footer != m_dicFooterView.end())
            y += footer->second->frame().size.height;
        y += g + 1 == m_groups.size() ? m_borderEdgeInsets.bottom : m_groupSpacing;
    }
    return y;
}

void CGroupTableView::runRestack(Update update, InsertRows inserted, DeleteRows deleted,
                                 UITableViewRowAnimation animation, bool atOnce, double duration,
                                 Complete complete) {
    // The maps are captured by copy, so the block can still run after this call returns, inside
    // the animation.
    auto block = [this, update, inserted, deleted, animation] {
        restack(update, inserted, deleted, animation);
    };
    // The groups that lose rows now: a reload while they slide away replaces them, and
    // the groups that take their places have no part in this deletion.
    std::vector<std::pair<std::weak_ptr<CGroupTableViewGroup>, CGroupTableViewGroup::RowSet>>
        shrinking;
    if (update == Update::Delete) {
        for (const auto& [group, rows] : deleted) {
            if (group < static_cast<int>(m_groups.size()))
                shrinking.emplace_back(m_groups[group], rows);
        }
    }
    // The table may be gone when an animation ends: the last steps then only report.
    std::weak_ptr<CGroupTableView> weakSelf =
        std::static_pointer_cast<CGroupTableView>(weak_from_this().lock());
    // When no shared_ptr owns the table, weak_from_this yields nothing and finish falls back to
    // the raw pointer; when one does, unowned is null, so a destroyed table shows up as a failed
    // lock.
    CGroupTableView* const unowned = weakSelf.expired() ? this : nullptr;
    auto finish = [weakSelf, unowned, shrinking, complete](bool finished) {
        auto owned = weakSelf.lock();
        if (CGroupTableView* self = owned ? owned.get() : unowned) {
            // The stack as it stands now: a reload or another update may have changed it
            // while this one was animating.
            self->scrollView()->setContentSize(
                CGSizeMake(self->frame().size.width, self->stackHeight()));
            // Each group still alive receives the same row set it was given in deleteRows.
            for (const auto& [weakGroup, rows] : shrinking) {
                if (auto group = weakGroup.lock()) group->deleteRowsAnimationComplete(rows);
            }
        }
        // The caller's callback runs even when the table is gone, with the animation's finished
        // flag.
        if (complete) complete(finished);
    };
    // With atOnce, the layout and finish steps run synchronously and the callback gets true.
    if (atOnce) {
        block();
        finish(true);
    } else {
        UIView::animateWithDuration(duration, block, finish);
    }
}

CGroupTableView::InsertRows CGroupTableView::reorderInsertIndexPaths(
    const std::vector<NSIndexPath>& indexPaths) {
    InsertRows rows;
    // Rows keep their request order within each group, duplicates included; e.g. (0,2), (1,0),
    // (0,1) gives {0: [2, 1], 1: [0]}.
    for (const auto& path : indexPaths) rows[path.section()].push_back(path.row());
    return rows;
}

CGroupTableView::DeleteRows CGroupTableView::reorderDelIndexPaths(
    const std::vector<NSIndexPath>& indexPaths) {
    DeleteRows rows;
    // Keyed by row with the row itself as value, so duplicates collapse; e.g. (0,3), (0,1), (0,3)
    // gives group 0 the rows 1 and 3.
    for (const auto& path : indexPaths) rows[path.section()][path.row()] = path.row();
    return rows;
}

void CGroupTableView::resizeRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths,
                                             UITableViewRowAnimation /*animation*/,
                                             Complete complete) {
    std::vector<NSIndexPath> valid;
    for (const auto& path : indexPaths) {
        if (isValidRow(path)) valid.push_back(path);
    }
    // Invalid paths were dropped silently; if none remain, the callback runs at once with true and
    // nothing animates.
    if (valid.empty()) {
        if (complete) complete(true);
        return;
    }
    const InsertRows byGroup = reorderInsertIndexPaths(valid);
    // Reads each row's current height from the delegate, keeps the cell's other frame values, and
    // asks its group to re-place the resized cells.
    auto resizeRows = [this, byGroup] {
        for (const auto& [group, rows] : byGroup) {
            CGroupTableViewGroup& target = *m_groups[group];
            for (int row : rows) {
                UIView& cell = *target.cells()[row];
                CGRect f = cell.frame();
                f.size.height = heightForRowAtIndexPath(NSIndexPath(group, row));
                cell.setFrame(f);
            }
            target.restackResizedCells();
        }
    };
    // The rows, their groups and the stack move together in one animation.
    UIView::animateWithDuration(kUpdateDuration, resizeRows);
    // The restack is always animated, over the same duration as the resize, and its finish step
    // reports to the caller.
    runRestack(Update::Resize, {}, {}, UITableViewRowAnimation::Automatic, false, kUpdateDuration,
               std::move(complete));
}

void CGroupTableView::reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths,
                                             UITableViewRowAnimation animation, Complete complete) {
    std::vector<NSIndexPath> valid;
    for (const auto& path : indexPaths) {
        if (isValidRow(path)) valid.push_back(path);
    }
    // Animation None makes the cells and the stack change without animation.
    const bool atOnce = animation == UITableViewRowAnimation::None;
    if (valid.empty()) {
        if (complete) complete(true);
        return;
    }
    for (const auto& [group, rows] : reorderInsertIndexPaths(valid)) {
        std::vector<std::shared_ptr<UIView>> cells;
        // Replacement cells come fresh from the delegate, sized to the row's current height, so a
        // reload also picks up height changes.
        for (int row : rows) cells.push_back(cellForIndexPath(NSIndexPath(group, row)));
        m_groups[group]->reloadCells(cells, rows, animation);
    }
    runRestack(Update::Reload, {}, {}, animation, atOnce, kUpdateDuration, std::move(complete));
}

void CGroupTableView::insertRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths,
                                             UITableViewRowAnimation animation, Complete complete) {
    // A row may be inserted at the end of its group; later rows of the same group count
    // the ones inserted before them.
    InsertRows byGroup;
    std::map<int, int> counts;
    for (const auto& path : indexPaths) {
        const int group = path.section();
        if (group < 0 || group >= static_cast<int>(m_groups.size())) continue;
        auto [it, fresh] =
            counts.try_emplace(group, static_cast<int>(m_groups[group]->cells().size()));
        (void)fresh;
        // A row may equal the group's running count, which appends it; e.g. a 5-row group accepts
        // (g,5) and then (g,6), but (g,7) on its own is dropped. Groups out of range are skipped.
        if (path.row() < 0 || path.row() > it->second) continue;
        byGroup[group].push_back(path.row());
        ++it->second;
    }
    if (byGroup.empty()) {
        if (complete) complete(true);
        return;
    }
    for (const auto& [group, rows] : byGroup) {
        std::vector<std::shared_ptr<UIView>> cells;
        for (int row : rows) cells.push_back(cellForIndexPath(NSIndexPath(group, row)));
        // The group receives the new cells and their rows before runRestack starts the insert
        // animation for exactly the groups in byGroup.
        m_groups[group]->prepareInsertCells(cells, rows, animation);
    }
    runRestack(Update::Insert, byGroup, {}, animation, animation == UITableViewRowAnimation::None,
               kUpdateDuration, std::move(complete));
}

void CGroupTableView::deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths,
                                             UITableViewRowAnimation animation, Complete complete) {
    std::vector<NSIndexPath> valid;
    for (const auto& path : indexPaths) {
        if (isValidRow(path)) valid.push_back(path);
    }
    if (valid.empty()) {
        if (complete) complete(true);
        return;
    }
    // Deletion builds no cells: the groups remove rows inside the restack and are told when the
    // animation ends, which takes kDeleteDuration.
    runRestack(Update::Delete, {}, reorderDelIndexPaths(valid), animation,
               animation == UITableViewRowAnimation::None, kDeleteDuration, std::move(complete));
}

CGroupTableViewCell* CGroupTableView::currentCell() const {
    if (!m_curSelectedIndexPath) return nullptr;
    // Null when nothing is selected, when the path no longer names a row, or when that row is not
    // a CGroupTableViewCell.
    return dynamic_cast<CGroupTableViewCell*>(cellAtIndexPath(*m_curSelectedIndexPath).get());
}

void CGroupTableView::touchesBegan(const UITouchSet& touches, UIEvent* /*event*/) {
    // Each touch begins with no selection, and only the first touch in the set is examined.
    m_curSelectedIndexPath.reset();
    if (touches.empty()) return;
    CGPoint point = touches.front()->locationInView(this);
    // Group frames are in scroll content coordinates, so the scroll offset is added to the touch's
    // y.
    point.y += scrollView()->contentOffset().y;
    for (size_t g = 0; g < m_groups.size(); ++g) {
        const CGRect groupFrame = m_groups[g]->frame();
        if (!CGRectContainsPoint(groupFrame, point)) continue;
        // Rows are placed in the content view; the point is taken in the group as the
        // rows see it (the content view's inset is not subtracted).
        const CGPoint inGroup{point.x - groupFrame.origin.x, point.y - groupFrame.origin.y};
        const auto& cells = m_groups[g]->cells();
        for (size_t r = 0; r < cells.size(); ++r) {
            auto* cell = dynamic_cast<CGroupTableViewCell*>(cells[r].get());
            if (!cell || !cell->selectable()) continue;
            if (!CGRectContainsPoint(cell->frame(), inGroup)) continue;
            m_curSelectedIndexPath = NSIndexPath(static_cast<int>(g), static_cast<int>(r));
            cell->setSelectedState(true, false);
            return;
        }
        // A touch inside a group but on no selectable row selects nothing, and later groups are
        // not tested.
        return;
    }
}

void CGroupTableView::cancelHighlight() {
    if (!m_curSelectedIndexPath) return;
    // Clears the highlight of the selected cell if it still exists, then drops the selection so
    // touchesEnded reports nothing.
    if (auto* cell = currentCell()) cell->setSelectedState(false, false);
    m_curSelectedIndexPath.reset();
}

void CGroupTableView::touchesMoved(const UITouchSet& touches, UIEvent* /*event*/) {
    // A report of the finger where it already was (a mouse button pressed in a desktop
    // window reports such motion) is no movement.
    if (!touches.empty() &&
        touches.front()->locationInView(this) == touches.front()->previousLocationInView(this))
        return;
    cancelHighlight();
}

void CGroupTableView::touchesCancelled(const UITouchSet& /*touches*/, UIEvent* /*event*/) {
    cancelHighlight();
}

void CGroupTableView::touchesEnded(const UITouchSet& /*touches*/, UIEvent* /*event*/) {
    // Only a selection that survived touchesMoved and touchesCancelled is reported. The delegate
    // is told before the cell's highlight is cleared with animation.
    if (!m_curSelectedIndexPath) return;
    const NSIndexPath path = *m_curSelectedIndexPath;
    if (auto delegate = owner(); delegate && delegate->responds(GroupOp::DidSelectRow)) {
        delegate->groupTableViewDidSelectRowAtIndexPath(*this, path);
    }
    if (auto* cell = dynamic_cast<CGroupTableViewCell*>(cellAtIndexPath(path).get())) {
        cell->setSelectedState(false, true);
    }
}
