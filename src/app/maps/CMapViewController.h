#pragma once
// The main map screen (view id 460000 as a tab and from an affair tile, 20364654 when a form
// sends its page to the map): the favourites, the user's position and the pins of the map
// affairs on one map, a drop-down to switch between affairs, the tool box to list the pins
// and to search a range affair by area, callouts with address lookup, the form of a pin and
// "到这里去", and a menu ("菜单") leading to the favourites and the map settings.

#include <memory>
#include <optional>
#include <string>

#include "CDropDownButton.h"
#include "CMapAffairHeadView.h"
#include "CMapAffairManager.h"
#include "CPopupView.h"
#include "CTolvaMapViewController.h"
#include "FavoriteAnnotationObj.h"

class CMapViewController : public CTolvaMapViewController,
                           public CPopupMenuViewDelegate,
                           public CDropdownTipButtonDelegate,
                           public CMapAffairHeadViewDelegate {
public:
    static constexpr int32_t kViewId = 460000;
    static constexpr int32_t kFormMapViewId = 20364654;
    static constexpr int32_t kAffairMenuViewId = 600000;
    static constexpr int32_t kAffairBrowserViewId = 103439421;
    static constexpr int32_t kFavouritesViewId = 510000;
    static constexpr int32_t kFavouriteEditViewId = 540000;
    static constexpr int32_t kSettingsViewId = 570000;
    static constexpr uint32_t kDefaultSearchRadius = 2000;
    static constexpr CGFloat kToolBoxRouteShift = 100;
    static constexpr const char* kLoadingText = "数据获取中...";
    static constexpr const char* kSearchingText = "数据查询中...";
    static constexpr const char* kSearchFailed = "查询失败";

    CMapViewController(CGRect frame, ParamPtr param);
    ~CMapViewController() override;
    std::string className() const override { return "CMapViewController"; }

    void viewDidLoad() override;
    void barLeftBtnClick(Object* sender) override;
    void barRightBtnClick(Object* sender) override;
    void switchViewNext(int32_t vclId, const ParamPtr& param) override;

    // --- Map affairs ------------------------------------------------------------------------
    void updateAffairAnnotation();
    void switchToAffairIndex(uint32_t index);
    std::shared_ptr<CMapAffairData> curAffairData() const;
    void searchWithCenterCoord(const CLLocationCoordinate2D& centre, uint32_t radius);
    void searchDefaultArea();
    // The radius the search button uses: from the visible region's centre to the left edge
    // at half height, in metres.
    uint32_t visibleSearchRadius();

    void dropdownTipButtonClick(CDropdownTipButton& button) override;
    void popupMenuViewDidSelectTitleAtIndex(CPopupMenuView& menu, unsigned row) override;
    void mapAffairHeadViewListBtnClicked(CMapAffairHeadView& view) override;
    void mapAffairHeadViewSearchBtnClicked(CMapAffairHeadView& view) override;
    void mapAffairHeadViewCancelBtnClicked(CMapAffairHeadView& view) override;

    // --- Favourites and selection -------------------------------------------------------
    void mapAnnotationSelectOutside(const Notification& notification) override;
    void collectionDataDelete(const Notification& notification);
    void collectionDataUpdate(const Notification& notification);
    void mapViewClickedBlankAtCoordinate(MapView& mapView,
                                         const CLLocationCoordinate2D& coordinate) override;
    void mapViewDidSelectAnnotationView(MapView& mapView, MapAnnotationView& view) override;
    void mapViewDidDeselectAnnotationView(MapView& mapView, MapAnnotationView& view) override;
    void mapViewDidUpdateUserLocation(MapView& mapView,
                                      const CLLocationCoordinate2D& coordinate) override;
    void annotationDetailViewTitleClicked(CAnnotationDetailView& view) override;
    void annotationDetailViewSearchRouteWithType(CAnnotationDetailView& view,
                                                 int32_t type) override;
    void endSearchRoute() override;

    const std::shared_ptr<CMapAffairManager>& mapAffairManager() const {
        return m_mapAffairManager;
    }
    uint32_t curAffairIndex() const { return m_curAffairIndex; }
    const std::shared_ptr<CDropdownTipButton>& titleMenuBtn() const { return m_titleMenuBtn; }
    const std::shared_ptr<CPopupMenuView>& titleMenu() const { return m_titleMenu; }
    const std::shared_ptr<CPopupMenuView>& rightMenu() const { return m_rightMenu; }
    const std::shared_ptr<CMapAffairHeadView>& affairHeadView() const { return m_affairHeadView; }
    const std::shared_ptr<CTolvaMapAnnotation>& insertedFakeAnnotation() const {
        return m_insertedFakeAnnotation;
    }
    bool affairsLoaded() const { return m_affairsLoaded; }

    // The favourite pin on the map whose record has the id; none.
    std::shared_ptr<CCollectedAnnotation> collectedAnnotationWithId(const _GUID& id);

private:
    std::shared_ptr<CMapViewController> me();
    void removeAffairFromMap(const std::shared_ptr<CMapAffairData>& affair);
    void addAffairToMap(const std::shared_ptr<CMapAffairData>& affair, bool withCircle);
    void removeFakeAnnotation();
    void centreIfCovered(const std::shared_ptr<CTolvaMapAnnotation>& annotation);

    std::shared_ptr<CMapAffairManager> m_mapAffairManager;
    uint32_t m_curAffairIndex = 0;
    std::shared_ptr<CDropdownTipButton> m_titleMenuBtn;
    std::shared_ptr<CPopupMenuView> m_titleMenu;
    std::shared_ptr<CPopupMenuView> m_rightMenu;
    std::shared_ptr<CMapAffairHeadView> m_affairHeadView;
    std::shared_ptr<CTolvaMapAnnotation> m_insertedFakeAnnotation;
    std::shared_ptr<CTolvaMapAnnotation> m_beforSearchSelAnnotation;
    std::optional<MapCoordinateRegion> m_beforSearchMapRegion;
    bool m_affairsLoaded = false;
    std::vector<std::shared_ptr<NotificationToken>> m_appTokens;
};
