/*
 * Builds the more menu as a grouped table and reacts to its rows. initItems fills m_arItems
 * section by section, cells are built lazily and cached by (section, row) in m_cellDictionary, and
 * a selected row either switches to the view id of its type or acts locally (clear data, hotline
 * call, logout). Failure reports from the network exception listener, registered in viewDidLoad
 * and removed in stopListening, reach the queue rows through applyFailCount on the main thread.
 * Clearing runs as confirm alert, then alertView, then clearLocalData on the operation queue,
 * which checks the folders, shows the progress panel, releases the session, removes files and
 * posts endClear. Hooks live in a global guarded by a mutex and are read as a copy.
 */
#include "CMoreViewController.h"

#include <filesystem>
#include <mutex>

#include "CCommonTableViewCell.h"
#include "CContext.h"
#include "CFileHelper.h"
#include "CMoreViewNetworkQueueCell.h"
#include "COperationQueueShell.h"
#include "CQueueDictionary.h"
#include "CSendQueueManager.h"
#include "CSwitchViewParam.h"
#include "ConsoleLog.h"
#include "Dispatch.h"
#include "FileManager.h"
#include "UIApplication.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UILabel.h"
#include "UIWindow.h"

namespace fs = std::filesystem;

namespace {

// Guards moreViewHooks: setHooks may run on any thread, and clearLocalData reads the hooks from
// the operation queue.
std::mutex moreViewHooksMutex;
CMoreViewController::Hooks moreViewHooks;

// Returns a copy, so callers run the hooks after the lock is released and a hook may call setHooks
// without blocking.
CMoreViewController::Hooks moreViewCurrentHooks() {
    std::lock_guard lock(moreViewHooksMutex);
    return moreViewHooks;
}

void moreViewTrace(const std::string& line) {
    ConsoleLog::write("more menu: " + line);
}

// Whether `inner` lies strictly inside `outer` (both canonical).
bool moreViewStrictlyInside(const fs::path& outer, const fs::path& inner) {
    // Example: outer /h, inner /h/Documents/42 gives Documents/42, first part Documents, so true;
    // inner /h gives "." and inner /x gives ../x, both false.
    const fs::path relative = inner.lexically_relative(outer);
    // An empty result comes from paths that cannot be related, such as one relative and one
    // absolute.
    if (relative.empty() || relative == ".") return false;
    return *relative.begin() != "..";
}

void moreViewShowAlert(const std::string& message) {
    auto alert =
        std::make_shared<UIAlertView>("系统信息", message, std::weak_ptr<UIAlertViewDelegate>(),
                                      "确定", std::vector<std::string>{});
    alert->show();
}

}  // namespace

// Replaces both hooks at once; initItems reads the hotline only when it builds the items, so a
// later number shows up only after the items are rebuilt.
void CMoreViewController::setHooks(Hooks hooks) {
    std::lock_guard lock(moreViewHooksMutex);
    moreViewHooks = std::move(hooks);
}

// Types left out here (clear data, hotline, logout) fall through to the switch in
// commonTableViewDidSelectRowAtIndexPath.
std::optional<int32_t> CMoreViewController::viewIdForItemType(int type) {
    switch (type) {
        case kSendQueue:
            return 180000;
        case kAccount:
            return 160000;
        case kPassword:
            return 620000;
        case kOfflineData:
            return 190000;
        case kTopic:
            return 220000;
        case kDownloads:
            return 130000;
        case kEnterprise:
            return 120000;
        case kAbout:
            return 170000;
        case kFeedback:
            return 630000;
        default:
            return std::nullopt;
    }
}

// removeLocalFiles passes only the file name of a top-level entry, so these two names are spared
// only directly in the user folder; deeper copies go with their removed subtree.
bool CMoreViewController::isFileNeedBeRemoved(const std::string& relativePath) {
    return relativePath != "usercfg.plist" && relativePath != "password";
}

std::optional<CMoreViewController::ClearFolders> CMoreViewController::clearFoldersFor(
    const std::string& home, const std::string& documents, const std::string& userNumber) {
    // Each input must be non-empty, otherwise nothing is cleared.
    if (home.empty() || documents.empty() || userNumber.empty()) return std::nullopt;
    // A user number is decimal digits; anything else could name a folder elsewhere.
    for (char c : userNumber)
        if (c < '0' || c > '9') return std::nullopt;
    // Example: a user number of "42" passes, while "", "4a" or "../x" were refused above.
    std::error_code ec;
    // Resolves a relative home against the current directory; weakly_canonical resolves symlinks
    // and "." or "..", so the lexical checks below compare real locations.
    const fs::path homePath = fs::weakly_canonical(fs::absolute(home, ec), ec);
    // A home at the file system root is refused, since otherwise every absolute path would count
    // as inside it.
    if (ec || homePath.empty() || homePath == homePath.root_path()) return std::nullopt;
    // The documents path itself is not checked; only the resolved user folder must fall under
    // home. If documents is a symlink leading out of home, it resolves outside and is refused.
    const fs::path user = fs::weakly_canonical(fs::path(documents) / userNumber, ec);
    if (ec || !moreViewStrictlyInside(homePath, user)) return std::nullopt;
    // Same check for tmp: a "tmp" symlink pointing out of home resolves outside and the whole
    // clear is refused.
    const fs::path tmp = fs::weakly_canonical(homePath / "tmp", ec);
    if (ec || !moreViewStrictlyInside(homePath, tmp)) return std::nullopt;
    return ClearFolders{user.string(), tmp.string()};
}

int CMoreViewController::removeLocalFiles(const ClearFolders& folders) {
    int failed = 0;
    // Shared by both folders; failed counts top-level entries that could not be removed, not the
    // files inside them.
    auto removeEntries = [&](const std::string& folder, bool keepTopFiles) {
        std::error_code ec;
        // symlink_status does not follow links, so a folder that is itself a symlink is skipped,
        // and a missing folder is skipped without counting as a failure.
        if (!fs::is_directory(fs::symlink_status(folder, ec))) return;
        std::vector<fs::path> entries;
        // The listing is gathered before anything is removed, so removal cannot disturb the
        // iteration; a listing error ends it with the entries found so far.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            entries.push_back(it->path());
        for (const auto& entry : entries) {
            // Only the user folder keeps its protected top files; everything in tmp goes.
            if (keepTopFiles && !isFileNeedBeRemoved(entry.filename().string())) continue;
            std::error_code removeError;
            // remove_all deletes a symlink entry itself, not its target.
            fs::remove_all(entry, removeError);
            if (removeError) {
                ++failed;
                moreViewTrace("could not remove " + entry.string() + ": " + removeError.message());
            }
        }
    };
    removeEntries(folders.userFolder, true);
    removeEntries(folders.tmpFolder, false);
    // Example: one locked file in tmp and nothing else failing gives 1.
    return failed;
}

CMoreViewController::CMoreViewController(CGRect frame, ParamPtr param)
    : CTableViewBaseViewController(frame, std::move(param)) {
    using Op = CCommonTableViewDelegateOp;
    // Declares which optional delegate operations this controller answers; the alert delegate
    // answers button clicks only.
    CCommonTableViewDelegate::setResponds(
        {Op::NumberOfSections, Op::HeightForRow, Op::DidSelectRow});
    UIAlertViewDelegate::setResponds({UIAlertViewDelegateOp::ClickedButton});
}

CMoreViewController::~CMoreViewController() = default;

void CMoreViewController::viewDidLoad() {
    CTableViewBaseViewController::viewDidLoad();
    createNavigationBar(Value("更多"), "", "");
    // Items come before the table, so the reloadData below already sees every section.
    initItems();
    const CGRect bounds = view()->bounds();
    // The table starts under the navigation bar and fills the rest of the view's height.
    const CGFloat top = VclContentStartY() + kNavigationBarHeight;
    m_groupTableView = std::make_shared<CCommonTableView>(
        CGRectMake(0, top, bounds.size.width, bounds.size.height - top));
    m_groupTableView->tableView()->setShowsVerticalScrollIndicator(false);
    auto me = std::static_pointer_cast<CMoreViewController>(self());
    // The table holds the delegate weakly, so it does not keep the controller alive.
    m_groupTableView->setDelegate(std::weak_ptr<CCommonTableViewDelegate>(me));
    view()->addSubview(m_groupTableView);
    m_groupTableView->reloadData();
    m_curSelectedItemType = -1;
    auto listener = CNetworkExceptionListener::defaultListener();
    // Set before registering, so stopListening knows both registrations need removing.
    m_listening = true;
    listener->addDelegate(me, CNetworkExceptionListener::kTypeUpload);
    listener->addDelegate(me, CNetworkExceptionListener::kTypeDownload);
}

void CMoreViewController::viewControllerWillMoveLeftToCenter() {
    CTableViewBaseViewController::viewControllerWillMoveLeftToCenter();
    // Clearing the selection lets failure counts reach the queue rows again once the user is back
    // on the menu.
    m_curSelectedItemType = -1;
}

void CMoreViewController::viewControllerWillDestoryAppear() {
    stopListening();
}

void CMoreViewController::stopListening() {
    // Makes repeated calls harmless, and does nothing if viewDidLoad never registered.
    if (!m_listening) return;
    m_listening = false;
    auto me = std::static_pointer_cast<CMoreViewController>(self());
    auto listener = CNetworkExceptionListener::defaultListener();
    listener->removeDelegate(me, CNetworkExceptionListener::kTypeUpload);
    listener->removeDelegate(me, CNetworkExceptionListener::kTypeDownload);
}

void CMoreViewController::initItems() {
    // detail defaults to true, which gives the disclosure sign; rows that act in place pass false.
    auto item = [](int type, const char* title, const char* image, bool detail = true) {
        return std::make_shared<CMoreViewItem>(type, title, image, detail);
    };
    // Clearing first makes a second call rebuild the sections rather than append to them.
    m_arItems.clear();
    m_arItems.push_back({item(kSendQueue, "发送队列", "moreViewSendingQueue.png")});
    m_arItems.push_back({item(kAccount, "我的帐户", "moreViewAccount.png"),
                         item(kPassword, "修改密码", "moreViewChangePassword")});
    m_arItems.push_back({item(kOfflineData, "离线数据", "moreViewEnterpriseData"),
                         item(kTopic, "更新企业主题", "moreViewUpdateTopic"),
                         item(kDownloads, "下载管理", "moreViewDownload"),
                         item(kClearData, "清除本地数据", "moreViewClearData", false)});
    auto context = CContext::GetContext();
    // Without a context the enterprise section is shown; it is left out only when the multi-user
    // gateway flag is set.
    if (!(context && context->m_bMultiUserGateway()))
        m_arItems.push_back({item(kEnterprise, "切换企业", "moreViewChangeEnterprise")});
    const auto hooks = moreViewCurrentHooks();
    const std::string hotline = hooks.hotlineNumber ? hooks.hotlineNumber() : std::string();
    // A non-empty hotline number gives its section three rows; otherwise only the about row
    // remains.
    if (!hotline.empty())
        m_arItems.push_back({item(kHotline, "服务热线：", "moreViewPhoneNumber", false),
                             item(kAbout, "关于我们", "moreViewAboutUs"),
                             item(kFeedback, "用户反馈", "moreViewAdvice")});
    else
        m_arItems.push_back({item(kAbout, "关于我们", "moreViewAboutUs")});
    // An empty image name leaves the logout row without an image.
    m_arItems.push_back({item(kLogout, "退出帐号", "", false)});
}

// Searches sections in order and returns the first match; nullptr when the type is absent, such as
// the hotline without a number.
std::shared_ptr<CMoreViewItem> CMoreViewController::itemWithType(int type) const {
    for (const auto& section : m_arItems)
        for (const auto& item : section)
            if (item->type() == type) return item;
    return nullptr;
}

// Returns the first position of the type; applyFailCount uses it to find the cached cell of a
// queue row.
std::optional<NSIndexPath> CMoreViewController::indexPathForItemType(int type) const {
    for (size_t s = 0; s < m_arItems.size(); ++s)
        for (size_t r = 0; r < m_arItems[s].size(); ++r)
            if (m_arItems[s][r]->type() == type)
                return NSIndexPath(static_cast<int>(s), static_cast<int>(r));
    return std::nullopt;
}

int CMoreViewController::numberOfSectionInCommonTableView(CCommonTableView&) {
    return static_cast<int>(m_arItems.size());
}

int CMoreViewController::commonTableViewNumberOfRowsInSection(CCommonTableView&, int section) {
    // An out-of-range section reports no rows instead of indexing past the vector.
    if (section < 0 || section >= static_cast<int>(m_arItems.size())) return 0;
    return static_cast<int>(m_arItems[section].size());
}

CGFloat CMoreViewController::commonTableViewHeightForRowAtIndexPath(CCommonTableView&,
                                                                    const NSIndexPath&) {
    return kRowHeight;
}

// Cells are cached for good, so later failure counts are pushed into the cached cell rather than
// rebuilt; at() throws on a bad index.
std::shared_ptr<UITableViewCell> CMoreViewController::commonTableViewCellForRowAtIndexPath(
    CCommonTableView& table, const NSIndexPath& indexPath) {
    const auto key = std::make_pair(indexPath.section(), indexPath.row());
    if (auto it = m_cellDictionary.find(key); it != m_cellDictionary.end()) return it->second;
    const auto& item = m_arItems.at(indexPath.section()).at(indexPath.row());
    std::shared_ptr<CCommonTableViewCell> cell;
    // A queue row takes the stored failure count of its type when it is first built.
    if (item->type() == kSendQueue || item->type() == kOfflineData) {
        auto queueCell = std::make_shared<CMoreViewNetworkQueueCell>(1, "");
        queueCell->setNumberOfFail(item->type() == kSendQueue ? m_numberOfFailUpload
                                                              : m_numberOfFailDownload);
        cell = queueCell;
    } else {
        cell = std::make_shared<CCommonTableViewCell>(1, "");
    }
    const CGFloat width = table.frame().size.width;
    // The logout row gets a centred title over a filled rounded background inset 15 on each side,
    // with a second fill shown while selected.
    if (item->type() == kLogout) {
        auto* title = cell->titleLable();
        title->setText(item->title());
        title->setTextColor(UIColor::whiteColor());
        title->setFont(UIFont::boldSystemFontOfSize(18));
        title->setTextAlignment(NSTextAlignment::Center);
        cell->setBackgroundViewEdgeInsets(UIEdgeInsetsMake(0, 15, 0, 15));
        auto background = std::make_shared<UIView>(CGRectMake(0, 0, width, kRowHeight));
        background->setBackgroundColor(UIColorExtend::colorWithHex(0xE74C3C));
        background->layer()->setCornerRadius(3);
        cell->setBackgroundView(background);
        auto selected = std::make_shared<UIView>(CGRectMake(0, 0, width, kRowHeight));
        selected->setBackgroundColor(UIColorExtend::colorWithHex(0xC0392B));
        selected->layer()->setCornerRadius(3);
        cell->setSelectedBackgroundView(selected);
    } else {
        auto* title = cell->titleLable();
        title->setText(item->title());
        title->setTextColor(UIColor::blackColor());
        title->setFont(UIFont::boldSystemFontOfSize(17));
        if (item->image()) cell->headImageView()->setImage(item->image());
        if (item->hasDetailIcon())
            cell->setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
    }
    auto context = CContext::GetContext();
    if (item->type() == kAccount) {
        // A 150-wide label whose right edge sits 55 from the table edge: for width 320 it starts
        // at x = 115. It shows the user number, or 0 without a context.
        auto label = std::make_shared<UILabel>(CGRectMake(width - 55 - 150, 0, 150, kRowHeight));
        label->setText(std::to_string(context ? context->m_nUsernumber() : 0));
        label->setTextAlignment(NSTextAlignment::Right);
        label->setTextColor(UIColor::lightGrayColor());
        label->setFont(UIFont::systemFontOfSize(14));
        label->setBackgroundColor(UIColor::clearColor());
        cell->contentView()->addSubview(label);
    } else if (item->type() == kHotline) {
        const auto hooks = moreViewCurrentHooks();
        // The number starts 50 past the fitted title width: for width 320 and title width 90, x =
        // 140 and the label is 320 − 70 − 140 = 110 wide.
        const CGFloat titleWidth =
            cell->titleLable()->sizeThatFits(CGSizeMake(width, kRowHeight)).width;
        const CGFloat x = 50 + titleWidth;
        auto label = std::make_shared<UILabel>(CGRectMake(x, 0, width - 70 - x, kRowHeight));
        label->setText(hooks.hotlineNumber ? hooks.hotlineNumber() : std::string());
        label->setTextColor(UIColorExtend::colorWithHex(0x4A99D3));
        label->setBackgroundColor(UIColor::clearColor());
        cell->contentView()->addSubview(label);
    }
    m_cellDictionary[key] = cell;
    return cell;
}

void CMoreViewController::commonTableViewDidSelectRowAtIndexPath(CCommonTableView& table,
                                                                 const NSIndexPath& indexPath) {
    // Deselecting first means the highlight never sticks, even when the index is out of range.
    table.deselectRowAtIndexPath(indexPath, true);
    if (indexPath.section() >= static_cast<int>(m_arItems.size()) ||
        indexPath.row() >= static_cast<int>(m_arItems[indexPath.section()].size()))
        return;
    const int type = m_arItems[indexPath.section()][indexPath.row()]->type();
    // While this type is selected, applyFailCount ignores reports for its row, until
    // viewControllerWillMoveLeftToCenter resets the selection.
    m_curSelectedItemType = type;
    // Opening a queue row clears the count shown in its cached cell; the stored m_numberOfFail
    // value is left unchanged.
    if (type == kSendQueue || type == kOfflineData) {
        auto it = m_cellDictionary.find({indexPath.section(), indexPath.row()});
        if (it != m_cellDictionary.end())
            if (auto cell = std::dynamic_pointer_cast<CMoreViewNetworkQueueCell>(it->second))
                cell->setNumberOfFail(0);
    }
    if (auto vclId = viewIdForItemType(type)) {
        moreViewSwitchToViewId(*vclId);
        return;
    }
    switch (type) {
        case kClearData:
            moreViewClearLocalData();
            break;
        case kHotline: {
            // The web view is made once and reused; loading a tel: address with the hotline number
            // starts the call.
            if (!m_callView) m_callView = std::make_shared<UIWebView>();
            const auto hooks = moreViewCurrentHooks();
            m_callView->loadRequest("tel://" +
                                    (hooks.hotlineNumber ? hooks.hotlineNumber() : std::string()));
            break;
        }
        case kLogout:
            moreViewLogout();
            break;
        default:
            break;
    }
}

// The controller owning this view's superview; null when there is none or it is not a
// CViewBaseViewController.
CViewBaseViewController::Ptr CMoreViewController::container() const {
    auto* me = const_cast<CMoreViewController*>(this);
    return std::dynamic_pointer_cast<CViewBaseViewController>(
        findViewControllerWithView(me->view()->superview()));
}

void CMoreViewController::moreViewSwitchToViewId(int32_t vclId) {
    auto param = std::make_shared<CSwitchViewParam>();
    param->setPrevVclID(40000);
    param->setVclType(1);
    // Only the offline-data and topic screens get the enterprise number, under key "1", or 0
    // without a context.
    if (vclId == 190000 || vclId == 220000) {
        auto context = CContext::GetContext();
        param->qdParam()->addKey(
            Value("1"), Value(static_cast<int64_t>(context ? context->m_nEnterprisenumber() : 0)));
    }
    // Without a container the selection does nothing.
    if (auto tabView = container()) tabView->switchViewNext(vclId, param);
}

void CMoreViewController::moreViewLogout() {
    // Goes back through the container with no parameter; endClear switches to the same id from one
    // level higher, with isAutoLogin.
    if (auto tabView = container()) tabView->switchViewPrev(20000, nullptr);
}

// Example: unsent = 3 puts the count of 3 before the question; 0 or less returns the question
// alone.
std::string CMoreViewController::clearQuestion(int unsent) {
    const std::string question = "确定删除全部本地文件吗？";
    if (unsent <= 0) return question;
    return "有" + std::to_string(unsent) + "条提交尚未发送，清除后将丢失。" + question;
}

int CMoreViewController::unsentSubmissions() {
    // Every item the queue lists is still to be delivered: a delivered one leaves the list.
    // A store that cannot be read lists none while its submissions wait in their folders.
    // A damaged store was set aside at loading and its whole folders queued again: the
    // list names them, and the file set aside goes with the rest of the local data.
    auto queue = CSendQueueManager::getSendQueueManager();
    // No manager means no count in the question.
    if (!queue) return 0;
    if (queue->isStoreUnreadable()) return CSendQueueManager::countUndeliveredFolders();
    // The count is the value enumeSendItem returns; the visitor does nothing.
    return queue->enumeSendItem([](int32_t, bool, const auto&, bool*) {});
}

void CMoreViewController::moreViewClearLocalData() {
    // Kept in m_confirmAlert, so alertView can tell this alert apart; index 0 is the cancel button
    // and 1 is the only other.
    m_confirmAlert = std::make_shared<UIAlertView>(
        "系统信息", clearQuestion(unsentSubmissions()),
        std::weak_ptr<UIAlertViewDelegate>(std::static_pointer_cast<CMoreViewController>(self())),
        "否", std::vector<std::string>{"是"});
    m_confirmAlert->show();
}

void CMoreViewController::alertView(UIAlertView& alert, long clickedButtonIndex) {
    // Alerts other than the pending confirmation are ignored; the confirmation is dropped
    // whichever button was pressed.
    if (&alert != m_confirmAlert.get()) return;
    m_confirmAlert.reset();
    if (clickedButtonIndex != 1) return;
    // Held weakly, so queued work does not keep the menu alive; if the menu is gone, files are
    // still cleared but startClear and endClear are skipped.
    std::weak_ptr<CMoreViewController> weak = std::static_pointer_cast<CMoreViewController>(self());
    // The shared queue is set up before the block is added to it.
    COperationQueueShell::InitOperationQueue();
    COperationQueueShell::AddOperationWithBlock([weak] { clearLocalData(weak); });
}

void CMoreViewController::clearLocalData(const std::weak_ptr<CMoreViewController>& menu) {
    auto context = CContext::GetContext();
    // The folders are settled before anything is released: a refusal leaves the session as
    // it was.
    auto folders = context
                       ? clearFoldersFor(FileManager::homeDirectory(),
                                         CFileHelper::getDocumentPath(), context->m_szUsernumber())
                       : std::nullopt;
    // Runs on the operation queue, so the failure alert is posted to the main thread; nothing has
    // been released yet.
    if (!folders) {
        moreViewTrace("clearing refused: no user folder inside the home");
        DispatchQueue::main()->async([] { moreViewShowAlert("删除失败！"); });
        return;
    }
    // Posted before the release, so the main thread can show the panel while releaseSession
    // blocks.
    DispatchQueue::main()->async([menu] {
        if (auto self = menu.lock()) self->startClear();
    });
    moreViewTrace("clearing: release the session's engines and stores");
    // Without the hook nothing is released, but the files are still removed.
    if (auto release = moreViewCurrentHooks().releaseSession) release();
    // Failures are only logged; endClear and the new login still follow.
    const int failed = removeLocalFiles(*folders);
    moreViewTrace("clearing: files removed, " + std::to_string(failed) + " left");
    DispatchQueue::main()->async([menu] {
        if (auto self = menu.lock()) self->endClear();
    });
}

void CMoreViewController::startClear() {
    // Touch is blocked for the whole clear and re-enabled in endClear; with no key window both
    // steps are skipped.
    if (auto* window = UIApplication::sharedApplication()->keyWindow())
        window->setUserInteractionEnabled(false);
    beginProgressViewPanel("数据删除中");
}

void CMoreViewController::endClear() {
    endProgressViewPanel();
    if (auto* window = UIApplication::sharedApplication()->keyWindow())
        window->setUserInteractionEnabled(true);
    auto param = std::make_shared<CSwitchViewParam>();
    param->qdParam()->addKey(Value("isAutoLogin"), Value("YES"));
    // The main frame is the controller that owns the container's superview, one level above the
    // tab view.
    auto tabView = container();
    auto* me = tabView ? tabView.get() : nullptr;
    auto mainFrame = me ? std::dynamic_pointer_cast<CViewBaseViewController>(
                              findViewControllerWithView(me->view()->superview()))
                        : nullptr;
    moreViewTrace("clearing: teardown and a new automatic login");
    // If either level is missing, no switch happens and the menu stays, with input enabled again.
    if (mainFrame) mainFrame->switchViewPrev(20000, param);
}

void CMoreViewController::networkExceptionListenerReceiveStatusChange(
    CNetworkExceptionListener& listener, int type) {
    // Acts only when the listener reports new failures of this type.
    if (!listener.hasNewFailItemForType(type)) return;
    std::weak_ptr<CMoreViewController> weak = std::static_pointer_cast<CMoreViewController>(self());
    // The count arrives through a callback that may run off the main thread, so it hops to main
    // through a weak pointer; the first argument is unused.
    listener.numberOfExceptionItemForType(type, [weak, type](int, int fail) {
        DispatchQueue::main()->async([weak, type, fail] {
            if (auto self = weak.lock()) self->applyFailCount(type, fail);
        });
    });
}

void CMoreViewController::applyFailCount(int type, int fail) {
    // The screen of that type opened from the menu shows the failures itself.
    const int rowType =
        type == CNetworkExceptionListener::kTypeDownload ? kOfflineData : kSendQueue;
    // Skipped while the user is on that screen: the stored count is not updated either, so a cell
    // built later shows the older value.
    if (m_curSelectedItemType == rowType) return;
    if (type == CNetworkExceptionListener::kTypeDownload)
        m_numberOfFailDownload = fail;
    else
        m_numberOfFailUpload = fail;
    auto path = indexPathForItemType(rowType);
    // If the row or its cell does not exist yet, the stored count is used when the cell is first
    // built.
    if (!path) return;
    auto it = m_cellDictionary.find({path->section(), path->row()});
    if (it == m_cellDictionary.end()) return;
    if (auto cell = std::dynamic_pointer_cast<CMoreViewNetworkQueueCell>(it->second))
        cell->setNumberOfFail(fail);
}
