/*
 * Lists one level of the organisation tree: the nodes the browser set with setListContent, one row
 * each, showing the name and a contact count read again for every row. Tapping a row asks the
 * browser to open the next level. If the node is a leaf, or the browser is gone, the tap acts like
 * the accessory button, which opens the node's address book when it has contacts. A pull hands off
 * to the browser's refresh. A contact-count notification from the address book triggers a reload
 * on the main queue.
 */
#include "COrganizationController.h"

#include "CAddressBookController.h"
#include "CContext.h"
#include "CCustomBaseTableViewCell.h"
#include "CEntContactMessageManager2.h"
#include "COrganizationBrowserController.h"
#include "Dispatch.h"
#include "NotificationCenter.h"
#include "UIColor.h"
#include "UIColorExtend.h"
#include "UILabel.h"

COrganizationController::COrganizationController(CGRect frame, ParamPtr param)
    : CTableViewBaseViewController(frame, std::move(param)) {
    // Lists the optional table-delegate calls this level handles: row height, row selection and
    // accessory taps.
    UITableViewDelegate::setResponds({UITableViewDelegateOp::HeightForRow,
                                      UITableViewDelegateOp::DidSelectRow,
                                      UITableViewDelegateOp::AccessoryButtonTapped});
}

COrganizationController::~COrganizationController() {
    // The observer is removed only if viewDidLoad registered it.
    if (m_observing) NotificationCenter::defaultCenter().removeObserver(this);
}

int32_t COrganizationController::GetContactCountByNode(const CEntOrg& node) {
    auto context = CContext::GetContext();
    // A new manager is made on the stack for each call, so no manager state is shared between
    // rows.
    CEntContactMessageManager2 manager;
    // The count starts at 0, and that is what is returned unless the manager writes it. A missing
    // context queries enterprise 0.
    int32_t count = 0;
    manager.GetContactCountByNode(context ? context->m_nEnterprisenumber() : 0, node.szNodecode(),
                                  &count);
    return count;
}

void COrganizationController::viewDidLoad() {
    CTableViewBaseViewController::viewDidLoad();
    createNavigationBar(Value("企业组织架构"), "返回", "");
    // The refresh header makes a pull call refreshTableContent.
    createCustomTableView(CustomTableViewRefreshHead | CustomTableViewPlain);
    if (m_ctable) {
        m_ctable->setBackgroundColor(UIColor::colorWithWhite(1, 1));
        m_ctable->setSeparatorColor(UIColorExtend::colorWithHex(0xD2D8DF));
    }
    std::weak_ptr<COrganizationController> weak =
        std::static_pointer_cast<COrganizationController>(self());
    // The observer is keyed by this for removal, and it holds the level only weakly, so the
    // notification center does not keep the level alive.
    NotificationCenter::defaultCenter().addObserver(
        this,
        [weak](const Notification& n) {
            if (auto self = weak.lock()) self->OrgContactCount(n);
        },
        CAddressBookController::kOrgContactCountNotification);
    m_observing = true;
}

void COrganizationController::reloadTable() {
    // view() makes sure the table exists before it is reloaded; the custom table is preferred over
    // m_ctable.
    view();
    if (auto table = customTable())
        table->reloadData();
    else if (m_ctable)
        m_ctable->reloadData();
}

void COrganizationController::barLeftBtnClick(Object* /*sender*/) {
    // The first level's previous id is 430000, which leaves the tree; a deeper level's previous id
    // is the tag of the level that opened it.
    if (auto browser = m_browser.lock()) browser->switchViewPrev(prevVclID(), nullptr);
}

int COrganizationController::numberOfRowsInSection(UITableView&, int) {
    return static_cast<int>(m_listContent.size());
}

std::shared_ptr<UITableViewCell> COrganizationController::cellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& path) {
    auto cell = table.dequeueReusableCellWithIdentifier("cell");
    if (!cell)
        cell = std::make_shared<CCustomBaseTableViewCell>(UITableViewCellStyle::Subtitle, "cell");
    // Every row gets the detail-disclosure accessory, including a row past the end of the list.
    cell->setAccessoryType(UITableViewCellAccessoryType::DetailDisclosureButton);
    if (path.row() < 0 || path.row() >= static_cast<int>(m_listContent.size())) return cell;
    const auto& node = m_listContent[static_cast<size_t>(path.row())];
    cell->textLabel()->setText(node->szNodename());
    // Counts are read again each time a row shows: a refresh elsewhere changes them.
    cell->detailTextLabel()->setText(std::to_string(GetContactCountByNode(*node)));
    return cell;
}

double COrganizationController::heightForRowAtIndexPath(UITableView&, const NSIndexPath&) {
    return kRowHeight;
}

void COrganizationController::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    table.deselectRowAtIndexPath(path, true);
    if (path.row() < 0 || path.row() >= static_cast<int>(m_listContent.size())) return;
    auto param = std::make_shared<CSwitchViewParam>();
    // The node's new level records this level's tag as its previous id, so its back button slides
    // back here.
    param->setPrevVclID(static_cast<int32_t>(view()->tag()));
    param->qdParam()->addKey(Value("1"), Value(m_listContent[static_cast<size_t>(path.row())]));
    auto browser = m_browser.lock();
    // The next level's tag is this level's tag plus one. When openNode returns false (a leaf), or
    // the browser is gone, the tap falls through to the address book.
    if (browser && browser->openNode(static_cast<int32_t>(view()->tag()) + 1, param)) return;
    accessoryButtonTappedForRowWithIndexPath(table, path);
}

void COrganizationController::accessoryButtonTappedForRowWithIndexPath(UITableView&,
                                                                       const NSIndexPath& path) {
    if (path.row() < 0 || path.row() >= static_cast<int>(m_listContent.size())) return;
    const auto& node = m_listContent[static_cast<size_t>(path.row())];
    // Nodes with no contacts open nothing.
    if (GetContactCountByNode(*node) <= 0) return;
    auto param = std::make_shared<CSwitchViewParam>();
    // The address book records the tree screen's id as its previous id, not this level's tag.
    param->setPrevVclID(COrganizationBrowserController::kViewId);
    param->qdParam()->addKey(Value("1"), Value(node));
    auto root = std::dynamic_pointer_cast<CViewBaseViewController>(
        CViewBaseViewController::getRootViewController());
    auto top = root ? root->getTopViewController() : nullptr;
    // The switch goes through the root controller's top screen, not through the browser.
    if (top) top->tapSwitchView(CAddressBookController::kViewId, param);
}

void COrganizationController::refreshTableContent(CCustomBaseTableView&) {
    if (auto browser = m_browser.lock()) browser->RefreshEntorg();
}

void COrganizationController::OrgContactCount(const Notification& notification) {
    const Value* count = notification.userInfo.find("count");
    // A missing count, or a count of 0, does not reload the level.
    if (!count || count->intValue() == 0) return;
    std::weak_ptr<COrganizationController> weak =
        std::static_pointer_cast<COrganizationController>(self());
    // The reload is posted to the main queue, so it runs there whichever thread posted the
    // notification.
    DispatchQueue::main()->async([weak] {
        if (auto self = weak.lock()) self->reloadTable();
    });
}
