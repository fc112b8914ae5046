/*
 * Routes every search of a MapSearch to one process-wide provider and brings its answer back to
 * the search's delegate on the main thread. provider() picks the installed provider, else the
 * loaded maps' geography, else a shared offline one. Each search hands the provider a callback
 * that holds the search only weakly, and post() queues the delegate call on the main queue, where
 * the delegate is read under the search's mutex. The offline provider fails every search inline
 * with code 1, as the base geocode does; the scripted provider records each request, asks its
 * handler for a Reply, and answers now, after a delay, or never.
 */
#include "MapSearch.h"

#include "Dispatch.h"
#include "MapData.h"
#include "MapGeography.h"

namespace {

// Function-local statics are built on first use and shared by every MapSearch, so one setProvider
// call changes the provider for all search objects at once.
std::mutex& providerMutex() {
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<MapSearchProvider>& installedProvider() {
    static std::shared_ptr<MapSearchProvider> provider;
    return provider;
}

// The failure code for offline answers, and the only code for which a scripted address answer
// carries no result.
constexpr int kFailed = 1;

}  // namespace

// --- Providers ----------------------------------------------------------------------------------

bool OfflineMapSearchProvider::reverseGeocode(const CLLocationCoordinate2D&, AddrAnswer answer) {
    // Answers inline, before returning true; MapSearch::post still defers the delegate call to a
    // later turn of the main queue.
    answer(nullptr, kFailed);
    return true;
}

// Any provider that does not override geocode lands here, the scripted one included, so a scripted
// geocode fails with code 1 and is not counted in addrSearches().
bool MapSearchProvider::geocode(const std::string&, const std::string&, AddrAnswer answer) {
    answer(nullptr, kFailed);
    return true;
}

bool OfflineMapSearchProvider::routeSearch(const MapRouteRequest&, RouteAnswer answer) {
    answer(nullptr, kFailed);
    return true;
}

void ScriptedMapSearchProvider::scriptAddr(
    std::function<Reply(const CLLocationCoordinate2D& point)> handler) {
    // Only searches started after this call see the new handler, since each search copies the
    // handler under the lock before running it.
    std::lock_guard lock(m_mutex);
    m_addr = std::move(handler);
}

void ScriptedMapSearchProvider::scriptRoute(
    std::function<Reply(const MapRouteRequest& request)> handler) {
    std::lock_guard lock(m_mutex);
    m_route = std::move(handler);
}

// A search counts from the moment it starts, so withheld or still-delayed replies are counted too.
size_t ScriptedMapSearchProvider::addrSearches() const {
    std::lock_guard lock(m_mutex);
    return m_addrPoints.size();
}

size_t ScriptedMapSearchProvider::routeSearches() const {
    std::lock_guard lock(m_mutex);
    return m_routeRequests.size();
}

std::vector<CLLocationCoordinate2D> ScriptedMapSearchProvider::addrPoints() const {
    std::lock_guard lock(m_mutex);
    return m_addrPoints;
}

std::vector<MapRouteRequest> ScriptedMapSearchProvider::routeRequests() const {
    std::lock_guard lock(m_mutex);
    return m_routeRequests;
}

namespace {

// Runs the answer at once or after the reply's delay; nothing for a withheld reply.
void answerLater(const ScriptedMapSearchProvider::Reply& reply, std::function<void()> answer) {
    // A withheld reply drops the answer callback, so the MapSearch delegate never hears of that
    // search.
    if (reply.never) return;
    if (reply.delay <= 0) {
        answer();
        return;
    }
    // A delayed answer runs on the global queue, not the main thread; MapSearch::post moves the
    // delegate call back to the main thread.
    DispatchQueue::global()->after(reply.delay, std::move(answer));
}

}  // namespace

bool ScriptedMapSearchProvider::reverseGeocode(const CLLocationCoordinate2D& point,
                                               AddrAnswer answer) {
    // Without a handler the reply is the text "address", code 0, no delay.
    Reply reply{.text = "address"};
    std::function<Reply(const CLLocationCoordinate2D&)> handler;
    {
        std::lock_guard lock(m_mutex);
        m_addrPoints.push_back(point);
        // The handler is copied under the lock and called outside it, so a handler may itself call
        // scriptAddr or the counters without deadlocking on the non-recursive mutex.
        handler = m_addr;
    }
    if (handler) reply = handler(point);
    answerLater(reply, [reply, point, answer = std::move(answer)] {
        // Only code 1 yields a null result; any other code, 0 included, still delivers an address
        // built from the reply's text.
        answer(reply.errorCode == kFailed ? nullptr
                                          : std::make_shared<MapAddrResult>(point, reply.text),
               reply.errorCode);
    });
    return true;
}

bool ScriptedMapSearchProvider::routeSearch(const MapRouteRequest& request, RouteAnswer answer) {
    Reply reply{.text = "route"};
    std::function<Reply(const MapRouteRequest&)> handler;
    {
        std::lock_guard lock(m_mutex);
        m_routeRequests.push_back(request);
        handler = m_route;
    }
    if (handler) reply = handler(request);
    answerLater(reply, [reply, answer = std::move(answer)] {
        // Unlike addresses, any non-zero code drops the route result.
        answer(reply.errorCode != 0 ? nullptr : std::make_shared<MapRouteResult>(reply.text),
               reply.errorCode);
    });
    return true;
}

// --- The search object --------------------------------------------------------------------------

std::shared_ptr<MapSearch> MapSearch::create() {
    // Built with new because the constructor is private; create() is the only way to get the
    // shared_ptr that weak_from_this needs.
    return std::shared_ptr<MapSearch>(new MapSearch());
}

void MapSearch::setDelegate(std::weak_ptr<MapSearchDelegate> delegate) {
    std::lock_guard lock(m_mutex);
    m_delegate = std::move(delegate);
}

void MapSearch::setProvider(std::shared_ptr<MapSearchProvider> provider) {
    std::lock_guard lock(providerMutex());
    installedProvider() = std::move(provider);
}

std::shared_ptr<MapSearchProvider> MapSearch::provider() {
    {
        std::lock_guard lock(providerMutex());
        // The provider lock is released before MapLibrary is asked, so that call never runs under
        // it.
        if (installedProvider()) return installedProvider();
    }
    // Checked on every call, so loading a map later switches searches to the geography without any
    // setProvider call.
    if (!MapLibrary::maps().empty()) return MapGeography::shared();
    static const auto offline = std::make_shared<OfflineMapSearchProvider>();
    return offline;
}

void MapSearch::post(std::function<void(MapSearchDelegate&, MapSearch&)> call) {
    // The answer is queued even when it comes inline, so that the delegate never hears of it
    // inside the call that started the search; a search object dropped meanwhile answers
    // nobody.
    std::weak_ptr<MapSearch> weak = weak_from_this();
    DispatchQueue::main()->async([weak, call = std::move(call)] {
        auto self = weak.lock();
        if (!self) return;
        std::shared_ptr<MapSearchDelegate> delegate;
        {
            std::lock_guard lock(self->m_mutex);
            // The delegate is read at delivery time, so setDelegate after a search started
            // redirects its answer; locking it keeps the delegate alive for the call.
            delegate = self->m_delegate.lock();
        }
        if (delegate) call(*delegate, *self);
    });
}

bool MapSearch::reverseGeocode(const CLLocationCoordinate2D& point) {
    // A weak capture keeps a pending or withheld provider answer from keeping the search object
    // alive.
    std::weak_ptr<MapSearch> weak = weak_from_this();
    // The provider's start flag is returned as is; an answer arrives only when it is true.
    return provider()->reverseGeocode(
        point, [weak](const std::shared_ptr<MapAddrResult>& result, int errorCode) {
            if (auto self = weak.lock())
                self->post([result, errorCode](MapSearchDelegate& delegate, MapSearch& search) {
                    delegate.onGetAddrResult(search, result, errorCode);
                });
        });
}

bool MapSearch::geocode(const std::string& address, const std::string& city) {
    std::weak_ptr<MapSearch> weak = weak_from_this();
    return provider()->geocode(
        address, city, [weak](const std::shared_ptr<MapAddrResult>& result, int errorCode) {
            if (auto self = weak.lock())
                self->post([result, errorCode](MapSearchDelegate& delegate, MapSearch& search) {
                    // Geocodes reach onGetGeoCodeResult, whose default does nothing, unlike
                    // reverse geocodes, which reach onGetAddrResult.
                    delegate.onGetGeoCodeResult(search, result, errorCode);
                });
        });
}

bool MapSearch::route(const MapRouteRequest& request) {
    std::weak_ptr<MapSearch> weak = weak_from_this();
    // Only the kind is kept for the answer, and it picks which of the three delegate methods
    // receives the result.
    const MapRouteKind kind = request.kind;
    return provider()->routeSearch(
        request, [weak, kind](const std::shared_ptr<MapRouteResult>& result, int errorCode) {
            auto self = weak.lock();
            if (!self) return;
            self->post([kind, result, errorCode](MapSearchDelegate& delegate, MapSearch& search) {
                switch (kind) {
                    case MapRouteKind::Transit:
                        delegate.onGetTransitRouteResult(search, result, errorCode);
                        break;
                    case MapRouteKind::Driving:
                        delegate.onGetDrivingRouteResult(search, result, errorCode);
                        break;
                    case MapRouteKind::Walking:
                        delegate.onGetWalkingRouteResult(search, result, errorCode);
                        break;
                }
            });
        });
}

bool MapSearch::transitSearch(const std::string& city, const MapPlanNode& startNode,
                              const MapPlanNode& endNode) {
    // A transit search uses the one city for both ends of the request.
    return route({MapRouteKind::Transit, city, startNode, city, endNode});
}

bool MapSearch::drivingSearch(const std::string& startCity, const MapPlanNode& startNode,
                              const std::string& endCity, const MapPlanNode& endNode) {
    return route({MapRouteKind::Driving, startCity, startNode, endCity, endNode});
}

bool MapSearch::walkingSearch(const std::string& startCity, const MapPlanNode& startNode,
                              const std::string& endCity, const MapPlanNode& endNode) {
    return route({MapRouteKind::Walking, startCity, startNode, endCity, endNode});
}
