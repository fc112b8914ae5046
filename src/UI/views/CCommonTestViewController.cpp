/*
 * Shows the root list of samples. The constructor sets the title and declares selection as the one
 * optional answer. viewDidLoad builds the navigation bar, places the table below it, makes this
 * controller the table's delegate and loads the data. The row count and titles come from
 * sampleTitles. Selecting a row deselects it and pushes a sample whose kind is the row index.
 */
#include "CCommonTestViewController.h"

#include "CCommonTableSampleViewController.h"
#include "CCustomNavigationBar.h"
#include "UINavigationController.h"

CCommonTestViewController::CCommonTestViewController(CGRect frame)
    : CViewBaseViewController(frame) {
    setTitle(kTitle);
    // Only selection is declared, so every other optional question gets the delegate's default
    // answer.
    CCommonTableViewDelegate::setResponds({CCommonTableViewDelegateOp::DidSelectRow});
}

std::shared_ptr<UINavigationController> CCommonTestViewController::navigationControllerWithSamples(
    CGRect frame) {
    auto root = std::make_shared<CCommonTestViewController>(frame);
    return std::make_shared<UINavigationController>(root);
}

void CCommonTestViewController::viewDidLoad() {
    CViewBaseViewController::viewDidLoad();
    createNavigationBar(Value(kTitle), std::string(), std::string());
    // The table starts at the bar's bottom edge, or at 0 with no bar. Example: a bar at y 20 and
    // 44 high puts the table at y 64 with height size.height − 64.
    const CGFloat top = navBar() ? navBar()->frame().origin.y + navBar()->frame().size.height : 0;
    const CGSize size = view()->bounds().size;
    m_commonTableView =
        std::make_shared<CCommonTableView>(CGRectMake(0, top, size.width, size.height - top));
    view()->addSubview(m_commonTableView);
    // The table keeps its delegate as a weak pointer, so this controller must be owned by a shared
    // pointer for the link to hold.
    m_commonTableView->setDelegate(std::dynamic_pointer_cast<CCommonTestViewController>(self()));
    m_commonTableView->reloadData();
}

int CCommonTestViewController::commonTableViewNumberOfRowsInSection(CCommonTableView& /*table*/,
                                                                    int /*section*/) {
    return static_cast<int>(CCommonTableSampleViewController::sampleTitles().size());
}

std::shared_ptr<UITableViewCell> CCommonTestViewController::commonTableViewCellForRowAtIndexPath(
    CCommonTableView& table, const NSIndexPath& indexPath) {
    auto cell =
        table.dequeueReusableCellWithIdentifier(CCommonTableView::kCellIdentifier, indexPath);
    auto* common = dynamic_cast<CCommonTableViewCell*>(cell.get());
    if (common) {
        common->titleLable()->setText(
            CCommonTableSampleViewController::sampleTitles()[indexPath.row()]);
    }
    cell->setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
    return cell;
}

void CCommonTestViewController::commonTableViewDidSelectRowAtIndexPath(
    CCommonTableView& table, const NSIndexPath& indexPath) {
    // The row is deselected, with animation, before anything is pushed.
    table.deselectRowAtIndexPath(indexPath, true);
    auto* stack = navigationController();
    // Outside a navigation stack, selecting a row only deselects it.
    if (!stack) return;
    auto sample = std::make_shared<CCommonTableSampleViewController>(
        static_cast<CCommonTableSampleViewController::Kind>(indexPath.row()), view()->frame());
    stack->pushViewController(sample, true);
}
