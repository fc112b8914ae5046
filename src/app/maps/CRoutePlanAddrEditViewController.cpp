/*
 * Builds a two-row city and address form inside a group table under the navigation bar, and hands
 * the typed texts to the delegate. viewDidLoad creates both text fields once and keeps them in
 * members. The table's cell callback then adds those same fields to each row it builds, so the
 * fields and their text outlive the cells. Return in the city field moves focus to the address
 * field, and return there takes the same path as "确定". The delegate is held weakly, so with none
 * set the buttons only build the result.
 */
#include "CRoutePlanAddrEditViewController.h"

#include "CCustomNavigationBar.h"
#include "CGroupTableViewCell.h"
#include "UIColor.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIImage.h"
#include "UIImageExtend.h"
#include "UIImageView.h"
#include "UILabel.h"

namespace {
// The keyboard's "Next" return key.
constexpr UIReturnKeyType kRoutePlanAddrEditReturnNext = 4;
}  // namespace

CRoutePlanAddrEditViewController::CRoutePlanAddrEditViewController(CGRect frame, ParamPtr param)
    : CViewBaseViewController(frame, std::move(param)) {
    // Lists the optional operations this object implements for the table and for the text fields.
    CGroupTableViewDelegate::setResponds(
        {CGroupTableViewDelegateOp::NumberOfGroups, CGroupTableViewDelegateOp::HeightForRow});
    UITextFieldDelegate::setResponds({UITextFieldDelegateOp::ShouldReturn});
}

std::string CRoutePlanAddrEditViewController::paramText(const char* key) const {
    // With no parameter the form opens with both fields blank.
    if (!qdParam()) return {};
    return qdParam()->getValueForKey(Value(key)).stringValue();
}

void CRoutePlanAddrEditViewController::viewDidLoad() {
    CViewBaseViewController::viewDidLoad();
    createNavigationBar(Value("编辑地址"), "返回", "确定");
    const CGRect b = view()->bounds();
    CGFloat top = 0;
    // The table starts where the navigation bar ends, when there is one. For example, a bar ending
    // at 64 in a 568-high view leaves a table 504 high; without a bar the table fills the view.
    if (navBar()) top = CGRectGetMaxY(navBar()->frame());
    _groupTableView =
        std::make_shared<CGroupTableView>(CGRectMake(0, top, b.size.width, b.size.height - top));
    // self() is the shared owner of this controller, cast down so the table can keep it as its
    // delegate.
    _groupTableView->setDelegate(
        std::static_pointer_cast<CRoutePlanAddrEditViewController>(self()));
    // Index 0 puts the table behind every other subview, the navigation bar included.
    view()->insertSubview(_groupTableView, 0);

    // Fields start 110 points in and are 120 narrower than the cell content, which leaves room for
    // the label and separator each cell draws on its left.
    const CGFloat fieldW = _groupTableView->cellContentWidth() - 120;
    auto me = std::static_pointer_cast<CRoutePlanAddrEditViewController>(self());
    auto makeField = [&](const std::string& placeholder, UIReturnKeyType key,
                         const std::string& text) {
        auto field = std::make_shared<UITextField>(CGRectMake(110, 0, fieldW, kRowHeight));
        field->setPlaceholder(placeholder);
        field->setFont(UIFont::systemFontOfSize(14));
        field->setReturnKeyType(key);
        field->setBorderStyle(UITextBorderStyle::None);
        field->setText(text);
        field->setDelegate(me);
        field->setAccessibilityLabel(placeholder);
        return field;
    };
    // City gets the Next key and address gets Search; textFieldShouldReturn follows the same
    // order.
    _cityField = makeField("请输入城市名称", kRoutePlanAddrEditReturnNext, paramText(kKeyCity));
    _addrField = makeField("请输入详细地址", UIReturnKeySearch, paramText(kKeyAddr));
    // The reload comes after both fields exist, because the cell callback adds them to the rows.
    _groupTableView->reloadData();
    _cityField->becomeFirstResponder();
}

bool CRoutePlanAddrEditViewController::textFieldShouldReturn(UITextField& textField) {
    // Fields are told apart by object identity.
    if (&textField == _cityField.get()) {
        _addrField->becomeFirstResponder();
    } else if (&textField == _addrField.get()) {
        barRightBtnClick(nullptr);
    }
    return true;
}

void CRoutePlanAddrEditViewController::barLeftBtnClick(Object*) {
    // Holds this controller alive while the delegate runs, since the delegate may dismiss it.
    auto keep = self();
    if (auto d = m_delegate.lock()) d->routePlanAddrEditViewControllerCancelEdit(*this);
}

void CRoutePlanAddrEditViewController::barRightBtnClick(Object*) {
    auto keep = self();
    Dictionary values;
    // Empty strings are sent for any field not yet created, for example before viewDidLoad.
    values.set(kKeyCity, Value(_cityField ? _cityField->text() : std::string()));
    values.set(kKeyAddr, Value(_addrField ? _addrField->text() : std::string()));
    if (auto d = m_delegate.lock())
        d->routePlanAddrEditViewControllerDidFinishedEdit(*this, values);
}

unsigned CRoutePlanAddrEditViewController::numberOfGroupInGroupTableView(CGroupTableView&) {
    return 1;
}

int CRoutePlanAddrEditViewController::groupTableViewNumberOfRowsInGroup(CGroupTableView&, int) {
    return 2;
}

CGFloat CRoutePlanAddrEditViewController::groupTableViewHeightForRowAtIndexPath(
    CGroupTableView&, const NSIndexPath&) {
    return kRowHeight;
}

std::shared_ptr<UIView> CRoutePlanAddrEditViewController::groupTableViewCellForRowAtIndexPath(
    CGroupTableView& table, const NSIndexPath& indexPath) {
    const CGFloat width = table.cellContentWidth();
    auto cell = std::make_shared<CGroupTableViewCell>(CGRectMake(0, 0, width, kRowHeight));
    cell->setSelectable(false);
    auto sepImage = UIImageExtend::resizeableCenterImage(UIImage::imageNamed("gtv_cell_sepline"));
    // The separator always ends at x 100, and the label fills the space to its left. With a 1-wide
    // image, the separator sits at 99 and the label spans from 10 and is 79 wide.
    const CGFloat sepW = sepImage ? sepImage->size().width : 1;
    auto sep = std::make_shared<UIImageView>(CGRectMake(100 - sepW, 5, sepW, kRowHeight - 10));
    sep->setImage(sepImage);
    cell->addSubview(sep);
    auto label = std::make_shared<UILabel>(CGRectMake(10, 0, 100 - sepW - 10 - 10, kRowHeight));
    label->setFont(UIFont::systemFontOfSize(14));
    label->setTextColor(UIColorExtend::colorWithHex(0x494E56));
    label->setBackgroundColor(UIColor::clearColor());
    label->setTextAlignment(NSTextAlignment::Right);
    label->setText(indexPath.row() == 0 ? "城市" : "地址");
    cell->addSubview(label);
    // Row 0 gets the city field, every other row gets the address field.
    const auto& field = indexPath.row() == 0 ? _cityField : _addrField;
    if (field) cell->addSubview(field);
    return cell;
}
