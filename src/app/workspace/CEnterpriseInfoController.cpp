/*
 * Shows one enterprise's card: the enterprise object arrives under key "1" of the parameter, and a
 * single-group table under the navigation bar lists title and value pairs, one per row. rowText
 * turns a row number into its title and the enterprise's field, so a missing enterprise or field
 * shows an empty value. Each row's cell is built anew with a right-aligned title, a vertical
 * separator and the value.
 */
#include "CEnterpriseInfoController.h"

#include "CCustomNavigationBar.h"
#include "CGroupTableViewCell.h"
#include "UIColor.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIImage.h"
#include "UIImageView.h"
#include "UILabel.h"

// Rows 0 to 10 have titles; any other row gives two empty strings. A null enterprise keeps the
// titles and leaves the values empty.
std::pair<std::string, std::string> CEnterpriseInfoController::rowText(const CEnterpriseObj* e,
                                                                       int row) {
    auto text = [](const std::optional<std::string>& value) { return value.value_or(""); };
    switch (row) {
        case 0:
            return {"公司名称", e ? text(e->szFullname()) : ""};
        case 1:
            return {"公司E号", e ? std::to_string(e->nEnterprisenumber()) : ""};
        case 2:
            return {"公司地址", e ? text(e->szAddress()) : ""};
        case 3:
            return {"邮政编码", e ? text(e->szPostcode()) : ""};
        case 4:
            return {"公司电话", e ? text(e->szTelephone()) : ""};
        case 5:
            return {"传真号码", e ? text(e->szFax()) : ""};
        case 6:
            return {"电子邮箱", e ? text(e->szEmail()) : ""};
        case 7:
            return {"联系人", e ? text(e->szContactusername()) : ""};
        case 8:
            return {"企业简称", e ? text(e->szShortname()) : ""};
        case 9:
            return {"手机号", e ? text(e->szMobile()) : ""};
        case 10:
            return {"企业介绍", e ? text(e->szIntroduction()) : ""};
        default:
            return {};
    }
}

CEnterpriseInfoController::CEnterpriseInfoController(CGRect frame, ParamPtr param)
    : CViewBaseViewController(frame, param) {
    // Without a parameter or its dictionary, _enterprise stays null and every value shows empty.
    if (param && param->qdParam())
        _enterprise = param->qdParam()->getValueForKey(Value("1")).objectAs<CEnterpriseObj>();
    CGroupTableViewDelegate::setResponds(
        {CGroupTableViewDelegateOp::NumberOfGroups, CGroupTableViewDelegateOp::HeightForRow});
}

void CEnterpriseInfoController::viewDidLoad() {
    CViewBaseViewController::viewDidLoad();
    createNavigationBar(Value(_enterprise ? _enterprise->szFullname().value_or("") : ""), "返回",
                        "");
    const CGRect bounds = view()->bounds();
    // The table starts at the navigation bar's bottom, or at 0 without one, and fills the rest of
    // the view.
    const CGFloat top = _navBar ? _navBar->frame().origin.y + _navBar->frame().size.height : 0;
    _groupView = std::make_shared<CGroupTableView>(
        CGRectMake(0, top, bounds.size.width, bounds.size.height - top));
    _groupView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                    UIViewAutoresizingFlexibleHeight);
    _groupView->setDelegate(std::weak_ptr<CGroupTableViewDelegate>(
        std::static_pointer_cast<CEnterpriseInfoController>(self())));
    view()->addSubview(_groupView);
    _groupView->reloadData();
}

void CEnterpriseInfoController::barLeftBtnClick(Object*) {
    if (auto container = superViewController()) container->switchViewPrev(prevVclID(), nullptr);
}

unsigned CEnterpriseInfoController::numberOfGroupInGroupTableView(CGroupTableView&) {
    // One group holds every row.
    return 1;
}

int CEnterpriseInfoController::groupTableViewNumberOfRowsInGroup(CGroupTableView&, int) {
    return kRowCount;
}

CGFloat CEnterpriseInfoController::groupTableViewHeightForRowAtIndexPath(CGroupTableView&,
                                                                         const NSIndexPath&) {
    // Matches the 44-point cell frame built for each row.
    return 44;
}

std::shared_ptr<UIView> CEnterpriseInfoController::groupTableViewCellForRowAtIndexPath(
    CGroupTableView& table, const NSIndexPath& indexPath) {
    const CGFloat width = table.bounds().size.width;
    // Cells are not reused: each call builds a new one, which cannot be selected.
    auto cell = std::make_shared<CGroupTableViewCell>(CGRectMake(0, 0, width, 44));
    cell->setSelectable(false);
    const auto [title, value] = rowText(_enterprise.get(), indexPath.row());
    // Titles are right-aligned in 80 points from x 10, so they end at 90, before the separator at
    // 100.
    auto titleLabel = std::make_shared<UILabel>(CGRectMake(10, 0, 80, 44));
    titleLabel->setText(title);
    titleLabel->setTextAlignment(NSTextAlignment::Right);
    titleLabel->setFont(UIFont::systemFontOfSize(14));
    titleLabel->setTextColor(UIColorExtend::colorWithHex(0x494E56));
    titleLabel->setBackgroundColor(UIColor::clearColor());
    cell->addSubview(titleLabel);
    auto line = UIImage::imageNamed("gtv_cell_sepline");
    // The separator is stretched to 34 points while its 1-point caps stay; without the image it is
    // empty and counts as 1 point wide.
    auto sep = std::make_shared<UIImageView>(
        line ? line->resizableImageWithCapInsets(UIEdgeInsets{1, 0, 1, 0}) : nullptr);
    const CGFloat sepWidth = line ? line->size().width : 1;
    sep->setFrame(CGRectMake(100, 5, sepWidth, 34));
    cell->addSubview(sep);
    // The value starts 10 points after the separator and keeps 20 points free on the right: with a
    // 1-point separator in a 320-wide table, it starts at 111 and is 189 wide; it never goes below
    // 0.
    const CGFloat valueLeft = 100 + sepWidth + 10;
    auto valueLabel = std::make_shared<UILabel>(
        CGRectMake(valueLeft, 0, std::max<CGFloat>(0, width - valueLeft - 20), 44));
    valueLabel->setText(value);
    valueLabel->setFont(UIFont::systemFontOfSize(14));
    valueLabel->setBackgroundColor(UIColor::clearColor());
    cell->addSubview(valueLabel);
    return cell;
}
