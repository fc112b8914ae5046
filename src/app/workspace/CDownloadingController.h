#pragma once
// The unfinished downloads (child 1000 of the download screen), one row per download in the
// manager's order (downloading, waiting, stopped, failed). A tap stops a running or waiting
// download and restarts a stopped or failed one; a swipe deletes it. The list is read once
// when the screen slides in and then follows the manager's state reports until it slides
// out; downloads added meanwhile are not shown until it is opened again.
//
// Threads: rows change on the main thread only; reports arrive on the manager's observer
// queue and wait on the list's own gate queue until the table is at rest (TableRestGate), so
// the observer queue never waits for the main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CDownloadManager.h"
#include "CDownloadingTableViewCell.h"
#include "CTableViewBaseViewController.h"
#include "TableRestGate.h"

class CDownloadingController : public CTableViewBaseViewController,
                               public CDownloadManagerDeletage,
                               public CDownloadOperationDelegate {
public:
    static constexpr int32_t kViewTag = 1000;
    static constexpr const char* kOfflineRestart = "离线登录下不能进行下载操作！";

    // What a new state does to a row among rows in `states`.
    struct RowMove {
        enum Kind { kShow, kRemove, kMove } kind = kShow;
        size_t to = 0;
    };
    static RowMove rowMoveForState(const std::vector<uint32_t>& states, size_t row, uint32_t state);

    CDownloadingController(CGRect frame, ParamPtr param);
    ~CDownloadingController() override;
    std::string className() const override { return "CDownloadingController"; }

    const std::vector<std::shared_ptr<CDownloadingTableViewCell>>& arCell() const {
        return m_arCell;
    }
    bool m_bImgbtnclickdelay() const { return _bImgbtnclickdelay; }

    void viewDidLoad() override;
    void viewControllerDidMoveRightToCenter() override;
    void viewControllerDidMoveCenterToRight() override;

    // Main thread: the cell of one unfinished download.
    void InitCellOnMainThread(const std::shared_ptr<CMessageInstanceObj>& mi,
                              const std::shared_ptr<CDownloadOperation>& operation);
    std::shared_ptr<CDownloadingTableViewCell> FindHttpItemCellByExtendid(
        const std::string& extendid) const;
    void CellImageButtonClick(CDownloadingTableViewCell& cell);

    void exchangeManager(CDownloadManager& manager,
                         const std::shared_ptr<CDownloadOperationItem>& item) override;
    void refreshDownloadOperationItemPercent(
        const std::shared_ptr<CDownloadOperationItem>& item) override;

    int numberOfRowsInSection(UITableView& table, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const NSIndexPath& path) override;
    double heightForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
    void didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
    void commitEditingStyle(UITableView& table, UITableViewCellEditingStyle style,
                            const NSIndexPath& path) override;
    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool decelerate) override;
    void scrollViewWillBeginDragging(UIScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(UIScrollView& scrollView) override;

private:
    std::shared_ptr<CDownloadingController> me();
    void applyState(const std::string& extendid, uint32_t state);

    std::vector<std::shared_ptr<UIImage>> m_arStatusimg;
    bool _bImgbtnclickdelay = false;
    std::vector<std::shared_ptr<CDownloadingTableViewCell>> m_arCell;
    std::shared_ptr<TableRestGate> m_gate = std::make_shared<TableRestGate>();
    bool m_observing = false;
};
