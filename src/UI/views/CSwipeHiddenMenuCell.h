#pragma once
// A table row carrying a swipe menu: a title, a subtitle and, at the right end, the
// "sq_more" image, whose area opens the menu on a tap. Other taps on the closed row select
// it through the table's delegate; taps on the buttons go to the cell's delegate.

#include <memory>
#include <string>

#include "CSwipeHiddenMenuView.h"
#include "OptionalMethods.h"
#include "UIImageView.h"
#include "UILabel.h"
#include "UITableView.h"
#include "UITableViewCell.h"

class CSwipeHiddenMenuCell;

enum class CSwipeHiddenMenuCellDelegateOp {
    ScrollingToState,
};

class CSwipeHiddenMenuCellDelegate : public OptionalMethods<CSwipeHiddenMenuCellDelegateOp> {
public:
    virtual void swipeHiddenMenuCellDidClickMenuItemAtIndex(CSwipeHiddenMenuCell& cell,
                                                            unsigned index) = 0;
    virtual void swipeHiddenMenuCellScrollingToState(CSwipeHiddenMenuCell& /*cell*/,
                                                     int /*state*/) {}
};

class CSwipeHiddenMenuCell : public UITableViewCell, public CSwipeHiddenMenuViewDelegate {
public:
    // The width at the right end that the more image stands in, and opens the menu.
    static constexpr CGFloat kMoreAreaWidth = 50;

    CSwipeHiddenMenuCell(UITableViewCellStyle style, std::string reuseIdentifier,
                         const std::shared_ptr<UITableView>& parentTableView);
    std::string className() const override { return "CSwipeHiddenMenuCell"; }

    // Made on first use inside the menu's content view; the owner sets their heights and
    // vertical places.
    UILabel* titleLable();
    UILabel* subTitleLable();
    const std::shared_ptr<UIImageView>& moreImageView() const { return m_moreImageView; }
    const std::shared_ptr<CSwipeHiddenMenuView>& menuView();
    const std::weak_ptr<CSwipeHiddenMenuCellDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CSwipeHiddenMenuCellDelegate> delegate) {
        m_delegate = std::move(delegate);
    }
    std::shared_ptr<UITableView> parentTableView() const { return m_parentTableView.lock(); }
    void setParentTableView(const std::shared_ptr<UITableView>& table) {
        m_parentTableView = table;
    }

    // --- As the menu's delegate ---------------------------------------------------------
    void swipeHiddenMenuViewDidClickMenuItemAtIndex(CSwipeHiddenMenuView& view,
                                                    unsigned index) override;
    void swipeHiddenMenuViewScrollingToState(CSwipeHiddenView& view, int state) override;
    void swipeHiddenMenuViewDidClickContentViewAtPoint(CSwipeHiddenMenuView& view,
                                                       CGPoint point) override;

    void didMoveToSuperview() override;

private:
    // The menu hears the cell once the cell is owned by a shared pointer.
    void connect();
    CGFloat tableWidth() const;

    std::shared_ptr<UILabel> m_titleLable;
    std::shared_ptr<UILabel> m_subTitleLable;
    std::shared_ptr<UIImageView> m_moreImageView;
    std::weak_ptr<CSwipeHiddenMenuCellDelegate> m_delegate;
    std::shared_ptr<CSwipeHiddenMenuView> m_menuView;
    std::weak_ptr<UITableView> m_parentTableView;
    bool m_connected = false;
};
