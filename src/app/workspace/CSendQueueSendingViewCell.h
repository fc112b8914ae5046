#pragma once
// One row of the sending list, 60 points high: a progress ring with the item's state, the
// title and a summary (the file being sent or the state's text), and the "sq_more" sign in
// the rightmost 60 points. Swiping (or tapping that strip) uncovers the menu of the
// operations the state allows: "删除", "优先", "暂停", "继续". The row's key is the queued
// item's extend id; the cell lives as long as its list shows the item.
//
// Threads: everything on the main thread, except the item's progress calls, which arrive on
// the queue's thread and are applied on the main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CGUID.h"
#include "CProgressRingView.h"
#include "CSendItem.h"
#include "CSendQueueManager.h"
#include "CSwipeHiddenMenuView.h"
#include "OptionalMethods.h"
#include "UIImageView.h"
#include "UILabel.h"
#include "UITableView.h"
#include "UITableViewCell.h"

class CSendQueueSendingViewCell;

enum class CSendQueueSendingViewCellDelegateOp { ScrollingToState };

class CSendQueueSendingViewCellDelegate
    : public OptionalMethods<CSendQueueSendingViewCellDelegateOp> {
public:
    // A menu item was tapped: its operation code (1, 2, 4 or 8).
    virtual void sendQueueSendingViewCellDidTriggerOperation(CSendQueueSendingViewCell& cell,
                                                             int operation) = 0;
    // The menu opened (1) or closed (0).
    virtual void sendQueueSendingViewCellScrollingToState(CSendQueueSendingViewCell& /*cell*/,
                                                          int /*state*/) {}
};

class CSendQueueSendingViewCell : public UITableViewCell,
                                  public CSwipeHiddenMenuViewDelegate,
                                  public CSendItemDelegate {
public:
    static constexpr CGFloat kRowHeight = 60;
    static constexpr CGFloat kMoreWidth = 60;
    static constexpr CGFloat kMenuItemWidth = 46;
    // The operation codes, bits of `operation`.
    enum : int {
        kOperationDelete = 1,
        kOperationPrior = 2,
        kOperationPause = 4,
        kOperationContinue = 8
    };
    static constexpr const char* kWaiting = "等待发送";
    static constexpr const char* kPaused = "暂停发送";
    static constexpr const char* kFailed = "发送失败";
    static constexpr const char* kTimedOut = "数据发送超时";

    // What a row kept for the user (state 6) says: why, and that "继续" sends it again.
    static std::string keptSummaryFor(CSendKeptReason reason);
    // The summary the row shows while it is in state 6; set before the state.
    void setKeptSummary(std::string summary) { m_keptSummary = std::move(summary); }

    // A cell wired to its swipe view (use this rather than the constructor).
    static std::shared_ptr<CSendQueueSendingViewCell> cellWithReuseIdentifier(
        const std::string& reuseIdentifier);
    explicit CSendQueueSendingViewCell(const std::string& reuseIdentifier);
    std::string className() const override { return "CSendQueueSendingViewCell"; }

    // The ring state, summary and menu a row shows for an item state: the summary is nothing
    // when it stays as it is, the operations -1 when they stay.
    struct Look {
        int32_t ringState = 1;
        std::optional<std::string> summary;
        int operations = -1;
    };
    static Look lookForStatus(uint32_t state);

    const std::weak_ptr<CSendQueueSendingViewCellDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CSendQueueSendingViewCellDelegate> delegate) {
        m_delegate = std::move(delegate);
    }
    const std::weak_ptr<UITableView>& parentTableView() const { return m_parentTableView; }
    void setParentTableView(std::weak_ptr<UITableView> table) {
        m_parentTableView = std::move(table);
    }
    const std::string& title() const { return m_title; }
    void setTitle(const std::string& title);
    const std::string& summary() const { return m_summary; }
    void setSummary(const std::string& summary);
    float rate() const { return m_rate; }
    void setRate(float rate);
    int operation() const { return m_operation; }
    void setOperation(int operation);
    const _GUID& extedid() const { return m_extedid; }
    void setExtedid(const _GUID& id) { m_extedid = id; }
    uint32_t sendStatusType() const { return m_sendStatusType; }
    void setSendStatusType(uint32_t state);
    // Closes the menu (animated).
    void hideOperationMenu();
    // What the queued item holds to report progress to this row: a forwarder, so that the
    // queue's threads never hold the row itself.
    const std::shared_ptr<CSendItemDelegate>& itemRelay() const { return m_itemRelay; }

    const std::vector<int>& arOperations() const { return _arOperations; }
    const std::shared_ptr<CSwipeHiddenMenuView>& swipeView() const { return m_swipeView; }
    const std::shared_ptr<CProgressRingView>& ringView() const { return m_ring; }
    const std::shared_ptr<UILabel>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<UILabel>& summaryLabel() const { return m_summaryLabel; }
    const std::shared_ptr<UIImageView>& moreView() const { return m_more; }

    void layoutSubviews() override;

    // --- As the swipe view's delegate ----------------------------------------------------
    void swipeHiddenMenuViewDidClickMenuItemAtIndex(CSwipeHiddenMenuView& view,
                                                    unsigned index) override;
    void swipeHiddenMenuViewDidClickContentViewAtPoint(CSwipeHiddenMenuView& view,
                                                       CGPoint point) override;
    void swipeHiddenMenuViewScrollingToState(CSwipeHiddenView& view, int state) override;

    // --- As the item's progress delegate (any thread) ------------------------------------
    void sendItemWillSendFileNumsAtIndex(CSendItem& item, int32_t index, int32_t total,
                                         const std::optional<std::string>& name) override;
    void sendItemUpdateSendingFile(CSendItem& item,
                                   const std::optional<std::string>& text) override;

private:
    // On the main thread: inline there, else queued with the cell kept alive.
    void onMain(std::function<void(CSendQueueSendingViewCell&)> work);

    std::weak_ptr<CSendQueueSendingViewCellDelegate> m_delegate;
    std::weak_ptr<UITableView> m_parentTableView;
    std::string m_title;
    std::string m_summary;
    float m_rate = 0;
    int m_operation = 0;
    _GUID m_extedid{};
    uint32_t m_sendStatusType = 0;
    std::optional<std::string> m_keptSummary;
    std::vector<int> _arOperations;
    std::shared_ptr<CSwipeHiddenMenuView> m_swipeView;
    std::shared_ptr<CProgressRingView> m_ring;
    std::shared_ptr<UILabel> m_titleLabel;
    std::shared_ptr<UILabel> m_summaryLabel;
    std::shared_ptr<UIImageView> m_more;
    std::shared_ptr<CSendItemDelegate> m_itemRelay;
};
