#pragma once
// The first screen of the main frame (view id 40000): a bottom tab bar built from the
// bundle's "hpcfg.plist" over a content area where the tab screens are made on demand. The
// information tab shows "new" while there are unseen notices or files; the more tab shows
// "point" when a transfer has newly failed and the user is elsewhere. Main thread, except the
// listener's calls, whose outcome is brought back to the main thread.

#include <memory>
#include <string>
#include <vector>

#include "CNetworkExceptionListener.h"
#include "CViewBaseViewController.h"
#include "RWTabBar.h"
#include "Value.h"

class CTabViewController : public CViewBaseViewController,
                           public CNetworkExceptionListenerDelegate,
                           public RWTabBarDelegate {
public:
    static constexpr int32_t kViewId = 40000;
    static constexpr int32_t kMoreTabId = 70000;
    static constexpr int32_t kInformationTabId = 100000;
    static constexpr CGFloat kBarHeight = 49;
    static constexpr const char* kConfigFile = "hpcfg.plist";
    static constexpr const char* kAddNewTagNotification = "ingoMessageAddNewTabTag";
    static constexpr const char* kDelNewTagNotification = "ingoMessageDelNewTabTag";

    // One tab of the bundle's configuration.
    struct TabEntry {
        std::string picture;
        int32_t viewID = 0;
        std::string buttonTitle;
    };
    // The entries under "tabbar" of the file; entries without a "viewID" are skipped. None
    // (and a logged error) when the file is missing or not a property list with that array.
    static std::vector<TabEntry> readTabEntries(const std::string& path);
    // The screen class of a tab's view id; empty for ids without a tab screen.
    static std::string screenClassForTabId(int32_t vclId);
    // Registers the shell's and the workspace's screen classes with the class registry (once
    // per process; later calls do nothing).
    static void registerScreenClasses();

    static std::shared_ptr<CTabViewController> GetTabViewController();
    static void SetTabViewController(const std::shared_ptr<CTabViewController>& tabView);

    CTabViewController(CGRect frame, ParamPtr param);
    ~CTabViewController() override;
    std::string className() const override { return "CTabViewController"; }

    void viewDidLoad() override;
    const std::shared_ptr<RWTabBar>& bar() const { return m_bar; }
    // The tab list read when the view loads; the bundle's "hpcfg.plist" unless set before.
    void setConfigPath(std::string path) { m_configPath = std::move(path); }

    void tapSwitchView(int32_t vclId, const ParamPtr& param) override;
    void tabBarDidSelectTab(RWTabBar& tabBar, RWTab& tab) override;
    void tabBarDidSelectItem(int32_t tag);
    void switchToTabIndex(size_t index);
    void switchViewNext(int32_t vclId, const ParamPtr& param) override;
    void switchViewPrev(int32_t vclId, const ParamPtr& param) override;

    void viewControllerWillMoveLeftToCenter() override;
    void viewControllerDidMoveCenterToLeft() override;
    void viewControllerWillMoveCenterToLeft() override;
    void viewControllerDidMoveLeftToCenter() override;
    void setNavigationBarItemsAlpha(double alpha) override;
    void receiveMemoryWarning() override;
    void viewControllerWillDestoryAppear() override;

    void AddNewTag();
    void RemoveNewTag();
    void setMoreTabTagValue(std::optional<std::string> value);
    RWTab* tabWithTag(int32_t tag) const;

    void networkExceptionListenerReceiveStatusChange(CNetworkExceptionListener& listener,
                                                     int type) override;

    int LoardWaittingReadNo() const { return 0; }
    void SetBadgeValue(int) {}

private:
    void stopListening();

    std::shared_ptr<RWTabBar> m_bar;
    std::string m_configPath;
    bool m_listening = false;
};
