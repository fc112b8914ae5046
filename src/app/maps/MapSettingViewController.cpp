/*
 * Fills a grouped table with one fixed row titled kImportTitle. Selecting it asks the parent to
 * switch to the import screen, with this view's tag as the way back.
 */
#include "MapSettingViewController.h"

#include "UIColor.h"
#include "UILabel.h"
#include "UITableView.h"
#include "UITableViewCell.h"

MapSettingViewController::MapSettingViewController(CGRect frame, ParamPtr param)
    : CTableViewBaseViewController(frame, std::move(param)) {
    // Declares which delegate operations this controller answers: row height and row selection.
    UITableViewDelegate::setResponds(
        {UITableViewDelegateOp::HeightForRow, UITableViewDelegateOp::DidSelectRow});
}

void MapSettingViewController::viewDidLoad() {
    CTableViewBaseViewController::viewDidLoad();
    createNavigationBar(Value("地图设置"), "返回", "");
    createCustomTableView(CustomTableViewGrouped);
    if (ctable()) ctable()->reloadData();
}

int MapSettingViewController::numberOfRowsInSection(UITableView&, int) {
    return 1;
}

double MapSettingViewController::heightForRowAtIndexPath(UITableView&, const NSIndexPath&) {
    return 50;
}

std::shared_ptr<UITableViewCell> MapSettingViewController::cellForRowAtIndexPath(
    UITableView& table, const NSIndexPath&) {
    auto cell = table.dequeueReusableCellWithIdentifier("cell");
    // A reused cell already has its label, so the label is built only for a new cell; its title
    // never changes.
    if (!cell) {
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "cell");
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        // The label is centred in the table's row height; a rowHeight of 50 puts the 21-high label
        // at y = 14.5.
        auto label =
            std::make_shared<UILabel>(CGRectMake(20, (table.rowHeight() - 21) / 2, 280, 21));
        label->setTag(100);
        label->setTextAlignment(NSTextAlignment::Center);
        label->setBackgroundColor(UIColor::clearColor());
        label->setNumberOfLines(0);
        label->setText(kImportTitle);
        cell->contentView()->addSubview(label);
    }
    return cell;
}

void MapSettingViewController::didSelectRowAtIndexPath(UITableView&, const NSIndexPath&) {
    auto param = std::make_shared<CSwitchViewParam>();
    // Unlike mapScreenSwitchViewNext, this always asks the direct parent and always records this
    // view's tag as the way back.
    param->setPrevVclID(static_cast<int32_t>(view()->tag()));
    if (auto parent = superViewController()) parent->switchViewNext(kImportViewId, param);
}
