/*
 * Shows the map as tiles from the shared tile cache under a movable centre and fractional zoom,
 * with annotation views, overlays and a user-location dot on top, and turns pans, pinches, wheel
 * turns, taps and long presses into moves and delegate calls. Every change of centre or zoom goes
 * through regionChanged, which places annotation views, asks for a redraw and, only when told to,
 * reports to the delegate. Animated moves and glides run on 60 Hz timers that call it each frame
 * without reporting and once with reporting when they run to their end. Map points convert to view
 * points through pointsPerMapPoint, which doubles with each zoom level, with the centre at the
 * view's middle. Annotation views exist only for annotations inside the bounds plus a margin, or
 * for the selected one, and go to per-identifier reuse queues when they leave.
 */
#include "MapView.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "CGContext.h"
#include "CLLocationManager.h"
#include "Clock.h"
#include "GlideCurve.h"
#include "MapIcons.h"
#include "MapTiles.h"
#include "RunLoop.h"
#include "UIGraphics.h"
#include "UIScreen.h"
#include "UIScrollView.h"
#include "UITouch.h"

namespace {

// Checked before a point becomes the centre, a glide target or a rectangle's origin, so NaN or
// infinity never gets there.
bool mapViewFinite(const MapPoint& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// How far beyond the bounds annotation views are kept (points), so that a short pan does
// not recycle them at once.
constexpr double kMapViewKeepMargin = 64;
// Frames of a glide on the clock: sixty a second, as a gliding list's.
constexpr double kMapViewGlideFrame = 1.0 / 60.0;

}  // namespace

// --- Pinch -------------------------------------------------------------------------------------

double MapPinchGestureRecognizer::spread() const {
    // Distance in window coordinates between the first two touches held; 0 with fewer than two
    // touches or with both at one spot.
    const auto& held = touches();
    if (held.size() < 2) return 0;
    const CGPoint a = held[0]->locationInView(nullptr), b = held[1]->locationInView(nullptr);
    return std::hypot(a.x - b.x, a.y - b.y);
}

void MapPinchGestureRecognizer::touchesBegan(const UITouchSet&, UIEvent*) {
    // Only the moment the second finger lands, before recognition, sets the baseline; a third
    // finger or a touch after recognition leaves the start spread and focus as they were.
    if (touches().size() == 2 && state() == UIGestureRecognizerState::Possible) {
        m_start = spread();
        m_scale = 1;
        m_focus = locationInView(view());
    }
}

void MapPinchGestureRecognizer::touchesMoved(const UITouchSet&, UIEvent*) {
    // Without a positive start spread (after reset, or two touches at one spot) there is nothing
    // to divide by, so moves are ignored.
    if (touches().size() < 2 || m_start <= 0) return;
    m_scale = spread() / m_start;
    if (state() == UIGestureRecognizerState::Possible) {
        // Recognition needs a 5% change of spread: from 200 points apart, 211 (scale 1.055) begins
        // the pinch, 209 does not.
        if (std::abs(m_scale - 1) > 0.05) setState(UIGestureRecognizerState::Began);
    } else if (state() == UIGestureRecognizerState::Began ||
               state() == UIGestureRecognizerState::Changed) {
        setState(UIGestureRecognizerState::Changed);
    }
}

void MapPinchGestureRecognizer::touchesEnded(const UITouchSet&, UIEvent*) {
    // Any touch lifting ends the pinch, even with another finger still down; a pinch that never
    // began fails instead.
    const bool active =
        state() == UIGestureRecognizerState::Began || state() == UIGestureRecognizerState::Changed;
    setState(active ? UIGestureRecognizerState::Ended : UIGestureRecognizerState::Failed);
}

void MapPinchGestureRecognizer::touchesCancelled(const UITouchSet&, UIEvent*) {
    const bool active =
        state() == UIGestureRecognizerState::Began || state() == UIGestureRecognizerState::Changed;
    setState(active ? UIGestureRecognizerState::Cancelled : UIGestureRecognizerState::Failed);
}

void MapPinchGestureRecognizer::reset() {
    UIGestureRecognizer::reset();
    // Clears the baseline so the next pinch must set it again in touchesBegan.
    m_start = 0;
    m_scale = 1;
}

// --- The user's position ---------------------------------------------------------------------

class MapView::LocationListener : public UserLocationServiceDelegate {
public:
    explicit LocationListener(MapView* view) : m_view(view) {}
    void viewDidGetLocatingUser(UserLocationService&, const CLLocationCoordinate2D& c) override {
        if (m_view) m_view->userLocationArrived(c);
    }
    // Raw pointer; the view's destructor nulls it, so a fix arriving after the view is gone is
    // dropped.
    MapView* m_view;
};

// The map's taps and long presses take no touch that comes down on the map while it glides:
// the press that stops a glide taps nothing (it may drag the map on).
class MapView::PressGate : public UIGestureRecognizerDelegate {
public:
    explicit PressGate(MapView* view) : m_view(view) {
        setResponds({UIGestureRecognizerDelegateOp::ShouldReceiveTouch});
    }
    bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer&, UITouch&) override {
        return !m_view->glidesVisibly();
    }

private:
    MapView* m_view;
};

// --- The view ------------------------------------------------------------------------------------

MapView::MapView(CGRect frame) : UIView(frame), m_center(MapPointForCoordinate({23.125, 113.285})) {
    // Tiles and annotation views past the edges are cut off.
    setClipsToBounds(true);
    // All map views draw from one cache, so tiles drawn for one serve the others.
    m_tiles = MapTileCache::shared();
    auto pan = std::make_shared<UIPanGestureRecognizer>(this, [this](UIGestureRecognizer& g) {
        handlePan(static_cast<UIPanGestureRecognizer&>(g));
    });
    // Limited to one finger, so two-finger gestures are left to the pinch.
    pan->setMaximumNumberOfTouches(1);
    addGestureRecognizer(pan);
    addGestureRecognizer(
        std::make_shared<MapPinchGestureRecognizer>(this, [this](UIGestureRecognizer& g) {
            handlePinch(static_cast<MapPinchGestureRecognizer&>(g));
        }));
    // One gate, held by the view, serves both the tap and the long press.
    m_pressGate = std::make_shared<PressGate>(this);
    auto tap = std::make_shared<UITapGestureRecognizer>(
        this, [this](UIGestureRecognizer& g) { handleTap(g); });
    tap->setDelegate(m_pressGate);
    addGestureRecognizer(tap);
    auto longPress =
        std::make_shared<UILongPressGestureRecognizer>(this, [this](UIGestureRecognizer& g) {
            // Reported once per press, when the hold is recognized, not on each move or on the
            // lift.
            if (g.state() != UIGestureRecognizerState::Began) return;
            const auto c = convertPoint(g.locationInView(this));
            tell(MapViewDelegateOp::LongPress,
                 [&](MapViewDelegate& d) { d.mapViewLongPressAtCoordinate(*this, c); });
        });
    longPress->setDelegate(m_pressGate);
    addGestureRecognizer(longPress);
}

MapView::~MapView() {
    // Both timers' callbacks capture this; invalidating them keeps a pending frame from reaching a
    // destroyed view, and the listener's pointer is nulled for the same reason.
    if (m_animation) m_animation->invalidate();
    if (m_glide) m_glide->invalidate();
    if (m_locationListener) m_locationListener->m_view = nullptr;
    if (m_locationService) m_locationService->stopUserLocationService();
}

template <class Send>
void MapView::tell(MapViewDelegateOp op, Send send) {
    // Nothing is reported before viewWillAppear or after viewWillDisappear; the delegate is weak,
    // so a released one is skipped, and one not answering op is never called.
    if (!m_appeared) return;
    auto d = m_delegate.lock();
    if (d && d->responds(op)) send(*d);
}

void MapView::viewWillAppear() {
    // A second call does nothing, so the location service is not started twice.
    if (m_appeared) return;
    m_appeared = true;
    if (m_showsUserLocation && m_locationService) m_locationService->startUserLocationService();
    // Places annotation views and redraws for the current region without reporting it.
    regionChanged(false, false);
}

void MapView::viewWillDisappear() {
    // A running glide stops silently; the location service stops with the view, so no fixes arrive
    // while it is off screen.
    stopGlide(false);
    m_appeared = false;
    if (m_locationService) m_locationService->stopUserLocationService();
}

double MapView::pointsPerMapPoint() const {
    // The world is kMapTileSize·2^zoom points wide spread over kMapWorldSize map points: each
    // whole level doubles k, and at zoom 0 the whole world fits one 256-point tile.
    return kMapTileSize * std::pow(2.0, m_zoom) / kMapWorldSize;
}

void MapView::setCenterMapPoint(MapPoint point) {
    if (!mapViewFinite(point)) return;
    // Out-of-range input lands on the world's edge rather than being rejected, so the centre
    // always stays within [0, kMapWorldSize] on both axes.
    m_center = {std::clamp(point.x, 0.0, kMapWorldSize), std::clamp(point.y, 0.0, kMapWorldSize)};
}

void MapView::setZoomLevel(double zoom, bool animated) {
    // NaN is dropped; infinities and out-of-range values clamp to the zoom limits.
    if (std::isnan(zoom)) return;
    moveTo(m_center, std::clamp(zoom, kMinZoom, kMaxZoom), animated);
}

CLLocationCoordinate2D MapView::centerCoordinate() const {
    return MapCoordinateForMapPoint(m_center);
}

void MapView::setCenterCoordinate(const CLLocationCoordinate2D& center, bool animated) {
    if (!MapCoordinateIsValid(center)) return;
    moveTo(MapPointForCoordinate(center), m_zoom, animated);
}

MapRect MapView::visibleMapRect() const {
    const CGSize size = bounds().size;
    const double k = pointsPerMapPoint();
    // The view's size in map points, centred on m_center: a 320 by 480 view at k = 0.5 sees 640 by
    // 960 map points.
    return {{m_center.x - size.width / 2 / k, m_center.y - size.height / 2 / k},
            {size.width / k, size.height / k}};
}

MapCoordinateRegion MapView::region() const {
    MapCoordinateRegion r = MapCoordinateRegionForMapRect(visibleMapRect());
    r.center = centerCoordinate();
    return r;
}

void MapView::setRegion(const MapCoordinateRegion& region, bool animated) {
    const auto& s = region.span;
    // Written as !(>= 0) so NaN spans fail too; negative or infinite spans and invalid centres
    // leave the map as it is.
    if (!MapCoordinateIsValid(region.center) || !(s.latitudeDelta >= 0) ||
        !(s.longitudeDelta >= 0) || !std::isfinite(s.latitudeDelta) ||
        !std::isfinite(s.longitudeDelta))
        return;
    MapRect rect = MapRectForCoordinateRegion(region);
    const MapPoint c = MapPointForCoordinate(region.center);
    // Centred on the region's own centre (the rectangle's middle differs by the projection).
    rect.origin = {c.x - rect.size.width / 2, c.y - rect.size.height / 2};
    setVisibleMapRect(rect, UIEdgeInsets{}, animated);
}

void MapView::setVisibleMapRect(const MapRect& rect, bool animated) {
    setVisibleMapRect(rect, UIEdgeInsets{}, animated);
}

void MapView::setVisibleMapRect(const MapRect& rect, const UIEdgeInsets& padding, bool animated) {
    if (MapRectIsNull(rect) || !mapViewFinite(rect.origin) || !std::isfinite(rect.size.width) ||
        !std::isfinite(rect.size.height) || rect.size.width < 0 || rect.size.height < 0)
        return;
    const CGSize size = bounds().size;
    // An unsized view has nothing to fit into, so nothing moves.
    if (size.width <= 0 || size.height <= 0) return;
    const double innerW = size.width - padding.left - padding.right;
    const double innerH = size.height - padding.top - padding.bottom;
    // When the padding leaves no room, only the centre moves to the rectangle's middle and the
    // zoom is kept.
    if (innerW <= 0 || innerH <= 0) {
        moveTo({rect.midX(), rect.midY()}, m_zoom, animated);
        return;
    }
    // Points per map point that fit the rectangle into the padded area on both axes; a zero side
    // sets no limit, so a zero-size rectangle gives infinity and the maximum zoom.
    const double fit = std::min(rect.size.width > 0 ? innerW / rect.size.width : INFINITY,
                                rect.size.height > 0 ? innerH / rect.size.height : INFINITY);
    // Inverts pointsPerMapPoint: fit = 256·2^zoom / world gives zoom = log2(fit·world / 256).
    const double zoom = std::isinf(fit) ? kMaxZoom
                                        : std::clamp(std::log2(fit * kMapWorldSize / kMapTileSize),
                                                     kMinZoom, kMaxZoom);
    // With padding 100 left and 0 right the centre moves 50/k map points left, so the rectangle's
    // middle shows 50 points right of the view's middle, in the middle of the padded area.
    const double k = kMapTileSize * std::pow(2.0, zoom) / kMapWorldSize;
    // The rectangle's middle sits in the middle of the padded area.
    moveTo({rect.midX() - (padding.left - padding.right) / 2 / k,
            rect.midY() - (padding.top - padding.bottom) / 2 / k},
           zoom, animated);
}

void MapView::stopAnimation() {
    // No-op without a running animation; the animation stops at its current frame with no report
    // of its own.
    if (!m_animation) return;
    m_animation->invalidate();
    m_animation.reset();
}

void MapView::moveTo(MapPoint center, double zoom, bool animated) {
    // A move already easing stops where it is, and the new one starts from there.
    stopAnimation();
    // The new region's change is told; the glide's is part of it.
    stopGlide(false);
    // The jump reports at once; the shown callers pass a zoom already within the limits.
    if (!animated) {
        setCenterMapPoint(center);
        m_zoom = zoom;
        regionChanged(false);
        return;
    }
    // Centre and zoom ease to their new values on the clock; the delegate hears of the
    // change once, at the end.
    const MapPoint fromCenter = m_center;
    const double fromZoom = m_zoom;
    const double start = Clock::monotonic();
    m_animation = Timer::scheduled(
        1.0 / 60, true, [this, fromCenter, fromZoom, center, zoom, start](Timer& timer) {
            // Progress over kRegionAnimationDuration, capped at 1 so a late last frame lands
            // exactly on the target.
            const double t = std::min(1.0, (Clock::monotonic() - start) / kRegionAnimationDuration);
            // Smoothstep, slow at both ends: t = 0.25 gives e = 0.15625, t = 0.5 gives 0.5. Zoom
            // eases linearly in levels, so the scale changes geometrically.
            const double e = t * t * (3 - 2 * t);
            setCenterMapPoint({fromCenter.x + (center.x - fromCenter.x) * e,
                               fromCenter.y + (center.y - fromCenter.y) * e});
            m_zoom = fromZoom + (zoom - fromZoom) * e;
            if (t < 1) {
                regionChanged(true, false);
                return;
            }
            // The timer and handle go before the report, so a move the delegate starts from the
            // report is not dropped by this frame's reset.
            timer.invalidate();
            m_animation.reset();
            regionChanged(true);
        });
}

CGPoint MapView::convertMapPoint(const MapPoint& p) const {
    const double k = pointsPerMapPoint();
    const CGSize size = bounds().size;
    // Inverse of mapPointForPoint: the centre lands in the view's middle and each map point away
    // moves k points.
    return {(p.x - m_center.x) * k + size.width / 2, (p.y - m_center.y) * k + size.height / 2};
}

CGPoint MapView::convertCoordinate(const CLLocationCoordinate2D& c) const {
    return convertMapPoint(MapPointForCoordinate(c));
}

MapPoint MapView::mapPointForPoint(CGPoint p) const {
    const double k = pointsPerMapPoint();
    const CGSize size = bounds().size;
    return {m_center.x + (p.x - size.width / 2) / k, m_center.y + (p.y - size.height / 2) / k};
}

CLLocationCoordinate2D MapView::convertPoint(CGPoint p) const {
    return MapCoordinateForMapPoint(mapPointForPoint(p));
}

void MapView::regionChanged(bool animated, bool report) {
    // Annotation views move at once while the tiles redraw later through setNeedsDisplay; only
    // report true reaches the delegate, which keeps frames of animations, glides and gestures
    // silent.
    placeAnnotationViews();
    setNeedsDisplay();
    if (report)
        tell(MapViewDelegateOp::RegionDidChange,
             [&](MapViewDelegate& d) { d.mapViewRegionDidChange(*this, animated); });
}

void MapView::layoutSubviews() {
    UIView::layoutSubviews();
    // A bounds change moves the view's middle, so annotation positions and the kept area follow
    // it.
    placeAnnotationViews();
}

// --- User location -------------------------------------------------------------------------

void MapView::setShowsUserLocation(bool shows) {
    // Repeating the current setting does nothing, so an existing service is not replaced.
    if (shows == m_showsUserLocation) return;
    m_showsUserLocation = shows;
    if (shows) {
        // Each switch-on builds a fresh listener and service; starting waits for viewWillAppear
        // when the view is not on screen.
        m_locationListener = std::make_shared<LocationListener>(this);
        m_locationService = UserLocationService::create();
        m_locationService->setDelegate(m_locationListener);
        if (m_appeared) m_locationService->startUserLocationService();
    } else {
        if (m_locationService) m_locationService->stopUserLocationService();
        m_locationService.reset();
        m_locationListener.reset();
        // The last fix is forgotten, so turning the dot on again shows nothing until a new fix
        // arrives.
        m_hasUserLocation = false;
    }
    setNeedsDisplay();
}

void MapView::userLocationArrived(const CLLocationCoordinate2D& c) {
    // Fixes arriving while the dot is off, the view is hidden, or with an invalid coordinate are
    // dropped without a report.
    if (!m_showsUserLocation || !m_appeared || !MapCoordinateIsValid(c)) return;
    m_userLocation = c;
    m_hasUserLocation = true;
    setNeedsDisplay();
    tell(MapViewDelegateOp::DidUpdateUserLocation,
         [&](MapViewDelegate& d) { d.mapViewDidUpdateUserLocation(*this, c); });
}

// --- Annotations ---------------------------------------------------------------------------

void MapView::addAnnotation(const std::shared_ptr<MapAnnotation>& annotation) {
    // Null annotations and ones with invalid coordinates are ignored; adding one already present
    // does nothing.
    if (!annotation || !MapCoordinateIsValid(annotation->coordinate())) return;
    if (std::find(m_annotations.begin(), m_annotations.end(), annotation) != m_annotations.end())
        return;
    m_annotations.push_back(annotation);
    placeAnnotationViews();
}

void MapView::addAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations) {
    // Existing and newly accepted annotations share one pointer set, so duplicates inside the
    // batch are added once, at their first place.
    std::unordered_set<const MapAnnotation*> known;
    known.reserve(m_annotations.size() + annotations.size());
    for (const auto& a : m_annotations) known.insert(a.get());
    for (const auto& a : annotations)
        if (a && MapCoordinateIsValid(a->coordinate()) && known.insert(a.get()).second)
            m_annotations.push_back(a);
    placeAnnotationViews();
}

void MapView::removeAnnotation(const std::shared_ptr<MapAnnotation>& annotation) {
    removeAnnotations({annotation});
}

void MapView::removeAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations) {
    for (const auto& a : annotations) {
        // A removed selection is deselected first, while its view is still shown, so the delegate
        // hears of it with that view; std::erase drops every copy, and the placement pass then
        // recycles the views.
        if (a && a == m_selected) deselectAnnotation(a, false);
        std::erase(m_annotations, a);
    }
    placeAnnotationViews();
}

std::shared_ptr<MapAnnotationView> MapView::viewForAnnotation(
    const std::shared_ptr<MapAnnotation>& a) const {
    // Only annotations near the screen or selected have a view; any other gives null.
    for (const auto& s : m_shown)
        if (s.annotation == a) return s.view;
    return nullptr;
}

std::shared_ptr<MapAnnotationView> MapView::dequeueReusableAnnotationView(
    const std::string& identifier) {
    auto found = m_reuse.find(identifier);
    // Null when the identifier has no free view; otherwise the most recently queued view, prepared
    // for reuse before it is handed out.
    if (found == m_reuse.end() || found->second.empty()) return nullptr;
    auto view = found->second.back();
    found->second.pop_back();
    view->prepareForReuse();
    return view;
}

std::shared_ptr<MapAnnotationView> MapView::makeView(
    const std::shared_ptr<MapAnnotation>& annotation) {
    std::shared_ptr<MapAnnotationView> view;
    // The delegate's view wins; without a delegate answering, or when it returns null, the default
    // pin is used, from the reuse queue when one is free.
    if (auto d = m_delegate.lock(); d && d->responds(MapViewDelegateOp::ViewForAnnotation))
        view = d->mapViewViewForAnnotation(*this, annotation);
    if (!view) {
        view = dequeueReusableAnnotationView("MapView.pin");
        if (!view) {
            view = std::make_shared<MapAnnotationView>(annotation, "MapView.pin");
            view->setImage(MapIcons::image("icon_pin"));
            // Raising the centre by half the image height puts the pin's bottom edge on the
            // coordinate.
            view->setCenterOffset({0, -MapIcons::image("icon_pin")->size().height / 2});
        }
    }
    // Set on every view, the delegate's and reused ones included, so a recycled view never keeps
    // its previous annotation.
    view->setAnnotation(annotation);
    return view;
}

void MapView::placeAnnotationViews() {
    const CGRect b = bounds();
    // Bounds grown by the margin on each side: for a 320 by 480 view, points from -64 to 384
    // across and -64 to 544 down keep or get a view, edges included.
    const CGRect keep{
        {b.origin.x - kMapViewKeepMargin, b.origin.y - kMapViewKeepMargin},
        {b.size.width + 2 * kMapViewKeepMargin, b.size.height + 2 * kMapViewKeepMargin}};
    auto inside = [&](CGPoint p) {
        return p.x >= keep.origin.x && p.y >= keep.origin.y &&
               p.x <= keep.origin.x + keep.size.width && p.y <= keep.origin.y + keep.size.height;
    };
    // Views of annotations gone or off screen go to the reuse queue first, so that new ones
    // can take them.
    // Sets of the annotations present and shown, so that thousands of annotations cost a
    // pass each rather than a pass per view.
    std::unordered_set<const MapAnnotation*> present;
    present.reserve(m_annotations.size());
    for (const auto& a : m_annotations) present.insert(a.get());
    std::vector<Shown> still;
    for (auto& s : m_shown) {
        const bool isPresent = present.count(s.annotation.get()) != 0;
        // A view stays while its annotation is present and inside the kept area; the selected
        // annotation keeps its view wherever it is.
        if (isPresent &&
            (inside(convertCoordinate(s.annotation->coordinate())) || s.annotation == m_selected)) {
            still.push_back(s);
            continue;
        }
        s.view->removeFromSuperview();
        // Recycled views leave deselected, so a reused view never starts with a selection mark.
        if (s.view->isSelected()) s.view->setSelected(false, false);
        m_reuse[s.view->reuseIdentifier()].push_back(s.view);
    }
    m_shown = std::move(still);
    std::unordered_set<const MapAnnotation*> shownSet;
    shownSet.reserve(m_shown.size());
    for (const auto& s : m_shown) shownSet.insert(s.annotation.get());
    // New views go only to annotations inside the kept area that lack one; a selected annotation
    // farther out gets none here.
    for (const auto& a : m_annotations) {
        const CGPoint p = convertCoordinate(a->coordinate());
        if (shownSet.count(a.get()) || !inside(p)) continue;
        auto view = makeView(a);
        if (!view) continue;
        m_shown.push_back({a, view});
        shownSet.insert(a.get());
        addSubview(view);
        // A selected annotation's view coming back into range shows selected without animation and
        // without a report.
        if (a == m_selected) view->setSelected(true, false);
    }
    // Every shown view, old and new, is repositioned, since any region change moves them all.
    for (const auto& s : m_shown) {
        const CGPoint p = convertCoordinate(s.annotation->coordinate());
        const CGPoint offset = s.view->centerOffset();
        s.view->setCenter({p.x + offset.x, p.y + offset.y});
    }
    // The selected view stays on top.
    if (auto v = m_selected ? viewForAnnotation(m_selected) : nullptr) bringSubviewToFront(v.get());
}

void MapView::selectAnnotation(const std::shared_ptr<MapAnnotation>& annotation, bool animated) {
    // Null, the current selection and annotations not added are ignored.
    if (!annotation || annotation == m_selected) return;
    if (std::find(m_annotations.begin(), m_annotations.end(), annotation) == m_annotations.end())
        return;
    // One selection at a time: the previous one is deselected first, with its report.
    if (m_selected) deselectAnnotation(m_selected, animated);
    m_selected = annotation;
    // Placing first makes the view when the annotation is near the screen; one farther out gets no
    // view, so it is selected without a report and its view shows selected once it comes into
    // range.
    placeAnnotationViews();
    if (auto view = viewForAnnotation(annotation)) {
        view->setSelected(true, animated);
        bringSubviewToFront(view.get());
        tell(MapViewDelegateOp::DidSelectAnnotationView,
             [&](MapViewDelegate& d) { d.mapViewDidSelectAnnotationView(*this, *view); });
    }
}

void MapView::deselectAnnotation(const std::shared_ptr<MapAnnotation>& given, bool animated) {
    // A copy: the caller may hand in the selection itself, which is cleared below.
    const std::shared_ptr<MapAnnotation> annotation = given;
    if (!annotation || annotation != m_selected) return;
    m_selected.reset();
    // The delegate hears of the deselection only when the annotation has a view.
    if (auto view = viewForAnnotation(annotation)) {
        view->setSelected(false, animated);
        tell(MapViewDelegateOp::DidDeselectAnnotationView,
             [&](MapViewDelegate& d) { d.mapViewDidDeselectAnnotationView(*this, *view); });
    }
}

std::vector<std::shared_ptr<MapAnnotation>> MapView::selectedAnnotations() const {
    // Zero or one element.
    if (m_selected) return {m_selected};
    return {};
}

// --- Overlays ----------------------------------------------------------------------------------

void MapView::addOverlay(const std::shared_ptr<MapOverlay>& overlay) {
    // Null and already added overlays are ignored.
    if (!overlay || std::find(m_overlays.begin(), m_overlays.end(), overlay) != m_overlays.end())
        return;
    std::shared_ptr<MapOverlayView> view;
    // The delegate gets one chance to supply a view, when the overlay is added; a null view keeps
    // its slot and that overlay draws nothing.
    if (auto d = m_delegate.lock(); d && d->responds(MapViewDelegateOp::ViewForOverlay))
        view = d->mapViewViewForOverlay(*this, overlay);
    m_overlays.push_back(overlay);
    // The two vectors stay parallel, index for index, which removeOverlay and viewForOverlay rely
    // on.
    m_overlayViews.push_back(view);
    setNeedsDisplay();
}

void MapView::removeOverlay(const std::shared_ptr<MapOverlay>& overlay) {
    // Removes the same index from both vectors; an overlay not present leaves everything as it is.
    for (size_t i = 0; i < m_overlays.size(); ++i)
        if (m_overlays[i] == overlay) {
            m_overlays.erase(m_overlays.begin() + static_cast<long>(i));
            m_overlayViews.erase(m_overlayViews.begin() + static_cast<long>(i));
            setNeedsDisplay();
            return;
        }
}

std::shared_ptr<MapOverlayView> MapView::viewForOverlay(
    const std::shared_ptr<MapOverlay>& overlay) const {
    for (size_t i = 0; i < m_overlays.size(); ++i)
        if (m_overlays[i] == overlay) return m_overlayViews[i];
    return nullptr;
}

// --- Drawing -----------------------------------------------------------------------------------

void MapView::drawRect(CGRect) {
    CGContext* ctx = UIGraphicsGetCurrentContext();
    const CGSize size = bounds().size;
    // Nothing draws before the view appears or while it has no area.
    if (!ctx || !m_appeared || size.width <= 0 || size.height <= 0) return;
    // Tiles come from the nearest whole level and stretch to the fractional zoom: zoom 3.4 uses
    // level 3 with tiles about 338 points wide (256·2^0.4), zoom 3.6 uses level 4 at about 194.
    const int level = static_cast<int>(std::clamp(std::round(m_zoom), kMinZoom, kMaxZoom));
    const double tiles = std::pow(2.0, level);
    const double tileMapSize = kMapWorldSize / tiles;
    const double k = pointsPerMapPoint();
    const double drawn = tileMapSize * k;  // points a tile covers on screen
    const MapRect visible = visibleMapRect();
    // Tile indices covering the visible rectangle, clamped to the 2^level tiles per side, so
    // nothing beyond the world's edges is asked for.
    const long x0 = std::max(0L, static_cast<long>(std::floor(visible.minX() / tileMapSize)));
    const long y0 = std::max(0L, static_cast<long>(std::floor(visible.minY() / tileMapSize)));
    const long x1 = std::min(static_cast<long>(tiles) - 1,
                             static_cast<long>(std::floor(visible.maxX() / tileMapSize)));
    const long y1 = std::min(static_cast<long>(tiles) - 1,
                             static_cast<long>(std::floor(visible.maxY() / tileMapSize)));
    const double scale = UIScreen::mainScreen()->scale();
    // Tile edges fall on whole device pixels, each shared by the two tiles beside it: edges
    // between pixels left a seam that both tiles covered only in part, so that what lies
    // under the map showed through as a faint line.
    const CGAffineTransform ctm = ctx->getCTM();
    const double device = ctx->scale();
    // Snapping applies only when the context keeps the axes with positive scales; a rotated or
    // flipped context draws at the unsnapped edges.
    const bool axisAligned = ctm.b == 0 && ctm.c == 0 && ctm.a > 0 && ctm.d > 0 && device > 0;
    auto snapX = [&](double x) {
        if (!axisAligned) return x;
        // User space to device pixels, rounded, and back: with a = 1, tx = 0 and device 2, x =
        // 10.3 becomes 20.6, then 21 pixels, then 10.5.
        return (std::round((ctm.a * x + ctm.tx) * device) / device - ctm.tx) / ctm.a;
    };
    auto snapY = [&](double y) {
        if (!axisAligned) return y;
        return (std::round((ctm.d * y + ctm.ty) * device) / device - ctm.ty) / ctm.d;
    };
    for (long y = y0; y <= y1; ++y)
        for (long x = x0; x <= x1; ++x) {
            // Device pixels per tile point: on a 2x screen at zoom 3.4 that is 2·338/256 ≈ 2.64,
            // so each fractional zoom asks the cache for tiles at a scale of its own.
            const CGImageRef tile = m_tiles->tile(level, x, y, scale * drawn / kMapTileSize);
            // A tile that comes back null leaves its square undrawn.
            if (!tile) continue;
            // A tile's right edge and its neighbour's left edge come from the same map x, so both
            // snap to one pixel line.
            const CGPoint from = convertMapPoint({x * tileMapSize, y * tileMapSize});
            const CGPoint to = convertMapPoint({(x + 1) * tileMapSize, (y + 1) * tileMapSize});
            const double left = snapX(from.x), top = snapY(from.y);
            ctx->drawImageUpright({{left, top}, {snapX(to.x) - left, snapY(to.y) - top}}, *tile);
        }
    // Overlays draw above the tiles in the order added; the user-location dot draws last, above
    // both.
    for (const auto& view : m_overlayViews)
        if (view) view->drawInMapView(*ctx, *this);
    if (m_showsUserLocation && m_hasUserLocation) {
        const CGPoint p = convertCoordinate(m_userLocation);
        // A 36-point translucent halo, a 16-point white ring and a 12-point blue dot, all centred
        // on the fix.
        ctx->setFillColor({0.2, 0.5, 0.95, 0.18});
        ctx->fillEllipseInRect({{p.x - 18, p.y - 18}, {36, 36}});
        ctx->setFillColor({1, 1, 1, 1});
        ctx->fillEllipseInRect({{p.x - 8, p.y - 8}, {16, 16}});
        ctx->setFillColor({0.16, 0.47, 0.95, 1});
        ctx->fillEllipseInRect({{p.x - 6, p.y - 6}, {12, 12}});
    }
}

// --- Gestures ----------------------------------------------------------------------------------

void MapView::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    // A glide still moving stops where it is; one with less than a third of a point left to
    // go rests where it ends.
    if (m_glide && !glidesVisibly()) setCenterMapPoint(m_glideTo);
    // Reports the region where the glide stopped; the base class then handles the touch as usual.
    stopGlide(true);
    UIView::touchesBegan(touches, event);
}

bool MapView::glide(CGPoint velocity) {
    // As far as a flung list would glide at that speed, on the same curve. The map moves with
    // the finger: its centre the other way.
    const double speed = std::hypot(velocity.x, velocity.y);
    // Written as !(speed > 0) so NaN fails too; a still or infinite fling gives no glide.
    if (!(speed > 0) || !std::isfinite(speed)) return false;
    // reach(speed, rate) is a distance in points; divided by speed it scales each velocity
    // component to its share of it: reach 300 at speed 3 gives 100, so velocity (1.8, 2.4) moves
    // 180 and 240 points.
    const double reach = GlideCurve::reach(speed, kGlideDecelerationRate) / speed;
    const double k = pointsPerMapPoint();
    const MapPoint from = m_center;
    const MapPoint to{std::clamp(from.x - velocity.x * reach / k, 0.0, kMapWorldSize),
                      std::clamp(from.y - velocity.y * reach / k, 0.0, kMapWorldSize)};
    // A fling against the world's edge that cannot move returns false, so the caller reports at
    // once instead.
    if (!mapViewFinite(to) || (to.x == from.x && to.y == from.y)) return false;
    m_glideFrom = from;
    m_glideTo = to;
    m_glideStart = Clock::monotonic();
    // The curve gets the distance actually travelled in points, after clamping, with the fling's
    // speed.
    m_glideCurve =
        GlideCurve(std::hypot(to.x - from.x, to.y - from.y) * k, speed, kGlideDecelerationRate);
    // The timer holds the view through a raw pointer; the destructor invalidates it.
    m_glide = Timer::scheduled(kMapViewGlideFrame, true, [this](Timer&) { stepGlide(); });
    return true;
}

void MapView::stepGlide() {
    const double elapsed = Clock::monotonic() - m_glideStart;
    // The curve's progress, from 0 to 1, places the centre along the straight line from start to
    // target.
    const double e = m_glideCurve.progress(elapsed);
    setCenterMapPoint({m_glideFrom.x + (m_glideTo.x - m_glideFrom.x) * e,
                       m_glideFrom.y + (m_glideTo.y - m_glideFrom.y) * e});
    if (elapsed < m_glideCurve.duration()) {
        regionChanged(true, false);
        return;
    }
    // Time is up: stopGlide ends the timer and reports once.
    stopGlide(true);
}

bool MapView::glidesVisibly() const {
    if (!m_glide || !(Clock::monotonic() - m_glideStart < m_glideCurve.duration())) return false;
    // Less than a third of a point left to go shows no motion.
    return std::hypot(m_glideTo.x - m_center.x, m_glideTo.y - m_center.y) * pointsPerMapPoint() >=
           GlideCurve::kStopStep;
}

void MapView::stopGlide(bool report) {
    // Without a glide nothing happens, not even a report; otherwise the region is placed again and
    // reported as animated only when report is set.
    if (!m_glide) return;
    m_glide->invalidate();
    m_glide.reset();
    regionChanged(true, report);
}

void MapView::handlePan(UIPanGestureRecognizer& pan) {
    switch (pan.state()) {
        case UIGestureRecognizerState::Began:
            // A finger on the map stops a region still easing.
            stopAnimation();
            stopGlide(true);
            // Each frame works from the starting centre and the total translation, so rounding
            // does not build up from frame to frame.
            m_panStart = m_center;
            [[fallthrough]];
        case UIGestureRecognizerState::Changed: {
            const CGPoint t = pan.translationInView(this);
            const double k = pointsPerMapPoint();
            // A finger moving right by t points moves the centre left by t/k map points, so the
            // map follows the finger.
            setCenterMapPoint({m_panStart.x - t.x / k, m_panStart.y - t.y / k});
            regionChanged(false, false);
            break;
        }
        case UIGestureRecognizerState::Ended: {
            // Points per second of the finger to points per millisecond of the map.
            const CGPoint v = pan.velocityInView(this);
            // 1500 points per second becomes 1.5 points per millisecond.
            const CGPoint velocity{v.x / 1000, v.y / 1000};
            const double speed = std::hypot(velocity.x, velocity.y);
            // Quick: the map glides on and the change is told when it ends.
            if (std::isfinite(speed) && speed >= UIScrollView::kMinimumFlickSpeed &&
                glide(velocity))
                break;
            // A slow release, or a glide that cannot move, reports the pan's region now.
            regionChanged(false);
            break;
        }
        case UIGestureRecognizerState::Cancelled:
            // A cancelled pan leaves the map where the finger took it and reports that.
            regionChanged(false);
            break;
        default:
            break;
    }
}

void MapView::handlePinch(MapPinchGestureRecognizer& pinch) {
    switch (pinch.state()) {
        case UIGestureRecognizerState::Began:
            stopAnimation();
            // No report here: the pinch's end reports the final region.
            stopGlide(false);
            m_pinchStartZoom = m_zoom;
            // The map point under pinch.focus() when the pinch begins; each later frame keeps it
            // there.
            m_pinchFocusMapPoint = mapPointForPoint(pinch.focus());
            [[fallthrough]];
        case UIGestureRecognizerState::Changed: {
            // A non-positive scale has no logarithm, so the frame is skipped.
            if (pinch.scale() <= 0) break;
            // Fingers twice as far apart add one level, half as far take one away.
            m_zoom = std::clamp(m_pinchStartZoom + std::log2(pinch.scale()), kMinZoom, kMaxZoom);
            // The point between the fingers stays under them.
            const double k = pointsPerMapPoint();
            const CGSize size = bounds().size;
            // Solves mapPointForPoint(focus) = the starting focus map point for the centre at the
            // new k.
            setCenterMapPoint({m_pinchFocusMapPoint.x - (pinch.focus().x - size.width / 2) / k,
                               m_pinchFocusMapPoint.y - (pinch.focus().y - size.height / 2) / k});
            regionChanged(false, false);
            break;
        }
        case UIGestureRecognizerState::Ended:
        case UIGestureRecognizerState::Cancelled:
            // Cancelled reports as well, since the zoom may have changed before it.
            regionChanged(false);
            break;
        default:
            break;
    }
}

bool MapView::scrollWheel(CGPoint point, double, double dy) {
    // Only vertical turns zoom; dx is ignored, and a zero or non-finite dy returns false.
    if (!std::isfinite(dy) || dy == 0) return false;
    // Positive dy zooms out by kWheelZoomPerNotch levels per unit of dy.
    const double zoom = std::clamp(m_zoom - dy * kWheelZoomPerNotch, kMinZoom, kMaxZoom);
    // At the limit the turn is still the map's: it goes nowhere else.
    if (zoom == m_zoom) return true;
    // The place under the pointer stays under it.
    const MapPoint focus = mapPointForPoint(point);
    const double k = kMapTileSize * std::pow(2.0, zoom) / kMapWorldSize;
    const CGSize size = bounds().size;
    // The same centre solution as the pinch, at the new zoom; the move is immediate and reported.
    moveTo({focus.x - (point.x - size.width / 2) / k, focus.y - (point.y - size.height / 2) / k},
           zoom, false);
    return true;
}

void MapView::handleTap(UIGestureRecognizer& tap) {
    // Only completed taps count.
    if (tap.state() != UIGestureRecognizerState::Ended) return;
    const CGPoint p = tap.locationInView(this);
    // A second tap soon after the first, close to it, is a double tap: it only reports.
    const double now = Clock::monotonic();
    if (m_lastTapTime >= 0 && now - m_lastTapTime <= UITapGestureRecognizer::kMaximumTapInterval &&
        std::hypot(p.x - m_lastTap.x, p.y - m_lastTap.y) <=
            UITapGestureRecognizer::kAllowableMovement) {
        // The pair is used up, so a third tap starts a new pair; the first tap of the pair has
        // already selected or deselected.
        m_lastTapTime = -1;
        const auto c = convertPoint(p);
        tell(MapViewDelegateOp::DoubleClick,
             [&](MapViewDelegate& d) { d.mapViewDoubleClickAtCoordinate(*this, c); });
        return;
    }
    m_lastTapTime = now;
    m_lastTap = p;
    // The front-most annotation view under the finger.
    for (auto it = subviews().rbegin(); it != subviews().rend(); ++it) {
        auto view = std::dynamic_pointer_cast<MapAnnotationView>(*it);
        if (!view || view->isHidden()) continue;
        const CGRect f = view->frame();
        if (p.x >= f.origin.x && p.x <= f.origin.x + f.size.width && p.y >= f.origin.y &&
            p.y <= f.origin.y + f.size.height) {
            // Tapping the annotation already selected changes nothing.
            selectAnnotation(view->annotation(), true);
            return;
        }
    }
    // A tap on empty map clears the selection, then reports the tapped coordinate.
    if (m_selected) deselectAnnotation(m_selected, true);
    const auto c = convertPoint(p);
    tell(MapViewDelegateOp::ClickedBlank,
         [&](MapViewDelegate& d) { d.mapViewClickedBlankAtCoordinate(*this, c); });
}
