/*
 * A table screen that checks whether a newer topic package is published for one enterprise and
 * queues its download. viewDidLoad reads the local build number and publication time and starts a
 * check through queueCheck; CheckEnterprisenumberTopicUpdate runs the blocking CheckTopicVersion
 * on the operation queue and returns to the main thread to show the result or ask question 1. ask
 * records the open question, alertViewDidDismissWithButtonIndex hands "确定" to answer on the queue,
 * and answer either asks question 2 about a duplicate or removes the old download and calls
 * queueDownload. Members are read and written on the main thread, and queue work copies them first
 * with dispatchMainQueueSync.
 */
#include "CEnterpriseTopicUpdateViewController.h"
#include "MainThreadHold.h"

#include "CAlertView.h"
#include "CDispatchHelpers.h"
#include "CDownloadManager.h"
#include "CDownloadingTableViewCell.h"
#include "CEntTopicDataExpand.h"
#include "COperationQueueShell.h"
#include "NSError.h"
#include "UIFont.h"

CEnterpriseTopicUpdateViewController::CEnterpriseTopicUpdateViewController(CGRect frame,
                                                                           ParamPtr param)
    : CTableViewBaseViewController(frame, param) {
    // The enterprise number comes from the value under key "1"; with no param or no qdParam it
    // stays 0.
    if (param && param->qdParam()) {
        const Value number = param->qdParam()->getValueForKey(Value("1"));
        _nEnterprisenumber = number.intValue();
    }
    // Declares the two table delegate callbacks this controller answers: the fixed row height and
    // the refusal of selection.
    UITableViewDelegate::setResponds(
        {UITableViewDelegateOp::HeightForRow, UITableViewDelegateOp::WillSelectRow});
}

std::shared_ptr<CEnterpriseTopicUpdateViewController> CEnterpriseTopicUpdateViewController::me() {
    return std::static_pointer_cast<CEnterpriseTopicUpdateViewController>(self());
}

void CEnterpriseTopicUpdateViewController::viewDidLoad() {
    CTableViewBaseViewController::viewDidLoad();
    createNavigationBar(Value("更新企业主题"), "返回", "更新");
    createCustomTableView(CustomTableViewGrouped);
    // Read before queueCheck, because the queued check copies _nBuildno and compares it with the
    // server's package.
    _nBuildno = CEntTopicDataExpand::localBuildNo(_nEnterprisenumber);
    _updatedate = CEntTopicDataExpand::localUpdateTime(_nEnterprisenumber);
    // No local publication time shows kNotYet in the single row.
    if (_updatedate.empty()) _updatedate = kNotYet;
    queueCheck();
}

void CEnterpriseTopicUpdateViewController::queueCheck() {
    // One check at a time: the panel that covers the screen comes only once the check runs on
    // its queue, and a tap before that would ask the server twice and ask the question twice.
    if (m_checking) return;
    m_checking = true;
    // A manager of its own for each check: cutting one leaves the next one free to run.
    _topicupdate = std::make_shared<CEnterpriseTopicUpdate>();
    // A new check starts with no address, so a late "确定" from an earlier round finds an empty path
    // in answer and does nothing.
    _downloadpath.clear();
    MainThreadHold self(me());
    COperationQueueShell::AddOperationWithBlock(
        [self] { self->CheckEnterprisenumberTopicUpdate(); });
}

void CEnterpriseTopicUpdateViewController::CheckEnterprisenumberTopicUpdate() {
    std::shared_ptr<CEnterpriseTopicUpdate> update;
    int32_t enterprise = 0;
    int32_t build = 0;
    // The three values are copied on the main thread before the blocking call, so the worker never
    // reads members while the main thread may change them.
    dispatchMainQueueSync([&] {
        update = _topicupdate;
        enterprise = _nEnterprisenumber;
        build = _nBuildno;
    });
    MainThreadHold self(me());
    // Without a manager there is nothing to check, but m_checking must still be cleared on the
    // main thread or "更新" would stay dead.
    if (!update) {
        dispatchMainQueueAsync([self] { self->m_checking = false; });
        return;
    }
    beginProgressViewPanel("检查更新中");
    std::string address;
    std::shared_ptr<NSError> error;
    const int32_t result = update->CheckTopicVersion(enterprise, build, &address, &error);
    endProgressViewPanel();
    // Everything the main thread needs is captured by value, because the worker's locals are gone
    // by the time the block runs.
    dispatchMainQueueAsync([self, result, address, error] {
        // Cleared before any branch, so every result, including a silent one, lets "更新" start the
        // next check.
        self->m_checking = false;
        switch (result) {
            case GatewayResultCode::kNotCompleted:
                return;
            case GatewayResultCode::kServerError:
                // The server's message travels as the error's domain; with no error object the
                // generic kCheckFailed is shown.
                UIAlertViewExtend::showErrorMsg(error ? error->domain() : kCheckFailed);
                return;
            case GatewayResultCode::kSuccess:
                break;
            default:
                UIAlertViewExtend::showErrorMsg(kCheckFailed);
                return;
        }
        // A successful reply with no address means the local build is current.
        if (address.empty()) {
            UIAlertViewExtend::showInfoMsg(kCurrent);
            return;
        }
        // Stored for answer, which reads the address back on the queue when the user taps "确定".
        self->_downloadpath = address;
        self->ask(1, kAskUpdate);
    });
}

void CEnterpriseTopicUpdateViewController::ask(int what, const std::string& message) {
    // The dismiss callback reads this to know which question it answers.
    _nAlertviewdowhat = what;
    std::weak_ptr<CEnterpriseTopicUpdateViewController> weak = me();
    // Held weakly, so an answer arriving after the screen is gone is dropped; button 0 is "取消" and
    // 1 is "确定".
    CAlertView::InitWithAlertView("询问", message, "取消", {"确定"}, [weak](int index) {
        if (auto self = weak.lock()) self->alertViewDidDismissWithButtonIndex(index);
    });
}

void CEnterpriseTopicUpdateViewController::alertViewDidDismissWithButtonIndex(int index) {
    // Only "确定" acts, and only for questions 1 and 2; 3 and 0 ignore the tap.
    if (index != 1) return;
    const int what = _nAlertviewdowhat;
    if (what != 1 && what != 2) return;
    if (what == 1) {
        // A fresh answer to question 1 forgets the duplicates of an earlier round, so question 2
        // never deletes a stale URL.
        _downloadtaskurl.clear();
        _downloadfinishurl.clear();
    }
    MainThreadHold self(me());
    COperationQueueShell::AddOperationWithBlock([self, what] { self->answer(what); });
}

void CEnterpriseTopicUpdateViewController::answer(int what) {
    auto manager = CDownloadManager::getDownloadManager();
    std::string path, task, finished;
    dispatchMainQueueSync([&] {
        path = _downloadpath;
        task = _downloadtaskurl;
        finished = _downloadfinishurl;
    });
    if (path.empty()) return;
    MainThreadHold self(me());
    if (what == 1 && manager) {
        // A running task with the same URL is checked first; its URL is kept and question 2 asked,
        // and answering it lands in answer(2).
        if (auto running = manager->isExistSameDownloadingTasks({path})) {
            dispatchMainQueueAsync([self, path] {
                self->_downloadtaskurl = path;
                self->ask(2, kAskAgainTask);
            });
            return;
        }
        // Finished files are matched by the file name taken from the URL, and only the first match
        // is recorded for deletion.
        const std::string name = CDownloadingTableViewCell::fileNameOfURL(path);
        if (auto files = manager->isExistSameDownloadFinishedFilesWithFileName(name);
            files && !files->empty()) {
            const std::string first = files->front();
            dispatchMainQueueAsync([self, first] {
                self->_downloadfinishurl = first;
                self->ask(2, kAskAgainFile);
            });
            return;
        }
    }
    // A running task wins over a finished file; for a task both its downloading and its finished
    // index are removed. The one semaphore is reused because each wait consumes the signal of the
    // delete before it.
    if (what == 2 && manager) {
        // The old download goes first, so that the new one is not refused as a duplicate.
        auto removed = std::make_shared<DispatchSemaphore>(0);
        if (!task.empty()) {
            manager->deleteDownloadingIndexWithURLs(
                {task}, [removed](const std::vector<std::string>&) { removed->signal(); });
            removed->wait();
            manager->deleteDownloadFinishedIndexWithURLs(
                {task}, [removed](const std::vector<std::string>&) { removed->signal(); });
            removed->wait();
        } else if (!finished.empty()) {
            manager->deleteDownloadFinishedIndexWithURLs(
                {finished}, [removed](const std::vector<std::string>&) { removed->signal(); });
            removed->wait();
        }
    }
    // Reached by question 1 with no duplicate, after question 2's deletions, or when there is no
    // download manager.
    queueDownload();
}

void CEnterpriseTopicUpdateViewController::queueDownload() {
    std::string path;
    int32_t enterprise = 0;
    std::shared_ptr<CEnterpriseTopicUpdate> update;
    dispatchMainQueueSync([&] {
        path = _downloadpath;
        enterprise = _nEnterprisenumber;
        update = _topicupdate;
    });
    // Falls back to a fresh manager when none is held, so the download can still be queued.
    if (!update) update = std::make_shared<CEnterpriseTopicUpdate>();
    update->AddEnterpriseTopicDownloadIndex(enterprise, path);
    MainThreadHold self(me());
    dispatchMainQueueAsync([self] {
        // 3 leaves no question open, so a later dismissal does nothing.
        self->_nAlertviewdowhat = 3;
        UIAlertViewExtend::showInfoMsg(kQueued);
    });
}

void CEnterpriseTopicUpdateViewController::barRightBtnClick(Object*) {
    queueCheck();
}

void CEnterpriseTopicUpdateViewController::barLeftBtnClick(Object*) {
    // The check in flight is cut first; when terminateService refuses, the screen stays.
    if (_topicupdate && !_topicupdate->terminateService()) return;
    if (auto container = superViewController()) container->switchViewPrev(prevVclID(), nullptr);
}

void CEnterpriseTopicUpdateViewController::touchProgressViewPanel(CProgressViewPanel&) {
    // Touching the panel cuts the check without leaving the screen.
    if (_topicupdate) _topicupdate->terminateService();
}

int CEnterpriseTopicUpdateViewController::numberOfRowsInSection(UITableView&, int) {
    return 1;
}

std::shared_ptr<UITableViewCell> CEnterpriseTopicUpdateViewController::cellForRowAtIndexPath(
    UITableView& table, const NSIndexPath&) {
    auto cell = table.dequeueReusableCellWithIdentifier("cell");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "cell");
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    cell->textLabel()->setFont(UIFont::systemFontOfSize(16));
    // The full date and time must show on a narrow screen.
    cell->textLabel()->setAdjustsFontSizeToFitWidth(true);
    cell->textLabel()->setMinimumScaleFactor(0.7);
    cell->textLabel()->setText("主题包发布时间：" + _updatedate);
    return cell;
}

double CEnterpriseTopicUpdateViewController::heightForRowAtIndexPath(UITableView&,
                                                                     const NSIndexPath&) {
    // One fixed height for the single row.
    return 32;
}

std::optional<NSIndexPath> CEnterpriseTopicUpdateViewController::willSelectRowAtIndexPath(
    UITableView&, const NSIndexPath&) {
    // nullopt refuses every selection, so the row is display only.
    return std::nullopt;
}
