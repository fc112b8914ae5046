/*
 * Shows the account card as a four-row table whose rows are not highlighted. The constructor
 * declares only the highlight callback as answered. viewDidLoad builds the navigation bar and a
 * table below it, with this controller as its delegate. Each cell takes its title from a fixed
 * list and its value from the current context or user. The default-enterprise row looks up the
 * context's enterprise number in the local contact store. The back button asks the containing
 * controller to switch to the previous view.
 */
#include "CMyAccountViewController.h"

#include "CCommonTableViewCell.h"
#include "CContactMessageManager.h"
#include "CContext.h"
#include "CCurrentUser.h"
#include "UILabel.h"

CMyAccountViewController::CMyAccountViewController(CGRect frame, ParamPtr param)
    : CViewBaseViewController(frame, std::move(param)) {
    // The override for this callback returns false for every row.
    CCommonTableViewDelegate::setResponds({CCommonTableViewDelegateOp::ShouldHighlightRow});
}

void CMyAccountViewController::viewDidLoad() {
    CViewBaseViewController::viewDidLoad();
    createNavigationBar(Value("我的帐户"), "返回", "");
    const CGRect bounds = view()->bounds();
    // The table starts below the navigation bar and takes the rest of the view's height.
    const CGFloat top = VclContentStartY() + kNavigationBarHeight;
    m_groupView = std::make_shared<CCommonTableView>(
        CGRectMake(0, top, bounds.size.width, bounds.size.height - top));
    // Passed as a weak_ptr made from self(), so the table does not own its controller.
    m_groupView->setDelegate(std::weak_ptr<CCommonTableViewDelegate>(
        std::static_pointer_cast<CMyAccountViewController>(self())));
    view()->addSubview(m_groupView);
    m_groupView->reloadData();
}

void CMyAccountViewController::barLeftBtnClick(Object*) {
    // The container is the controller owning the superview; if there is none, the click does
    // nothing.
    auto container = std::dynamic_pointer_cast<CViewBaseViewController>(
        findViewControllerWithView(view()->superview()));
    if (container) container->switchViewPrev(prevVclID(), nullptr);
}

namespace {

// The first enterprise of the local information for the number; null when there is none.
std::shared_ptr<CEnterpriseObj> localEnterprise(int32_t enterpriseNumber) {
    std::optional<ObjectArray<CEnterpriseObj>> list;
    CContactMessageManager manager;
    // Only a return of 1 with a filled list counts as found; any other result gives null.
    if (manager.GetEnterpriseInfo(enterpriseNumber, &list) != 1 || !list) return nullptr;
    // Null entries are skipped; the first non-null one wins.
    for (const auto& enterprise : *list)
        if (enterprise) return enterprise;
    return nullptr;
}

}  // namespace

std::string CMyAccountViewController::enterpriseName(int32_t enterpriseNumber) {
    const auto enterprise = localEnterprise(enterpriseNumber);
    if (!enterprise) return {};
    const std::string full = enterprise->szFullname().value_or("");
    // An absent or empty full name falls back to the short name: full "" and short "ABC" give
    // "ABC".
    return full.empty() ? enterprise->szShortname().value_or("") : full;
}

std::string CMyAccountViewController::enterpriseFullName(int32_t enterpriseNumber) {
    const auto enterprise = localEnterprise(enterpriseNumber);
    return enterprise ? enterprise->szFullname().value_or("") : std::string();
}

std::string CMyAccountViewController::titleForRow(int row) const {
    static const char* titles[] = {"e号", "用户名", "默认企业", "绑定手机"};
    // Any row outside 0–3 gets an empty title.
    return row >= 0 && row < 4 ? titles[row] : "";
}

std::string CMyAccountViewController::valueForRow(int row) const {
    auto context = CContext::GetContext();
    // Rows are 0 user number, 1 user name, 2 default enterprise, 3 bound mobile number; a missing
    // context or user gives "".
    switch (row) {
        case 0:
            return context ? context->m_szUsernumber() : "";
        case 1: {
            auto user = CCurrentUser::currentUser();
            return user ? user->userName() : "";
        }
        case 2:
            return context ? enterpriseName(context->m_nEnterprisenumber()) : "";
        case 3:
            return context ? context->m_szAccountno() : "";
        default:
            return {};
    }
}

int CMyAccountViewController::commonTableViewNumberOfRowsInSection(CCommonTableView&, int) {
    return 4;
}

std::shared_ptr<UITableViewCell> CMyAccountViewController::commonTableViewCellForRowAtIndexPath(
    CCommonTableView&, const NSIndexPath& indexPath) {
    // A new style-2 cell is made on every call; nothing is reused.
    auto cell = std::make_shared<CCommonTableViewCell>(2, "");
    cell->titleLable()->setText(titleForRow(indexPath.row()));
    cell->titleLable()->setTextAlignment(NSTextAlignment::Right);
    cell->infoLable()->setText(valueForRow(indexPath.row()));
    return cell;
}
