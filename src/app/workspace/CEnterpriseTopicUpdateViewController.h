#pragma once
// The topic package screen (view id 220000, opened with the enterprise number under key
// "1"): the publication time of the local package, a check for a newer one ("更新") and the
// questions that queue its download, replacing an unfinished or finished download of the
// same package when the user agrees.
//
// Open questions (m_nAlertviewdowhat): 1 "update now?", 2 "download again?", 3 queued. A check
// moves 1 → 3, or 1 → 2 → 3 when the package is already downloading or downloaded.
//
// Each check runs on its own manager, so leaving the screen (or touching the progress panel)
// cuts the check in flight without refusing the next one.

#include <cstdint>
#include <memory>
#include <string>

#include "CEnterpriseTopicUpdate.h"
#include "CTableViewBaseViewController.h"

class CEnterpriseTopicUpdateViewController : public CTableViewBaseViewController {
public:
    static constexpr int32_t kViewId = 220000;
    static constexpr const char* kNotYet = "暂未更新";
    static constexpr const char* kAskUpdate = "企业端已发布新的企业主题包，是否更新？";
    static constexpr const char* kAskAgainTask = "下载队列中已存在相同的下载任务，是否重新下载？";
    static constexpr const char* kAskAgainFile =
        "本地下载文件中已存在相同的文件，是否删除并重新下载？";
    static constexpr const char* kQueued = "企业主题包已加入下载队列！";
    static constexpr const char* kCurrent = "当前企业主题已经是最新！";
    static constexpr const char* kCheckFailed = "企业主题检查更新失败！";

    CEnterpriseTopicUpdateViewController(CGRect frame, ParamPtr param);
    std::string className() const override { return "CEnterpriseTopicUpdateViewController"; }

    const std::string& m_updatedate() const { return _updatedate; }
    int32_t m_nBuildno() const { return _nBuildno; }
    const std::string& m_downloadpath() const { return _downloadpath; }
    int32_t m_nEnterprisenumber() const { return _nEnterprisenumber; }
    const std::string& m_downloadtaskurl() const { return _downloadtaskurl; }
    const std::string& m_downloadfinishurl() const { return _downloadfinishurl; }
    int32_t m_nAlertviewdowhat() const { return _nAlertviewdowhat; }
    // A check has been started and has not answered yet (main thread): "更新" starts no
    // second one meanwhile.
    bool isChecking() const { return m_checking; }

    void viewDidLoad() override;
    void barRightBtnClick(Object* sender) override;
    void barLeftBtnClick(Object* sender) override;
    void touchProgressViewPanel(CProgressViewPanel& panel) override;
    // On the shared operation queue.
    void CheckEnterprisenumberTopicUpdate();
    // The user's answer to the open question (1 is "确定").
    void alertViewDidDismissWithButtonIndex(int index);

    int numberOfRowsInSection(UITableView& table, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const NSIndexPath& path) override;
    double heightForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
    std::optional<NSIndexPath> willSelectRowAtIndexPath(UITableView& table,
                                                        const NSIndexPath& path) override;
    bool canEditRowAtIndexPath(UITableView&, const NSIndexPath&) override { return false; }

private:
    std::shared_ptr<CEnterpriseTopicUpdateViewController> me();
    void queueCheck();
    // Main thread: asks the question and records it as open.
    void ask(int what, const std::string& message);
    // Off the main thread: what "确定" does for the open question.
    void answer(int what);
    void queueDownload();

    std::string _updatedate;
    int32_t _nBuildno = 0;
    std::string _downloadpath;
    int32_t _nEnterprisenumber = 0;
    std::string _downloadtaskurl;
    std::string _downloadfinishurl;
    std::shared_ptr<CEnterpriseTopicUpdate> _topicupdate;
    int32_t _nAlertviewdowhat = 0;
    bool m_checking = false;
};
