#pragma once
// The toolkit's base table cell: a free tag to find the cell by, an activity indicator
// that a cell can put in any of its views, and the per-cell edit menu's items and place
// (none in the base; cells that want a menu answer their own).

#include <memory>
#include <string>
#include <vector>

#include "UIActivityIndicatorView.h"
#include "UIMenuController.h"
#include "UITableViewCell.h"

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

    std::string className() const override { return "CCustomBaseTableViewCell"; }

    // A new grey indicator with the tag that hides when stopped.
    static std::shared_ptr<UIActivityIndicatorView> createActivityIndicatorView();
    // Adds one to the view, kept in the view's centre by constraints.
    void addActivityIndicatorViewInParentView(UIView& view);
    void startActivityIndicator();
    void stopActivityIndicator();

    const std::string& szTag() const { return m_szTag; }
    void setSzTag(std::string tag) { m_szTag = std::move(tag); }

    std::vector<UIMenuItem> menuItem() override { return {}; }
    CGRect menuFrame() override { return CGRect{}; }

private:
    UIActivityIndicatorView* activityIndicator();

    std::string m_szTag;
};
