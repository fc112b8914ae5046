#pragma once
// The information centre (view 100000): a tab strip over three list pages, notices ("通知"),
// files ("文件") and favourites ("收藏夹"), made when first visited and kept while the centre
// lives. The navigation bar's "菜单" opens the current page's menu; a "new" marker shows on
// the notices or files tab when pushed items arrive while the user is not looking at that
// page; a notice the user opens goes to its detail screen (view 140000).
//
// Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CInfoBaseViewController.h"
#include "CPopupView.h"
#include "CTabItem.h"
#include "CTabViewBrowser.h"
#include "CViewBaseViewController.h"

// The pages; the same numbers are the information content types.
enum InfoPageIndex : unsigned {
    kInfoPageNotices = 0,
    kInfoPageFiles = 1,
    kInfoPageFavourites = 2,
};

class CInfoTabViewController : public CViewBaseViewController,
                               public CPopupMenuViewDelegate,
                               public CTabViewBrowserDelegate,
                               public CInfoBaseViewControllerDelegate {
public:
    static constexpr int32_t kViewId = 100000;
    static constexpr int32_t kDetailViewId = 140000;
    static constexpr int32_t kDetailPrevViewId = 110000;
    static constexpr const char* kTitle = "资讯中心";
    static constexpr const char* kMenuButton = "菜单";
    static constexpr const char* kNeedUpdateKey = "kInfoNeedUpdate";
    static constexpr const char* kNotiDataKey = "kInfoNotiData";
    static constexpr const char* kNewTagImage = "newtag_bg";

    CInfoTabViewController(CGRect frame, ParamPtr param);
    ~CInfoTabViewController() override;
    std::string className() const override { return "CInfoTabViewController"; }

    void viewDidLoad() override;
    void viewControllerDidTapReAppear() override;
    void viewControllerDidTapDisappear() override;
    void viewControllerWillDestoryAppear() override;
    void barRightBtnClick(Object* sender) override;

    // --- Parts made on first use ----------------------------------------------------------
    const std::vector<std::shared_ptr<CTabItem>>& arTabItems();
    const std::map<unsigned, std::shared_ptr<CInfoBaseViewController>>& dicVcl() const {
        return m_dicVcl;
    }
    const std::shared_ptr<CPopupMenuView>& rightPopupMenu();
    const std::shared_ptr<CTabViewBrowser>& tabViewBrowser() const { return m_tabViewBrowser; }
    bool bViewAppear() const { return m_bViewAppear; }
    // The page shown now; none before it was made.
    std::shared_ptr<CInfoBaseViewController> currentPage() const;

    // --- Menu ---------------------------------------------------------------------------
    void popupMenuViewDidSelectTitleAtIndex(CPopupMenuView& menu, unsigned row) override;

    // --- Tab strip --------------------------------------------------------------------------
    std::shared_ptr<UIView> tabViewBorwserContentViewAtIndex(CTabViewBrowser& browser,
                                                             unsigned index) override;
    void tabViewBorwserContentWillMove(CTabViewBrowser& browser) override;
    void tabViewBorwserWillMoveToIndex(CTabViewBrowser& browser, unsigned index) override;
    void tabViewBorwserDidMoveToIndex(CTabViewBrowser& browser, unsigned index) override;

    // --- Pages ------------------------------------------------------------------------------
    void infoBaseVclShowContentWithData(CInfoBaseViewController& page,
                                        const std::shared_ptr<Object>& data) override;

    // --- New markers ------------------------------------------------------------------------
    void AddNewTag(const Notification& notification);
    void AddNewTagForType(int32_t type);
    void RemoveNewTagForIndex(unsigned index);
    // Whether the tab shows the marker.
    bool hasNewTagAtIndex(unsigned index);

private:
    std::shared_ptr<CInfoTabViewController> me();
    void clearCurrentNewTag();
    void releasePages();

    std::shared_ptr<CTabViewBrowser> m_tabViewBrowser;
    std::vector<std::shared_ptr<CTabItem>> m_arTabItems;
    std::map<unsigned, std::shared_ptr<CInfoBaseViewController>> m_dicVcl;
    std::shared_ptr<CPopupMenuView> m_rightPopupMenu;
    bool m_bViewAppear = false;
    bool m_observing = false;
};
