#pragma once
// The finished downloads (child 2000 of the download screen), newest first. A tap opens a
// downloaded file in the file viewer or expands a downloaded package (an offline data-source
// package is imported into the local database; a topic package ends with a new login); a
// swipe deletes the file and its row and tells the rest of the system ("downloadMsgDelFile").
// The list is read each time its tab is shown; while shown it inserts downloads that finish.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CDownloadManager.h"
#include "CDownloadOKTableCellAttachment.h"
#include "CTableViewBaseViewController.h"
#include "TableRestGate.h"

class CDownloadOKController : public CTableViewBaseViewController, public CDownloadManagerDeletage {
public:
    static constexpr int32_t kViewTag = 2000;
    static constexpr const char* kDeleteNotification = "downloadMsgDelFile";
    static constexpr const char* kDownloadFileUrl = "kDownloadFileUrl";
    static constexpr const char* kExpandFailed = "数据包解压缩失败！";

    // The title of a finished row by target type.
    static std::string titleForTarget(int32_t targetType, const std::string& title);
    // The time of a finished row ("yyyy-MM-dd HH:mm").
    static std::string timeText(const CMessageInstanceObj& mi);

    CDownloadOKController(CGRect frame, ParamPtr param);
    ~CDownloadOKController() override;
    std::string className() const override { return "CDownloadOKController"; }

    const std::vector<std::shared_ptr<CDownloadOKTableCellAttachment>>& arAttchment() const {
        return m_arAttchment;
    }

    void viewDidLoad() override;
    void viewControllerDidTapAppear() override;
    void viewControllerDidTapReAppear() override;
    void viewControllerDidMoveCenterToRight() override;
    // Reads the finished downloads and starts observing the manager.
    void loadList();

    void exchangeManager(CDownloadManager& manager,
                         const std::shared_ptr<CDownloadOperationItem>& item) override;
    // On the shared operation queue: expands the row's package.
    void ExpandDataPackage(const std::shared_ptr<CDownloadOKTableCellAttachment>& row);
    void DeleteSelectRowOnMainThread(size_t index);
    // A package is being expanded (main thread, from the tap until it has ended): the rows
    // of packages expand nothing more meanwhile.
    bool isExpanding() const { return m_expanding; }

    int numberOfRowsInSection(UITableView& table, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const NSIndexPath& path) override;
    double heightForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
    void didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
    void commitEditingStyle(UITableView& table, UITableViewCellEditingStyle style,
                            const NSIndexPath& path) override;
    void scrollViewWillBeginDragging(UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool decelerate) override;
    void scrollViewDidEndDecelerating(UIScrollView& scrollView) override;

private:
    std::shared_ptr<CDownloadOKController> me();
    void stopObserving();

    std::vector<std::shared_ptr<CDownloadOKTableCellAttachment>> m_arAttchment;
    std::shared_ptr<TableRestGate> m_gate = std::make_shared<TableRestGate>();
    bool m_observing = false;
    bool m_expanding = false;
};
