#pragma once
// The toolkit's base table cell: a free tag to find the cell by, an activity indicator
// that a cell can put in any of its views, and the per-cell edit menu's items and place
// (none in the base; cells that want a menu answer their own). In a toolkit table whose
// cells draw their own separators the cell keeps a half-point line along the bottom of
// its content view, within the table's separator insets.

#include <memory>
#include <string>
#include <vector>

#include "UIActivityIndicatorView.h"
#include "UIMenuController.h"
#include "UITableViewCell.h"

class UITableView;

class CCustomBaseTableViewCellMenuDelegate {
public:
    virtual ~CCustomBaseTableViewCellMenuDelegate() = default;
    virtual std::vector<UIMenuItem> menuItem() = 0;
    // The menu's target rectangle in the table.
    virtual CGRect menuFrame() = 0;
};

class CCustomBaseTableViewCell : public UITableViewCell,
                                 public CCustomBaseTableViewCellMenuDelegate {
public:
    // The tag that marks the cell's activity indicator among the views it is put in.
    static constexpr long kActivityIndicatorTag = 10347452;

    explicit CCustomBaseTableViewCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                                      std::string reuseIdentifier = {});
    ~CCustomBaseTableViewCell() override;

    std::string className() const override { return "CCustomBaseTableViewCell"; }

    // A new grey indicator with the tag that hides when stopped.
    static std::shared_ptr<UIActivityIndicatorView> createActivityIndicatorView();
    // Adds one to the view, kept in the view's centre by constraints.
    void addActivityIndicatorViewInParentView(UIView& view);
    void startActivityIndicator();
    void stopActivityIndicator();

    // Refuses the self-drawn separator for good.
    void hiddenFollowSeparateLine();
    bool separatorRefused() const { return m_hiddenFollowSeparateLine; }
    const std::shared_ptr<UIView>& separatorView() const { return m_separatorView; }
    void didMoveToSuperview() override;

    const std::string& szTag() const { return m_szTag; }
    void setSzTag(std::string tag) { m_szTag = std::move(tag); }

    std::vector<UIMenuItem> menuItem() override { return {}; }
    CGRect menuFrame() override { return CGRect{}; }

private:
    UIActivityIndicatorView* activityIndicator();
    // The separator takes the bottom of the content view, within the table's insets.
    void placeSeparator();

    std::shared_ptr<UIView> m_separatorView;
    bool m_hiddenFollowSeparateLine = false;
    std::string m_szTag;
    // The table the separator's insets come from.
    std::weak_ptr<UITableView> m_table;
};
