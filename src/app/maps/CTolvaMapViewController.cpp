/*
 * Drives the map screen. It owns the CTolvaMapView, a lazily made locate button, the bottom
 * callout panel for a selected annotation, the favourites cache, and the route-search flow with
 * its search panel, result header and result pages. It serves as delegate for the map and for each
 * of those panels, so most entry points are callbacks. Asynchronous positioning, database and
 * route-search results are applied to the controller only if it still exists. viewAppear attaches
 * the map and makes the controller its delegate, and viewDisappear undoes that, following the
 * container's slide and tap transitions. Panels laid over the map adjust curEdgeInsets, so later
 * fitting keeps markers clear of them.
 */
#include "CTolvaMapViewController.h"

#include <algorithm>

#include "CContext.h"
#include "CCustomNavigationBar.h"
#include "CDispatchHelpers.h"
#include "CMapFavorriteDBOperation.h"
#include "UIApplication.h"
#include "UIColor.h"
#include "UIDevice.h"

namespace {

// The status bar lies over the screen's content from system 7 on.
bool tolvaMapFromSystemSeven() {
    // Means major version 7 or later. All the status-bar handling below is skipped before that.
    return UIDevice::currentDevice()->systemMajorVersion() >= 7;
}

}  // namespace

CTolvaMapViewController::CTolvaMapViewController(CGRect frame, ParamPtr param)
    : CViewBaseViewController(frame, std::move(param)) {
    // Declares the map delegate callbacks this controller answers. mapViewDoubleClickAtCoordinate
    // checks this set before forwarding a region change.
    MapViewDelegate::setResponds(
        {MapViewDelegateOp::ViewForAnnotation, MapViewDelegateOp::ViewForOverlay,
         MapViewDelegateOp::DidSelectAnnotationView, MapViewDelegateOp::DidDeselectAnnotationView,
         MapViewDelegateOp::LongPress, MapViewDelegateOp::ClickedBlank,
         MapViewDelegateOp::DoubleClick});
}

CTolvaMapViewController::~CTolvaMapViewController() {
    // Removes the observer, cancels the route search and address lookup still pending, and empties
    // the map's delegate before detaching the map.
    NotificationCenter::defaultCenter().removeObserver(this);
    if (m_routePlanData) m_routePlanData->cancelUpdateRoutePlan();
    if (m_mapData && m_mapData->insertedAnnotation())
        m_mapData->insertedAnnotation()->cancelUpdateAddr();
    if (m_mapView) {
        m_mapView->setTolvaDelegate({});
        m_mapView->removeFromSuperview();
    }
}

std::shared_ptr<CTolvaMapViewController> CTolvaMapViewController::selfMap() {
    // self() gives the base controller pointer. The static cast holds because this object is a
    // CTolvaMapViewController.
    return std::static_pointer_cast<CTolvaMapViewController>(self());
}

CGFloat CTolvaMapViewController::statusBarTop() {
    // 20 pt is reserved for the status bar only on systems where it overlaps the content.
    return tolvaMapFromSystemSeven() ? 20 : 0;
}

void CTolvaMapViewController::moveViewBy(const std::shared_ptr<UIView>& view, CGFloat dy) {
    // Null views are skipped, so callers can pass an absent button or panel straight in.
    if (!view) return;
    CGRect f = view->frame();
    f.origin.y += dy;
    view->setFrame(f);
}

int32_t CTolvaMapViewController::enterpriseNumber() const {
    auto context = CContext::GetContext();
    // Without a context, the enterprise number is 0.
    return context ? context->m_nEnterprisenumber() : 0;
}

// --- Life cycle ------------------------------------------------------------------------------

void CTolvaMapViewController::viewDidLoad() {
    CViewBaseViewController::viewDidLoad();
    // viewAppear runs before m_mapData is created, so it must not depend on m_mapData.
    viewAppear();
    m_mapData = std::make_shared<CMapData>();
    // The observer captures a weak pointer, so a notification arriving after the controller is
    // released does nothing.
    std::weak_ptr<CTolvaMapViewController> weak = selfMap();
    NotificationCenter::defaultCenter().addObserver(
        this,
        [weak](const Notification& n) {
            if (auto self = weak.lock()) self->mapAnnotationSelectOutside(n);
        },
        kMapAnnotationSelectOutside);
}

const std::shared_ptr<CTolvaMapView>& CTolvaMapViewController::mapView() {
    if (!m_mapView) {
        // Created on first use from the root view's bounds and resized along with it. The
        // destructor and viewDisappear use m_mapView directly so they never create one.
        m_mapView = std::make_shared<CTolvaMapView>(view()->bounds());
        m_mapView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                       UIViewAutoresizingFlexibleHeight);
    }
    return m_mapView;
}

void CTolvaMapViewController::viewAppear() {
    auto map = mapView();
    // Index 0 keeps the map beneath every other subview. The superview check stops repeated
    // appearances from inserting it twice.
    if (map->superview() != view().get()) view()->insertSubview(map, 0);
    map->viewWillAppear();
    // The delegate is set again on each appearance because viewDisappear clears it.
    map->setTolvaDelegate(std::static_pointer_cast<CTolvaMapViewDelegate>(selfMap()));
}

void CTolvaMapViewController::viewDisappear() {
    if (!m_mapView) return;
    m_mapView->viewWillDisappear();
    // While the screen is away, no map callbacks reach the controller until viewAppear restores
    // the delegate.
    m_mapView->setTolvaDelegate({});
    m_mapView->removeFromSuperview();
}

void CTolvaMapViewController::viewControllerDidTapDisappear() {
    CViewBaseViewController::viewControllerDidTapDisappear();
    viewDisappear();
}

void CTolvaMapViewController::viewControllerDidTapReAppear() {
    CViewBaseViewController::viewControllerDidTapReAppear();
    viewAppear();
}

void CTolvaMapViewController::viewControllerWillMoveLeftToCenter() {
    CViewBaseViewController::viewControllerWillMoveLeftToCenter();
    viewAppear();
}

void CTolvaMapViewController::viewControllerWillMoveCenterToLeft() {
    CViewBaseViewController::viewControllerWillMoveCenterToLeft();
    viewDisappear();
}

// --- User location ---------------------------------------------------------------------------

void CTolvaMapViewController::showUserLocation(bool move, LocateComplete complete) {
    if (!m_userLocationAnnotation) {
        m_userLocationAnnotation = std::make_shared<CTolvaMapAnnotation>();
        m_userLocationAnnotation->setType(MapAnnotationTypeMyPosition);
        m_userLocationAnnotation->setAliasName("我的位置");
    }
    // The button shows its spinner until the callback below turns it off, on success or failure.
    userLoactionBtn()->setLocating(true);
    auto me = selfMap();
    std::weak_ptr<CTolvaMapViewController> weak = me;
    CPositioningHelper::getCoordWithReceiver(
        std::static_pointer_cast<CPositioningHelperDelegate>(me),
        [weak, move, complete = std::move(complete)](
            bool success, const CLLocationCoordinate2D& coord, const NSErrorPtr& error) {
            auto self = weak.lock();
            // If the controller has been released, the result is dropped and complete is not
            // called.
            if (!self) return;
            self->userLoactionBtn()->setLocating(false);
            if (success) {
                // The map keeps no fix of its own unless it shows the user's position.
                const auto& map = self->mapView();
                // A position the map holds itself is preferred over the helper's coordinate, but
                // complete still receives the helper's coordinate.
                const CLLocationCoordinate2D at = map->showsUserLocation() && map->hasUserLocation()
                                                      ? map->userLocation()
                                                      : coord;
                self->m_userLocationAnnotation->setCoordinate(at);
                const auto& all = map->annotations();
                const std::shared_ptr<MapAnnotation> marker = self->m_userLocationAnnotation;
                // The marker is added only once, so repeated locates move the existing marker
                // instead of duplicating it.
                if (std::find(all.begin(), all.end(), marker) == all.end())
                    map->addAnnotation(marker);
                if (move) map->adjustVisibleAreaWithCoordine(at, true);
            }
            // complete also runs on failure, with success false and the helper's error.
            if (complete) complete(success, coord, error);
        });
}

void CTolvaMapViewController::hideUserLocation() {
    if (m_userLocationAnnotation && m_mapView)
        m_mapView->removeAnnotation(m_userLocationAnnotation);
}

void CTolvaMapViewController::userLocationBtnClicked() {
    // Passes an empty completion; the locate still recentres the map because move is true.
    showUserLocation(true, [](bool, const CLLocationCoordinate2D&, const NSErrorPtr&) {});
}

const std::shared_ptr<CTolvaMapUserLocationButton>& CTolvaMapViewController::userLoactionBtn() {
    if (!m_userLoactionBtn) {
        const CGRect b = view()->bounds();
        // Placed 50 pt in from the bottom-right corner. The flexible left and top margins keep it
        // there as the view resizes.
        m_userLoactionBtn = std::make_shared<CTolvaMapUserLocationButton>(CGRectMake(
            b.size.width - 50, b.size.height - 50, kLocateButtonSize, kLocateButtonSize));
        m_userLoactionBtn->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin |
                                               UIViewAutoresizingFlexibleTopMargin);
        m_userLoactionBtn->setAccessibilityLabel("定位");
        m_userLoactionBtn->userLocationButton()->setAccessibilityLabel("定位");
        // The action captures the raw this pointer. keep holds a strong reference for the length
        // of the handler.
        m_userLoactionBtn->addTarget(this,
                                     UIControlAction{"userLocationBtnClicked:",
                                                     [this](UIControl&, UIEvent*) {
                                                         auto keep = self();
                                                         userLocationBtnClicked();
                                                     }},
                                     UIControlEventTouchUpInside);
    }
    return m_userLoactionBtn;
}

void CTolvaMapViewController::setShowUserLoactionBtn(bool show) {
    m_showUserLoactionBtn = show;
    // The button is created even when hiding, so userLoactionBtn exists afterwards either way.
    auto button = userLoactionBtn();
    if (show) {
        // The button goes directly above the map when the map is attached, and otherwise to the
        // bottom of the stack.
        if (m_mapView && m_mapView->superview() == view().get())
            view()->insertSubviewAbove(button, m_mapView.get());
        else
            view()->insertSubview(button, 0);
    } else {
        button->removeFromSuperview();
    }
}

// --- Callout panel ----------------------------------------------------------------------------

void CTolvaMapViewController::addCallOutViewForAnnotation(
    const std::shared_ptr<CTolvaMapAnnotation>& annotation) {
    if (!annotation) return;
    // Only one panel is shown at a time, so an existing one slides away first.
    if (m_curCallOutView) removeCallOutView();
    const CGRect b = view()->bounds();
    // The panel starts just below the bottom edge. The height read from its frame after setup, not
    // the 10 given here, drives the slide.
    auto panel = std::make_shared<CAnnotationDetailView>(
        CGRectMake(0, b.size.height, b.size.width, 10), annotation->aliasName(),
        annotation->address(), annotation->detailTitle(), annotation->extraTexts());
    // Route search is offered only when the annotation's callout operations include the route bit.
    panel->setBRouteSearchEnable((annotation->callOutOperation() & CallOutOperationRoute) != 0);
    panel->setDelegate(std::static_pointer_cast<CAnnotationDetailViewDelegate>(selfMap()));
    panel->setAlpha(0);
    m_curCallOutView = panel;
    // Runs before the panel is shown, so it opens with either the address or the searching state.
    updateCallOutViewWithAnnotation(annotation);
    view()->addSubview(panel);
    const CGFloat height = panel->frame().size.height;
    // The locate button rises with the panel only while the button is being shown.
    auto button = m_showUserLoactionBtn ? m_userLoactionBtn : nullptr;
    std::weak_ptr<UIView> weakPanel = panel;
    std::weak_ptr<UIView> weakButton = button;
    UIView::animateWithDuration(kPanelDuration, [weakPanel, weakButton, height] {
        if (auto p = weakPanel.lock()) {
            p->setAlpha(1);
            // The panel rises one point less than its height. Example: with a 480 pt view and a
            // 120 pt panel, it ends at y = 361, with its last point below the edge, while the
            // button rises the full 120 pt.
            moveViewBy(p, -(height - 1));
        }
        moveViewBy(weakButton.lock(), -height);
    });
}

void CTolvaMapViewController::removeCallOutView() {
    // Moving the panel out of the member first lets a new panel be added while this one is still
    // animating away.
    auto panel = std::move(m_curCallOutView);
    m_curCallOutView.reset();
    if (!panel) return;
    // Taps on the departing panel are turned off while it leaves.
    panel->setUserInteractionEnabled(false);
    const CGFloat height = panel->frame().size.height;
    const CGFloat bottom = view()->bounds().size.height;
    auto button = m_showUserLoactionBtn ? m_userLoactionBtn : nullptr;
    std::weak_ptr<UIView> weakButton = button;
    UIView::animateWithDuration(
        kPanelDuration,
        [panel, weakButton, height, bottom] {
            panel->setAlpha(0);
            CGRect f = panel->frame();
            f.origin.y = bottom;
            panel->setFrame(f);
            // Moves the button back down by the same height it rose.
            moveViewBy(weakButton.lock(), height);
        },
        [panel](bool) { panel->removeFromSuperview(); });
}

void CTolvaMapViewController::updateCallOutViewWithAnnotation(
    const std::shared_ptr<CTolvaMapAnnotation>& annotation) {
    if (!m_curCallOutView || !annotation) return;
    // While an address lookup runs, only the searching state is shown. The address is written only
    // once searching is false.
    if (annotation->searchingAddr()) {
        m_curCallOutView->setBSearchingAddr(true);
        return;
    }
    m_curCallOutView->setBSearchingAddr(false);
    m_curCallOutView->updateAddress(annotation->address());
}

// --- Bars ------------------------------------------------------------------------------------

void CTolvaMapViewController::hideNavbarComplete(Finished complete) {
    // Without a navigation bar, complete is called at once with true and the insets stay as they
    // are.
    auto bar = navBar();
    if (!bar) {
        if (complete) complete(true);
        return;
    }
    // The bar moves by its height plus 20 pt for the status bar. The top inset shrinks by the same
    // amount, so fitting may use the freed space. Example: a 44 pt bar moves 64 pt.
    const CGFloat distance = bar->frame().size.height + 20;
    UIEdgeInsets insets = mapView()->curEdgeInsets();
    insets.top -= distance;
    mapView()->setCurEdgeInsets(insets);
    std::shared_ptr<UIView> barView = bar;
    UIView::animateWithDuration(
        kPanelDuration, [barView, distance] { moveViewBy(barView, -distance); },
        [complete = std::move(complete)](bool finished) {
            if (complete) complete(finished);
        });
}

void CTolvaMapViewController::showNavbarComplete(Finished complete) {
    // This mirrors hideNavbarComplete. Both change the top inset relative to its current value, so
    // calls should come in pairs.
    auto bar = navBar();
    if (!bar) {
        if (complete) complete(true);
        return;
    }
    const CGFloat distance = bar->frame().size.height + 20;
    UIEdgeInsets insets = mapView()->curEdgeInsets();
    insets.top += distance;
    mapView()->setCurEdgeInsets(insets);
    std::shared_ptr<UIView> barView = bar;
    UIView::animateWithDuration(
        kPanelDuration, [barView, distance] { moveViewBy(barView, distance); },
        [complete = std::move(complete)](bool finished) {
            if (complete) complete(finished);
        });
}

void CTolvaMapViewController::showStateBarBgWithColor(std::shared_ptr<UIColor> color,
                                                      double alpha) {
    // Before system 7 no strip is drawn, because the status bar does not cover the view there.
    if (!tolvaMapFromSystemSeven()) return;
    if (!m_stateBarBgView) {
        CGRect frame = UIApplication::sharedApplication()->statusBarFrame();
        // A status-bar frame of zero height falls back to a 20 pt strip across the view.
        if (frame.size.height <= 0) frame = CGRectMake(0, 0, view()->bounds().size.width, 20);
        m_stateBarBgView = std::make_shared<UIView>(frame);
    }
    m_stateBarBgView->setBackgroundColor(std::move(color));
    // A newly added strip starts at alpha 0 so it fades in. A strip that is already shown animates
    // from its current alpha.
    if (m_stateBarBgView->superview() != view().get()) {
        m_stateBarBgView->setAlpha(0);
        view()->addSubview(m_stateBarBgView);
    }
    auto strip = m_stateBarBgView;
    UIView::animateWithDuration(kPanelDuration, [strip, alpha] { strip->setAlpha(alpha); });
}

void CTolvaMapViewController::hideStateBarBg() {
    // The strip is removed only at the end of the fade, and only if nothing raised its alpha
    // meanwhile.
    if (!tolvaMapFromSystemSeven() || !m_stateBarBgView) return;
    auto strip = m_stateBarBgView;
    UIView::animateWithDuration(
        kPanelDuration, [strip] { strip->setAlpha(0); },
        [strip](bool) {
            // Shown again meanwhile: it stays.
            if (strip->alpha() <= 0) strip->removeFromSuperview();
        });
}

// --- Favourites --------------------------------------------------------------------------------

void CTolvaMapViewController::showAllCollectedAnnotation(bool reload) {
    auto map = mapView();
    // Once loaded, a call without reload re-adds the cached favourites without touching the
    // database.
    if (!reload && m_hasCollected) {
        map->addAnnotations({m_arCollectedAnnotations.begin(), m_arCollectedAnnotations.end()});
        return;
    }
    // A reload first takes the old markers off the map and empties the cache. The flag is set
    // before the database answers, so a call without reload in the meantime re-adds a cache that
    // is still empty.
    map->removeAnnotations({m_arCollectedAnnotations.begin(), m_arCollectedAnnotations.end()});
    m_arCollectedAnnotations.clear();
    m_hasCollected = true;
    std::weak_ptr<CTolvaMapViewController> weak = selfMap();
    CMapFavorriteDBOperation::getAnnotationObjsFor(
        enterpriseNumber(), [weak](bool success, std::shared_ptr<FavoriteAnnotationList> list) {
            auto self = weak.lock();
            // On failure, an empty answer or a released controller, the cache stays empty and
            // nothing is drawn.
            if (!self || !success || !list) return;
            for (const auto& obj : *list)
                self->m_arCollectedAnnotations.push_back(
                    CCollectedAnnotation::annotationWithFavObj(obj));
            self->mapView()->addAnnotations(
                {self->m_arCollectedAnnotations.begin(), self->m_arCollectedAnnotations.end()});
        });
}

void CTolvaMapViewController::hideAllCollectedAnnotation() {
    if (m_mapView)
        m_mapView->removeAnnotations(
            {m_arCollectedAnnotations.begin(), m_arCollectedAnnotations.end()});
}

const std::vector<std::shared_ptr<CCollectedAnnotation>>&
CTolvaMapViewController::allCollectedAnnotations() {
    // Loads synchronously on the first call and shares both the cache and the flag with
    // showAllCollectedAnnotation. Nothing is put on the map here.
    if (!m_hasCollected) {
        m_hasCollected = true;
        std::shared_ptr<FavoriteAnnotationList> list;
        if (CMapFavorriteDBOperation::getFavoriteAnnotations(enterpriseNumber(), list) && list)
            for (const auto& obj : *list)
                m_arCollectedAnnotations.push_back(CCollectedAnnotation::annotationWithFavObj(obj));
    }
    return m_arCollectedAnnotations;
}

void CTolvaMapViewController::collectAnnotation(
    const std::shared_ptr<CTolvaMapAnnotation>& annotation, CollectComplete complete) {
    if (!annotation) {
        if (complete) complete(false, nullptr);
        return;
    }
    // The copy made from the annotation is what gets stored and returned, not the annotation
    // passed in.
    auto collected = CCollectedAnnotation::annotationWithAnnotation(*annotation);
    std::weak_ptr<CTolvaMapViewController> weak = selfMap();
    CMapFavorriteDBOperation::insertAnnotationObj(
        collected->favObj(), enterpriseNumber(),
        [weak, collected, complete = std::move(complete)](bool inserted) {
            auto self = weak.lock();
            // complete receives the new favourite on success and null on failure, even when the
            // controller is already gone.
            if (inserted && self) self->m_arCollectedAnnotations.push_back(collected);
            if (complete) complete(inserted, inserted ? collected : nullptr);
        });
}

void CTolvaMapViewController::cancelCollectAnnotation(
    const std::shared_ptr<CCollectedAnnotation>& annotation, CollectComplete complete) {
    if (!annotation) {
        if (complete) complete(false, nullptr);
        return;
    }
    std::weak_ptr<CTolvaMapViewController> weak = selfMap();
    CMapFavorriteDBOperation::deleteAnnotationObj(
        annotation->favObj(), enterpriseNumber(),
        [weak, annotation, complete = std::move(complete)](bool deleted) {
            auto self = weak.lock();
            if (deleted && self) {
                auto& all = self->m_arCollectedAnnotations;
                // Removal compares pointers, so only that exact object leaves the cache.
                all.erase(std::remove(all.begin(), all.end(), annotation), all.end());
            }
            // complete always gets back the annotation that was passed in, whether or not it was
            // deleted.
            if (complete) complete(deleted, annotation);
        });
}

// --- Route search -----------------------------------------------------------------------------

void CTolvaMapViewController::beginSearchRouteWithData(
    const std::shared_ptr<CMapRoutePlanData>& plan) {
    if (!plan) return;
    // A previous search panel is dropped. Replacing m_routePlanData lets
    // routePlanDataUpdateComplete discard results that belong to the old plan.
    if (m_routeSearchView) m_routeSearchView->removeFromSuperview();
    m_routePlanData = plan;
    const CGRect b = view()->bounds();
    m_routeSearchView =
        std::make_shared<CRouteSearchView>(CGRectMake(0, 0, b.size.width, b.size.height), plan);
    auto me = selfMap();
    m_routeSearchView->setDelegate(std::static_pointer_cast<CRouteSearchViewDelegate>(me));
    m_routeSearchView->editView()->setDelegate(
        std::static_pointer_cast<CRoutePlanEditViewDelegate>(me));
    m_routeSearchView->resultView()->setDelegate(
        std::static_pointer_cast<CRouteResultViewDelegate>(me));
    // The panel is kept under the navigation bar when that bar is in this view.
    if (navBar() && navBar()->superview() == view().get())
        view()->insertSubviewBelow(m_routeSearchView, navBar().get());
    else
        view()->addSubview(m_routeSearchView);
    m_routeSearchView->showAnimated(true, nullptr);
    m_routeSearchView->resultView()->startSearch();
    // Starts the first search through the same handler the edit view calls when the user searches
    // again.
    routePlanEditViewSearchWithPlan(*m_routeSearchView->editView(), plan);
}

void CTolvaMapViewController::routePlanEditViewSearchWithPlan(
    CRoutePlanEditView&, const std::shared_ptr<CMapRoutePlanData>& plan) {
    if (!plan) return;
    // The search type is taken from the plan as it stands when the search starts.
    m_defSearchType = plan->searchType();
    if (m_routeSearchView) m_routeSearchView->resultView()->startSearch();
    std::weak_ptr<CTolvaMapViewController> weak = selfMap();
    // Both the controller and the plan are held weakly. A result arriving after either one is
    // released is dropped.
    std::weak_ptr<CMapRoutePlanData> weakPlan = plan;
    plan->updateRoutePlanComplete([weak, weakPlan](bool found, CMapRoutePlanData&) {
        auto self = weak.lock();
        auto plan = weakPlan.lock();
        if (self && plan) self->routePlanDataUpdateComplete(plan, found);
    });
}

void CTolvaMapViewController::routePlanDataUpdateComplete(
    const std::shared_ptr<CMapRoutePlanData>& plan, bool) {
    // The search has ended, or belongs to an earlier plan.
    if (!m_routeSearchView || plan != m_routePlanData) return;
    auto list = m_routeSearchView->resultView();
    list->endSearch();
    list->updateRouteResultWith(plan->planResult());
}

void CTolvaMapViewController::routePlanEditViewSearchCancel(CRoutePlanEditView&) {
    // The panel is captured strongly so it can be removed after hiding even if the member changes.
    auto panel = m_routeSearchView;
    if (!panel) return;
    std::weak_ptr<CTolvaMapViewController> weak = selfMap();
    panel->hideAnimated(true, [weak, panel](bool) {
        auto self = weak.lock();
        panel->removeFromSuperview();
        // If a newer search panel was set in the meantime, it is left alone, and the search is
        // ended only for the panel that was cancelled.
        if (!self || self->m_routeSearchView != panel) return;
        self->m_routeSearchView.reset();
        self->endSearchRoute();
    });
}

void CTolvaMapViewController::endSearchRoute() {
    hideStateBarBg();
    if (m_routePlanData) m_routePlanData->cancelUpdateRoutePlan();
    // Shows the navigation bar again, which raises the map's top inset by the bar's height plus
    // 20.
    showNavbarComplete(nullptr);
}

void CTolvaMapViewController::routeResultViewPickUpPlanAtIndex(CRouteResultView& list,
                                                               uint32_t index) {
    if (!m_routePlanData) return;
    auto result = m_routePlanData->planResult();
    // With no result yet, the list goes back to searching and the plan is searched again. The
    // chosen index is not kept.
    if (!result || result->plans().empty()) {
        list.startSearch();
        std::weak_ptr<CTolvaMapViewController> weak = selfMap();
        std::weak_ptr<CMapRoutePlanData> weakPlan = m_routePlanData;
        m_routePlanData->updateRoutePlanComplete([weak, weakPlan](bool found, CMapRoutePlanData&) {
            auto self = weak.lock();
            auto plan = weakPlan.lock();
            if (self && plan) self->routePlanDataUpdateComplete(plan, found);
        });
        return;
    }
    // An index past the plans does nothing.
    if (index >= result->plans().size()) return;
    auto screenView = view();
    // Taps on the whole screen stay off until the search panel has finished hiding, so a second
    // pick cannot start in the middle of the transition.
    screenView->setUserInteractionEnabled(false);
    if (auto panel = m_routeSearchView) {
        std::weak_ptr<UIView> weakView = screenView;
        panel->hideAnimated(true, [panel, weakView](bool) {
            panel->removeFromSuperview();
            if (auto v = weakView.lock()) v->setUserInteractionEnabled(true);
        });
    } else {
        screenView->setUserInteractionEnabled(true);
    }
    showStateBarBgWithColor(UIColor::whiteColor(), kStateBarAlpha);
    const CGFloat top = statusBarTop();
    const CGRect b = screenView->bounds();
    auto me = selfMap();
    if (!m_routeResultHeadView) {
        // The header is made once and reused. It is inset 10 pt on each side.
        m_routeResultHeadView = std::make_shared<CRouteResultHeadView>(
            CGRectMake(10, 10, b.size.width - 20, CRouteResultHeadView::kHeight));
        m_routeResultHeadView->setDelegate(
            std::static_pointer_cast<CRouteResultHeadViewDelegate>(me));
        if (navBar() && navBar()->superview() == screenView.get())
            screenView->insertSubviewBelow(m_routeResultHeadView, navBar().get());
        else
            screenView->addSubview(m_routeResultHeadView);
    }
    m_routeResultHeadView->setSearchType(m_routePlanData->searchType());
    m_routeResultHeadView->setStartAddr(m_routePlanData->startAddr());
    m_routeResultHeadView->setEndAddr(m_routePlanData->endAddr());

    if (m_routeResultDetailGroupView) m_routeResultDetailGroupView->removeFromSuperview();
    // The result pages are rebuilt on each pick. They start just below the screen, with a height
    // of the screen minus the status bar.
    m_routeResultDetailGroupView = std::make_shared<CRouteResultDetailGroupView>(
        CGRectMake(0, CGRectGetMaxY(b), b.size.width, b.size.height - top), result->plans(), index);
    m_routeResultDetailGroupView->setDelegate(
        std::static_pointer_cast<CRouteResultDetailGroupViewDelegate>(me));
    screenView->addSubview(m_routeResultDetailGroupView);

    const CGFloat headH = m_routeResultHeadView->frame().size.height;
    CGRect head = m_routeResultHeadView->frame();
    // The header is parked above the top so it can slide in. Example: with headH 60 and top 20, it
    // starts at -70 and moves 100 down, ending at y = 30.
    head.origin.y = -headH - 10;
    m_routeResultHeadView->setFrame(head);
    const CGFloat summaryH = m_routeResultDetailGroupView->summaryViewH();
    std::shared_ptr<UIView> headView = m_routeResultHeadView;
    std::shared_ptr<UIView> pages = m_routeResultDetailGroupView;
    std::shared_ptr<UIView> button = m_showUserLoactionBtn ? m_userLoactionBtn : nullptr;
    UIView::animateWithDuration(kPanelDuration, [headView, pages, button, top, headH, summaryH] {
        moveViewBy(headView, top + headH + 20);
        // The pages rise only by their summary height, so only the summary shows at first, and the
        // locate button rises with them.
        moveViewBy(pages, -summaryH);
        moveViewBy(button, -summaryH);
    });
    // The top inset covers the header plus 10 pt and the bottom inset covers the summary, so the
    // fitted route stays clear of both.
    mapView()->setCurEdgeInsets(UIEdgeInsets{headH + 10, 0, summaryH, 0});
    mapView()->displayRoutePlan(result, index, m_routePlanData->searchType());
}

void CTolvaMapViewController::routeResultDetailGroupViewDidLoadResultAtIndex(
    CRouteResultDetailGroupView&, uint32_t index) {
    if (!m_routePlanData) return;
    // Paging to another result redraws the map for that index without touching the panels.
    mapView()->displayRoutePlan(m_routePlanData->planResult(), index,
                                m_routePlanData->searchType());
}

void CTolvaMapViewController::routeResultDetailGroupViewDidChangeFoldState(
    CRouteResultDetailGroupView&, bool folded) {
    if (!tolvaMapFromSystemSeven()) return;
    // Folded pages get a translucent strip, and unfolded pages a fully opaque one.
    showStateBarBgWithColor(UIColor::whiteColor(), folded ? kStateBarAlpha : 1.0);
}

void CTolvaMapViewController::hideResultDetailViewsComplete(Finished complete) {
    // The members are cleared first, so a new pick builds fresh views while these ones leave.
    std::shared_ptr<UIView> headView = std::move(m_routeResultHeadView);
    std::shared_ptr<UIView> pages = std::move(m_routeResultDetailGroupView);
    m_routeResultHeadView.reset();
    m_routeResultDetailGroupView.reset();
    const CGFloat top = statusBarTop();
    const CGFloat headH = headView ? headView->frame().size.height : 0;
    // The cast holds because pages came from m_routeResultDetailGroupView.
    const CGFloat summaryH =
        pages ? static_cast<CRouteResultDetailGroupView&>(*pages).summaryViewH() : 0;
    std::shared_ptr<UIView> button = m_showUserLoactionBtn ? m_userLoactionBtn : nullptr;
    UIView::animateWithDuration(
        kPanelDuration,
        [headView, pages, button, top, headH, summaryH] {
            // Reverses the slide-in: the header moves up by top + headH + 20, and the pages move
            // down by their summary height.
            moveViewBy(headView, -(20 + headH + top));
            moveViewBy(pages, summaryH);
            // The button moves down only when pages were shown, matching the rise that came with
            // them.
            if (pages) moveViewBy(button, summaryH);
        },
        [headView, pages, complete = std::move(complete)](bool finished) {
            if (headView) headView->removeFromSuperview();
            if (pages) pages->removeFromSuperview();
            if (complete) complete(finished);
        });
}

void CTolvaMapViewController::routeResultHeadViewBodyClicked(CRouteResultHeadView&) {
    // Returns to the search: the result views leave, and the kept search panel is shown again
    // under the navigation bar.
    hideStateBarBg();
    hideResultDetailViewsComplete(nullptr);
    if (!m_routeSearchView) return;
    if (navBar() && navBar()->superview() == view().get())
        view()->insertSubviewBelow(m_routeSearchView, navBar().get());
    else
        view()->addSubview(m_routeSearchView);
    m_routeSearchView->showAnimated(true, nullptr);
}

void CTolvaMapViewController::routeResultHeadViewCancelButonClicked(CRouteResultHeadView&) {
    std::weak_ptr<CTolvaMapViewController> weak = selfMap();
    // The search ends only after the result views have gone.
    hideResultDetailViewsComplete([weak](bool) {
        if (auto self = weak.lock()) self->endSearchRoute();
    });
    // The search panel is dropped at once rather than animated away.
    if (m_routeSearchView) m_routeSearchView->removeFromSuperview();
    m_routeSearchView.reset();
}

// --- Hooks and map callbacks ------------------------------------------------------------------

void CTolvaMapViewController::mapAnnotationSelectOutside(const Notification& notification) {
    auto annotation =
        notification.userInfo.get(kMapAnnotationSelectOutside).objectAs<MapAnnotation>();
    // Acts only on an annotation that is on the map and not already selected, either on the map or
    // in m_mapData.
    if (!annotation || !m_mapView) return;
    const auto selected = m_mapView->selectedAnnotations();
    if (std::find(selected.begin(), selected.end(), annotation) != selected.end()) return;
    if (m_mapData && m_mapData->curSelectedAnnotation() == annotation) return;
    const auto& all = m_mapView->annotations();
    if (std::find(all.begin(), all.end(), annotation) == all.end()) return;
    // The map recentres at once. Selection waits kSelectDelay and is skipped if the controller or
    // its map is gone by then.
    m_mapView->adjustVisibleAreaWithCoordine(annotation->coordinate(), true);
    std::weak_ptr<CTolvaMapViewController> weak = selfMap();
    dispatchMainThreadAfterDelay(kSelectDelay, [weak, annotation] {
        if (auto self = weak.lock())
            if (self->m_mapView) self->m_mapView->selectAnnotation(annotation, true);
    });
}

std::shared_ptr<MapAnnotationView> CTolvaMapViewController::mapViewViewForAnnotation(
    MapView& map, const std::shared_ptr<MapAnnotation>& annotation) {
    return CTolvaMapView::tolvaViewForAnnotation(map, annotation);
}

std::shared_ptr<MapOverlayView> CTolvaMapViewController::overlayViewFor(
    const std::shared_ptr<MapOverlay>& overlay) {
    if (!overlay) return nullptr;
    auto view = std::make_shared<MapOverlayView>(overlay);
    // Circles, polylines and polygons get fixed styles. Any other overlay kind gets no view.
    if (std::dynamic_pointer_cast<MapCircle>(overlay)) {
        view->setFillColor(UIColor::whiteColor()->colorWithAlphaComponent(0.3));
        view->setStrokeColor(UIColor::blueColor()->colorWithAlphaComponent(0.3));
        view->setLineWidth(5);
    } else if (std::dynamic_pointer_cast<MapPolyline>(overlay)) {
        // Route lines drawn by displayRoutePlan are polylines, so they use this 4 pt blue.
        view->setStrokeColor(UIColor::blueColor()->colorWithAlphaComponent(0.7));
        view->setLineWidth(4);
    } else if (std::dynamic_pointer_cast<MapPolygon>(overlay)) {
        view->setFillColor(UIColor::colorWithRed(0, 1, 1, 0.2));
        view->setStrokeColor(UIColor::colorWithRed(0.5, 0, 0.5, 1.0));
        view->setLineWidth(2);
    } else {
        return nullptr;
    }
    return view;
}

std::shared_ptr<MapOverlayView> CTolvaMapViewController::mapViewViewForOverlay(
    MapView&, const std::shared_ptr<MapOverlay>& overlay) {
    return overlayViewFor(overlay);
}

void CTolvaMapViewController::mapViewLongPressAtCoordinate(
    MapView&, const CLLocationCoordinate2D& coordinate) {
    // A long press drops a pin only in browse mode and only once m_mapData exists.
    if (m_operationType != MapOperationTypeBrowse || !m_mapData) return;
    auto map = mapView();
    if (auto old = m_mapData->insertedAnnotation()) {
        // Only one inserted pin exists at a time: the old one's address lookup is cancelled and it
        // leaves the map.
        old->cancelUpdateAddr();
        map->removeAnnotation(old);
    }
    auto pin = std::make_shared<CTolvaMapAnnotation>();
    pin->setType(MapAnnotationTypeInserted);
    pin->setCoordinate(coordinate);
    pin->setCallOutOperation(CallOutOperationCollect | CallOutOperationRoute);
    m_mapData->setInsertedAnnotation(pin);
    map->addAnnotation(pin);
    // The new pin is selected straight after it is added.
    map->selectAnnotation(pin, true);
}

void CTolvaMapViewController::mapViewDoubleClickAtCoordinate(
    MapView& map, const CLLocationCoordinate2D& coordinate) {
    const MapCoordinateRegion now = map.region();
    // Halving both span deltas zooms in by a factor of two on the tapped point. Example: a 0.04 ×
    // 0.04 region becomes 0.02 × 0.02, centred there.
    map.setRegion(MapCoordinateRegion{coordinate, MapCoordinateSpan{now.span.latitudeDelta / 2,
                                                                    now.span.longitudeDelta / 2}},
                  true);
    // The region change is reported by hand, and only when RegionDidChange is among the declared
    // callbacks.
    if (MapViewDelegate::responds(MapViewDelegateOp::RegionDidChange))
        mapViewRegionDidChange(map, true);
}
