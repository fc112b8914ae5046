/*
 * Lists finished downloads, newest first, and keeps that list current while its tab is shown.
 * loadList reads the records from the download manager and sorts them. On the main thread it
 * replaces the rows and registers as the manager's delegate once per visit. exchangeManager builds
 * a row for each newly finished item and, through the rest gate, inserts it at the top. The scroll
 * callbacks mark the gate as moving or at rest. A tap opens a file, or queues a package for
 * ExpandDataPackage on the shared operation queue. A swipe removes the row, deletes the manager's
 * record and posts kDeleteNotification. The row array and both flags are changed only on the main
 * thread.
 */
#include "CDownloadOKController.h"
#include "MainThreadHold.h"

#include <algorithm>
#include <cstdio>

#include "CAlertView.h"
#include "CContext.h"
#include "CDispatchHelpers.h"
#include "CDownloadingTableViewCell.h"
#include "CEntDSDataExpand.h"
#include "CEntTopicDataExpand.h"
#include "CFileHelper.h"
#include "CFileView.h"
#include "COperationQueueShell.h"
#include "Clock.h"
#include "NSDateExtend.h"
#include "NotificationCenter.h"
#include "UIColor.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UILabel.h"

namespace {

// Tags each label so that cellForRowAtIndexPath can find it again in a reused cell.
std::shared_ptr<UILabel> downloadOKLabel(UIView& content, long tag, CGRect frame, CGFloat size,
                                         NSTextAlignment alignment) {
    auto label = std::make_shared<UILabel>(frame);
    label->setTag(tag);
    label->setFont(UIFont::systemFontOfSize(size));
    label->setBackgroundColor(UIColor::clearColor());
    label->setTextAlignment(alignment);
    content.addSubview(label);
    return label;
}

}  // namespace

// Types 0 and 5 keep their stored title, type 3 shows "数据源", type 4 shows "企业主题", and any other
// type shows "无标题". For example, type 3 with the title "x" gives "数据源".
std::string CDownloadOKController::titleForTarget(int32_t targetType, const std::string& title) {
    switch (targetType) {
        case 0:
        case 5:
            return title;
        case 3:
            return "数据源";
        case 4:
            return "企业主题";
        default:
            return "无标题";
    }
}

// A record without a reply time shows an empty time.
std::string CDownloadOKController::timeText(const CMessageInstanceObj& mi) {
    if (!mi.replytime()) return {};
    // The 24-hour clock, as every other time on the screens: a row carries no AM/PM mark.
    return NSDateExtend::formatNSDate(*mi.replytime(), "yyyy-MM-dd HH:mm");
}

CDownloadOKController::CDownloadOKController(CGRect frame, ParamPtr param)
    : CTableViewBaseViewController(frame, std::move(param)) {
    // Every row can be deleted by a swipe.
    UITableViewDataSource::setResponds({UITableViewDataSourceOp::CommitEditingStyle});
    // Row height and selection are answered per row. The four scroll callbacks drive the gate.
    UITableViewDelegate::setResponds(
        {UITableViewDelegateOp::HeightForRow, UITableViewDelegateOp::DidSelectRow});
    UITableViewDelegate::OptionalMethods<UIScrollViewDelegateOp>::setResponds(
        {UIScrollViewDelegateOp::WillBeginDragging, UIScrollViewDelegateOp::DidEndDragging,
         UIScrollViewDelegateOp::DidEndDecelerating, UIScrollViewDelegateOp::DidScroll});
}

// Closes the gate when the controller goes away, as stopObserving does.
CDownloadOKController::~CDownloadOKController() {
    m_gate->close();
}

// self() gives the base pointer; the cast gives this class, so callbacks can reach its members.
std::shared_ptr<CDownloadOKController> CDownloadOKController::me() {
    return std::static_pointer_cast<CDownloadOKController>(self());
}

void CDownloadOKController::viewDidLoad() {
    CTableViewBaseViewController::viewDidLoad();
    createCustomTableView(CustomTableViewPlain);
    if (m_ctable) {
        m_ctable->setSeparatorColor(UIColorExtend::colorWithHex(0xD2D8DF));
        m_ctable->setBackgroundColor(UIColor::whiteColor());
    }
}

void CDownloadOKController::viewControllerDidTapAppear() {
    loadList();
}

void CDownloadOKController::viewControllerDidTapReAppear() {
    CTableViewBaseViewController::viewControllerDidTapReAppear();
    loadList();
}

// With no manager, the list stays as it was. Calling view() loads the view, and with it the table,
// before the rows arrive.
void CDownloadOKController::loadList() {
    auto manager = CDownloadManager::getDownloadManager();
    if (!manager) return;
    view();
    // Reopens the gate that stopObserving closed, so inserts made during this visit pass through
    // again.
    m_gate->reopen();
    MainThreadHold self(me());
    manager->getDownloadFinishedIndexsAsyncComplete(
        [self, manager](int, const ObjectArray<CMessageInstanceObj>& rows) {
            std::vector<std::shared_ptr<CMessageInstanceObj>> sorted(rows.begin(), rows.end());
            // Null entries are dropped first, because the comparator dereferences every record.
            std::erase(sorted, nullptr);
            std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
                // Newest first. A record without a time compares as a default Date. stable_sort
                // keeps records with equal times in the manager's order.
                return a->replytime().value_or(Date{}) > b->replytime().value_or(Date{});
            });
            std::vector<std::shared_ptr<CDownloadOKTableCellAttachment>> records;
            for (const auto& mi : sorted) {
                auto record = std::make_shared<CDownloadOKTableCellAttachment>();
                record->setM_mi(mi);
                records.push_back(record);
            }
            // The rows are replaced and the table is reloaded on the main thread, where every
            // other change to m_arAttchment also happens.
            dispatchMainThread(false, [self, records, manager] {
                self->m_arAttchment = records;
                if (auto table = self->customTable()) table->reloadData();
                // Registers only once per visit. Reappearing calls loadList again but does not add
                // the delegate twice; stopObserving clears the flag.
                if (!self->m_observing) {
                    self->m_observing = true;
                    manager->addDownloadManagerDelegate(self.get());
                }
            });
        });
}

// Does nothing unless this controller is observing. Otherwise it unregisters and closes the gate.
void CDownloadOKController::stopObserving() {
    if (!m_observing) return;
    m_observing = false;
    m_gate->close();
    if (auto manager = CDownloadManager::getDownloadManager())
        manager->removeDownloadManagerDelegate(me());
}

void CDownloadOKController::viewControllerDidMoveCenterToRight() {
    stopObserving();
}

void CDownloadOKController::exchangeManager(CDownloadManager&,
                                            const std::shared_ptr<CDownloadOperationItem>& item) {
    // Offline data-source packages are imported and removed by themselves.
    if (!item || item->operationType() != kDownloadItemFinished || item->sourceType() == 3) return;
    // Waits on the gate's queue, not on the manager's notification queue, which the main
    // thread may wait for (adding or removing a delegate) while only it can end a rest.
    std::weak_ptr<CDownloadOKController> weak = me();
    // The record is built inside the gate's block, off the main thread. Only the insert is sent to
    // the main queue.
    m_gate->afterRest([weak, item] {
        // The new row carries what the finished list reads for it later (title, size, time),
        // so it looks the same now as on the next visit.
        auto mi = std::make_shared<CMessageInstanceObj>();
        mi->setSzContent(item->URL());
        mi->setSzTitle(item->title());
        mi->setNTargettype(item->sourceType());
        mi->setNReadstatus(kDownloadItemFinished);
        mi->setSzExtendid(item->extendID());
        // The total size goes into nSender, which cellForRowAtIndexPath shows through sizeText,
        // the same as for records read from the manager.
        mi->setNSender(static_cast<int32_t>(item->totalSize()));
        // Uses the current time, so under the newest-first order the row belongs at the top.
        mi->setReplytime(Date{Clock::now()});
        auto context = CContext::GetContext();
        mi->setNEnterprisenumber(context ? context->m_nEnterprisenumber() : 0);
        MainThreadHold self(weak.lock());
        if (!self) return;
        dispatchMainQueueAsync([self, mi] {
            // If the tab left before this block ran, the row is not inserted.
            if (!self->m_observing) return;
            auto record = std::make_shared<CDownloadOKTableCellAttachment>();
            record->setM_mi(mi);
            // The array and the table both gain row 0 inside one update, so their counts match at
            // endUpdates.
            self->m_arAttchment.insert(self->m_arAttchment.begin(), record);
            if (auto table = self->customTable()) {
                table->beginUpdates();
                table->insertRowsAtIndexPaths({NSIndexPath(0, 0)}, UITableViewRowAnimation::Fade);
                table->endUpdates();
            }
        });
    });
}

// Runs on the operation queue. Type 3 uses the data-source expander and kTopicTargetType uses the
// topic expander; the shared instance is taken if there is one, otherwise a new one is made. Any
// other type, or any result other than 1, takes the failure path.
void CDownloadOKController::ExpandDataPackage(
    const std::shared_ptr<CDownloadOKTableCellAttachment>& row) {
    beginProgressViewPanel("数据包解压缩中");
    MainThreadHold self(me());
    // Ends the panel and then clears m_expanding on the main thread before the error alert, so
    // another package can be tapped afterwards.
    auto fail = [self] {
        self->endProgressViewPanel();
        dispatchMainThread(false, [self] {
            self->m_expanding = false;
            UIAlertViewExtend::showErrorMsg(kExpandFailed);
        });
    };
    const auto& mi = row->m_mi();
    std::shared_ptr<CExpandDataPackageDelegate> expander;
    if (mi->nTargettype() == 3) {
        expander = CEntDSDataExpand::GetEntDataExpand();
        if (!expander) expander = std::make_shared<CEntDSDataExpand>();
    } else if (mi->nTargettype() == CEntTopicDataExpand::kTopicTargetType) {
        expander = CEntTopicDataExpand::GetEntTopicDataExpand();
        if (!expander) expander = std::make_shared<CEntTopicDataExpand>();
    }
    if (!expander) {
        fail();
        return;
    }
    const int32_t result = expander->ExpandingDataPackage(*mi);
    if (result != 1) {
        fail();
        return;
    }
    endProgressViewPanel();
    const int32_t targetType = mi->nTargettype();
    const int32_t enterprise = mi->nEnterprisenumber();
    // The row is searched for again by pointer, because inserts or deletions during the expansion
    // may have moved its index. If the row is gone, nothing is deleted.
    dispatchMainThread(false, [self, row, targetType, enterprise] {
        self->m_expanding = false;
        auto& rows = self->m_arAttchment;
        auto at = std::find(rows.begin(), rows.end(), row);
        if (at != rows.end()) self->DeleteSelectRowOnMainThread(size_t(at - rows.begin()));
        if (targetType == CEntTopicDataExpand::kTopicTargetType) {
            // snprintf cuts the text to fit the 128 bytes and always ends it with a terminator.
            char message[128];
            std::snprintf(message, sizeof message, "企业%d主题包已解压缩成功，请重新登录！",
                          enterprise);
            // The alert's closure holds only a weak reference, so an open alert does not keep the
            // controller alive.
            std::weak_ptr<CDownloadOKController> weak = self.get();
            CAlertView::InitWithAlertView("提示", message, "确定", {}, [weak](int) {
                auto me = weak.lock();
                auto container = me ? me->superViewController() : nullptr;
                auto frame = container ? container->superViewController() : nullptr;
                // Goes up two containers and switches back to view 20000. If either container is
                // missing, nothing happens.
                if (frame) frame->switchViewPrev(20000, nullptr);
            });
        } else {
            UIAlertViewExtend::showInfoMsg("离线数据源包解压缩成功，数据已导入到本地数据库！");
        }
    });
}

// An index out of range is ignored. The array shrinks before the table deletes the row, so the row
// count matches inside the update.
void CDownloadOKController::DeleteSelectRowOnMainThread(size_t index) {
    if (index >= m_arAttchment.size()) return;
    m_arAttchment.erase(m_arAttchment.begin() + static_cast<long>(index));
    if (auto table = customTable()) {
        table->beginUpdates();
        table->deleteRowsAtIndexPaths({NSIndexPath(0, int(index))}, UITableViewRowAnimation::Fade);
        table->endUpdates();
    }
}

int CDownloadOKController::numberOfRowsInSection(UITableView&, int) {
    return static_cast<int>(m_arAttchment.size());
}

std::shared_ptr<UITableViewCell> CDownloadOKController::cellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& path) {
    // A reused cell already has its four labels; only a new cell gets them.
    auto cell = table.dequeueReusableCellWithIdentifier("cell");
    if (!cell) {
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "cell");
        UIView& content = *cell->contentView();
        // Tag 1000 holds the title, 4000 the file name, 2000 the time, and 3000 the size,
        // right-aligned on the time's line.
        downloadOKLabel(content, 1000, CGRectMake(10, 5, 280, 20), 16, NSTextAlignment::Left);
        downloadOKLabel(content, 4000, CGRectMake(10, 28, 280, 15), 13, NSTextAlignment::Left);
        downloadOKLabel(content, 2000, CGRectMake(11, 46, 290, 13), 11, NSTextAlignment::Left);
        downloadOKLabel(content, 3000, CGRectMake(250, 46, 60, 13), 11, NSTextAlignment::Right);
    }
    // For a row outside the list, the cell is returned unchanged.
    if (path.row() < 0 || path.row() >= static_cast<int>(m_arAttchment.size())) return cell;
    const auto& mi = m_arAttchment[static_cast<size_t>(path.row())]->m_mi();
    // Gives null for a tag that is not a label, and that text is then skipped.
    auto label = [&](long tag) {
        return dynamic_cast<UILabel*>(cell->contentView()->viewWithTag(tag));
    };
    const std::string address = mi->szContent().value_or("");
    if (auto* l = label(1000))
        l->setText(titleForTarget(mi->nTargettype(), mi->szTitle().value_or("")));
    if (auto* l = label(4000)) l->setText(CDownloadingTableViewCell::fileNameOfURL(address));
    if (auto* l = label(2000)) l->setText(timeText(*mi));
    if (auto* l = label(3000)) l->setText(CDownloadingTableViewCell::sizeText(mi->nSender()));
    return cell;
}

double CDownloadOKController::heightForRowAtIndexPath(UITableView&, const NSIndexPath& path) {
    // A row outside the list gets 63, which is the record's default height.
    if (path.row() < 0 || path.row() >= static_cast<int>(m_arAttchment.size())) return 63;
    return m_arAttchment[static_cast<size_t>(path.row())]->m_nRowheight();
}

void CDownloadOKController::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    table.deselectRowAtIndexPath(path, true);
    if (path.row() < 0 || path.row() >= static_cast<int>(m_arAttchment.size())) return;
    auto row = m_arAttchment[static_cast<size_t>(path.row())];
    const auto& mi = row->m_mi();
    // Types 0 and 5 are plain files opened in the viewer. Every other type is treated as a
    // package.
    if (mi->nTargettype() == 0 || mi->nTargettype() == 5) {
        auto context = CContext::GetContext();
        if (!context) return;
        // The name the download manager gave the finished file; an address that names none
        // has no file (the view says so).
        const auto path = CFileHelper::localFilePath(
            context->m_szUserpath() + "/ent/" + std::to_string(context->m_nEnterprisenumber()) +
                "/download",
            mi->szContent().value_or(""), CServerNameKind::kURL);
        CFileView::loadWithPath(path.value_or(""));
        return;
    }
    // One package at a time: the panel comes only once the expansion runs on its queue, and a
    // tap before that would expand the same package again and report a failure over its
    // success.
    if (m_expanding) return;
    // Set before queuing. Only the main-thread blocks at the end of ExpandDataPackage clear it.
    m_expanding = true;
    MainThreadHold self(me());
    COperationQueueShell::AddOperationWithBlock([self, row] { self->ExpandDataPackage(row); });
}

void CDownloadOKController::commitEditingStyle(UITableView&, UITableViewCellEditingStyle style,
                                               const NSIndexPath& path) {
    // The row is removed here at once. The manager's deletion result is ignored, and the
    // notification carries the URL under kDownloadFileUrl.
    if (style != UITableViewCellEditingStyle::Delete) return;
    if (path.row() < 0 || path.row() >= static_cast<int>(m_arAttchment.size())) return;
    // The address is read before the row is erased, because erasing drops the row's record.
    const std::string address =
        m_arAttchment[static_cast<size_t>(path.row())]->m_mi()->szContent().value_or("");
    DeleteSelectRowOnMainThread(static_cast<size_t>(path.row()));
    if (auto manager = CDownloadManager::getDownloadManager())
        manager->deleteDownloadFinishedIndexWithURLs({address},
                                                     [](const std::vector<std::string>&) {});
    Dictionary info;
    info.set(kDownloadFileUrl, Value(address));
    NotificationCenter::defaultCenter().postNotificationName(kDeleteNotification, nullptr, info);
}

// Marks the table as moving when a drag starts. It is marked at rest when the drag ends without
// deceleration, or when deceleration ends.
void CDownloadOKController::scrollViewWillBeginDragging(UIScrollView&) {
    m_gate->publish(false);
}

void CDownloadOKController::scrollViewDidEndDragging(UIScrollView& scrollView, bool decelerate) {
    CTableViewBaseViewController::scrollViewDidEndDragging(scrollView, decelerate);
    if (!decelerate) m_gate->publish(true);
}

void CDownloadOKController::scrollViewDidEndDecelerating(UIScrollView&) {
    m_gate->publish(true);
}
