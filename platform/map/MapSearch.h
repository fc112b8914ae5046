#pragma once
// The map's search object: reverse geocoding and transit, driving and walking routes.
// (The map view itself comes with the map screens.)
//
// Searches are answered by a provider. No map service exists here: the default provider is
// offline and answers every search with a failure code; tests install a scripted provider.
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

// The answer of a reverse geocode: the point it is for and its address.
class MapAddrResult : public Object {
public:
    MapAddrResult(CLLocationCoordinate2D point, std::string address)
        : m_geoPt(point), m_strAddr(std::move(address)) {}
    std::string className() const override { return "MapAddrResult"; }
    const CLLocationCoordinate2D& geoPt() const { return m_geoPt; }
    const std::string& strAddr() const { return m_strAddr; }

private:
    CLLocationCoordinate2D m_geoPt;
    std::string m_strAddr;
};

// The answer of a route search; the system hands it through to the screens unopened.
class MapRouteResult : public Object {
public:
    explicit MapRouteResult(std::string summary) : m_summary(std::move(summary)) {}
    std::string className() const override { return "MapRouteResult"; }
    const std::string& summary() const { return m_summary; }

private:
    std::string m_summary;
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
};

// Threads: searches may start from any thread; answers come on the main thread.
class MapSearch : public std::enable_shared_from_this<MapSearch> {
public:
    static std::shared_ptr<MapSearch> create();

    void setDelegate(std::weak_ptr<MapSearchDelegate> delegate);
    // Each answers whether the search started.
    bool reverseGeocode(const CLLocationCoordinate2D& point);
    bool transitSearch(const std::string& city, const MapPlanNode& startNode,
                       const MapPlanNode& endNode);
    bool drivingSearch(const std::string& startCity, const MapPlanNode& startNode,
                       const std::string& endCity, const MapPlanNode& endNode);
    bool walkingSearch(const std::string& startCity, const MapPlanNode& startNode,
                       const std::string& endCity, const MapPlanNode& endNode);

    // The provider every search object asks (an empty pointer installs the offline one).
    static void setProvider(std::shared_ptr<MapSearchProvider> provider);
    static std::shared_ptr<MapSearchProvider> provider();

private:
    MapSearch() = default;
    bool route(const MapRouteRequest& request);
    void post(std::function<void(MapSearchDelegate&, MapSearch&)> call);

    mutable std::mutex m_mutex;
    std::weak_ptr<MapSearchDelegate> m_delegate;
};
