#pragma once
// The more menu (tab 70000): a grouped list of the account and maintenance functions. Most rows
// open a screen through the tab view and the main frame; the send-queue and offline-data rows
// carry a red dot while transfers of their type have newly failed. Logging out goes back to a
// login screen waiting for the user; clearing local data deletes the user's files (all but
// "usercfg.plist" and "password" at the top of the user folder) and the home's "tmp", and
// ends in a new automatic login.
//
// Clearing checks the user number before anything is released, so a refusal leaves the
// session working; then the session's engines and stores are released (no open connection
// writes into a deleted file), the files go on the shared operation queue, and the teardown
// follows on the main thread. Nothing outside the home's user folder and "tmp" is deleted.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CCommonTableView.h"
#include "CMoreViewItem.h"
#include "CNetworkExceptionListener.h"
#include "CTableViewBaseViewController.h"
#include "UIAlertView.h"
#include "UIWebView.h"

class CMoreViewController : public CTableViewBaseViewController,
                            public CCommonTableViewDelegate,
                            public CNetworkExceptionListenerDelegate,
                            public UIAlertViewDelegate {
public:
    static constexpr int32_t kViewId = 70000;
    static constexpr CGFloat kRowHeight = 44;
    enum ItemType {
        kSendQueue = 0,
        kAccount = 1,
        kPassword = 2,
        kOfflineData = 3,
        kTopic = 4,
        kDownloads = 5,
        kClearData = 6,
        kEnterprise = 7,
        kHotline = 8,
        kAbout = 9,
        kFeedback = 10,
        kLogout = 11,
    };

    // What the menu needs from the application above it: the hotline number of the UI
    // configuration, and the release of the session's engines and stores before clearing.
    struct Hooks {
        std::function<std::string()> hotlineNumber;
        std::function<void()> releaseSession;
    };
    static void setHooks(Hooks hooks);

    // The view id a row opens; none for rows that act by themselves.
    static std::optional<int32_t> viewIdForItemType(int type);
    // Whether the walk of the user folder removes the entry at this path relative to it.
    static bool isFileNeedBeRemoved(const std::string& relativePath);
    // The folders clearing may empty: the user's folder under the documents and the home's
    // "tmp"; none when the home, the documents or the user number do not give a folder strictly
    // inside the home.
    struct ClearFolders {
        std::string userFolder;
        std::string tmpFolder;
    };
    static std::optional<ClearFolders> clearFoldersFor(const std::string& home,
                                                       const std::string& documents,
                                                       const std::string& userNumber);
    // Removes what clearing removes under the folders; failures are logged and skipped.
    // Answers the number of entries that could not be removed.
    static int removeLocalFiles(const ClearFolders& folders);
    // The question asked before clearing: it names the submissions the send queue still
    // holds, which clearing loses.
    static std::string clearQuestion(int unsent);
    // The submissions the send queue still holds (none without a queue).
    static int unsentSubmissions();

    CMoreViewController(CGRect frame, ParamPtr param);
    ~CMoreViewController() override;
    std::string className() const override { return "CMoreViewController"; }

    void viewDidLoad() override;
    void viewControllerWillMoveLeftToCenter() override;
    void viewControllerWillDestoryAppear() override;

    void initItems();
    const std::vector<std::vector<std::shared_ptr<CMoreViewItem>>>& arItems() const {
        return m_arItems;
    }
    std::shared_ptr<CMoreViewItem> itemWithType(int type) const;
    std::optional<NSIndexPath> indexPathForItemType(int type) const;
    const std::shared_ptr<CCommonTableView>& groupTableView() const { return m_groupTableView; }
    int curSelectedItemType() const { return m_curSelectedItemType; }
    int numberOfFailUpload() const { return m_numberOfFailUpload; }
    int numberOfFailDownload() const { return m_numberOfFailDownload; }
    const std::shared_ptr<UIWebView>& callView() const { return m_callView; }

    void moreViewSwitchToViewId(int32_t vclId);
    void moreViewLogout();
    void moreViewClearLocalData();
    // The clearing after the confirmation, on the shared operation queue: releasing the
    // session's engines may wait for their workers, and the main thread must go on drawing
    // the progress panel meanwhile. The menu is reached only on the main thread.
    static void clearLocalData(const std::weak_ptr<CMoreViewController>& menu);
    void startClear();
    void endClear();

    // CCommonTableViewDelegate.
    int numberOfSectionInCommonTableView(CCommonTableView& table) override;
    int commonTableViewNumberOfRowsInSection(CCommonTableView& table, int section) override;
    CGFloat commonTableViewHeightForRowAtIndexPath(CCommonTableView& table,
                                                   const NSIndexPath& indexPath) override;
    std::shared_ptr<UITableViewCell> commonTableViewCellForRowAtIndexPath(
        CCommonTableView& table, const NSIndexPath& indexPath) override;
    void commonTableViewDidSelectRowAtIndexPath(CCommonTableView& table,
                                                const NSIndexPath& indexPath) override;

    void networkExceptionListenerReceiveStatusChange(CNetworkExceptionListener& listener,
                                                     int type) override;
    void alertView(UIAlertView& alert, long clickedButtonIndex) override;
    // The main-thread half of a failure report: the failed count of the type goes to its row
    // unless the user is on that type's screen.
    void applyFailCount(int type, int fail);

private:
    Ptr container() const;
    void stopListening();

    std::shared_ptr<UIWebView> m_callView;
    std::shared_ptr<CCommonTableView> m_groupTableView;
    std::map<std::pair<int, int>, std::shared_ptr<UITableViewCell>> m_cellDictionary;
    std::vector<std::vector<std::shared_ptr<CMoreViewItem>>> m_arItems;
    int m_numberOfFailUpload = 0;
    int m_numberOfFailDownload = 0;
    int m_curSelectedItemType = -1;
    bool m_listening = false;
    std::shared_ptr<UIAlertView> m_confirmAlert;
};
