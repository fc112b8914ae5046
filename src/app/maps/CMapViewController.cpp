/*
 * Drives the main map screen: favourite pins, "affairs" (named groups of pins with optional
 * circles, some searched around a point), pin selection with a callout, and the start and end of a
 * route search. viewDidLoad shows the favourites and loads the affairs through CMapAffairManager.
 * switchToAffairIndex then draws one affair and sets up the head view that offers listing,
 * searching and cancelling. m_mapData holds the selected and the inserted pin, m_curAffairIndex
 * the shown affair, and m_insertedFakeAnnotation a marker placed under a selected store or
 * favourite pin. Notifications keep favourite pins in step with edits and deletions. Asynchronous
 * callbacks hold weak pointers, so a closed screen ignores late answers.
 */
#include "CMapViewController.h"

#include <algorithm>
#include <cmath>

#include "CAlertView.h"
#include "CContext.h"
#include "CCustomNavigationBar.h"
#include "CDispatchHelpers.h"
#include "CMapAffairMenuViewController.h"
#include "CMapCollectionEditViewController.h"
#include "CSwitchViewParamForRT.h"
#include "MapGeometry.h"
#include "MapScreens.h"
#include "UIApplication.h"
#include "UIColor.h"

CMapViewController::CMapViewController(CGRect frame, ParamPtr param)
    : CTolvaMapViewController(frame, std::move(param)) {
    // Declares, per delegate protocol, the optional callbacks this class implements: a popup title
    // being picked, the dropdown click, the detail view's title and route buttons, and
    // user-location updates.
    OptionalMethods<CPopupViewDelegateOp>::setResponds({CPopupViewDelegateOp::DidSelectTitle});
    OptionalMethods<CDropdownTipButtonDelegateOp>::setResponds(
        {CDropdownTipButtonDelegateOp::Click});
    OptionalMethods<AnnotationDetailViewOp>::setResponds(
        {AnnotationDetailViewOp::TitleClicked, AnnotationDetailViewOp::SearchRouteWithType});
    OptionalMethods<MapViewDelegateOp>::setResponds({MapViewDelegateOp::DidUpdateUserLocation});
}

CMapViewController::~CMapViewController() {
    // Block observers were added with this as the owner and are removed by it. The application
    // observers are removed through the tokens that addObserverForName returned.
    NotificationCenter::defaultCenter().removeObserver(this);
    for (const auto& token : m_appTokens) NotificationCenter::defaultCenter().removeObserver(token);
    if (m_mapAffairManager) m_mapAffairManager->cancelRequest();
}

std::shared_ptr<CMapViewController> CMapViewController::me() {
    // Used to make the weak pointers held by the callbacks below.
    return std::static_pointer_cast<CMapViewController>(self());
}

void CMapViewController::viewDidLoad() {
    CTolvaMapViewController::viewDidLoad();
    createNavigationBar(Value("地图"), "返回", "菜单");
    // The back button stays hidden until the loaded affairs show that this screen was reached
    // through a non-empty queue.
    if (const auto& left = lbtnItem())
        if (const auto& button = left->customview()) button->setHidden(true);
    UIEdgeInsets insets = mapView()->curEdgeInsets();
    // The top inset is set to the bar's bottom edge so that the map keeps its content below the
    // navigation bar.
    insets.top = navBar() ? CGRectGetMaxY(navBar()->frame()) : 0;
    mapView()->setCurEdgeInsets(insets);
    showAllCollectedAnnotation(true);
    setShowUserLoactionBtn(true);
    updateAffairAnnotation();

    // Observers hold only a weak pointer, so they do not keep the screen alive, and they do
    // nothing once it is gone.
    std::weak_ptr<CMapViewController> weak = me();
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(
        this,
        [weak](const Notification& n) {
            if (auto self = weak.lock()) self->collectionDataDelete(n);
        },
        kUserMapDeleteFavoriteAnnotation);
    center.addObserver(
        this,
        [weak](const Notification& n) {
            if (auto self = weak.lock()) self->collectionDataUpdate(n);
        },
        kUserMapUpdateAnnotationData);
    // Going to the background is treated as the view disappearing, and returning to the foreground
    // as it appearing again.
    m_appTokens.push_back(center.addObserverForName(UIApplicationDidEnterBackgroundNotification, {},
                                                    [weak](const Notification&) {
                                                        if (auto self = weak.lock())
                                                            self->viewDisappear();
                                                    }));
    m_appTokens.push_back(center.addObserverForName(UIApplicationWillEnterForegroundNotification,
                                                    {}, [weak](const Notification&) {
                                                        if (auto self = weak.lock())
                                                            self->viewAppear();
                                                    }));
}

void CMapViewController::barLeftBtnClick(Object*) {
    viewDisappear();
    moveSwitchViewPrev();
}

void CMapViewController::barRightBtnClick(Object*) {
    // The screen's own menu: the favourites and the map settings.
    if (!m_rightMenu) {
        // The menu is built once and reused. Row 0 opens the favourites and row 1 the settings, as
        // handled in popupMenuViewDidSelectTitleAtIndex.
        m_rightMenu = std::make_shared<CPopupMenuView>(
            std::weak_ptr<CPopupMenuViewDelegate>(
                std::static_pointer_cast<CPopupMenuViewDelegate>(me())),
            nullptr);
        std::shared_ptr<UIView> anchor;
        if (const auto& right = rbtnItem()) anchor = right->customview();
        m_rightMenu->setTitles({"我的收藏", "地图设置"}, anchor);
    }
    m_rightMenu->show();
}

void CMapViewController::switchViewNext(int32_t vclId, const ParamPtr& param) {
    mapScreenSwitchViewNext(*this, vclId, param);
}

// --- Map affairs -----------------------------------------------------------------------------

std::shared_ptr<CMapAffairData> CMapViewController::curAffairData() const {
    if (!m_mapAffairManager) return nullptr;
    const auto all = m_mapAffairManager->arMapAffairDatas();
    // Any index beyond the list gives null, including the all-ones value that
    // updateAffairAnnotation stores before its first switch.
    return m_curAffairIndex < all.size() ? all[m_curAffairIndex] : nullptr;
}

void CMapViewController::updateAffairAnnotation() {
    // The manager is created on first use. The progress panel stays up until its answer arrives.
    if (!m_mapAffairManager) m_mapAffairManager = std::make_shared<CMapAffairManager>();
    beginProgressViewPanel(kLoadingText);
    std::weak_ptr<CMapViewController> weak = me();
    auto list = qdParam();
    m_mapAffairManager->updateDataWith(list, [weak, list] {
        auto self = weak.lock();
        if (!self) return;
        self->endProgressViewPanel();
        self->m_affairsLoaded = true;
        if (list && !list->arQueue().empty())
            if (const auto& left = self->lbtnItem())
                if (const auto& button = left->customview()) button->setHidden(false);
        const auto affairs = self->m_mapAffairManager->arMapAffairDatas();
        // With no affairs, the map shows the user's position and the index is left as it was.
        if (affairs.empty()) {
            self->showUserLocation(true, nullptr);
            self->mapView()->setShowsUserLocation(true);
            return;
        }
        uint32_t index = 0;
        const std::string wanted =
            list ? list->getValueForKey(Value("affairName")).stringValue() : std::string();
        // When names repeat, the last match wins. For example, names A, B, A with "A" wanted give
        // index 2.
        if (!wanted.empty())
            for (size_t i = 0; i < affairs.size(); ++i)
                if (affairs[i]->name() == wanted) index = static_cast<uint32_t>(i);
        self->m_curAffairIndex = index;
        // One affair gets a plain title. Several get a 160 by 36 dropdown centred in the bar, for
        // example at (80, 4) in a 320 by 44 bar.
        if (affairs.size() == 1) {
            self->setNavigationBarTitle(affairs[0]->name().value_or(CMapAffairManager::kUntitled));
        } else if (const auto& bar = self->navBar()) {
            if (const auto& centre = self->centerItem())
                if (const auto& title = centre->customview()) title->setHidden(true);
            const CGRect b = bar->bounds();
            self->m_titleMenuBtn = std::make_shared<CDropdownTipButton>(
                CGRectMake((b.size.width - 160) / 2, (b.size.height - 36) / 2, 160, 36), 0);
            self->m_titleMenuBtn->textLabel()->setTextColor(UIColor::blackColor());
            self->m_titleMenuBtn->setDelegate(
                std::static_pointer_cast<CDropdownTipButtonDelegate>(self));
            bar->addSubview(self->m_titleMenuBtn);
        }
        // A different index than the one shown: switching would first clear the current one.
        self->m_curAffairIndex = static_cast<uint32_t>(-1);
        // Because the stored index is out of range, curAffairData is null, so nothing is removed
        // before the chosen affair is drawn.
        self->switchToAffairIndex(index);
    });
}

void CMapViewController::removeAffairFromMap(const std::shared_ptr<CMapAffairData>& affair) {
    // Pins are removed as one group, and circles one at a time.
    if (!affair || !m_mapView) return;
    const auto pins = affair->arAffairAnnotations();
    m_mapView->removeAnnotations({pins.begin(), pins.end()});
    for (const auto& circle : affair->arAffairOverlays()) m_mapView->removeOverlay(circle);
}

void CMapViewController::addAffairToMap(const std::shared_ptr<CMapAffairData>& affair,
                                        bool withCircle) {
    if (!affair) return;
    const auto pins = affair->arAffairAnnotations();
    mapView()->addAnnotations({pins.begin(), pins.end()});
    // With withCircle false, the affair's circles stay off the map.
    if (withCircle)
        for (const auto& circle : affair->arAffairOverlays()) mapView()->addOverlay(circle);
}

void CMapViewController::switchToAffairIndex(uint32_t index) {
    const auto affairs = m_mapAffairManager ? m_mapAffairManager->arMapAffairDatas()
                                            : std::vector<std::shared_ptr<CMapAffairData>>{};
    // An out-of-range index is ignored and leaves the current affair shown.
    if (index >= affairs.size()) return;
    // Switching to the affair already shown keeps its pins and only adds them again. A different
    // one first has its running search cancelled and its pins and circles removed.
    if (index != m_curAffairIndex) {
        if (auto current = curAffairData()) {
            current->cancelSearchAnnotations();
            removeAffairFromMap(current);
        }
    }
    m_curAffairIndex = index;
    auto affair = affairs[index];
    const auto pins = affair->arAffairAnnotations();
    const bool range = affair->affatirDataType() == MapAffairDataTypeRange;
    if (!pins.empty() || range) {
        // 0 is a non-range affair with pins. For a range affair, it is 2 while a search runs or
        // once it has pins, and 1 when it has neither.
        const int32_t type =
            !range ? 0 : (affair->isSearchingRangeAffair() || !pins.empty() ? 2 : 1);
        if (!m_affairHeadView) {
            m_affairHeadView = std::make_shared<CMapAffairHeadView>(type);
            m_affairHeadView->setDelegate(
                std::static_pointer_cast<CMapAffairHeadViewDelegate>(me()));
            CGRect f = m_affairHeadView->frame();
            // The head view sits 10 points from the right edge and 10 below the bar. It is placed
            // right above the map view when the map is a direct subview, so it is drawn over the
            // map.
            f.origin.x = view()->bounds().size.width - 10 - f.size.width;
            f.origin.y = (navBar() ? CGRectGetMaxY(navBar()->frame()) : 0) + 10;
            m_affairHeadView->setFrame(f);
            m_affairHeadView->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
            if (m_mapView && m_mapView->superview() == view().get())
                view()->insertSubviewAbove(m_affairHeadView, m_mapView.get());
            else
                view()->addSubview(m_affairHeadView);
        } else {
            m_affairHeadView->setHidden(false);
            m_affairHeadView->setType(type, true);
        }
    } else if (m_affairHeadView) {
        m_affairHeadView->setHidden(true);
    }
    addAffairToMap(affair, true);
    mapView()->adjustVisibleAreaWithAnnotations({pins.begin(), pins.end()});
    if (m_titleMenuBtn)
        m_titleMenuBtn->setText(affair->name().value_or(CMapAffairManager::kUntitled), false);
    std::weak_ptr<CMapViewController> weak = me();
    // The callback checks the head view when it answers. Only a visible type-1 head view (a range
    // affair with no pins and no search running) starts a search around the user.
    showUserLocation(pins.empty(),
                     [weak](bool success, const CLLocationCoordinate2D&, const NSErrorPtr&) {
                         auto self = weak.lock();
                         if (!self || !success) return;
                         if (self->m_affairHeadView && !self->m_affairHeadView->isHidden() &&
                             self->m_affairHeadView->type() == 1)
                             self->searchDefaultArea();
                     });
}

void CMapViewController::searchWithCenterCoord(const CLLocationCoordinate2D& centre,
                                               uint32_t radius) {
    auto affair = curAffairData();
    // Only range affairs are searched. Their old pins leave the map before the new search starts.
    if (!affair || affair->affatirDataType() != MapAffairDataTypeRange) return;
    removeAffairFromMap(affair);
    beginProgressViewPanel(kSearchingText);
    std::weak_ptr<CMapViewController> weak = me();
    affair->searchWithCenterCoord(centre, radius, [weak, affair](bool success) {
        auto self = weak.lock();
        if (!self) return;
        self->endProgressViewPanel();
        auto current = self->curAffairData();
        // If the shown affair is no longer a range affair, the result is dropped without an error
        // message.
        if (!current || current->affatirDataType() != MapAffairDataTypeRange) return;
        if (!success) {
            UIAlertViewExtend::showErrorMsg(kSearchFailed);
            return;
        }
        // The affair switched meanwhile: its pins wait for it to come back.
        if (current != affair) return;
        self->addAffairToMap(affair, true);
    });
}

void CMapViewController::searchDefaultArea() {
    // The head view switches to type 2 even when no user position is known yet, and in that case
    // no search starts.
    if (m_affairHeadView) m_affairHeadView->setType(2, true);
    if (!m_userLocationAnnotation) return;
    searchWithCenterCoord(m_userLocationAnnotation->coordinate(), kDefaultSearchRadius);
}

uint32_t CMapViewController::visibleSearchRadius() {
    auto map = mapView();
    const MapCoordinateRegion region = map->region();
    // The radius is the distance from the region's centre to the left edge at mid-height, which is
    // half the visible width. For example, a map showing 2 km across gives about 1000 m. A
    // non-positive or non-finite distance gives 0.
    const CLLocationCoordinate2D edge =
        map->convertPoint(CGPointMake(0, map->bounds().size.height / 2));
    const double metres = MapMetersBetweenMapPoints(MapPointForCoordinate(region.center),
                                                    MapPointForCoordinate(edge));
    return metres > 0 && std::isfinite(metres) ? static_cast<uint32_t>(metres) : 0;
}

void CMapViewController::dropdownTipButtonClick(CDropdownTipButton& button) {
    if (!m_titleMenu) {
        // The affair titles are read once, when this menu is first built, and are not reread on
        // later clicks.
        m_titleMenu = std::make_shared<CPopupMenuView>(
            std::weak_ptr<CPopupMenuViewDelegate>(
                std::static_pointer_cast<CPopupMenuViewDelegate>(me())),
            nullptr);
        m_titleMenu->setTitles(m_mapAffairManager->affairTitles(),
                               std::static_pointer_cast<UIView>(button.shared_from_this()));
    }
    m_titleMenu->show();
}

void CMapViewController::popupMenuViewDidSelectTitleAtIndex(CPopupMenuView& menu, unsigned row) {
    // The right menu is told apart by its address. Any other menu is the title menu, whose row is
    // an affair index, and picking the row already shown does nothing.
    menu.dismiss();
    if (&menu == m_rightMenu.get()) {
        auto param = std::make_shared<CSwitchViewParam>();
        switchViewNext(row == 0 ? kFavouritesViewId : kSettingsViewId, param);
        return;
    }
    if (row != m_curAffairIndex) switchToAffairIndex(row);
}

void CMapViewController::mapAffairHeadViewListBtnClicked(CMapAffairHeadView&) {
    auto param = std::make_shared<CSwitchViewParam>();
    param->setPrevVclID(kViewId);
    // The current affair goes under key "1". The switch is made by the parent controller, not by
    // this screen.
    if (auto affair = curAffairData()) param->qdParam()->addKey(Value("1"), Value(affair));
    if (auto parent = superViewController()) parent->switchViewNext(kAffairMenuViewId, param);
}

void CMapViewController::mapAffairHeadViewSearchBtnClicked(CMapAffairHeadView&) {
    // Searches around the visible centre, with the radius the map currently shows.
    searchWithCenterCoord(mapView()->region().center, visibleSearchRadius());
}

void CMapViewController::mapAffairHeadViewCancelBtnClicked(CMapAffairHeadView&) {
    // The affair's search is stopped, its pins are removed, and its data is emptied. The head
    // view's type is not changed here.
    auto affair = curAffairData();
    if (!affair) return;
    affair->cancelSearchAnnotations();
    removeAffairFromMap(affair);
    affair->emptyData();
}

// --- Favourites and selection ----------------------------------------------------------------

std::shared_ptr<CCollectedAnnotation> CMapViewController::collectedAnnotationWithId(
    const _GUID& id) {
    // Linear search over the favourite pins. The first pin whose favourite has the id is returned.
    for (const auto& a : allCollectedAnnotations())
        if (a->favObj() && a->favObj()->m_annotatonid() == id) return a;
    return nullptr;
}

void CMapViewController::mapAnnotationSelectOutside(const Notification& notification) {
    const Value item = notification.userInfo.get(kMapAnnotationSelectOutside);
    std::shared_ptr<MapAnnotation> annotation;
    // A favourite object is mapped to its pin by id, and anything else is used as a map
    // annotation. A favourite with no pin on the map ends the call.
    if (auto favourite = item.objectAs<FavoriteAnnotationObj>())
        annotation = collectedAnnotationWithId(favourite->m_annotatonid());
    else
        annotation = item.objectAs<MapAnnotation>();
    if (!annotation || !m_mapView) return;
    if (annotation == m_mapData->curSelectedAnnotation()) return;
    // The map moves first, and the pin is selected after kSelectDelay through a weak pointer.
    m_mapView->adjustVisibleAreaWithCoordine(annotation->coordinate(), true);
    std::weak_ptr<CMapViewController> weak = me();
    dispatchMainThreadAfterDelay(kSelectDelay, [weak, annotation] {
        if (auto self = weak.lock()) self->mapView()->selectAnnotation(annotation, true);
    });
}

void CMapViewController::removeFakeAnnotation() {
    // The pointer is always cleared, even when there is no map view to remove the pin from.
    if (m_insertedFakeAnnotation && m_mapView)
        m_mapView->removeAnnotation(m_insertedFakeAnnotation);
    m_insertedFakeAnnotation.reset();
}

void CMapViewController::collectionDataDelete(const Notification& notification) {
    auto favourite = notification.userInfo.get(kUserMapDeleteFavoriteAnnotation)
                         .objectAs<FavoriteAnnotationObj>();
    if (!favourite) return;
    auto pin = collectedAnnotationWithId(favourite->m_annotatonid());
    if (!pin) return;
    // If the deleted pin is selected, its callout, marker and selection are cleared before the pin
    // leaves the map.
    if (m_mapData->curSelectedAnnotation() == pin) {
        removeCallOutView();
        removeFakeAnnotation();
        m_mapData->setCurSelectedAnnotation(nullptr);
    }
    mapView()->removeAnnotation(pin);
    auto& all = m_arCollectedAnnotations;
    // The erase-remove form drops every copy of the pin from the list.
    all.erase(std::remove(all.begin(), all.end(), pin), all.end());
}

void CMapViewController::collectionDataUpdate(const Notification& notification) {
    auto favourite =
        notification.userInfo.get(kUserMapUpdateAnnotationData).objectAs<FavoriteAnnotationObj>();
    if (!favourite) return;
    // The loop does not stop at the first match, so every pin with the id is updated. The callout
    // is updated only for the selected one.
    for (const auto& pin : allCollectedAnnotations()) {
        if (!pin->favObj() || pin->favObj()->m_annotatonid() != favourite->m_annotatonid())
            continue;
        pin->setAliasName(favourite->m_title());
        pin->setAddress(favourite->m_strAddress());
        if (m_mapData->curSelectedAnnotation() == pin && m_curCallOutView) {
            m_curCallOutView->updateAliasName(favourite->m_title());
            m_curCallOutView->updateAddress(favourite->m_strAddress());
        }
    }
}

void CMapViewController::mapViewClickedBlankAtCoordinate(MapView& map,
                                                         const CLLocationCoordinate2D&) {
    // A tap on empty map clears the selection and removes the pin inserted by the user, if any.
    if (auto selected = m_mapData->curSelectedAnnotation()) map.deselectAnnotation(selected, true);
    m_mapData->setCurSelectedAnnotation(nullptr);
    if (auto inserted = m_mapData->insertedAnnotation()) {
        map.removeAnnotation(inserted);
        m_mapData->setInsertedAnnotation(nullptr);
    }
}

void CMapViewController::centreIfCovered(const std::shared_ptr<CTolvaMapAnnotation>& annotation) {
    const CGFloat barBottom = navBar() ? CGRectGetMaxY(navBar()->frame()) : 0;
    const CGFloat height = view()->bounds().size.height;
    // The free area is the region between the bar's bottom and the callout's top, inset by 20
    // points. For example, with a bar bottom of 64, a view height of 568 and a 200-point callout,
    // the panel top is 369 and the area is 265 high starting at y 84. A pin outside it is centred
    // after 0.25 s.
    const CGFloat panelTop =
        m_curCallOutView ? height - m_curCallOutView->frame().size.height + 1 : height;
    const CGRect free = CGRectMake(20, barBottom + 20, mapView()->bounds().size.width - 40,
                                   panelTop - barBottom - 40);
    if (CGRectContainsPoint(free, mapView()->convertCoordinate(annotation->coordinate()))) return;
    std::weak_ptr<CMapViewController> weak = me();
    dispatchMainThreadAfterDelay(0.25, [weak, annotation] {
        if (auto self = weak.lock())
            self->mapView()->setCenterCoordinate(annotation->coordinate(), true);
    });
}

void CMapViewController::mapViewDidSelectAnnotationView(MapView& map, MapAnnotationView& view) {
    auto annotation = std::dynamic_pointer_cast<CTolvaMapAnnotation>(view.annotation());
    // Selecting the pin that is already selected, or any marker pin, is ignored.
    if (!annotation || annotation == m_mapData->curSelectedAnnotation() ||
        annotation == m_insertedFakeAnnotation ||
        annotation->type() == MapAnnotationTypeFakeInserted)
        return;
    // Store and favourite pins get a new marker pin at the same coordinate, replacing any earlier
    // one.
    if (annotation->type() == MapAnnotationTypeStore ||
        annotation->type() == MapAnnotationTypeCollected) {
        removeFakeAnnotation();
        m_insertedFakeAnnotation = std::make_shared<CTolvaMapAnnotation>();
        m_insertedFakeAnnotation->setType(MapAnnotationTypeFakeInserted);
        m_insertedFakeAnnotation->setCoordinate(annotation->coordinate());
        map.addAnnotation(m_insertedFakeAnnotation);
    }
    m_mapData->setCurSelectedAnnotation(annotation);
    addCallOutViewForAnnotation(annotation);
    // A lookup starts only when the address is empty and none is already running. If both alias
    // and address are still empty afterwards, a constant placeholder address is set, and the
    // callout is refreshed only if the pin is still selected.
    if (annotation->address().empty() && !annotation->searchingAddr()) {
        std::weak_ptr<CMapViewController> weak = me();
        annotation->updateAddrComplete([weak, annotation](bool, CTolvaMapAnnotation&) {
            if (annotation->aliasName().empty() && annotation->address().empty())
                annotation->setAddress("未知地点");
            auto self = weak.lock();
            if (self && self->m_mapData->curSelectedAnnotation() == annotation)
                self->updateCallOutViewWithAnnotation(annotation);
        });
        // The callout is refreshed once right away and again when the lookup answers.
        updateCallOutViewWithAnnotation(annotation);
    }
    centreIfCovered(annotation);
}

void CMapViewController::mapViewDidDeselectAnnotationView(MapView& map, MapAnnotationView& view) {
    // Every deselection removes the callout, clears the selection and stops the pin's address
    // lookup.
    removeCallOutView();
    m_mapData->setCurSelectedAnnotation(nullptr);
    auto annotation = std::dynamic_pointer_cast<CTolvaMapAnnotation>(view.annotation());
    if (!annotation) return;
    annotation->cancelUpdateAddr();
    // Inserted pins exist only while selected, so they leave the map, and they are forgotten if
    // they are the recorded inserted pin. Store and favourite pins only lose their marker.
    if (annotation->type() == MapAnnotationTypeInserted) {
        if (m_mapData->insertedAnnotation() == annotation)
            m_mapData->setInsertedAnnotation(nullptr);
        map.removeAnnotation(annotation);
    } else if (annotation->type() == MapAnnotationTypeStore ||
               annotation->type() == MapAnnotationTypeCollected) {
        removeFakeAnnotation();
    }
}

void CMapViewController::mapViewDidUpdateUserLocation(MapView& map,
                                                      const CLLocationCoordinate2D& coordinate) {
    // Showing the user's position is turned off once an update arrives, and that coordinate is
    // brought into view.
    map.setShowsUserLocation(false);
    mapView()->adjustVisibleAreaWithCoordine(coordinate, true);
}

void CMapViewController::annotationDetailViewTitleClicked(CAnnotationDetailView&) {
    auto selected = m_mapData->curSelectedAnnotation();
    // An affair pin opens its form at the pin's section and row, when the affair has a data
    // source. A favourite pin opens the edit screen with its object under key "1", and other pins
    // do nothing.
    if (auto pin = std::dynamic_pointer_cast<CAffairAnnotation>(selected)) {
        auto affair = curAffairData();
        if (!affair || !affair->affairDataSource()) return;
        CMapAffairMenuViewController::openAffairForm(*affair->affairDataSource(),
                                                     pin->affairSection(), pin->affairRow(), me());
        return;
    }
    if (auto favourite = std::dynamic_pointer_cast<CCollectedAnnotation>(selected)) {
        auto param = std::make_shared<CSwitchViewParam>();
        param->qdParam()->addKey(Value("1"), Value(favourite->favObj()));
        switchViewNext(kFavouriteEditViewId, param);
    }
}

void CMapViewController::annotationDetailViewSearchRouteWithType(CAnnotationDetailView&,
                                                                 int32_t type) {
    auto selected = m_mapData->curSelectedAnnotation();
    if (!selected) return;
    // The region and the selection are saved so that endSearchRoute can restore them.
    m_beforSearchMapRegion = mapView()->region();
    m_beforSearchSelAnnotation = selected;
    auto plan = std::make_shared<CMapRoutePlanData>();
    auto mine = std::make_shared<CTolvaMapAnnotation>();
    mine->setAliasName("我的位置");
    // The start is a new "my position" pin, taken from the user-location pin when one exists and
    // otherwise from the map. The end is a copy of the selected pin, so the route search does not
    // change the pin on the map. With myPlaceId 1, the plan refreshes the start pin's address.
    mine->setCoordinate(m_userLocationAnnotation ? m_userLocationAnnotation->coordinate()
                                                 : mapView()->userLocation());
    plan->setStartAnnotation(mine);
    plan->setEndAnnotation(selected->copy());
    plan->setMyPlaceId(1);
    plan->setSearchType(defSearchType());
    // Type 1 reverses the search, so it runs from the selected place to the user.
    plan->setReverse(type == 1);
    hideNavbarComplete(nullptr);
    m_mapData->setCurSelectedAnnotation(nullptr);
    removeCallOutView();
    beginSearchRouteWithData(plan);
    mapView()->removeAllAnnotation();
    // The marker pin was removed with all the others, so only the pointer is left to clear.
    m_insertedFakeAnnotation.reset();
    setOperationType(MapOperationTypeRouteSearch);
    if (auto box = m_affairHeadView) {
        // The head view moves up by kToolBoxRouteShift during the search, and endSearchRoute moves
        // it back down by the same amount.
        UIView::animateWithDuration(kPanelDuration, [box] {
            CGRect f = box->frame();
            f.origin.y -= kToolBoxRouteShift;
            box->setFrame(f);
        });
    }
}

void CMapViewController::endSearchRoute() {
    CTolvaMapViewController::endSearchRoute();
    mapView()->removeAllAnnotation();
    mapView()->removeAllOverlay();
    setOperationType(MapOperationTypeBrowse);
    UIEdgeInsets insets{};
    // The other insets are reset to zero, and the top one goes back to the bar's bottom edge.
    insets.top = navBar() ? CGRectGetMaxY(navBar()->frame()) : 0;
    mapView()->setCurEdgeInsets(insets);
    // The saved region is restored if there is one, and it is kept for later searches rather than
    // cleared.
    if (m_beforSearchMapRegion) mapView()->setRegion(*m_beforSearchMapRegion, true);
    showAllCollectedAnnotation(false);
    // The circle stays off until the next search or affair switch.
    addAffairToMap(curAffairData(), false);
    if (auto before = m_beforSearchSelAnnotation) {
        // Favourite and affair pins are shown again above, but an inserted pin is not, so it is
        // added back before being selected.
        if (before->type() == MapAnnotationTypeInserted) mapView()->addAnnotation(before);
        mapView()->selectAnnotation(before, true);
        m_beforSearchSelAnnotation.reset();
    }
    if (auto box = m_affairHeadView) {
        UIView::animateWithDuration(kPanelDuration, [box] {
            CGRect f = box->frame();
            f.origin.y += kToolBoxRouteShift;
            box->setFrame(f);
        });
    }
}
