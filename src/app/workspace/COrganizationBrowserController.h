#pragma once
// The organisation tree (view id 430000): the enterprise's nodes walked level by level, each
// level a list of one node's children with their contact counts. The browser holds the
// levels as child screens tagged 440000, 440001, …; a node with children opens the next
// level, a leaf (or a row's accessory button) opens the node's address book.
//
// Siblings are listed by their codes compared as plain text, as the store orders them, so
// "1.1.10" comes before "1.1.2"; the children of a node are the codes exactly one component
// longer that begin with all of its components.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "CBusinessDataRequestManager.h"
#include "CEntContactMessageManager2.h"
#include "CEntOrg.h"
#include "CViewBaseViewController.h"

class COrganizationController;

class COrganizationBrowserController : public CViewBaseViewController,
                                       public CBusinessDataRequestManagerDelegate {
public:
    static constexpr int32_t kViewId = 430000;
    static constexpr int32_t kFirstLevelTag = 440000;

    COrganizationBrowserController(CGRect frame, ParamPtr param);
    ~COrganizationBrowserController() override;
    std::string className() const override { return "COrganizationBrowserController"; }

    // Without a parent every node; with one, its children. Either way in code order (codes
    // compared as text).
    static ObjectArray<CEntOrg> FindNextNodecode(const std::optional<std::string>& parent,
                                                 const ObjectArray<CEntOrg>& input);

    void viewDidLoad() override;
    // The tree read or refreshed: the walk goes back to the first level, which lists the
    // top node's children. Main thread.
    void ServiceResult(int32_t result, const std::optional<ObjectArray<CEntOrg>>& output,
                       const std::shared_ptr<NSError>& protocolerror);
    // A level opens the node of the parameter (key "1"): false, and nothing happens, when
    // it has no children; else the new level slides in, tagged with the id.
    bool openNode(int32_t vclId, const ParamPtr& param);
    void switchViewNext(int32_t vclId, const ParamPtr& param) override;
    // 430000 leaves the tree; another id slides back to the level with that tag and drops
    // the levels above it.
    void switchViewPrev(int32_t vclId, const ParamPtr& param) override;
    // A level's pull: the tree and every contact reloaded from the server off the main
    // thread.
    void RefreshEntorg();
    // The manager's pull-refresh notices while a refresh runs: the level pulled (the top
    // one) shows its header turning until the end closes the headers of every level. Its
    // progress reports are not taken: the browser shows its own panel.
    bool respondsTo(CBusinessDataRequestManagerDelegate::Op op) const override;
    void beginPullRefreshView(const Manager& manager) override;
    void beginPullRefreshView(const Manager& manager, const std::string& funcationName) override;
    void endPullRefreshView(const Manager& manager) override;
    void endPullRefreshView(const Manager& manager, const std::string& funcationName) override;

    void viewControllerDidTapReAppear() override;
    void viewControllerDidTapDisappear() override;

    const ObjectArray<CEntOrg>& arEntotg() const { return m_arEntotg; }
    // The levels, first to top.
    std::vector<std::shared_ptr<COrganizationController>> levels();
    bool isRefreshing() const { return m_refreshing.load(); }

private:
    std::shared_ptr<COrganizationController> makeLevel(const ParamPtr& param);

    std::shared_ptr<CEntContactMessageManager2> m_enc;
    ObjectArray<CEntOrg> m_arEntotg;
    std::atomic<bool> m_refreshing{false};
};
