#pragma once
// The program's map view: fits the visible area to annotations (keeping margins free for
// panels laid over the map), centres on a point, and draws a searched route with its
// markers and one line.

#include <memory>
#include <string>
#include <vector>

#include "CTolvaMapAnnotation.h"
#include "CTolvaRouteAnnotation.h"
#include "MapSearch.h"
#include "MapView.h"
#include "UIGestureRecognizer.h"

class CTolvaMapView;

enum class TolvaMapViewOp {
    OnLongClick,
    SelectAnnotation,
    DeselectAnnotation,
    ClickBubbleView,
    ClickBubbleLeftView,
    ClickBubbleRightView,
};

// The map's delegate with the program's own optional operations.
class CTolvaMapViewDelegate : public MapViewDelegate {
public:
    bool respondsTolva(TolvaMapViewOp op) const {
        return (m_tolvaResponds >> static_cast<unsigned>(op)) & 1u;
    }
    virtual void tolvaMapViewOnLongClick(CTolvaMapView&, const CLLocationCoordinate2D&) {}
    virtual void tolvaMapViewSelectAnnotation(CTolvaMapView&,
                                              const std::shared_ptr<MapAnnotation>&) {}
    virtual void tolvaMapViewDeselectAnnotation(CTolvaMapView&,
                                                const std::shared_ptr<MapAnnotation>&) {}
    virtual void tolvaMapViewClickBubbleViewOfAnnotation(CTolvaMapView&,
                                                         const std::shared_ptr<MapAnnotation>&) {}
    virtual void tolvaMapViewClickBubbleLeftViewOfAnnotation(
        CTolvaMapView&, const std::shared_ptr<MapAnnotation>&) {}
    virtual void tolvaMapViewClickBubbleRightViewOfAnnotation(
        CTolvaMapView&, const std::shared_ptr<MapAnnotation>&) {}

protected:
    void setTolvaResponds(std::initializer_list<TolvaMapViewOp> ops) {
        for (auto op : ops) m_tolvaResponds |= 1u << static_cast<unsigned>(op);
    }

private:
    unsigned m_tolvaResponds = 0;
};

class CTolvaMapView : public MapView {
public:
    // Room kept free around fitted annotations beyond curEdgeInsets.
    static constexpr CGFloat kFitMargin = 10;
    static constexpr double kCentreSpan = 0.02;
    static constexpr double kAppearDuration = 0.25;

    explicit CTolvaMapView(CGRect frame = CGRect{});
    std::string className() const override { return "CTolvaMapView"; }

    UIEdgeInsets curEdgeInsets() const { return m_curEdgeInsets; }
    void setCurEdgeInsets(UIEdgeInsets insets) { m_curEdgeInsets = insets; }
    std::weak_ptr<CTolvaMapViewDelegate> tolvaDelegate() const { return m_tolvaDelegate; }
    // Also the map's own delegate.
    void setTolvaDelegate(std::weak_ptr<CTolvaMapViewDelegate> delegate);

    // All at once (the views are placed once); an annotation without a real coordinate is
    // left out.
    void addAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations);
    void removeAllAnnotation();
    void removeAllOverlay();

    // The map rectangle fitting asks for: from the north-west to the south-east corner of
    // the annotations (zero-sized for one); nothing for none.
    static std::optional<MapRect> fittingRectForAnnotations(
        const std::vector<std::shared_ptr<MapAnnotation>>& annotations);
    // curEdgeInsets plus the margin on every side.
    UIEdgeInsets fittingPadding() const;
    void adjustVisibleAreaWithAnnotations(
        const std::vector<std::shared_ptr<MapAnnotation>>& annotations);
    void adjustVisibleAreaWithCoordine(const CLLocationCoordinate2D& coordinate, bool animated);

    // Clears the map, then draws the first plan of a driving or walking result, or the
    // transit plan at the index.
    void displayRoutePlan(const std::shared_ptr<MapRouteResult>& result, size_t index,
                          int32_t type);
    void displayTransitRoutePlan(const MapRoutePlan& plan);
    void displayCarRoutePlan(const std::shared_ptr<MapRouteResult>& result);

    // On a began long press: the touch's coordinate to the delegate.
    void longPress(UIGestureRecognizer& recognizer);

    // The view for an annotation of the program (or nothing): by its kind for map
    // annotations, by its marker kind for route markers. A queued view of the same kind is
    // reused. Inserted pins drop in and stores and favourites fade in.
    static std::shared_ptr<MapAnnotationView> tolvaViewForAnnotation(
        MapView& mapView, const std::shared_ptr<MapAnnotation>& annotation);
    // The reuse identifier by kind; empty for kinds without a view.
    static std::string annotationIdentifier(int32_t type);
    static std::string routeIdentifier(int32_t type);

private:
    UIEdgeInsets m_curEdgeInsets{};
    std::weak_ptr<CTolvaMapViewDelegate> m_tolvaDelegate;
};
