#pragma once
// One group of a group table: a card with a stretchable background image whose content
// view (inset into the image, with rounded corners) stacks the rows with a one-line
// separator under each. The separator of the last row stays transparent.
//
// Rows are resized, reloaded, inserted and deleted with short animations; the table runs
// its own restacking of the groups alongside (see CGroupTableView).

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "UIColor.h"
#include "UIImage.h"
#include "UIImageView.h"
#include "UITableView.h"
#include "UIView.h"

class CGroupTableViewGroup : public UIView {
public:
    // Rows by row number (the dictionary the table builds for a deletion).
    using RowSet = std::map<int, int>;
    static constexpr double kAnimationDuration = 0.35;

    explicit CGroupTableViewGroup(CGRect frame = CGRect{});
    std::string className() const override { return "CGroupTableViewGroup"; }

    // Made on first use with the group's bounds; the rows and separators live in it.
    const std::shared_ptr<UIView>& contentView();
    const std::shared_ptr<UIImageView>& bgImageView();

    CGFloat separatorSize() const { return m_separatorSize; }
    void setSeparatorSize(CGFloat size) { m_separatorSize = size; }
    const std::shared_ptr<UIColor>& separatorColor() const { return m_separatorColor; }
    void setSeparatorColor(std::shared_ptr<UIColor> color) { m_separatorColor = std::move(color); }
    const std::vector<std::shared_ptr<UIView>>& cells() const { return m_cells; }
    const std::vector<std::shared_ptr<UIView>>& separators() const { return m_separators; }
    UIEdgeInsets bgEdgeInsets() const { return m_bgEdgeInsets; }

    // The group's own background stays clear: the colour goes to the content view.
    void setBackgroundColor(std::shared_ptr<UIColor> color) override;

    void setGroupBackgroundImageWithImage(const std::shared_ptr<UIImage>& image,
                                          UIEdgeInsets borderEdgeInsets, CGFloat cornerRadius);
    // The group becomes the content height plus the insets high.
    void resetGroupSizeWithContentHeight(CGFloat height);
    // Stacks the rows (each keeps its height) with their separators.
    void setGroupWithCells(const std::vector<std::shared_ptr<UIView>>& cells);

    // Restacks the rows after their heights changed, in an animation of its own; answers
    // the group's size before.
    CGSize resizeCells();
    // The same without starting an animation (inside the caller's).
    CGSize restackResizedCells();
    // Swaps in the new views for the rows and crossfades them (at once for code 5);
    // answers the group's width and its height plus the change of the rows' heights.
    CGSize reloadCells(const std::vector<std::shared_ptr<UIView>>& cells,
                       const std::vector<int>& rows, UITableViewRowAnimation animation);
    // Places new rows, transparent, so that they slide down out of the row above.
    void prepareInsertCells(const std::vector<std::shared_ptr<UIView>>& cells,
                            const std::vector<int>& rows, UITableViewRowAnimation animation);
    // Restacks with the new rows shown (inside the caller's animation).
    void startInsertAnimation(UITableViewRowAnimation animation);
    // Slides the deleted rows up under the row above and fades them (inside the caller's
    // animation). The rows leave the row list at once, so that later updates count
    // without them; their views stay until deleteRowsAnimationComplete.
    void deleteRows(const RowSet& rows, UITableViewRowAnimation animation);
    // Removes the views of the deleted rows.
    void deleteRowsAnimationComplete(const RowSet& rows);

    // The row's index, or -1.
    int indexOfCell(const UIView* cell) const;

private:
    CGRect insetContentFrame() const;
    CGFloat contentWidth() const;
    std::shared_ptr<UIView> makeSeparator(CGFloat bottom) const;
    // Every row at the running sum, separators under them, the last one transparent; the
    // group resized. Answers the content height.
    CGFloat stackRows();

    std::shared_ptr<UIView> m_contentView;
    std::shared_ptr<UIImageView> m_bgImageView;
    CGFloat m_separatorSize = 1.0;
    std::shared_ptr<UIColor> m_separatorColor;
    std::vector<std::shared_ptr<UIView>> m_cells;
    std::vector<std::shared_ptr<UIView>> m_separators;
    // The rows and separators of deletions still sliding away.
    std::vector<std::shared_ptr<UIView>> m_leaving;
    // How many of them each deletion added, oldest first (deletions end in order).
    std::vector<size_t> m_leavingBatches;
    UIEdgeInsets m_bgEdgeInsets{};
};
