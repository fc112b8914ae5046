#pragma once
// The base of every map screen: one map over the whole screen, the "我的位置" marker with
// its locate button, the panel sliding up for a selected point, the pin a long press drops,
// favourites on the map, and the route flow (plan editor and plan list sliding in, the chosen
// plan drawn with its header and swipeable pages, back to the editor or out).
//
// Subclasses show the panel from their selection callback and build the route plans; the
// base is never used alone. Positioning, address and route answers hold the screen weakly:
// those that arrive after it went away, or after the search they belong to ended, change
// nothing. Everything runs on the main thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CAnnotationDetailView.h"
#include "CCollectedAnnotation.h"
#include "CMapData.h"
#include "CMapRoutePlanData.h"
#include "CPositioningHelper.h"
#include "CRouteResultDetailGroupView.h"
#include "CRouteResultHeadView.h"
#include "CRouteSearchView.h"
#include "CTolvaMapUserLocationButton.h"
#include "CTolvaMapView.h"
#include "CViewBaseViewController.h"

// What the screen is doing, `operationType`.
enum MapOperationType : int32_t {
    MapOperationTypeBrowse = 0,       // a long press drops a pin
    MapOperationTypeRouteSearch = 1,  // a route is searched or shown
    MapOperationTypePosition = 3,     // the form's position screen
};

inline constexpr const char* kMapAnnotationSelectOutside = "kMapAnnotationSelectOutside";

class CTolvaMapViewController : public CViewBaseViewController,
                                public CRoutePlanEditViewDelegate,
                                public CRouteResultViewDelegate,
                                public CRouteResultHeadViewDelegate,
                                public CRouteResultDetailGroupViewDelegate,
                                public CRouteSearchViewDelegate,
                                public CTolvaMapViewDelegate,
                                public CAnnotationDetailViewDelegate,
                                public CPositioningHelperDelegate {
public:
    static constexpr double kPanelDuration = 0.25;
    static constexpr double kSelectDelay = 0.5;
    static constexpr CGFloat kLocateButtonSize = 40;
    static constexpr double kStateBarAlpha = 0.95;

    using LocateComplete = std::function<void(bool success, const CLLocationCoordinate2D& coord,
                                              const NSErrorPtr& error)>;
    using Finished = std::function<void(bool finished)>;
    using CollectComplete =
        std::function<void(bool success, const std::shared_ptr<CCollectedAnnotation>& annotation)>;

    CTolvaMapViewController(CGRect frame, ParamPtr param);
    ~CTolvaMapViewController() override;
    std::string className() const override { return "CTolvaMapViewController"; }

    // --- Life cycle ---------------------------------------------------------------------
    void viewDidLoad() override;
    // The map back into the view tree (lowest subview), appearing, this screen its delegate.
    virtual void viewAppear();
    // The map stops drawing and leaves the view tree.
    virtual void viewDisappear();
    void viewControllerDidTapDisappear() override;
    void viewControllerDidTapReAppear() override;
    void viewControllerWillMoveLeftToCenter() override;
    void viewControllerWillMoveCenterToLeft() override;

    // --- Fields -------------------------------------------------------------------------
    // Made on first use over the screen's bounds.
    const std::shared_ptr<CTolvaMapView>& mapView();
    const std::shared_ptr<CTolvaMapAnnotation>& userLocationAnnotation() const {
        return m_userLocationAnnotation;
    }
    bool showUserLoactionBtn() const { return m_showUserLoactionBtn; }
    void setShowUserLoactionBtn(bool show);
    const std::shared_ptr<CTolvaMapUserLocationButton>& userLoactionBtn();
    const std::shared_ptr<CAnnotationDetailView>& curCallOutView() const {
        return m_curCallOutView;
    }
    const std::shared_ptr<CMapData>& mapData() const { return m_mapData; }
    int32_t operationType() const { return m_operationType; }
    void setOperationType(int32_t type) { m_operationType = type; }
    const std::shared_ptr<CMapRoutePlanData>& routePlanData() const { return m_routePlanData; }
    int32_t defSearchType() const { return m_defSearchType; }
    void setDefSearchType(int32_t type) { m_defSearchType = type; }
    const std::shared_ptr<CRouteSearchView>& routeSearchView() const { return m_routeSearchView; }
    const std::shared_ptr<CRouteResultHeadView>& routeResultHeadView() const {
        return m_routeResultHeadView;
    }
    const std::shared_ptr<CRouteResultDetailGroupView>& routeResultDetailGroupView() const {
        return m_routeResultDetailGroupView;
    }
    const std::shared_ptr<UIView>& stateBarBgView() const { return m_stateBarBgView; }

    // --- User location ------------------------------------------------------------------
    // One position; on success the marker stands there (and the map centres on it when
    // asked). The block hears the positioning result unchanged.
    void showUserLocation(bool move, LocateComplete complete);
    void hideUserLocation();
    void userLocationBtnClicked();

    // --- Callout panel ------------------------------------------------------------------
    void addCallOutViewForAnnotation(const std::shared_ptr<CTolvaMapAnnotation>& annotation);
    void removeCallOutView();
    void updateCallOutViewWithAnnotation(const std::shared_ptr<CTolvaMapAnnotation>& annotation);

    // --- Bars ---------------------------------------------------------------------------
    void hideNavbarComplete(Finished complete);
    void showNavbarComplete(Finished complete);
    // From system 7 only.
    void showStateBarBgWithColor(std::shared_ptr<UIColor> color, double alpha);
    void hideStateBarBg();

    // --- Favourites (of the current enterprise) -------------------------------------------
    void showAllCollectedAnnotation(bool reload);
    void hideAllCollectedAnnotation();
    const std::vector<std::shared_ptr<CCollectedAnnotation>>& allCollectedAnnotations();
    void collectAnnotation(const std::shared_ptr<CTolvaMapAnnotation>& annotation,
                           CollectComplete complete);
    void cancelCollectAnnotation(const std::shared_ptr<CCollectedAnnotation>& annotation,
                                 CollectComplete complete);
    bool hasCollectedAnnotations() const { return m_hasCollected; }

    // --- Route search -------------------------------------------------------------------
    void beginSearchRouteWithData(const std::shared_ptr<CMapRoutePlanData>& plan);
    virtual void endSearchRoute();
    void hideResultDetailViewsComplete(Finished complete);
    void routePlanEditViewSearchWithPlan(CRoutePlanEditView& view,
                                         const std::shared_ptr<CMapRoutePlanData>& plan) override;
    void routePlanEditViewSearchCancel(CRoutePlanEditView& view) override;
    void routePlanDataUpdateComplete(const std::shared_ptr<CMapRoutePlanData>& plan, bool success);
    void routeResultViewPickUpPlanAtIndex(CRouteResultView& view, uint32_t index) override;
    void routeResultHeadViewBodyClicked(CRouteResultHeadView& view) override;
    void routeResultHeadViewCancelButonClicked(CRouteResultHeadView& view) override;
    void routeResultDetailGroupViewDidLoadResultAtIndex(CRouteResultDetailGroupView& view,
                                                        uint32_t index) override;
    void routeResultDetailGroupViewDidChangeFoldState(CRouteResultDetailGroupView& view,
                                                      bool folded) override;

    // --- Hooks --------------------------------------------------------------------------
    virtual bool needSearchAroundStore() { return false; }
    virtual void mapAnnotationSelectOutside(const Notification& notification);

    // --- Map callbacks ------------------------------------------------------------------
    std::shared_ptr<MapAnnotationView> mapViewViewForAnnotation(
        MapView& mapView, const std::shared_ptr<MapAnnotation>& annotation) override;
    std::shared_ptr<MapOverlayView> mapViewViewForOverlay(
        MapView& mapView, const std::shared_ptr<MapOverlay>& overlay) override;
    void mapViewDidSelectAnnotationView(MapView&, MapAnnotationView&) override {}
    void mapViewDidDeselectAnnotationView(MapView&, MapAnnotationView&) override {}
    void mapViewClickedBlankAtCoordinate(MapView&, const CLLocationCoordinate2D&) override {}
    // Drops a pin while browsing.
    void mapViewLongPressAtCoordinate(MapView& mapView,
                                      const CLLocationCoordinate2D& coordinate) override;
    // Zooms in around the point: it becomes the centre and both spans halve.
    void mapViewDoubleClickAtCoordinate(MapView& mapView,
                                        const CLLocationCoordinate2D& coordinate) override;

    // The overlay styles of the map screens (circle, polyline, polygon; none for others).
    static std::shared_ptr<MapOverlayView> overlayViewFor(
        const std::shared_ptr<MapOverlay>& overlay);
    // Where content starts below the status bar: 20 from system 7, else 0.
    static CGFloat statusBarTop();

protected:
    std::shared_ptr<CTolvaMapViewController> selfMap();
    // Moves a view vertically by the distance (when it exists).
    static void moveViewBy(const std::shared_ptr<UIView>& view, CGFloat dy);
    int32_t enterpriseNumber() const;

    std::shared_ptr<CTolvaMapView> m_mapView;
    std::shared_ptr<UIView> m_stateBarBgView;
    std::shared_ptr<CTolvaMapAnnotation> m_userLocationAnnotation;
    bool m_showUserLoactionBtn = false;
    std::shared_ptr<CTolvaMapUserLocationButton> m_userLoactionBtn;
    std::shared_ptr<CAnnotationDetailView> m_curCallOutView;
    std::shared_ptr<CMapData> m_mapData;
    int32_t m_operationType = MapOperationTypeBrowse;
    std::shared_ptr<CMapRoutePlanData> m_routePlanData;
    int32_t m_defSearchType = RouteSearchTypeDriving;
    std::shared_ptr<CRouteSearchView> m_routeSearchView;
    std::shared_ptr<CRouteResultHeadView> m_routeResultHeadView;
    std::shared_ptr<CRouteResultDetailGroupView> m_routeResultDetailGroupView;
    std::vector<std::shared_ptr<CCollectedAnnotation>> m_arCollectedAnnotations;
    bool m_hasCollected = false;
};
