#pragma once
// One level of the organisation tree: the child nodes of one node with the number of
// contacts below each, read from the store every time a row shows.

#include <cstdint>
#include <memory>
#include <string>

#include "CEntOrg.h"
#include "CModelBaseObj.h"
#include "CTableViewBaseViewController.h"

class COrganizationBrowserController;

class COrganizationController : public CTableViewBaseViewController {
public:
    static constexpr double kRowHeight = 50;

    COrganizationController(CGRect frame, ParamPtr param);
    ~COrganizationController() override;
    std::string className() const override { return "COrganizationController"; }

    const ObjectArray<CEntOrg>& listContent() const { return m_listContent; }
    void setListContent(ObjectArray<CEntOrg> list) { m_listContent = std::move(list); }
    void setBrowser(std::weak_ptr<COrganizationBrowserController> browser) {
        m_browser = std::move(browser);
    }

    // The number of contacts in the node's subtree, read through a new manager.
    static int32_t GetContactCountByNode(const CEntOrg& node);

    void viewDidLoad() override;
    void barLeftBtnClick(Object* sender) override;
    int numberOfRowsInSection(UITableView& table, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const NSIndexPath& path) override;
    double heightForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
    void didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
    void accessoryButtonTappedForRowWithIndexPath(UITableView& table,
                                                  const NSIndexPath& path) override;
    void refreshTableContent(CCustomBaseTableView& table) override;
    void OrgContactCount(const Notification& notification);
    void reloadTable();

private:
    ObjectArray<CEntOrg> m_listContent;
    std::weak_ptr<COrganizationBrowserController> m_browser;
    bool m_observing = false;
};
