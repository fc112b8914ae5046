/*
 * Shows the route plans found by a search as a grouped table, one group of one row per plan, or
 * one group holding the failure text when the result is missing or has no plans. startSearch hides
 * the table behind a spinning indicator and endSearch brings the table back. updateRouteResultWith
 * stores the result, makes this view the table's delegate and reloads, so the table asks the
 * methods below for its groups, heights and cells. A tapped row is passed on to the weak delegate
 * as its group index.
 */
#include "CRouteResultView.h"

#include "CGroupTableViewCell.h"
#include "CRouteResultCellView.h"
#include "UIColor.h"

CRouteResultView::CRouteResultView(CGRect frame) : UIView(frame) {
    // Lists the optional table operations this view answers: the group count, the row height and
    // the row selection.
    CGroupTableViewDelegate::setResponds({CGroupTableViewDelegateOp::NumberOfGroups,
                                          CGroupTableViewDelegateOp::HeightForRow,
                                          CGroupTableViewDelegateOp::DidSelectRow});
    _groupView = std::make_shared<CGroupTableView>(bounds());
    _groupView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                    UIViewAutoresizingFlexibleHeight);
    addSubview(_groupView);
    // Matching the table's colour keeps the area behind the indicator looking the same while the
    // table is hidden.
    setBackgroundColor(_groupView->backgroundColor());
}

void CRouteResultView::startSearch() {
    m_searching = true;
    _groupView->setHidden(true);
    // The indicator is made on the first search only and reused after that, centred on the bounds
    // of that moment.
    if (!_processView) {
        _processView =
            std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::WhiteLarge);
        _processView->setCenter(CGPointMake(bounds().size.width / 2, bounds().size.height / 2));
        addSubview(_processView);
    }
    _processView->setHidden(false);
    _processView->startAnimating();
}

void CRouteResultView::endSearch() {
    m_searching = false;
    // endSearch before any startSearch finds no indicator, so it only shows the table.
    if (_processView) _processView->stopAnimating();
    _groupView->setHidden(false);
}

void CRouteResultView::updateRouteResultWith(std::shared_ptr<MapRouteResult> result) {
    m_resultPlan = std::move(result);
    // Set here rather than in the constructor, where the view is not yet shared.
    _groupView->setDelegate(std::static_pointer_cast<CRouteResultView>(shared_from_this()));
    _groupView->reloadData();
}

unsigned CRouteResultView::numberOfGroupInGroupTableView(CGroupTableView&) {
    // Three plans give three groups; a null result or an empty plan list gives one group, for the
    // failure row.
    return hasPlans() ? static_cast<unsigned>(m_resultPlan->plans().size()) : 1;
}

int CRouteResultView::groupTableViewNumberOfRowsInGroup(CGroupTableView&, int) {
    return 1;
}

CGFloat CRouteResultView::groupTableViewHeightForRowAtIndexPath(CGroupTableView&,
                                                                const NSIndexPath&) {
    return kRowHeight;
}

std::shared_ptr<UIView> CRouteResultView::groupTableViewCellForRowAtIndexPath(
    CGroupTableView& table, const NSIndexPath& indexPath) {
    auto cell =
        std::make_shared<CGroupTableViewCell>(CGRectMake(0, 0, bounds().size.width, kRowHeight));
    const auto group = static_cast<size_t>(indexPath.section());
    // A group index past the plan count also gets the failure row.
    if (hasPlans() && group < m_resultPlan->plans().size()) {
        // The plan view takes the table's content width rather than this view's, so it fits inside
        // the group's cell.
        cell->addSubview(std::make_shared<CRouteResultCellView>(
            CGRectMake(0, 0, table.cellContentWidth(), kRowHeight), m_resultPlan->plans()[group]));
    } else {
        cell->titleLable()->setText(kFailedText);
        cell->titleLable()->setTextAlignment(NSTextAlignment::Center);
    }
    return cell;
}

void CRouteResultView::groupTableViewDidSelectRowAtIndexPath(CGroupTableView&,
                                                             const NSIndexPath& indexPath) {
    // Holds this view alive while the delegate reacts, in case the delegate drops its own
    // reference.
    auto keep = shared_from_this();
    if (auto d = m_delegate.lock())
        d->routeResultViewPickUpPlanAtIndex(*this, static_cast<uint32_t>(indexPath.section()));
}
