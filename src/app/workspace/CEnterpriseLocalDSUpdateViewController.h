#pragma once
// The offline data-source update screen (view id 190000, opened with the enterprise number
// under key "1"): the enterprise's offline data sources with the date of their file and the
// state of its download; a check for new files (on load and on a pull), and their download,
// all new ones with "更新" or one with a tap. Finished downloads are imported by the
// data-source expander.
//
// Data-source ids are compared as GUIDs, whatever their letter case, both when a row's file is
// chosen and when a download is matched to its row.
//
// Threads: the rows change on the main thread only; the check and the address requests run on
// the shared operation queue; download reports arrive on the manager's queues and are applied
// on the main queue.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CDataFileObj.h"
#include "CDataSourceMessageOutputObj.h"
#include "CDownloadManager.h"
#include "CEnterpriseDataUpdate.h"
#include "CTableViewBaseViewController.h"

class CEnterpriseLocalDSUpdateViewController : public CTableViewBaseViewController,
                                               public CDownloadOperationDelegate,
                                               public CDownloadManagerDeletage {
public:
    static constexpr int32_t kViewId = 190000;
    static constexpr const char* kStatusKey = "xmEntCellStatusKey";
    static constexpr const char* kEmptyData = "空数据";
    static constexpr const char* kAskAgainTask = "下载队列中已存在相同的下载任务，是否重新下载？";
    static constexpr const char* kAskAgainFile =
        "本地下载文件中已存在相同的文件，是否删除并重新下载？";
    static constexpr const char* kNothingPublished = "企业端没有发布新的离线数据源更新文件！";
    static constexpr const char* kCheckFailed = "企业离线数据源更新文件检查更新失败！";
    static constexpr const char* kAddressFailed = "离线数据源包下载地址获取失败!";

    // The cell of a row by index (9 is the status column this screen adds).
    static std::string cellOf(const CRowObj& row, size_t index);
    // Whether two data-source ids name the same GUID.
    static bool sameDataSource(const std::string& a, const std::string& b);
    // The first row whose data-source id occurs in a download's title; none when none.
    static std::optional<size_t> indexOfDatasourceInRows(const ObjectArray<CRowObj>& rows,
                                                         const std::string& title);
    // The message a check's result shows; none for no message.
    static std::optional<std::string> messageForCheckResult(int32_t result,
                                                            const std::string& serverMessage);

    CEnterpriseLocalDSUpdateViewController(CGRect frame, ParamPtr param);
    ~CEnterpriseLocalDSUpdateViewController() override;
    std::string className() const override { return "CEnterpriseLocalDSUpdateViewController"; }

    int32_t m_nEnterprisenumber() const { return _nEnterprisenumber; }
    const std::shared_ptr<CDataSourceMessageOutputObj>& m_output() const { return _output; }
    int32_t m_nAlertviewdowhat() const { return _nAlertviewdowhat; }
    // Chosen files are on their way to the download queue (main thread, from the tap until
    // they are queued, a question is asked or the fetch of their addresses failed): "更新" and
    // the rows choose nothing more meanwhile.
    bool isFetching() const { return m_fetching; }
    const std::vector<std::shared_ptr<CDataFileObj>>& m_arDldatafile() const {
        return _arDldatafile;
    }

    void viewDidLoad() override;
    CGRect getProgressViewPanelCoverRect(CProgressViewPanel& panel) override;
    void progressViewPanelDidRemove(CProgressViewPanel& panel) override;
    void barRightBtnClick(Object* sender) override;
    void barLeftBtnClick(Object* sender) override;
    void touchProgressViewPanel(CProgressViewPanel& panel) override;
    void refreshTableContent(CCustomBaseTableView& table) override;

    // On the shared operation queue.
    void CheckEnterpriseLocalDSUpdate();
    void GetEnterpriseLocalDSFilePath();
    void alertViewDidDismissWithButtonIndex(int index);
    void addDownloadDelegate();
    void removeDownloadDelegate();

    void exchangeManager(CDownloadManager& manager,
                         const std::shared_ptr<CDownloadOperationItem>& item) override;
    void refreshDownloadOperationItemPercent(
        const std::shared_ptr<CDownloadOperationItem>& item) override;

    int numberOfRowsInSection(UITableView& table, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const NSIndexPath& path) override;
    double heightForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
    void didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
    bool canEditRowAtIndexPath(UITableView&, const NSIndexPath&) override { return false; }

private:
    std::shared_ptr<CEnterpriseLocalDSUpdateViewController> me();
    const ObjectArray<CRowObj>& rows() const;
    void chooseAndFetch(std::vector<std::shared_ptr<CDataFileObj>> files);
    // Main thread: a download's state reached its row.
    void applyDownloadState(const std::string& title, uint32_t state);
    void answer(int what);
    void queueDownloads();
    void updateRightButton();

    int32_t _nEnterprisenumber = 0;
    std::shared_ptr<CDataSourceMessageOutputObj> _output;
    std::vector<std::string> _arGuiddownloadtask;
    std::vector<std::string> _arGuiddownloadok;
    std::vector<std::shared_ptr<CDataFileObj>> _arDatafile;
    std::vector<std::shared_ptr<CDataFileObj>> _arDldatafile;
    std::shared_ptr<CEnterpriseDataUpdate> _localdsupdate;
    int32_t _nAlertviewdowhat = 0;
    bool m_observing = false;
    bool m_fetching = false;
};
