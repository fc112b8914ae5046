#pragma once
// The first tab: the enterprise's affairs (forms) as a wall of tiles, one group at a time. A
// group whose first entry is an affair shows as tiles (icon, colour, up to two figures and a
// badge of new pushed affairs); a group of child groups shows as a fold list, one section per
// child group. A drop-down in the navigation bar switches groups, "更新" downloads the new
// and changed forms, a pull fetches the catalogue again, and a tap opens the form in the
// affair browser (or the map, or the information tab, for the two special keys).
//
// Everything here runs on the main thread; the loads run on the data manager's worker and
// answer on the main queue, and a badge notification posted on another thread is carried
// to the main thread before it touches a tile.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CAffairDataManager.h"
#include "CDropDownButton.h"
#include "CFoldList.h"
#include "CPopupView.h"
#include "CTileWallViewController.h"
#include "NotificationCenter.h"

class CAffairListViewController : public CTileWallViewController,
                                  public CPopupMenuViewDelegate,
                                  public CDropdownTipButtonDelegate,
                                  public CFoldListDelegate {
public:
    static constexpr int32_t kViewId = 50000;
    static constexpr int32_t kTabViewId = 40000;
    static constexpr int32_t kMapViewId = 460000;
    static constexpr int32_t kAffairBrowserId = 103439421;
    static constexpr double kStatisticDelay = 0.5;
    static constexpr const char* kTitle = "应用";
    static constexpr const char* kUpdateButton = "更新";
    static constexpr const char* kLoadingText = "目录加载中";
    static constexpr const char* kListDownloadText = "目录下载中";
    static constexpr const char* kFormDownloadText = "表单下载中";
    static constexpr const char* kFormProgressFormat = "已更新%d个表单，共需更新%d个";
    static constexpr const char* kInfoKey = "qzinfo";
    static constexpr const char* kMapKey = "qzmapview";
    static constexpr const char* kSelectedCellImage = "tbv_sectionheadbg.png";
    static constexpr CGFloat kDropdownWidth = 120;
    static constexpr CGFloat kDropdownHeight = 30;

    // Shows the tab view's tab at an index (the information tab is index 1).
    using TabSwitch = std::function<void(size_t index)>;
    // Registers the screen under its class name for the tab view's factory, once per process,
    // with the way to reach the tab view's tabs.
    static void registerScreenClass(TabSwitch tabSwitch = nullptr);

    CAffairListViewController(CGRect frame, ParamPtr param);
    ~CAffairListViewController() override;
    std::string className() const override { return "CAffairListViewController"; }

    void viewDidLoad() override;

    // --- Loads ------------------------------------------------------------------------------
    void loadData();
    void downloadAffairList();
    void downloadAffairs();
    void barRightBtnClick(Object* sender) override;

    // --- What is shown ----------------------------------------------------------------------
    void updateView();
    void updateViewToGroup(unsigned group);
    void updateViewToTitleViewAtGroup(unsigned group);

    // --- Tile wall --------------------------------------------------------------------------
    unsigned numberOfTilesInTileWallView(CTileWallView& wall) override;
    std::shared_ptr<CTileView> tileWallViewTileAtIndex(CTileWallView& wall,
                                                       unsigned index) override;
    void tileWallViewDidSelectedTileAtIndex(CTileWallView& wall, unsigned index) override;
    void tileWallViewStartRefreshing(CTileWallView& wall) override;

    // --- Fold list, drop-down, menu -------------------------------------------------------
    void PullRefreshFoldList() override;
    void FoldListAttrsDidSelectRowAtIndexPath(CFoldList& list, const Dictionary& attrs,
                                              const NSIndexPath& indexPath) override;
    void dropdownTipButtonClick(CDropdownTipButton& button) override;
    void popupMenuViewDidSelectTitleAtIndex(CPopupMenuView& menu, unsigned row) override;

    // --- New-affair badges --------------------------------------------------------------------
    void reciveNewAffairTag(const Notification& notification);

    // --- Appearing --------------------------------------------------------------------------
    void viewControllerDidMoveLeftToCenter() override;
    void viewControllerDidTapReAppear() override;

    // --- Fields -----------------------------------------------------------------------------
    std::vector<std::shared_ptr<CTileView>>& allTileView() { return m_allTileView; }
    const std::shared_ptr<CAffairDataManager>& dataManager() const { return m_dataManager; }
    const std::shared_ptr<CDropdownTipButton>& affairGroupTipBtn();
    const std::shared_ptr<CPopupMenuView>& affairGroupMenu();
    unsigned curMenuIndex() const { return m_curMenuIndex; }
    const std::shared_ptr<CFoldList>& foldList();

private:
    std::shared_ptr<CAffairListViewController> me();
    CGRect contentFrame();
    // The statistics of the group, each report given to the tile at its index when the tiles
    // still show that group.
    void refreshStatistics(unsigned group);
    void openAffair(const CWorkflowObj& workflow);
    void showBadge(const std::string& affairId, int64_t count);
    static std::string badgeText(int64_t count);
    static std::string tileTitle(const std::string& title);

    std::vector<std::shared_ptr<CTileView>> m_allTileView;
    std::shared_ptr<CAffairDataManager> m_dataManager;
    std::shared_ptr<CDropdownTipButton> m_affairGroupTipBtn;
    std::shared_ptr<CPopupMenuView> m_affairGroupMenu;
    unsigned m_curMenuIndex = 0;
    std::shared_ptr<CFoldList> m_foldList;
    // Counts the rebuilds of the tiles, so late statistics never reach another group's tiles.
    uint64_t m_tileGeneration = 0;
    bool m_showingTiles = false;
    bool m_observing = false;
};
