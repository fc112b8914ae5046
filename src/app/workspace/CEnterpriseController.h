#pragma once
// The enterprises of the logged-in user (view id 120000), read from the local enterprise
// database: the current one carries the "defaultenterprise.png" mark; a tap opens the
// enterprise's card (121000); a long press on the current one offers the topic check (220000),
// on another one making it the default enterprise, which ends the login and logs in again
// into it. Pulling the list down downloads it again.
//
// Making an enterprise the default changes which folders the whole session works on; when the
// choice cannot be saved, the session's enterprise (and its folder) is put back as it was.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CAboutViewController.h"
#include "CContactMessageManager.h"
#include "CContactObj.h"
#include "CTableViewBaseViewController.h"

class CEnterpriseController : public CTableViewBaseViewController {
public:
    static constexpr int32_t kViewId = 120000;
    static constexpr double kRowHeight = 50;
    static constexpr const char* kSaveFailed = "设置失败";
    static constexpr const char* kRefreshFailed = "刷新目录失败！";
    // Names the product with its one name, as the about screen does.
    static inline const std::string kRelogin = std::string("默认企业设置成功！") +
                                               CAboutViewController::kProductName +
                                               "需要注销当前帐号，并自动为您重新登录！";

    CEnterpriseController(CGRect frame, ParamPtr param);
    std::string className() const override { return "CEnterpriseController"; }

    const ObjectArray<CContactObj>& m_listContent() const { return _listContent; }
    int32_t m_indexPath() const { return _indexPath; }

    void viewDidLoad() override;
    void barLeftBtnClick(Object* sender) override;
    void touchProgressViewPanel(CProgressViewPanel& panel) override;
    void refreshTableContent(CCustomBaseTableView& table) override;
    // On the shared operation queue.
    void RefreshList();
    // A long press began on the row.
    void LongPressResponse(int row);
    void AlertEnterpriseOperator();
    void setDefaultEnterprise();
    // Makes the enterprise the default one and, once saved, asks for a new login; false (and
    // the session's enterprise unchanged) when it cannot be saved.
    bool setDefaultEnterprise(int32_t enterprisenumber);

    int numberOfRowsInSection(UITableView& table, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const NSIndexPath& path) override;
    double heightForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
    void didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
    bool canEditRowAtIndexPath(UITableView&, const NSIndexPath&) override { return false; }

private:
    std::shared_ptr<CEnterpriseController> me();
    ParamPtr nextParam() const;

    ObjectArray<CContactObj> _listContent;
    std::vector<std::shared_ptr<Object>> _filteredListContent;
    int32_t _indexPath = 0;
    std::shared_ptr<CContactMessageManager> _cm;
    // The manager of the running list download, which a tap on the panel terminates.
    std::mutex m_refreshMutex;
    std::shared_ptr<CContactMessageManager> m_refreshing;
};
