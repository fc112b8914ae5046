#pragma once
// Search objects of the map service for callers that search by themselves: one shared
// object, and one object per delegate and operation name, so that answers of one delegate's
// searches never reach another. Looking an object up again by the same delegate and name
// gives the same object; the registry only grows for new pairs.
//
// Threads: the registry is guarded by the static-variable queue; searches answer on the main
// thread.

#include <memory>
#include <string>
#include <vector>

#include "MapSearch.h"

class CTVKSearchHelper : public std::enable_shared_from_this<CTVKSearchHelper> {
public:
    static constexpr const char* kReverseGeocodeName = "reverseGeocode:";
    static constexpr const char* kGeocodeName = "geocode:withCity:";

    // A search object that answers the delegate (not kept alive).
    explicit CTVKSearchHelper(std::weak_ptr<MapSearchDelegate> delegate);
    ~CTVKSearchHelper();

    const std::shared_ptr<MapSearch>& search() const { return m_search; }
    void removeDelegate();

    // The shared search object, made on first use.
    static std::shared_ptr<MapSearch> GetTVKSearch();
    // The shared object, now answering the delegate.
    static std::shared_ptr<MapSearch> AddTVKSearchDelegate(
        std::weak_ptr<MapSearchDelegate> delegate);
    static void RemoveTVKSearchDelegate(const std::weak_ptr<MapSearchDelegate>& delegate);

    // The delegate's own object for the operation name; none for no delegate.
    static std::shared_ptr<CTVKSearchHelper> setTVKSearchDelegate(
        const std::shared_ptr<MapSearchDelegate>& delegate, const std::string& funcationName);
    // Reverse geocoding and geocoding with the delegate's object for each; NO without one
    // or when the search does not start.
    static bool TVKSearchDelegateReverseGeocode(const std::shared_ptr<MapSearchDelegate>& delegate,
                                                const CLLocationCoordinate2D& coordinate);
    static bool TVKSearchDelegateGeocode(const std::shared_ptr<MapSearchDelegate>& delegate,
                                         const std::string& address, const std::string& city);
    // Forgets every object of the delegate (each stops answering it first).
    static void removeTVKSearchDelegate(const MapSearchDelegate* delegate);
    // How many delegate objects the registry holds.
    static size_t registeredCount();

private:
    std::shared_ptr<MapSearch> m_search;
};

// One search delegate for several listeners: every answer goes to each listener still alive.
class CTVKSearchHelperInternal : public MapSearchDelegate {
public:
    // Adds the listener (once); answers YES.
    bool Add(const std::shared_ptr<MapSearchDelegate>& delegate);
    // Answers whether the listener was there.
    bool Remove(const MapSearchDelegate* delegate);
    size_t Count() const { return m_stDelegate.size(); }

    void onGetAddrResult(MapSearch& search, const std::shared_ptr<MapAddrResult>& result,
                         int errorCode) override;
    void onGetTransitRouteResult(MapSearch& search, const std::shared_ptr<MapRouteResult>& result,
                                 int errorCode) override;
    void onGetDrivingRouteResult(MapSearch& search, const std::shared_ptr<MapRouteResult>& result,
                                 int errorCode) override;
    void onGetWalkingRouteResult(MapSearch& search, const std::shared_ptr<MapRouteResult>& result,
                                 int errorCode) override;
    void onGetGeoCodeResult(MapSearch& search, const std::shared_ptr<MapAddrResult>& result,
                            int errorCode) override;

private:
    template <class Call>
    void each(Call call);

    struct Listener {
        const MapSearchDelegate* key;
        std::weak_ptr<MapSearchDelegate> delegate;
    };
    std::vector<Listener> m_stDelegate;
};
