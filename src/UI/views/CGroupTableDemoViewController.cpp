/*
 * Answers a group table's delegate calls with four groups of five titled rows, each row on a
 * stretched background image. Row height comes from a file-level flag. The bar's right button
 * flips that flag and then reloads three rows, so those rows pick up the new height.
 */
#include "CGroupTableDemoViewController.h"

#include <cstdio>

#include "CCustomNavigationBar.h"
#include "UIImageExtend.h"

namespace {

// It has static storage, so the setting outlasts any one controller.
bool gGroupTableDemoTallRows = false;

}  // namespace

bool CGroupTableDemoViewController::tallRows() {
    return gGroupTableDemoTallRows;
}

void CGroupTableDemoViewController::setTallRows(bool tall) {
    gGroupTableDemoTallRows = tall;
}

CGroupTableDemoViewController::CGroupTableDemoViewController(CGRect frame, ParamPtr param)
    : CGroupTableViewController(frame, std::move(param)) {
    // Announces row height and selection, so the table asks this controller for heights and
    // reports taps to it instead of using its defaults.
    CGroupTableViewDelegate::setResponds(
        {CGroupTableViewDelegateOp::HeightForRow, CGroupTableViewDelegateOp::DidSelectRow});
}

void CGroupTableDemoViewController::viewDidLoad() {
    CGroupTableViewController::viewDidLoad();
    createNavigationBar(Value("test"), std::string("return"), std::string("function"));
    const auto& table = groupTableView();
    // The table starts at the bar's bottom edge, or at 0 when there is no bar; e.g. a bar at y 20
    // that is 44 high gives a top of 64.
    const CGFloat top = _navBar ? _navBar->frame().origin.y + _navBar->frame().size.height : 0;
    const CGSize size = view()->bounds().size;
    table->setFrame(CGRectMake(0, top, size.width, size.height - top));
    table->reloadData();
}

void CGroupTableDemoViewController::barRightBtnClick(Object* /*sender*/) {
    setTallRows(!tallRows());
    groupTableView()->reloadRowsAtIndexPaths(
        {NSIndexPath(0, 0), NSIndexPath(0, 2), NSIndexPath(1, 0)},
        UITableViewRowAnimation::Automatic, [](bool) {});
}

unsigned CGroupTableDemoViewController::numberOfGroupInGroupTableView(CGroupTableView& /*table*/) {
    return 4;
}

int CGroupTableDemoViewController::groupTableViewNumberOfRowsInGroup(CGroupTableView& /*table*/,
                                                                     int /*group*/) {
    return 5;
}

CGFloat CGroupTableDemoViewController::groupTableViewHeightForRowAtIndexPath(
    CGroupTableView& /*table*/, const NSIndexPath& /*indexPath*/) {
    return tallRows() ? kTallRow : kShortRow;
}

std::shared_ptr<UIView> CGroupTableDemoViewController::groupTableViewCellForRowAtIndexPath(
    CGroupTableView& /*table*/, const NSIndexPath& indexPath) {
    auto cell = std::make_shared<CGroupTableViewCell>(CGRect{});
    char title[64];
    // snprintf truncates text longer than the 64-byte buffer instead of writing past it.
    std::snprintf(title, sizeof title, "Group %lu Row %lu",
                  static_cast<unsigned long>(indexPath.section()),
                  static_cast<unsigned long>(indexPath.row()));
    cell->titleLable()->setText(title);
    cell->setBackgroundViewWithInversionableImage(
        UIImageExtend::resizeableCenterImage(UIImage::imageNamed("gtv_cell_bg_blue.png")));
    return cell;
}
