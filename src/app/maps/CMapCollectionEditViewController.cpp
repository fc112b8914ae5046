/*
 * Edits the alias and address of one favourite, the parameter's "1", in a grouped table. The first
 * group holds the two labelled text fields; the second holds a blue "确定" row. viewDidLoad makes
 * both fields before reloading the table, because the cell method only adds fields that already
 * exist. Return on the alias moves to the address. Return on the address, or a tap on 确定, calls
 * saveModify. It stores an edited copy through CMapFavorriteDBOperation. On success it writes the
 * texts into the shared favourite, posts "kUserMapUpdateAnnotationData" and leaves through
 * barLeftBtnClick.
 */
#include "CMapCollectionEditViewController.h"

#include "CAlertView.h"
#include "CContext.h"
#include "CCustomNavigationBar.h"
#include "CGroupTableViewCell.h"
#include "CMapFavorriteDBOperation.h"
#include "NotificationCenter.h"
#include "UIButton.h"
#include "UIColor.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIImage.h"
#include "UIImageExtend.h"
#include "UIImageView.h"
#include "UILabel.h"

namespace {
// The keyboard's "Next" return key.
constexpr UIReturnKeyType kMapCollectionEditReturnNext = 4;
}  // namespace

CMapCollectionEditViewController::CMapCollectionEditViewController(CGRect frame, ParamPtr param)
    : CViewBaseViewController(frame, std::move(param)) {
    CGroupTableViewDelegate::setResponds({CGroupTableViewDelegateOp::NumberOfGroups,
                                          CGroupTableViewDelegateOp::HeightForRow,
                                          CGroupTableViewDelegateOp::DidSelectRow});
    UITextFieldDelegate::setResponds({UITextFieldDelegateOp::ShouldReturn});
    // Without a parameter or a "1" favourite, m_favObj stays null: the fields start empty and
    // saveModify does nothing.
    if (qdParam())
        m_favObj = qdParam()->getValueForKey(Value("1")).objectAs<FavoriteAnnotationObj>();
}

void CMapCollectionEditViewController::viewDidLoad() {
    CViewBaseViewController::viewDidLoad();
    createNavigationBar(Value("收藏点编辑"), "返回", "");
    const CGRect b = view()->bounds();
    const CGFloat top = navBar() ? CGRectGetMaxY(navBar()->frame()) : 0;
    const CGFloat barH = navBar() ? navBar()->frame().size.height : 0;
    _tableView =
        std::make_shared<CGroupTableView>(CGRectMake(0, top, b.size.width, b.size.height - barH));
    auto me = std::static_pointer_cast<CMapCollectionEditViewController>(self());
    _tableView->setDelegate(std::static_pointer_cast<CGroupTableViewDelegate>(me));
    view()->insertSubview(_tableView, 0);
    // Fields start at x 80 and leave 10 points at the right of the cell's content width, so a 300
    // content width gives 210-wide fields.
    const CGFloat fieldW = _tableView->cellContentWidth() - 90;
    auto makeField = [&](const std::string& placeholder, const std::string& text) {
        auto field = std::make_shared<UITextField>(CGRectMake(80, 0, fieldW, 44));
        field->setFont(UIFont::systemFontOfSize(14));
        field->setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
        field->setReturnKeyType(kMapCollectionEditReturnNext);
        field->setBorderStyle(UITextBorderStyle::None);
        field->setPlaceholder(placeholder);
        field->setAccessibilityLabel(placeholder);
        field->setText(text);
        field->setDelegate(std::static_pointer_cast<UITextFieldDelegate>(me));
        return field;
    };
    _aliasNameField = makeField("请输入别名", m_favObj ? m_favObj->m_title() : "");
    _addrField = makeField("请输入地址", m_favObj ? m_favObj->m_strAddress() : "");
    _tableView->reloadData();
    // The alias field takes the keyboard as soon as the screen has loaded.
    _aliasNameField->becomeFirstResponder();
}

bool CMapCollectionEditViewController::textFieldShouldReturn(UITextField& textField) {
    // Return on the alias field moves to the address field, and return on the address field saves.
    // Any other field does nothing, and every return is allowed.
    if (&textField == _aliasNameField.get())
        _addrField->becomeFirstResponder();
    else if (&textField == _addrField.get())
        saveModify();
    return true;
}

void CMapCollectionEditViewController::saveModify() {
    // m_saving is set before the store is called. A second 确定 or return while a save runs, or
    // after one has succeeded, stores nothing.
    if (!m_favObj || m_saving) return;
    // The edit goes to a copy, so m_favObj keeps its old texts until the store reports success.
    auto edited = std::make_shared<FavoriteAnnotationObj>(*m_favObj);
    edited->setM_title(_aliasNameField->text());
    edited->setM_strAddress(_addrField->text());
    auto context = CContext::GetContext();
    const int32_t enterprise = context ? context->m_nEnterprisenumber() : 0;
    m_saving = true;
    // The callback holds the screen only weakly, so a screen left meanwhile is not kept alive. It
    // holds the favourite strongly so the favourite can still take the texts.
    std::weak_ptr<CMapCollectionEditViewController> weak =
        std::static_pointer_cast<CMapCollectionEditViewController>(self());
    auto shared = m_favObj;
    CMapFavorriteDBOperation::editAnnotationObj(
        edited, enterprise, [weak, shared, edited](bool ok) {
            auto self = weak.lock();
            if (!ok) {
                // A failed save makes 确定 usable again if the screen still exists, and it reports
                // kSaveFailed either way.
                if (self) self->m_saving = false;
                UIAlertViewExtend::showErrorMsg(kSaveFailed);
                return;
            }
            // Stored: the favourite everybody shares takes the new texts. The screen is leaving
            // and stays "saving", so a 确定 tapped meanwhile saves nothing more.
            shared->setM_title(edited->m_title());
            shared->setM_strAddress(edited->m_strAddress());
            Dictionary info;
            info.set(kUserMapUpdateAnnotationData, Value(shared));
            NotificationCenter::defaultCenter().postNotificationName(kUserMapUpdateAnnotationData,
                                                                     {}, info);
            if (self) self->barLeftBtnClick(nullptr);
        });
}

void CMapCollectionEditViewController::barLeftBtnClick(Object*) {
    // A delegate, such as the list that presented this screen, closes the screen itself; without
    // one the screen switches back to the previous view. The strong reference keeps the screen
    // alive during either path.
    auto keep = self();
    if (auto d = m_delegate.lock()) {
        d->mapCollectionEditViewControllerReturnBtnClicked(*this);
        return;
    }
    moveSwitchViewPrev();
}

unsigned CMapCollectionEditViewController::numberOfGroupInGroupTableView(CGroupTableView&) {
    return 2;
}

int CMapCollectionEditViewController::groupTableViewNumberOfRowsInGroup(CGroupTableView&,
                                                                        int group) {
    // Group 0 holds the alias and address rows; group 1 holds the single 确定 row.
    return group == 0 ? 2 : 1;
}

CGFloat CMapCollectionEditViewController::groupTableViewHeightForRowAtIndexPath(
    CGroupTableView&, const NSIndexPath&) {
    return 44;
}

std::shared_ptr<UIView> CMapCollectionEditViewController::groupTableViewCellForRowAtIndexPath(
    CGroupTableView& table, const NSIndexPath& indexPath) {
    const CGFloat width = table.cellContentWidth();
    auto cell = std::make_shared<CGroupTableViewCell>(CGRectMake(0, 0, width, 44));
    if (indexPath.section() == 1) {
        auto image = UIImageExtend::resizeableCenterImage(UIImage::imageNamed("gtv_cell_bg_blue"));
        cell->setBackgroundViewWithInversionableImage(image);
        auto label = std::make_shared<UILabel>(CGRectMake(0, 0, width, 44));
        label->setFont(UIFont::boldSystemFontOfSize(16));
        label->setTextColor(UIColor::whiteColor());
        label->setTextAlignment(NSTextAlignment::Center);
        label->setBackgroundColor(UIColor::clearColor());
        label->setText("确定");
        cell->addSubview(label);
        return cell;
    }
    cell->setSelectable(false);
    auto sepImage = UIImageExtend::resizeableCenterImage(UIImage::imageNamed("gtv_cell_sepline"));
    // A missing or zero-wide separator image counts as 1 point wide. The separator ends at x 70,
    // and the label runs from x 10 to 20 points before it. With a 1-wide separator, the separator
    // sits at x 69 and the label is 70 - 1 - 30 = 39 wide.
    const CGFloat sepW = sepImage && sepImage->size().width > 0 ? sepImage->size().width : 1;
    auto sep = std::make_shared<UIImageView>(CGRectMake(70 - sepW, 5, sepW, 44 - 10));
    sep->setImage(sepImage);
    cell->addSubview(sep);
    auto label = std::make_shared<UILabel>(CGRectMake(10, 0, 70 - sepW - 20 - 10, 44));
    label->setFont(UIFont::systemFontOfSize(14));
    label->setTextColor(UIColorExtend::colorWithHex(0x494E56));
    label->setTextAlignment(NSTextAlignment::Right);
    label->setBackgroundColor(UIColor::clearColor());
    label->setText(indexPath.row() == 0 ? "别名" : "地址");
    cell->addSubview(label);
    // Row 0 shows the alias field and row 1 the address field. A field not yet made leaves its row
    // without one.
    const auto& field = indexPath.row() == 0 ? _aliasNameField : _addrField;
    if (field) cell->addSubview(field);
    return cell;
}

void CMapCollectionEditViewController::groupTableViewDidSelectRowAtIndexPath(
    CGroupTableView&, const NSIndexPath& indexPath) {
    // Only the 确定 row saves; the field rows are made unselectable.
    if (indexPath.section() == 1) saveModify();
}
