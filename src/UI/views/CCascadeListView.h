#pragma once
// One level of the drill-down chooser: a plain table of 40-point rows showing a level's
// nodes, or, while a search text is set, those of them whose titles contain it. It
// reports taps, scrolling and the end of drags to its delegate, with offsets measured
// from the top inset (0 at rest at the top, negative while pulled down).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CCascadeListCell.h"
#include "CCascadeSelectorCellData.h"
#include "OptionalMethods.h"
#include "UITableView.h"
#include "UIView.h"

class CCascadeListView;

enum class CCascadeListViewDelegateOp {
    DidScrollToOffset,
    DidEndDragAtOffset,
};

// The tap is required; declare the optional scroll reports answered with setResponds.
class CCascadeListViewDelegate : public OptionalMethods<CCascadeListViewDelegateOp> {
public:
    virtual void cascadeListViewDidClickCellForData(
        CCascadeListView& list, CCascadeListCell& cell,
        const std::shared_ptr<CCascadeSelectorCellData>& data) = 0;
    virtual void cascadeListViewDidScrollToOffset(CCascadeListView& /*list*/, CGPoint /*offset*/) {}
    virtual void cascadeListViewDidEndDragAtOffset(CCascadeListView& /*list*/, CGPoint /*offset*/) {
    }
};

class CCascadeListView : public UIView, public UITableViewDataSource, public UITableViewDelegate {
public:
    using Node = std::shared_ptr<CCascadeSelectorCellData>;

    explicit CCascadeListView(CGRect frame = CGRect{});
    ~CCascadeListView() override;

    std::string className() const override { return "CCascadeListView"; }

    // Reloads the table when the list has a superview.
    void didMoveToSuperview() override;

    const std::vector<Node>& items() const { return m_items; }
    void setCellItems(std::vector<Node> items);
    const std::vector<Node>& filterItems() const { return m_filterItems; }
    bool isFiltering() const { return m_filtering; }

    // Sets the table's insets, keeping the row at the top where it was; a list resting at
    // its top stays at its new top.
    void setEdgeInsets(UIEdgeInsets insets);
    // The cell of the row when it is on screen.
    std::shared_ptr<CCascadeListCell> cellAtIndexPath(const NSIndexPath& indexPath);
    // Shows only the nodes whose titles contain the text (case-sensitive, as written), and
    // every untitled node; an empty text shows every node again.
    void filterWithCondition(const std::string& condition);
    // Scrolls the node's row to the middle; nothing when the level does not show it.
    void scrollToMakeItemVisible(const Node& item, bool animated);
    // The row that shows the node now (among the filtered nodes while filtering).
    std::optional<int> rowOfItem(const Node& item) const;

    const std::shared_ptr<UITableView>& tableView() const { return _tableView; }
    const std::weak_ptr<CCascadeListViewDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CCascadeListViewDelegate> delegate) {
        m_delegate = std::move(delegate);
    }

    // --- As the table's data source and delegate --------------------------------------
    int numberOfRowsInSection(UITableView& table, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const NSIndexPath& indexPath) override;
    double heightForRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) override;
    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void scrollViewWillEndDragging(UIScrollView& scrollView, CGPoint velocity,
                                   CGPoint& targetContentOffset) override;

private:
    const std::vector<Node>& shown() const { return m_filtering ? m_filterItems : m_items; }
    CGPoint reportedOffset() const;
    void connect();

    std::shared_ptr<UITableView> _tableView;
    bool m_filtering = false;
    std::weak_ptr<CCascadeListViewDelegate> m_delegate;
    std::vector<Node> m_items;
    std::vector<Node> m_filterItems;
    bool m_connected = false;
};
