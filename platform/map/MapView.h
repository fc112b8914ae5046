#pragma once
// The map view: tiles drawn from the loaded maps, overlays, annotation views and the user's
// position, moved by a person's drag (pan), pinch (zoom) and reporting double taps, long
// presses and taps on the blank map to its delegate.
//
// A drag released quickly (at least UIScrollView::kMinimumFlickSpeed) glides on as a flung
// list does (GlideCurve.h at kGlideDecelerationRate: from the finger's speed until it no
// longer moves), a frame at a time on a main-loop timer; the delegate hears of the region
// changed once, when the glide ends (a slow release: at the release). A press on the map
// stops a glide where it is (the delegate then hears of the change), and that press taps
// nothing: it selects no annotation, is no tap on the blank map and no long press, though it
// may drag the map on. A pinch, a wheel turn or a region set from code take over from a glide.
//
// The view shows the map around a centre at a continuous zoom between kMinZoom and
// kMaxZoom: at zoom z the world is 256 × 2^z points wide. Tiles come from the shared tile
// cache at the nearest whole level and are scaled to the zoom between levels.
//
// While disappeared (viewWillDisappear until viewWillAppear) the view neither draws nor
// calls its delegate, and the user's position is not followed.
//
// Views are used on the main thread.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "GlideCurve.h"
#include "MapAnnotation.h"
#include "MapGeometry.h"
#include "OptionalMethods.h"
#include "UIGestureRecognizer.h"
#include "UIView.h"

class MapView;
class MapTileCache;
class UserLocationService;
class Timer;

enum class MapViewDelegateOp {
    ViewForAnnotation,
    ViewForOverlay,
    DidSelectAnnotationView,
    DidDeselectAnnotationView,
    RegionDidChange,
    DidUpdateUserLocation,
    LongPress,
    ClickedBlank,
    DoubleClick,
};

class MapViewDelegate : public OptionalMethods<MapViewDelegateOp> {
public:
    // Default: a pin of the map's own.
    virtual std::shared_ptr<MapAnnotationView> mapViewViewForAnnotation(
        MapView&, const std::shared_ptr<MapAnnotation>&) {
        return nullptr;
    }
    // Default: none (the overlay is not drawn).
    virtual std::shared_ptr<MapOverlayView> mapViewViewForOverlay(
        MapView&, const std::shared_ptr<MapOverlay>&) {
        return nullptr;
    }
    virtual void mapViewDidSelectAnnotationView(MapView&, MapAnnotationView&) {}
    virtual void mapViewDidDeselectAnnotationView(MapView&, MapAnnotationView&) {}
    virtual void mapViewRegionDidChange(MapView&, bool /*animated*/) {}
    virtual void mapViewDidUpdateUserLocation(MapView&, const CLLocationCoordinate2D&) {}
    virtual void mapViewLongPressAtCoordinate(MapView&, const CLLocationCoordinate2D&) {}
    virtual void mapViewClickedBlankAtCoordinate(MapView&, const CLLocationCoordinate2D&) {}
    virtual void mapViewDoubleClickAtCoordinate(MapView&, const CLLocationCoordinate2D&) {}
};

// Two fingers moving apart or together: scale is their distance over the distance when the
// second finger came down. The desktop window host makes the same from the mouse wheel.
class MapPinchGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;
    std::string className() const override { return "MapPinchGestureRecognizer"; }
    bool isContinuous() const override { return true; }
    double scale() const { return m_scale; }
    // The midpoint of the fingers when the pinch began, in the view's space.
    CGPoint focus() const { return m_focus; }
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    void reset() override;

private:
    double spread() const;
    double m_start = 0;
    double m_scale = 1;
    CGPoint m_focus;
};

class MapView : public UIView {
public:
    static constexpr double kMinZoom = 3;
    static constexpr double kMaxZoom = 19;
    // How long an animated change of the region takes (seconds on the clock).
    static constexpr double kRegionAnimationDuration = 0.3;

    explicit MapView(CGRect frame = CGRect{});
    ~MapView() override;
    std::string className() const override { return "MapView"; }

    std::weak_ptr<MapViewDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<MapViewDelegate> delegate) { m_delegate = std::move(delegate); }

    void viewWillAppear();
    void viewWillDisappear();
    bool isAppeared() const { return m_appeared; }

    // --- Where the view looks ---------------------------------------------------------------
    double zoomLevel() const { return m_zoom; }
    // Clamped to kMinZoom..kMaxZoom; NaN is ignored.
    void setZoomLevel(double zoom, bool animated = false);
    CLLocationCoordinate2D centerCoordinate() const;
    void setCenterCoordinate(const CLLocationCoordinate2D& center, bool animated = false);
    MapCoordinateRegion region() const;
    // Negative or NaN spans and invalid centres are ignored; a zero span zooms in fully.
    void setRegion(const MapCoordinateRegion& region, bool animated = false);
    MapRect visibleMapRect() const;
    void setVisibleMapRect(const MapRect& rect, bool animated = false);
    // Fits the rectangle inside the bounds less the padding. Padding that leaves no room
    // centres the rectangle and keeps the zoom.
    void setVisibleMapRect(const MapRect& rect, const UIEdgeInsets& padding, bool animated);
    // Points of this view per map point.
    double pointsPerMapPoint() const;

    CGPoint convertCoordinate(const CLLocationCoordinate2D& coordinate) const;
    CLLocationCoordinate2D convertPoint(CGPoint point) const;
    CGPoint convertMapPoint(const MapPoint& point) const;
    MapPoint mapPointForPoint(CGPoint point) const;

    // --- The user's position ----------------------------------------------------------------
    bool showsUserLocation() const { return m_showsUserLocation; }
    void setShowsUserLocation(bool shows);
    // The last fix, when there is one.
    bool hasUserLocation() const { return m_hasUserLocation; }
    CLLocationCoordinate2D userLocation() const { return m_userLocation; }

    // --- Annotations ------------------------------------------------------------------------
    void addAnnotation(const std::shared_ptr<MapAnnotation>& annotation);
    void addAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations);
    void removeAnnotation(const std::shared_ptr<MapAnnotation>& annotation);
    void removeAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations);
    const std::vector<std::shared_ptr<MapAnnotation>>& annotations() const { return m_annotations; }
    // The view shown for an annotation now (none while it is off screen).
    std::shared_ptr<MapAnnotationView> viewForAnnotation(
        const std::shared_ptr<MapAnnotation>& a) const;
    // A view put aside with the identifier, when there is one.
    std::shared_ptr<MapAnnotationView> dequeueReusableAnnotationView(const std::string& identifier);
    // Selecting one annotation deselects the one selected before.
    void selectAnnotation(const std::shared_ptr<MapAnnotation>& annotation, bool animated);
    void deselectAnnotation(const std::shared_ptr<MapAnnotation>& annotation, bool animated);
    std::vector<std::shared_ptr<MapAnnotation>> selectedAnnotations() const;

    // --- Overlays -----------------------------------------------------------------------------
    void addOverlay(const std::shared_ptr<MapOverlay>& overlay);
    void removeOverlay(const std::shared_ptr<MapOverlay>& overlay);
    const std::vector<std::shared_ptr<MapOverlay>>& overlays() const { return m_overlays; }
    std::shared_ptr<MapOverlayView> viewForOverlay(
        const std::shared_ptr<MapOverlay>& overlay) const;

    // The cache the view takes its tiles from (the shared one unless set).
    void setTileCache(std::shared_ptr<MapTileCache> cache) { m_tiles = std::move(cache); }

    void drawRect(CGRect rect) override;
    void layoutSubviews() override;
    // The mouse wheel zooms about the pointer, kWheelZoomPerNotch levels a notch (turned up,
    // away from the person: in); the place under the pointer stays there and the delegate
    // hears of the region changed. A turn across only is left to the superview.
    bool scrollWheel(CGPoint point, double dx, double dy) override;
    static constexpr double kWheelZoomPerNotch = 0.5;
    // The fraction of a glide's speed kept per millisecond: a scroll view's normal rate.
    static constexpr double kGlideDecelerationRate = 0.998;
    // Whether the map glides on after a quick drag.
    bool isGliding() const { return m_glide != nullptr; }

    // A finger coming down stops a glide (one with less than a third of a point left to go
    // rests where it ends).
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;

private:
    struct Shown {
        std::shared_ptr<MapAnnotation> annotation;
        std::shared_ptr<MapAnnotationView> view;
    };
    class LocationListener;
    class PressGate;

    void regionChanged(bool animated, bool report = true);
    void placeAnnotationViews();
    std::shared_ptr<MapAnnotationView> makeView(const std::shared_ptr<MapAnnotation>& annotation);
    void setCenterMapPoint(MapPoint point);
    // Goes to the centre and zoom, at once or animated.
    void moveTo(MapPoint center, double zoom, bool animated);
    void stopAnimation();
    // Glides on from the release at the velocity (points per millisecond); false when the
    // glide would go nowhere.
    bool glide(CGPoint velocity);
    void stepGlide();
    // Whether a glide still shows motion: its time is not up and a third of a point or more
    // is left to go.
    bool glidesVisibly() const;
    // Ends a glide where it is; the delegate hears of the region changed when `report`.
    void stopGlide(bool report);
    void handlePan(UIPanGestureRecognizer& pan);
    void handlePinch(MapPinchGestureRecognizer& pinch);
    void handleTap(UIGestureRecognizer& tap);
    void userLocationArrived(const CLLocationCoordinate2D& coordinate);
    template <class Send>
    void tell(MapViewDelegateOp op, Send send);

    std::weak_ptr<MapViewDelegate> m_delegate;
    MapPoint m_center;
    double m_zoom = 12;
    bool m_appeared = true;
    std::vector<std::shared_ptr<MapAnnotation>> m_annotations;
    std::vector<Shown> m_shown;
    std::unordered_map<std::string, std::vector<std::shared_ptr<MapAnnotationView>>> m_reuse;
    std::shared_ptr<MapAnnotation> m_selected;
    std::vector<std::shared_ptr<MapOverlay>> m_overlays;
    std::vector<std::shared_ptr<MapOverlayView>> m_overlayViews;
    std::shared_ptr<MapTileCache> m_tiles;
    bool m_showsUserLocation = false;
    bool m_hasUserLocation = false;
    CLLocationCoordinate2D m_userLocation;
    std::shared_ptr<UserLocationService> m_locationService;
    std::shared_ptr<LocationListener> m_locationListener;
    MapPoint m_panStart;
    double m_pinchStartZoom = 0;
    MapPoint m_pinchFocusMapPoint;
    std::shared_ptr<Timer> m_animation;
    std::shared_ptr<Timer> m_glide;
    MapPoint m_glideFrom;
    MapPoint m_glideTo;
    double m_glideStart = 0;
    GlideCurve m_glideCurve;
    std::shared_ptr<PressGate> m_pressGate;
    double m_lastTapTime = -1;
    CGPoint m_lastTap;
};
