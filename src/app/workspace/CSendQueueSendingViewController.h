#pragma once
// The sending list (child 10001 of the send-queue screen): one row per queued submission
// with its state and progress, a swipe menu to delete, prioritise, pause and continue, and a
// preview of the queued form on a tap. It follows the queue only through the manager's
// callbacks while the screen is shown; items queued meanwhile get no row until it is opened
// again.
//
// Row order. The queue tells each state change; the list moves the row by the rules of
// rowMoveForStatus, which keep the rows in the order: sending or interrupted, moved to the
// front, waiting, stopped, failed, failed with a server error. When every failed item goes
// back to waiting the failed rows move as one block (rowOrderForAllStatus).
//
// Threads: rows and the table change only on the main thread. The queue's callbacks arrive
// on its own thread (a resumed queue's report of failed items waiting again on the thread
// that resumed it, often the main one); each hands its change at once to the list's gate,
// whose own queue waits until the table is at rest, which it learns from a flag the main
// thread publishes (TableRestGate), then hands the change to the main thread in the order
// the callbacks came. No caller waits for the table.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CCustomBaseTableView.h"
#include "CSendQueueManager.h"
#include "CSendQueueSendingViewCell.h"
#include "CViewBaseViewController.h"
#include "TableRestGate.h"

class CSendQueueSendingViewController : public CViewBaseViewController,
                                        public CCustomBaseTableViewDelegate,
                                        public UITableViewDataSource,
                                        public CSendQueueManagerDelegate,
                                        public CSendQueueProgressViewDelegate,
                                        public CSendQueueSendingViewCellDelegate {
public:
    using CCustomBaseTableViewDelegate::responds;
    using UITableViewDataSource::responds;

    static constexpr int32_t kViewId = 10001;
    static constexpr const char* kNoPreview = "该任务为复合数据，无法显示";
    static constexpr const char* kOfflineSend = "离线登录下不能进行发送操作！";
    static constexpr const char* kOfflinePrior = "离线登录下不能进行优先发送操作！";
    static constexpr const char* kOfflineContinue = "离线登录下不能进行重新发送操作！";

    // --- The row order, over the states the rows show -----------------------------------
    struct RowMove {
        enum Kind { kNone, kShow, kRemove, kMove } kind = kNone;
        size_t from = 0;
        // The row's index once moved (in the list after the move).
        size_t to = 0;
        // The state the row shows afterwards.
        uint32_t shown = 0;
        // The row is registered with its item again (it comes back to waiting).
        bool reRegister = false;
    };
    // What one item's new state does to its row `row` among rows showing `shown`.
    static RowMove rowMoveForStatus(const std::vector<uint32_t>& shown, size_t row, uint32_t state);
    // Every item in state `from` now in `to`: the old indexes of the rows in their new order
    // (and their new looks in `shownAfter`); the same order when the pair is not 5 → 1.
    static std::vector<size_t> rowOrderForAllStatus(const std::vector<uint32_t>& shown,
                                                    uint32_t from, uint32_t to,
                                                    std::vector<uint32_t>* shownAfter);
    // The text of the progress panel for a manager operation; empty for none.
    static std::string progressTextForOperation(const std::string& name);
    // The preview file of a queued item.
    static std::string previewPath(const std::string& userPath, int32_t enterprise,
                                   const std::string& name);

    CSendQueueSendingViewController(CGRect frame, ParamPtr param);
    ~CSendQueueSendingViewController() override;
    std::string className() const override { return "CSendQueueSendingViewController"; }

    void viewDidLoad() override;
    void viewControllerDidMoveRightToCenter() override;
    void viewControllerDidMoveCenterToRight() override;

    const std::shared_ptr<CCustomBaseTableView>& table() const { return m_table; }
    const std::vector<std::shared_ptr<CSendQueueSendingViewCell>>& arCell() const {
        return m_arCell;
    }
    std::shared_ptr<CSendQueueSendingViewCell> curUnfoldCell() const {
        return m_curUnfoldCell.lock();
    }
    // Whether the list is attached to the queue.
    bool attached() const { return m_attached; }

    // The "发送" button: resends every stopped, failed or kept item, and every one waiting for
    // the next retry after an attempt that reached nothing of the server.
    void resendAll();
    void cellTriggerOperationDel(CSendQueueSendingViewCell& cell);
    void cellTriggerOperationPrior(CSendQueueSendingViewCell& cell);
    void cellTriggerOperationPause(CSendQueueSendingViewCell& cell);
    void cellTriggerOperationContinue(CSendQueueSendingViewCell& cell);
    // The preview of a row's queued form.
    void previewRow(size_t row);

    // --- The queue's callbacks (its thread) ------------------------------------------------
    void exchangeManagerSendItemStatus(CSendQueueManager& manager,
                                       const std::shared_ptr<CSendItem>& item,
                                       int32_t state) override;
    void exchangeManagerAllSendItemStatus(CSendQueueManager& manager, uint32_t from,
                                          uint32_t to) override;
    void sendQueueBeginProgressView(CSendQueueManager& manager, const std::string& name) override;
    void sendQueueEndProgressView() override;

    // --- The cells --------------------------------------------------------------------------
    void sendQueueSendingViewCellDidTriggerOperation(CSendQueueSendingViewCell& cell,
                                                     int operation) override;
    void sendQueueSendingViewCellScrollingToState(CSendQueueSendingViewCell& cell,
                                                  int state) override;

    // --- The table --------------------------------------------------------------------------
    int numberOfRowsInSection(UITableView& table, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const NSIndexPath& path) override;
    double heightForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
    void didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
    bool canEditRowAtIndexPath(UITableView&, const NSIndexPath&) override { return false; }
    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void scrollViewWillBeginDragging(UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool decelerate) override;
    void scrollViewDidEndDecelerating(UIScrollView& scrollView) override;

private:
    std::shared_ptr<CSendQueueSendingViewController> me();
    void publishRest();
    // What a row is made from, read under the queue's lock.
    struct RowSnapshot {
        _GUID extendid;
        std::string title;
        std::string sendingFile;
        uint32_t state = 0;
        // What a row kept for the user says (state 6 only).
        std::optional<std::string> keptSummary;
    };
    // Main thread: a row for the item.
    void addRowForItem(const std::shared_ptr<CSendItem>& item, const RowSnapshot& row);
    void applyStatus(const std::shared_ptr<CSendItem>& item, const _GUID& extendid, uint32_t state,
                     const std::optional<std::string>& keptSummary);
    void applyAllStatus(uint32_t from, uint32_t to);
    std::optional<size_t> rowOf(const _GUID& extendid) const;
    bool rowVisible(size_t row);
    // The cell's key, or all zeros when it is no longer listed.
    _GUID keyOf(const CSendQueueSendingViewCell& cell) const;
    static bool isOffline();

    std::shared_ptr<CCustomBaseTableView> m_table;
    std::vector<std::shared_ptr<CSendQueueSendingViewCell>> m_arCell;
    std::weak_ptr<CSendQueueSendingViewCell> m_curUnfoldCell;
    std::shared_ptr<TableRestGate> m_gate = std::make_shared<TableRestGate>();
    bool m_attached = false;
    // What the queue holds: forwarders to this screen (see the top of the .cpp).
    std::shared_ptr<CSendQueueManagerDelegate> m_managerRelay;
    std::shared_ptr<CSendQueueProgressViewDelegate> m_progressRelay;
};
