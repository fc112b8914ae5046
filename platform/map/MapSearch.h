#pragma once
// The map's search object: geocoding, reverse geocoding and transit, driving and walking
// routes.
//
// Searches are answered by a provider. No map service exists here: once a map is loaded
// (MapLibrary) the default provider is the geography of the loaded maps (MapGeography.h);
// without one it answers every search with a failure code; tests may install a scripted
// provider.
// Answers reach the delegate on the main thread, never inline in the call that started the
// search, and only while the search object lives.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CLLocationManager.h"
#include "Value.h"

// One end of a route: a city name, a place name and a coordinate.
struct MapPlanNode {
    std::string cityName;
    std::string name;
    CLLocationCoordinate2D pt;
};

// The parts of an address (a value: copies are independent).
struct MapAddrComponent {
    std::string streetNumber;  // "10号"
    std::string streetName;
    std::string district;
    std::string city;
    std::string province;
    bool operator==(const MapAddrComponent&) const = default;
};

// The answer of a geocode or reverse geocode: the point, its formatted address and the
// address's parts.
class MapAddrResult : public Object {
public:
    MapAddrResult(CLLocationCoordinate2D point, std::string address,
                  MapAddrComponent component = {})
        : m_geoPt(point), m_strAddr(std::move(address)), m_addrComponent(std::move(component)) {}
    std::string className() const override { return "MapAddrResult"; }
    const CLLocationCoordinate2D& geoPt() const { return m_geoPt; }
    const std::string& strAddr() const { return m_strAddr; }
    const MapAddrComponent& addrComponent() const { return m_addrComponent; }

private:
    CLLocationCoordinate2D m_geoPt;
    std::string m_strAddr;
    MapAddrComponent m_addrComponent;
};

struct MapRouteTime {
    int days = 0;
    int hours = 0;
    int minutes = 0;
    bool operator==(const MapRouteTime&) const = default;
};

// A step of a segment: where it starts, what to do, and the heading there in units of 30
// degrees clockwise from north (0 to 11).
struct MapRouteStep {
    CLLocationCoordinate2D point;
    std::string instruction;
    int direction = 0;
};

// A stretch of a route: type 1 driving, else walking.
struct MapRouteSegment {
    int type = 0;
    std::string tip;
    std::vector<MapRouteStep> steps;
    std::vector<std::vector<CLLocationCoordinate2D>> points;
};

// A ride on a transit line: type 1 rail, else bus.
struct MapRouteLine {
    int type = 0;
    std::string title;
    std::string tip;
    std::vector<CLLocationCoordinate2D> points;
    MapPlanNode getOnStop;
    MapPlanNode getOffStop;
};

// A plan: distance in metres and time. A driving or walking plan keeps its segments in
// routes; a transit plan alternates routes[0] (a walk), lines[0], routes[1], ..., with one
// more walk than lines.
struct MapRoutePlan {
    int distance = 0;
    MapRouteTime time;
    CLLocationCoordinate2D startPt;
    CLLocationCoordinate2D endPt;
    std::vector<MapRouteSegment> routes;
    std::vector<MapRouteLine> lines;
    bool isTransit() const { return !lines.empty(); }
};

// The answer of a route search: its plans and the nodes it went from and to.
class MapRouteResult : public Object {
public:
    explicit MapRouteResult(std::string summary) : m_summary(std::move(summary)) {}
    MapRouteResult(std::string summary, std::vector<MapRoutePlan> plans, MapPlanNode startNode,
                   MapPlanNode endNode)
        : m_summary(std::move(summary)),
          m_plans(std::move(plans)),
          m_startNode(std::move(startNode)),
          m_endNode(std::move(endNode)) {}
    std::string className() const override { return "MapRouteResult"; }
    const std::string& summary() const { return m_summary; }
    const std::vector<MapRoutePlan>& plans() const { return m_plans; }
    const MapPlanNode& startNode() const { return m_startNode; }
    const MapPlanNode& endNode() const { return m_endNode; }

private:
    std::string m_summary;
    std::vector<MapRoutePlan> m_plans;
    MapPlanNode m_startNode;
    MapPlanNode m_endNode;
};

enum class MapRouteKind { Transit, Driving, Walking };

struct MapRouteRequest {
    MapRouteKind kind = MapRouteKind::Driving;
    std::string startCity;
    MapPlanNode start;
    std::string endCity;
    MapPlanNode end;
};

// Answers searches. An answer may come from any thread, at once or later, or never.
class MapSearchProvider {
public:
    using AddrAnswer =
        std::function<void(const std::shared_ptr<MapAddrResult>& result, int errorCode)>;
    using RouteAnswer =
        std::function<void(const std::shared_ptr<MapRouteResult>& result, int errorCode)>;
    virtual ~MapSearchProvider() = default;
    // Whether the search started (an answer follows only then).
    virtual bool reverseGeocode(const CLLocationCoordinate2D& point, AddrAnswer answer) = 0;
    virtual bool routeSearch(const MapRouteRequest& request, RouteAnswer answer) = 0;
    // Geocoding an address in a city; by default every geocode starts and fails (code 1).
    virtual bool geocode(const std::string& address, const std::string& city, AddrAnswer answer);
};

// Without a map service: every search starts and fails (code 1).
class OfflineMapSearchProvider : public MapSearchProvider {
public:
    bool reverseGeocode(const CLLocationCoordinate2D& point, AddrAnswer answer) override;
    bool routeSearch(const MapRouteRequest& request, RouteAnswer answer) override;
};

// A script for tests: a handler per kind computes each answer (by default an address or
// route text and code 0, at once); answers may be delayed on the clock or withheld. Counts
// the searches started and keeps their requests.
class ScriptedMapSearchProvider : public MapSearchProvider {
public:
    struct Reply {
        std::string text;  // the address, or the route's summary
        int errorCode = 0;
        double delay = 0;    // seconds on the clock
        bool never = false;  // no answer at all
    };
    void scriptAddr(std::function<Reply(const CLLocationCoordinate2D& point)> handler);
    void scriptRoute(std::function<Reply(const MapRouteRequest& request)> handler);

    size_t addrSearches() const;
    size_t routeSearches() const;
    std::vector<CLLocationCoordinate2D> addrPoints() const;
    std::vector<MapRouteRequest> routeRequests() const;

    bool reverseGeocode(const CLLocationCoordinate2D& point, AddrAnswer answer) override;
    bool routeSearch(const MapRouteRequest& request, RouteAnswer answer) override;

private:
    mutable std::mutex m_mutex;
    std::function<Reply(const CLLocationCoordinate2D&)> m_addr;
    std::function<Reply(const MapRouteRequest&)> m_route;
    std::vector<CLLocationCoordinate2D> m_addrPoints;
    std::vector<MapRouteRequest> m_routeRequests;
};

class MapSearch;

class MapSearchDelegate {
public:
    virtual ~MapSearchDelegate() = default;
    // errorCode 1: the search failed.
    virtual void onGetAddrResult(MapSearch& search, const std::shared_ptr<MapAddrResult>& result,
                                 int errorCode) = 0;
    // A non-zero code: the search failed.
    virtual void onGetTransitRouteResult(MapSearch& search,
                                         const std::shared_ptr<MapRouteResult>& result,
                                         int errorCode) = 0;
    virtual void onGetDrivingRouteResult(MapSearch& search,
                                         const std::shared_ptr<MapRouteResult>& result,
                                         int errorCode) = 0;
    virtual void onGetWalkingRouteResult(MapSearch& search,
                                         const std::shared_ptr<MapRouteResult>& result,
                                         int errorCode) = 0;
    // errorCode 1: the address was not found.
    virtual void onGetGeoCodeResult(MapSearch&, const std::shared_ptr<MapAddrResult>&, int) {}
};

// Threads: searches may start from any thread; answers come on the main thread.
class MapSearch : public std::enable_shared_from_this<MapSearch> {
public:
    static std::shared_ptr<MapSearch> create();

    void setDelegate(std::weak_ptr<MapSearchDelegate> delegate);
    // Each answers whether the search started.
    bool reverseGeocode(const CLLocationCoordinate2D& point);
    bool geocode(const std::string& address, const std::string& city);
    bool transitSearch(const std::string& city, const MapPlanNode& startNode,
                       const MapPlanNode& endNode);
    bool drivingSearch(const std::string& startCity, const MapPlanNode& startNode,
                       const std::string& endCity, const MapPlanNode& endNode);
    bool walkingSearch(const std::string& startCity, const MapPlanNode& startNode,
                       const std::string& endCity, const MapPlanNode& endNode);

    // The provider every search object asks. An empty pointer goes back to the default: the
    // geography of the loaded maps once a map is loaded, else the offline provider.
    static void setProvider(std::shared_ptr<MapSearchProvider> provider);
    static std::shared_ptr<MapSearchProvider> provider();

private:
    MapSearch() = default;
    bool route(const MapRouteRequest& request);
    void post(std::function<void(MapSearchDelegate&, MapSearch&)> call);

    mutable std::mutex m_mutex;
    std::weak_ptr<MapSearchDelegate> m_delegate;
};
