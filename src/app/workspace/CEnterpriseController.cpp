/*
 * Shows the logged-in user's enterprises in a table, loaded through the contact manager when the
 * view loads and downloaded again on a pull-down, which runs on the shared operation queue. A tap
 * reads the enterprise's info and opens view 121000 with it. A long press on the current
 * enterprise offers the topic check (220000); on another one it asks whether to make that one the
 * default. Setting the default saves it through the manager, puts the context's enterprise number
 * and path back when the save fails, and otherwise asks for a new login at view 20000. _indexPath
 * carries the pressed or tapped row from the gesture to the alert's answer.
 */
#include "CEnterpriseController.h"
#include "MainThreadHold.h"

#include "CAlertView.h"
#include "CContext.h"
#include "CDispatchHelpers.h"
#include "CEnterpriseObj.h"
#include "COperationQueueShell.h"
#include "NSError.h"
#include "UIColor.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIGestureRecognizer.h"
#include "UIImage.h"
#include "UIImageView.h"
#include "UILabel.h"

namespace {

// The tags find the disclosure and the mark again on reused cells; the mark size caps the mark's
// height.
constexpr long kEnterpriseMarkTag = 7701;
constexpr long kEnterpriseDisclosureTag = 7702;
constexpr CGFloat kEnterpriseMarkSize = 16;

// Decides which row carries the mark and which choice a long press offers; it is 0 while there is
// no context.
int32_t enterpriseCurrentNumber() {
    auto context = CContext::GetContext();
    return context ? context->m_nEnterprisenumber() : 0;
}

}  // namespace

// Declares which optional delegate calls this controller answers: row height, row selection and
// the table's refresh.
CEnterpriseController::CEnterpriseController(CGRect frame, ParamPtr param)
    : CTableViewBaseViewController(frame, std::move(param)) {
    UITableViewDelegate::setResponds(
        {UITableViewDelegateOp::HeightForRow, UITableViewDelegateOp::DidSelectRow});
    CCustomBaseTableViewDelegate::setResponds(
        {CCustomBaseTableViewDelegateOp::RefreshTableContent});
}

std::shared_ptr<CEnterpriseController> CEnterpriseController::me() {
    return std::static_pointer_cast<CEnterpriseController>(self());
}

void CEnterpriseController::viewDidLoad() {
    CTableViewBaseViewController::viewDidLoad();
    createNavigationBar(Value("企业"), "返回", "");
    createCustomTableView(CustomTableViewRefreshHead | CustomTableViewPlain);
    if (m_ctable) {
        m_ctable->setSeparatorColor(UIColorExtend::colorWithHex(0xD2D8DF));
        m_ctable->setBackgroundColor(UIColor::whiteColor());
    }
    // The list starts from what the manager already holds; it is empty when the manager gives
    // nothing.
    _filteredListContent.clear();
    _cm = std::make_shared<CContactMessageManager>();
    std::optional<ObjectArray<CContactObj>> list;
    _cm->GetEnterpriseContacts(&list);
    _listContent = list.value_or(ObjectArray<CContactObj>{});
}

// The next screen goes back to this view's tag, or to 40000 when this screen itself has no
// previous view id; view() is not const, hence the cast.
CEnterpriseController::ParamPtr CEnterpriseController::nextParam() const {
    auto param = std::make_shared<CSwitchViewParam>();
    auto* me = const_cast<CEnterpriseController*>(this);
    param->setPrevVclID(prevVclID() != 0 ? static_cast<int32_t>(me->view()->tag()) : 40000);
    return param;
}

void CEnterpriseController::barLeftBtnClick(Object*) {
    if (auto container = superViewController()) container->switchViewPrev(prevVclID(), nullptr);
}

// A tap on the panel stops both managers. The running one is copied under the lock and stopped
// outside it, so the lock is never held while a download is being cut.
void CEnterpriseController::touchProgressViewPanel(CProgressViewPanel&) {
    if (_cm) _cm->terminateService();
    std::shared_ptr<CContactMessageManager> refreshing;
    {
        std::lock_guard lock(m_refreshMutex);
        refreshing = m_refreshing;
    }
    if (refreshing) refreshing->terminateService();
}

// The refresh runs off the main thread; the hold keeps the controller alive for the block.
void CEnterpriseController::refreshTableContent(CCustomBaseTableView&) {
    MainThreadHold self(me());
    COperationQueueShell::AddOperationWithBlock([self] { self->RefreshList(); });
}

void CEnterpriseController::RefreshList() {
    beginProgressViewPanel();
    // A manager for each download: one cut by the panel leaves the next one free to run. It
    // reports to this screen: the table's header stays open and turning while the list is
    // downloaded, and closes with the answer, whatever it is (or when the panel cuts it).
    auto manager = std::make_shared<CContactMessageManager>();
    manager->setDelegate(std::weak_ptr<CDataOperationManagerDelegate>(
        std::static_pointer_cast<CBusinessDataRequestManagerDelegate>(me())));
    {
        std::lock_guard lock(m_refreshMutex);
        m_refreshing = manager;
    }
    manager->pullRefreshViewBegin();
    // The download runs here, on this queue's thread, and has answered when the call returns
    // (a refused or stopped one leaves the result not completed): no wait on a block that a
    // terminated manager might never run.
    int32_t result = GatewayResultCode::kNotCompleted;
    manager->SynchronizeDownloadSyncComplete(
        std::string("ENTERPRISE_TEAM"), true,
        [&result](int32_t code, std::optional<ObjectArray<CContactObj>>, std::shared_ptr<NSError>) {
            result = code;
        });
    MainThreadHold self(me());
    // On success the list is read again from the manager and swapped in on the main queue, where
    // the table reads it.
    if (result == GatewayResultCode::kSuccess) {
        std::optional<ObjectArray<CContactObj>> list;
        manager->GetEnterpriseContacts(&list);
        dispatchMainQueueAsync([self, list] {
            self->_listContent = list.value_or(ObjectArray<CContactObj>{});
            if (auto table = self->customTable()) table->reloadData();
        });
    } else if (result != GatewayResultCode::kNotCompleted) {
        dispatchMainQueueAsync([] { UIAlertViewExtend::showErrorMsg(kRefreshFailed); });
    }
    // The header and the panel are closed on every path, success or not.
    manager->pullRefreshViewEnd();
    endProgressViewPanel();
}

void CEnterpriseController::LongPressResponse(int row) {
    // Rows outside the list are ignored; with three enterprises, row 3 does nothing.
    if (row < 0 || row >= static_cast<int>(_listContent.size())) return;
    _indexPath = row;
    AlertEnterpriseOperator();
}

void CEnterpriseController::AlertEnterpriseOperator() {
    if (_indexPath < 0 || _indexPath >= static_cast<int32_t>(_listContent.size())) return;
    const auto& contact = _listContent[static_cast<size_t>(_indexPath)];
    // The alerts hold the controller weakly, so an answer after the screen is gone does nothing.
    std::weak_ptr<CEnterpriseController> weak = me();
    if (contact->nContactnumber() == enterpriseCurrentNumber()) {
        const int32_t number = contact->nContactnumber();
        // Index 1 is the only extra button; the cancel button gives 0. The enterprise number goes
        // to view 220000 under key "1".
        CAlertView::InitWithAlertView("", "", "取消", {"检查企业主题"}, [weak, number](int index) {
            auto self = weak.lock();
            if (!self || index != 1) return;
            auto param = self->nextParam();
            param->qdParam()->addKey(Value("1"), Value(static_cast<int64_t>(number)));
            if (auto container = self->superViewController())
                container->switchViewNext(220000, param);
        });
        return;
    }
    // An enterprise without a name shows empty quotes in the question.
    const std::string message =
        "确定把“" + contact->szUsername().value_or("") + "”设置为默认企业？";
    CAlertView::InitWithAlertView("询问", message, "取消", {"确定"}, [weak](int index) {
        if (auto self = weak.lock(); self && index == 1) self->setDefaultEnterprise();
    });
}

void CEnterpriseController::setDefaultEnterprise() {
    if (_indexPath < 0 || _indexPath >= static_cast<int32_t>(_listContent.size())) return;
    setDefaultEnterprise(_listContent[static_cast<size_t>(_indexPath)]->nContactnumber());
}

bool CEnterpriseController::setDefaultEnterprise(int32_t enterprisenumber) {
    // The number and path are read before the save so that a failed save can put them back.
    auto context = CContext::GetContext();
    const int32_t previous = context ? context->m_nEnterprisenumber() : 0;
    const std::string previousPath = context ? context->m_szUserdefaulteppath() : std::string();
    auto manager = _cm ? _cm : std::make_shared<CContactMessageManager>();
    if (!manager->SaveDefaultEnterprise(enterprisenumber)) {
        // The session keeps working on its own enterprise's folders.
        if (context) {
            context->setM_nEnterprisenumber(previous);
            context->setM_szUserdefaulteppath(previousPath);
        }
        UIAlertViewExtend::showErrorMsg(kSaveFailed);
        return false;
    }
    std::optional<ObjectArray<CEnterpriseObj>> info;
    // The table is reloaded only when the info read returns 1.
    if (manager->GetEnterpriseInfo(enterprisenumber, &info) == 1)
        if (auto table = customTable()) table->reloadData();
    std::weak_ptr<CEnterpriseController> weak = me();
    // After the single button, the screen switches back to view 20000 with "isAutoLogin" set to
    // "YES".
    CAlertView::InitWithAlertView("提示", kRelogin, "确定", {}, [weak](int) {
        auto self = weak.lock();
        auto container = self ? self->superViewController() : nullptr;
        if (!container) return;
        auto param = std::make_shared<CSwitchViewParam>();
        param->qdParam()->addKey(Value("isAutoLogin"), Value("YES"));
        container->switchViewPrev(20000, param);
    });
    return true;
}

int CEnterpriseController::numberOfRowsInSection(UITableView&, int) {
    return static_cast<int>(_listContent.size());
}

std::shared_ptr<UITableViewCell> CEnterpriseController::cellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& path) {
    auto cell = table.dequeueReusableCellWithIdentifier("Cell");
    // The disclosure, the mark and the long-press recognizer are added once, when the cell is
    // created; reused cells keep them.
    if (!cell) {
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Subtitle, "Cell");
        auto disclosure = std::make_shared<UIImageView>(UIImage::imageNamed("gtv_cell_disclosure"));
        disclosure->setTag(kEnterpriseDisclosureTag);
        cell->contentView()->addSubview(disclosure);
        auto mark = std::make_shared<UIImageView>(UIImage::imageNamed("defaultenterprise.png"));
        mark->setTag(kEnterpriseMarkTag);
        cell->contentView()->addSubview(mark);
        std::weak_ptr<CEnterpriseController> weak = me();
        std::weak_ptr<UITableViewCell> weakCell = cell;
        auto press = std::make_shared<UILongPressGestureRecognizer>(
            this, [weak, weakCell](UIGestureRecognizer& recognizer) {
                if (recognizer.state() != UIGestureRecognizerState::Began) return;
                auto self = weak.lock();
                auto pressed = weakCell.lock();
                if (!self || !pressed || !self->customTable()) return;
                if (auto at = self->customTable()->indexPathForCell(*pressed))
                    self->LongPressResponse(at->row());
            });
        cell->addGestureRecognizer(press);
    }
    // A row outside the list returns the cell unfilled.
    if (path.row() < 0 || path.row() >= static_cast<int>(_listContent.size())) return cell;
    const auto& contact = _listContent[static_cast<size_t>(path.row())];
    cell->textLabel()->setText(contact->szUsername().value_or(""));
    const std::string detail = "e号:" + std::to_string(contact->nContactnumber());
    cell->detailTextLabel()->setText(detail);
    const CGFloat width = table.bounds().size.width;
    if (auto* disclosure = dynamic_cast<UIImageView*>(
            cell->contentView()->viewWithTag(kEnterpriseDisclosureTag))) {
        const CGSize size = disclosure->image() ? disclosure->image()->size() : CGSizeMake(0, 0);
        // The disclosure is centred vertically and its centre sits 30 points from the right edge:
        // an 8×13 image in a 320-wide table lands at x 286, y 18.5.
        disclosure->setFrame(CGRectMake(width - 30 - size.width / 2, (kRowHeight - size.height) / 2,
                                        size.width, size.height));
    }
    if (auto* mark =
            dynamic_cast<UIImageView*>(cell->contentView()->viewWithTag(kEnterpriseMarkTag))) {
        const bool current = contact->nContactnumber() == enterpriseCurrentNumber();
        mark->setHidden(!current);
        // The mark sits beside the detail line, inside the row.
        CGSize size = mark->image() ? mark->image()->size() : CGSizeMake(0, 0);
        // Taller images are scaled to 16 points high, keeping their ratio (24×32 becomes 12×16);
        // smaller ones keep their size.
        if (size.height > kEnterpriseMarkSize) {
            size.width = size.width * kEnterpriseMarkSize / size.height;
            size.height = kEnterpriseMarkSize;
        }
        // The mark sits 15 points after the detail text, which starts at 15: a detail 80 points
        // wide puts the mark at x 110.
        const CGFloat detailEnd =
            15 + cell->detailTextLabel()->sizeThatFits(CGSizeMake(width, kRowHeight)).width;
        mark->setFrame(CGRectMake(detailEnd + 15, 28, size.width, size.height));
    }
    return cell;
}

double CEnterpriseController::heightForRowAtIndexPath(UITableView&, const NSIndexPath&) {
    return kRowHeight;
}

void CEnterpriseController::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    table.deselectRowAtIndexPath(path, true);
    // The row's info is read by its enterprise number; only the first object is passed on under
    // key "1".
    if (path.row() < 0 || path.row() >= static_cast<int>(_listContent.size())) return;
    _indexPath = path.row();
    std::optional<ObjectArray<CEnterpriseObj>> info;
    const auto manager = _cm ? _cm : std::make_shared<CContactMessageManager>();
    manager->GetEnterpriseInfo(_listContent[static_cast<size_t>(path.row())]->nContactnumber(),
                               &info);
    auto param = nextParam();
    if (info && !info->empty() && (*info)[0]) {
        param->qdParam()->addKey(Value("1"), Value((*info)[0]));
    } else {
        // Without info there is no parameter dictionary, and the card then shows its titles with
        // empty values.
        param->setQdParam(nullptr);
    }
    if (auto container = superViewController()) container->switchViewNext(121000, param);
}
