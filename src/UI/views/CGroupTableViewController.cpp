/*
 * Gives a screen a group table made on first read, with the screen itself as the table's delegate.
 * By default it answers one group holding one empty cell. The table holds the screen only weakly,
 * while the screen keeps the table, so neither keeps the other alive.
 */
#include "CGroupTableViewController.h"

CGroupTableViewController::CGroupTableViewController(CGRect frame, ParamPtr param)
    : CViewBaseViewController(frame, std::move(param)) {
    // Declares the group-count question as answered, so the table takes its group count from
    // numberOfGroupInGroupTableView.
    CGroupTableViewDelegate::setResponds({CGroupTableViewDelegateOp::NumberOfGroups});
}

CGroupTableViewController::~CGroupTableViewController() {
    if (m_groupTableView) m_groupTableView->setDelegate({});
}

const std::shared_ptr<CGroupTableView>& CGroupTableViewController::groupTableView() {
    if (!m_groupTableView) {
        const auto& screenView = view();
        // The table fills the view's current bounds, and its autoresizing mask keeps it matched
        // when the view is resized.
        m_groupTableView = std::make_shared<CGroupTableView>(screenView->bounds());
        m_groupTableView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                              UIViewAutoresizingFlexibleHeight);
        // self() is cast to this class to give the table a weak delegate that points at this same
        // screen.
        m_groupTableView->setDelegate(std::dynamic_pointer_cast<CGroupTableViewController>(self()));
        screenView->addSubview(m_groupTableView);
    }
    return m_groupTableView;
}

int CGroupTableViewController::groupTableViewNumberOfRowsInGroup(CGroupTableView& /*table*/,
                                                                 int /*group*/) {
    return 1;
}

std::shared_ptr<UIView> CGroupTableViewController::groupTableViewCellForRowAtIndexPath(
    CGroupTableView& /*table*/, const NSIndexPath& /*indexPath*/) {
    // A zero frame is enough, because the table sets the row's frame from the row height.
    return std::make_shared<CGroupTableViewCell>(CGRect{});
}

unsigned CGroupTableViewController::numberOfGroupInGroupTableView(CGroupTableView& /*table*/) {
    return 1;
}
