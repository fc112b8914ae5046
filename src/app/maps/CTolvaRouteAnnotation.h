#pragma once
// A marker of a drawn route: start, end, a stop, or a step turned by its direction.

#include <cstdint>

#include "MapAnnotation.h"

enum RouteAnnotationType : int32_t {
    RouteAnnotationTypeStart = 0,
    RouteAnnotationTypeEnd = 1,
    RouteAnnotationTypeBus = 2,
    RouteAnnotationTypeRail = 3,
    RouteAnnotationTypeStep = 4,
    RouteAnnotationTypeWayPoint = 5,
};

class CTolvaRouteAnnotation : public MapPointAnnotation {
public:
    CTolvaRouteAnnotation() = default;
    CTolvaRouteAnnotation(int32_t type, CLLocationCoordinate2D coordinate, std::string title,
                          int32_t degree = 0)
        : MapPointAnnotation(coordinate, std::move(title)), m_type(type), m_degree(degree) {}
    std::string className() const override { return "CTolvaRouteAnnotation"; }

    int32_t type() const { return m_type; }
    void setType(int32_t type) { m_type = type; }
    // Degrees the marker is turned by (steps and way points).
    int32_t degree() const { return m_degree; }
    void setDegree(int32_t degree) { m_degree = degree; }

private:
    int32_t m_type = RouteAnnotationTypeStart;
    int32_t m_degree = 0;
};
