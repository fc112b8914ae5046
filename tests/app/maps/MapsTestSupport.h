#pragma once
// Set-up shared by the map tests: the demo city loaded, the positioning helper usable, and a
// search provider that answers with the demo city's geography after delays a test sets, so
// that the order of answers can be arranged on the manual clock.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Bundle.h"
#include "CLLocationManager.h"
#include "CPositioningHelper.h"
#include "Clock.h"
#include "Dispatch.h"
#include "MapData.h"
#include "MapGeography.h"
#include "MapSearch.h"
#include "NetworkReachability.h"
#include "RunLoop.h"

namespace mapstest {

// Two corners of the demo city with roads between them, and two stops of line 1.
inline constexpr CLLocationCoordinate2D kDriveFrom{23.132, 113.26};
inline constexpr CLLocationCoordinate2D kDriveTo{23.14, 113.272};
inline constexpr CLLocationCoordinate2D kTransitFrom{23.1256, 113.256};
inline constexpr CLLocationCoordinate2D kTransitTo{23.1244, 113.3106};

class DelayedGeographyProvider : public MapSearchProvider {
public:
    bool reverseGeocode(const CLLocationCoordinate2D& point, AddrAnswer answer) override {
        {
            std::lock_guard lock(m_mutex);
            ++m_addrSearches;
        }
        DispatchQueue::global()->after(addrDelay, [point, answer = std::move(answer)] {
            auto found = MapGeography::addressAt(point);
            answer(found, found ? 0 : 1);
        });
        return true;
    }
    bool routeSearch(const MapRouteRequest& request, RouteAnswer answer) override {
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(request);
        }
        DispatchQueue::global()->after(routeDelay, [request, answer = std::move(answer)] {
            auto found = MapGeography::route(request);
            answer(found, found ? 0 : 1);
        });
        return true;
    }
    std::vector<MapRouteRequest> requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    int addrSearches() const {
        std::lock_guard lock(m_mutex);
        return m_addrSearches;
    }

    double addrDelay = 1;
    double routeDelay = 2;

private:
    mutable std::mutex m_mutex;
    std::vector<MapRouteRequest> m_requests;
    int m_addrSearches = 0;
};

class MapsTest : public ::testing::Test {
protected:
    MapsTest() {
        MapLibrary::clear();
        std::string error;
        EXPECT_TRUE(
            MapLibrary::addFile(Bundle::main().bundlePath() + "/map/demo-city.obmap", &error))
            << error;
        MapSearch::setProvider(provider);
        NetworkReachability::overrideAllFlags(kNetworkReachabilityFlagsReachable);
        CLLocationManager::setLocationServicesEnabled(true);
        // A screen of an earlier test may have left the shared positioning service locating
        // on that test's clock; a locating asked for now would join it and never be answered.
        CPositioningHelper::closeService();
    }
    ~MapsTest() override {
        CPositioningHelper::closeService();
        MapSearch::setProvider(nullptr);
        NetworkReachability::overrideAllFlags(std::nullopt);
        MapLibrary::clear();
    }
    // Pumps the main loop (virtual time moving on by itself) until the condition holds.
    static bool settle(const std::function<bool()>& condition) {
        return RunLoop::main().runUntil(condition, 120);
    }
    // Lets everything due within the seconds happen.
    static void pass(double seconds) { RunLoop::main().runFor(seconds); }

    ManualClockScope clock;
    std::shared_ptr<DelayedGeographyProvider> provider =
        std::make_shared<DelayedGeographyProvider>();
};

}  // namespace mapstest
