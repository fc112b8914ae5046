#pragma once
// A grouped list built from plain views: inside its own scroll view, a stack of groups
// (cards with a stretchable background and rounded content) that hold rows divided by
// one-line separators, with optional header and footer views between the groups.
//
// Every row view is made by reloadData (there is no reuse), so the table suits short lists
// such as forms and detail pages. Rows can then be resized, reloaded, inserted and deleted:
// the groups restack in an animation (0.35 s; 0.3 s for deletions), or at once with the
// row animation code None; the complete block always hears how it ended. Index paths that
// name no row are left out of an update (an update of nothing completes at once with YES).
//
// A touch on a selectable row highlights it; lifting the finger without moving reports the
// row to the delegate; any movement cancels.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CGroupBackgroundInfo.h"
#include "CGroupTableViewCell.h"
#include "CGroupTableViewGroup.h"
#include "NSIndexPath.h"
#include "OptionalMethods.h"
#include "UIScrollView.h"
#include "UITableView.h"
#include "UIView.h"

class CGroupTableView;

enum class CGroupTableViewDelegateOp {
    NumberOfGroups,
    HeightForRow,
    DidSelectRow,
    ViewForHeader,
    ViewForFooter,
    GroupBackgroundInfo,
};

// The two row questions are required; the rest optional (declare them with setResponds).
class CGroupTableViewDelegate : public OptionalMethods<CGroupTableViewDelegateOp> {
public:
    virtual int groupTableViewNumberOfRowsInGroup(CGroupTableView& table, int group) = 0;
    // The row's view (as a rule a CGroupTableViewCell); the table sizes it. None gives an
    // empty row.
    virtual std::shared_ptr<UIView> groupTableViewCellForRowAtIndexPath(
        CGroupTableView& table, const NSIndexPath& indexPath) = 0;
    virtual unsigned numberOfGroupInGroupTableView(CGroupTableView& /*table*/) { return 1; }
    virtual CGFloat groupTableViewHeightForRowAtIndexPath(CGroupTableView& /*table*/,
                                                          const NSIndexPath& /*indexPath*/) {
        return 44;
    }
    virtual void groupTableViewDidSelectRowAtIndexPath(CGroupTableView& /*table*/,
                                                       const NSIndexPath& /*indexPath*/) {}
    virtual std::shared_ptr<UIView> groupTableViewViewForHeaderInGroup(CGroupTableView& /*table*/,
                                                                       int /*group*/) {
        return nullptr;
    }
    virtual std::shared_ptr<UIView> groupTableViewViewForFooterInGroup(CGroupTableView& /*table*/,
                                                                       int /*group*/) {
        return nullptr;
    }
    // None leaves the group without background image, insets or radius.
    virtual std::shared_ptr<CGroupBackgroundInfo> groupTableViewGroupBackgroundInfoForGroupIndex(
        CGroupTableView& /*table*/, int /*group*/) {
        return nullptr;
    }
};

class CGroupTableView : public UIView {
public:
    using Complete = std::function<void(bool finished)>;
    // Rows of an update by group: in the order given, and as a set.
    using InsertRows = std::map<int, std::vector<int>>;
    using DeleteRows = std::map<int, std::map<int, int>>;

    static constexpr CGFloat kDefaultRowHeight = 44;
    static constexpr double kUpdateDuration = 0.35;
    static constexpr double kDeleteDuration = 0.3;

    explicit CGroupTableView(CGRect frame = CGRect{});
    std::string className() const override { return "CGroupTableView"; }

    const std::weak_ptr<CGroupTableViewDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CGroupTableViewDelegate> delegate) {
        m_delegate = std::move(delegate);
    }

    CGFloat separatorSize() const { return m_separatorSize; }
    void setSeparatorSize(CGFloat size) { m_separatorSize = size; }
    const std::shared_ptr<UIColor>& separatorColor() const { return m_separatorColor; }
    void setSeparatorColor(std::shared_ptr<UIColor> color) { m_separatorColor = std::move(color); }
    const std::shared_ptr<UIImage>& groupBgImage() const { return m_groupBgImage; }
    void setGroupBgImage(std::shared_ptr<UIImage> image) { m_groupBgImage = std::move(image); }
    CGFloat cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(CGFloat radius) { m_cornerRadius = radius; }
    // Made on first use (a CScrollView of the bounds, clear).
    const std::shared_ptr<UIScrollView>& scrollView();
    const std::vector<std::shared_ptr<CGroupTableViewGroup>>& groups() const { return m_groups; }
    const std::optional<NSIndexPath>& curSelectedIndexPath() const {
        return m_curSelectedIndexPath;
    }
    const std::optional<NSIndexPath>& preSelectedIndexPath() const {
        return m_preSelectedIndexPath;
    }
    void setPreSelectedIndexPath(std::optional<NSIndexPath> path) {
        m_preSelectedIndexPath = std::move(path);
    }
    // The colour of every group's content area; the table holds it.
    const std::shared_ptr<UIColor>& groupBackgroundColor() const { return m_groupBackgroundColor; }
    void setGroupBackgroundColor(std::shared_ptr<UIColor> color) {
        m_groupBackgroundColor = std::move(color);
    }
    CGFloat groupSpacing() const { return m_groupSpacing; }
    void setGroupSpacing(CGFloat spacing) { m_groupSpacing = spacing; }
    const std::map<int, std::shared_ptr<UIView>>& dicHeaderView() const { return m_dicHeaderView; }
    const std::map<int, std::shared_ptr<UIView>>& dicFooterView() const { return m_dicFooterView; }
    UIEdgeInsets groupBgEdgeInsets() const { return m_groupBgEdgeInsets; }
    void setGroupBgEdgeInsets(UIEdgeInsets insets) { m_groupBgEdgeInsets = insets; }
    // The stack's margins; the right one is taken equal to the left one.
    UIEdgeInsets borderEdgeInsets() const { return m_borderEdgeInsets; }
    void setBorderEdgeInsets(UIEdgeInsets insets) { m_borderEdgeInsets = insets; }

    // Throws away every row, header, footer and group and builds them anew.
    void reloadData();
    // The width a row gets.
    CGFloat cellContentWidth() const;
    unsigned numberOfGroup();
    CGFloat heightForRowAtIndexPath(const NSIndexPath& indexPath);
    // The delegate's view for the row with the frame (0, 0, width, row height).
    std::shared_ptr<UIView> cellForIndexPath(const NSIndexPath& indexPath);
    // None for an index path that names no row.
    std::shared_ptr<UIView> cellAtIndexPath(const NSIndexPath& indexPath) const;
    std::shared_ptr<UIView> cellWithTag(const std::string& tag) const;
    std::optional<NSIndexPath> indexPathOfCell(const UIView* cell) const;
    // In the scroll view; the zero rectangle for no such group.
    CGRect frameOfGroup(unsigned index) const;
    // The row's frame moved down by its group's top; zero for none or no such row.
    CGRect frameOfCellAtIndexPath(const std::optional<NSIndexPath>& indexPath) const;
    void scrollToIndexPath(const std::optional<NSIndexPath>& indexPath, bool animated);
    // The background of groups built from now on.
    void setGroupBackgroundImageWithImage(std::shared_ptr<UIImage> image,
                                          UIEdgeInsets borderEdgeInsets, CGFloat cornerRadius);
    // Do nothing (the table shows no lasting selection).
    void selectRowAtIndexPath(const std::optional<NSIndexPath>& indexPath, bool animated);
    void deselectRowAtIndexPath(const std::optional<NSIndexPath>& indexPath, bool animated);

    // --- Row updates (the delegate's data already changed) ----------------------------
    // Resize asks the delegate for the rows' heights and always animates.
    void resizeRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths,
                                UITableViewRowAnimation animation, Complete complete);
    void reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths,
                                UITableViewRowAnimation animation, Complete complete);
    // Rows of a group in ascending order.
    void insertRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths,
                                UITableViewRowAnimation animation, Complete complete);
    void deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths,
                                UITableViewRowAnimation animation, Complete complete);

    static InsertRows reorderInsertIndexPaths(const std::vector<NSIndexPath>& indexPaths);
    static DeleteRows reorderDelIndexPaths(const std::vector<NSIndexPath>& indexPaths);

    // --- Touches (from the scroll view while it is not dragging) ----------------------
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

protected:
    // A new size goes to the scroll view; the groups stay where they are.
    void resizeSubviewsWithOldSize(CGSize oldSize) override;

private:
    enum class Update { Resize, Reload, Insert, Delete };
    std::shared_ptr<CGroupTableViewDelegate> owner() const { return m_delegate.lock(); }
    bool answers(CGroupTableViewDelegateOp op) const;
    bool isValidRow(const NSIndexPath& indexPath) const;
    // Restacks headers, groups and footers (the update's group step included).
    void restack(Update update, const InsertRows& inserted, const DeleteRows& deleted,
                 UITableViewRowAnimation animation);
    // The content height of the stack as it stands.
    CGFloat stackHeight() const;
    // Runs the restack animated (or at once for code None) and then the completion steps.
    void runRestack(Update update, InsertRows inserted, DeleteRows deleted,
                    UITableViewRowAnimation animation, bool atOnce, double duration,
                    Complete complete);
    void cancelHighlight();
    CGroupTableViewCell* currentCell() const;

    std::weak_ptr<CGroupTableViewDelegate> m_delegate;
    CGFloat m_separatorSize = 0.5;
    std::shared_ptr<UIColor> m_separatorColor;
    std::shared_ptr<UIImage> m_groupBgImage;
    CGFloat m_cornerRadius = 2.5;
    std::shared_ptr<UIScrollView> m_scrollView;
    std::vector<std::shared_ptr<CGroupTableViewGroup>> m_groups;
    std::optional<NSIndexPath> m_curSelectedIndexPath;
    std::optional<NSIndexPath> m_preSelectedIndexPath;
    std::shared_ptr<UIColor> m_groupBackgroundColor;
    CGFloat m_groupSpacing = 10;
    std::map<int, std::shared_ptr<UIView>> m_dicHeaderView;
    std::map<int, std::shared_ptr<UIView>> m_dicFooterView;
    UIEdgeInsets m_groupBgEdgeInsets{1, 1, 1.5, 1};
    UIEdgeInsets m_borderEdgeInsets{10, 10, 10, 10};
};
