/*
 * Runs the process-wide positioning service with three request queues: coordinate fixes, addresses
 * by reverse geocoding, and routes, each under its own lock. A request is answered through its
 * completion block, otherwise through its receiver. The static entry points open the service only
 * when location services and the network are usable, then queue the request. All coordinate
 * requests share one locating and are answered by its first fix, which is also sent as a GIS
 * sample. Address and route requests run one at a time, front first, on one MapSearch guarded with
 * both searching flags by m_searchMutex.
 */
#include "CPositioningHelper.h"

#include <algorithm>
#include <utility>

#include "CDispatchHelpers.h"
#include "CGISMessageManager.h"
#include "Clock.h"
#include "Dispatch.h"
#include "NetworkReachability.h"

namespace {

// Function-local statics give the mutex and the slot one instance each, built on first use.
std::mutex& serviceMutex() {
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<CPositioningHelper>& sharedService() {
    static std::shared_ptr<CPositioningHelper> service;
    return service;
}

NSErrorPtr error(const char* domain, int64_t code) {
    return NSError::errorWithDomain(domain, code);
}

// Splits the queue: the requests the predicate picks are moved out, in order.
template <class Pred>
std::vector<std::shared_ptr<CPositioningObj>> takeIf(
    std::vector<std::shared_ptr<CPositioningObj>>& queue, Pred pred) {
    std::vector<std::shared_ptr<CPositioningObj>> taken;
    // stable_partition keeps the order of both halves: kept requests stay in front and picked ones
    // move to the tail, which is moved out and erased. With nothing picked, the result is empty
    // and the queue is unchanged.
    auto keep = std::stable_partition(queue.begin(), queue.end(),
                                      [&](const auto& obj) { return !pred(obj); });
    taken.assign(std::make_move_iterator(keep), std::make_move_iterator(queue.end()));
    queue.erase(keep, queue.end());
    return taken;
}

}  // namespace

bool CPositioningObj::isFrom(const PositioningReceiver& receiver) const {
    // Two requests match when neither owner precedes the other, that is, when they share ownership
    // of the same receiver, even after it has expired; two empty receivers also match.
    return !m_receiver.owner_before(receiver) && !receiver.owner_before(m_receiver);
}

// --- The process-wide service -------------------------------------------------------------------

void CPositioningHelper::openService() {
    std::lock_guard lock(serviceMutex());
    // Creates the helper only once; later calls keep the existing one with its queues.
    if (!sharedService()) sharedService() = std::make_shared<CPositioningHelper>();
}

void CPositioningHelper::closeService() {
    // Declared before the guard, so if this is the last reference, the helper's destructor runs
    // after the mutex is released.
    std::shared_ptr<CPositioningHelper> released;  // dropped outside the lock
    std::lock_guard lock(serviceMutex());
    released = std::move(sharedService());
}

std::shared_ptr<CPositioningHelper> CPositioningHelper::service() {
    std::lock_guard lock(serviceMutex());
    return sharedService();
}

bool CPositioningHelper::isNetworkReachable() {
    auto zero = NetworkReachability::createWithAddress(IPv4SocketAddress{});
    uint32_t flags = 0;
    // A failed creation or flag read counts as unreachable.
    if (!zero || !zero->getFlags(flags)) return false;
    // The network counts as reachable only when no connection has to be set up first.
    return (flags & kNetworkReachabilityFlagsReachable) &&
           !(flags & kNetworkReachabilityFlagsConnectionRequired);
}

bool CPositioningHelper::serviceVisible() {
    return CLLocationManager::locationServicesEnabled() && isNetworkReachable();
}

namespace {

// The service for a new request, created when needed; null when it is not usable.
std::shared_ptr<CPositioningHelper> usableService() {
    // Tested on each request, so no helper is created while the service is unusable.
    if (!CPositioningHelper::serviceVisible()) return nullptr;
    CPositioningHelper::openService();
    return CPositioningHelper::service();
}

}  // namespace

bool CPositioningHelper::getCoordWithReceiver(const PositioningReceiver& receiver,
                                              const Value& userInfo) {
    auto helper = usableService();
    // False both for an unusable service and for a busy coordinate queue; in either case the
    // receiver hears nothing.
    return helper && helper->addCoordReceiver(receiver, userInfo, nullptr);
}

bool CPositioningHelper::getAddrWithReceiver(const PositioningReceiver& receiver,
                                             const CLLocationCoordinate2D& coordinate,
                                             const Value& userInfo) {
    auto helper = usableService();
    return helper && helper->addAddrReceiver(receiver, coordinate, userInfo, nullptr);
}

void CPositioningHelper::getCoordWithReceiver(const PositioningReceiver& receiver,
                                              CoordComplete complete) {
    auto helper = usableService();
    // Unlike the receiver form, a refusal is answered at once through the block, with code 1 in
    // kServiceUnusable's domain, or code 0 in kAddFailed's when the queue was busy.
    if (!helper) {
        if (complete) complete(false, {}, error(kServiceUnusable, 1));
    } else if (!helper->addCoordReceiver(receiver, {}, complete)) {
        if (complete) complete(false, {}, error(kAddFailed, 0));
    }
}

void CPositioningHelper::getAddrWithReceiver(const PositioningReceiver& receiver,
                                             const CLLocationCoordinate2D& coordinate,
                                             ResultComplete complete) {
    auto helper = usableService();
    if (!helper) {
        if (complete) complete(false, nullptr, error(kServiceUnusable, 1));
    } else if (!helper->addAddrReceiver(receiver, coordinate, {}, complete)) {
        if (complete) complete(false, nullptr, error(kAddFailed, 0));
    }
}

void CPositioningHelper::getRouteWithReceiver(const PositioningReceiver& receiver,
                                              const MapPlanNode& startNode,
                                              const MapPlanNode& endNode, int32_t type,
                                              ResultComplete complete) {
    auto helper = usableService();
    if (!helper) {
        if (complete) complete(false, nullptr, error(kServiceUnusable, 1));
    } else if (!helper->addRouteReceiver(receiver, startNode, endNode, type, complete)) {
        if (complete) complete(false, nullptr, error(kAddFailed, 0));
    }
}

bool CPositioningHelper::cancelGetCoordWithReceiver(const PositioningReceiver& receiver) {
    // Cancelling never opens the service; with none open, there is nothing to cancel and false is
    // answered.
    auto helper = service();
    return helper && helper->removeCoordReceiver(receiver);
}

bool CPositioningHelper::cancelGetAddrWithReceiver(const PositioningReceiver& receiver) {
    auto helper = service();
    return helper && helper->removeAddrReceiver(receiver);
}

bool CPositioningHelper::cancelGetRouteWithReceiver(const PositioningReceiver& receiver) {
    auto helper = service();
    return helper && helper->removeRouteReceiver(receiver);
}

CPositioningHelper::~CPositioningHelper() {
    // Queued requests are not answered here; only the locating and the search's delegate are let
    // go.
    if (m_userLocation) m_userLocation->stopUserLocationService();
    if (_search) _search->setDelegate({});
}

// --- Coordinates --------------------------------------------------------------------------------

bool CPositioningHelper::addCoordReceiver(const PositioningReceiver& receiver,
                                          const Value& userInfo, CoordComplete completeBlock) {
    // A queue held by another thread makes the add fail at once instead of blocking the caller.
    if (!m_coordlock.tryLock()) return false;
    auto obj = std::make_shared<CPositioningObj>();
    obj->m_receiver = receiver;
    obj->m_userInfo = userInfo;
    obj->m_getCoordAsyncComplete = std::move(completeBlock);
    m_arCoordPositioningObjs.push_back(std::move(obj));
    // A running locating serves the new request too; only a request that finds none running starts
    // one.
    const bool started = _bGettingCoord || beginGetCoord();
    m_coordlock.unlock();
    // publicCoord is called after unlocking because it takes m_coordlock itself; with location
    // services off, every queued request, this one included, gets the error.
    if (!started) publicCoord({}, error("", 1));
    return true;
}

bool CPositioningHelper::beginGetCoord() {
    if (!CLLocationManager::locationServicesEnabled()) return false;
    if (!m_userLocation) {
        // Built on demand; cancelGetCoord drops it after each answer, so the next request builds a
        // fresh one.
        m_userLocation = UserLocationService::create();
        m_userLocation->setDelegate(weak_from_this());
    }
    m_userLocation->startUserLocationService();
    _bGettingCoord = true;
    return true;
}

void CPositioningHelper::cancelGetCoord() {
    // Callers hold m_coordlock. Resetting the service makes a late fix from it fail the identity
    // test in viewDidGetLocatingUser.
    _bGettingCoord = false;
    if (m_userLocation) {
        m_userLocation->stopUserLocationService();
        m_userLocation->setDelegate({});
        m_userLocation.reset();
    }
}

void CPositioningHelper::viewDidGetLocatingUser(UserLocationService& service,
                                                const CLLocationCoordinate2D& coordinate) {
    {
        LockGuard guard(m_coordlock);
        // A fix of a locating that was cancelled since answers nobody.
        if (&service != m_userLocation.get()) return;
        // Stopped while still locked, so the same service delivers no second fix; the answers then
        // go out unlocked.
        service.stopUserLocationService();
    }
    publicCoord(coordinate, nullptr);
}

void CPositioningHelper::publicCoord(const CLLocationCoordinate2D& coord, const NSErrorPtr& error) {
    Objs waiting;
    {
        LockGuard guard(m_coordlock);
        // The swap empties the queue under the lock, so requests added while answers go out start
        // a new locating instead of getting this fix.
        waiting.swap(m_arCoordPositioningObjs);
        cancelGetCoord();
    }
    for (const auto& obj : waiting) {
        if (obj->m_getCoordAsyncComplete) {
            // Success means no error; a locating that never started passes a default coordinate.
            obj->m_getCoordAsyncComplete(!error, coord, error);
        } else if (auto receiver = obj->m_receiver.lock()) {
            receiver->positioningHelperUpdateCoord(coord, obj->m_userInfo, error);
        }
    }
    // A failed locating has no position to report.
    if (!error) reportPosition(coord);
}

void CPositioningHelper::reportPosition(const CLLocationCoordinate2D& coord) {
    // The sample is built and sent off the main thread; without a context nothing is sent, and the
    // send's flag and error are discarded.
    dispatchOffMainThread([coord] {
        auto context = CContext::GetContext();
        if (!context) return;
        const CContextFields fields = context->snapshot();
        auto sample = std::make_shared<CGISDataObj>();
        sample->setNLatitude(CGISMessageManager::microDegrees(coord.latitude));
        sample->setNLongitude(CGISMessageManager::microDegrees(coord.longitude));
        sample->setNSource(CGISMessageManager::kSourceLocation);
        sample->setRecordtime(Date{Clock::now()});
        sample->setNUsernumber(fields.m_nUsernumber);
        sample->setNEnterprisenumber(fields.m_nEnterprisenumber);
        int32_t flag = 0;
        CGWService::ErrorPtr ignored;
        std::make_shared<CGISMessageManager>()->SendUserGISBetachWith({sample}, &flag, &ignored);
    });
}

bool CPositioningHelper::removeCoordReceiver(const PositioningReceiver& receiver) {
    LockGuard guard(m_coordlock);
    // Other receivers' requests stay queued in order; removed requests get no answer, not even
    // through their blocks, and an empty queue stops the locating.
    takeIf(m_arCoordPositioningObjs, [&](const auto& obj) { return obj->isFrom(receiver); });
    if (m_arCoordPositioningObjs.empty()) cancelGetCoord();
    return true;
}

// --- The shared search object -------------------------------------------------------------------

std::shared_ptr<MapSearch> CPositioningHelper::searchLocked() {
    // Created on demand under m_searchMutex, which callers hold; address and route searches share
    // it, and it is dropped only when neither runs.
    if (!_search) {
        _search = MapSearch::create();
        _search->setDelegate(weak_from_this());
    }
    return _search;
}

// --- Addresses ----------------------------------------------------------------------------------

bool CPositioningHelper::addAddrReceiver(const PositioningReceiver& receiver,
                                         const CLLocationCoordinate2D& coordinate,
                                         const Value& userInfo, ResultComplete completeBlock) {
    if (!m_addrLock.tryLock()) return false;
    auto obj = std::make_shared<CPositioningObj>();
    obj->m_coord = coordinate;
    obj->m_receiver = receiver;
    obj->m_userInfo = userInfo;
    obj->m_getResultAsyncComplete = std::move(completeBlock);
    m_arAddrPositioningObjs.push_back(std::move(obj));
    // A running search picks this request up later, because each result starts the next search
    // from the front of the queue.
    if (!m_bGettingAddr()) beginGetAddress();
    m_addrLock.unlock();
    return true;
}

void CPositioningHelper::beginGetAddress() {
    if (m_arAddrPositioningObjs.empty()) return;
    std::shared_ptr<MapSearch> search;
    {
        std::lock_guard lock(m_searchMutex);
        _bGettingAddr = true;
        search = searchLocked();
    }
    // The front request is remembered as the one searched, so publicAddr can tell whether it was
    // cancelled meanwhile.
    m_addrSearched = m_arAddrPositioningObjs.front();
    if (!search->reverseGeocode(m_addrSearched->m_coord)) {
        // A search that does not start fails like one the map service refused.
        std::weak_ptr<CPositioningHelper> weak = weak_from_this();
        // Posted to the main queue rather than answered here, because the caller holds m_addrLock
        // and onGetAddrResult takes it; the weak pointer skips a helper already gone.
        DispatchQueue::main()->async([weak, search] {
            if (auto self = weak.lock()) self->onGetAddrResult(*search, nullptr, 1);
        });
    }
}

void CPositioningHelper::cancelGetAddress() {
    // Callers hold m_addrLock; the shared search is freed only if no route search still needs it.
    m_addrSearched.reset();
    std::lock_guard lock(m_searchMutex);
    _bGettingAddr = false;
    if (!_bGettingRoute && _search) {
        _search->setDelegate({});
        _search.reset();
    }
}

void CPositioningHelper::onGetAddrResult(MapSearch& search,
                                         const std::shared_ptr<MapAddrResult>& result,
                                         int errorCode) {
    {
        std::lock_guard lock(m_searchMutex);
        // A result from a search replaced since, or one arriving after address searching stopped,
        // is ignored.
        if (&search != _search.get() || !_bGettingAddr) return;
    }
    // Code 1 is passed on as an error; any other code passes no error, with whatever result
    // arrived.
    publicAddr(result, errorCode == 1 ? error("", 0) : nullptr);
    // m_addrLock is taken again because publicAddr released it; the next request is then searched,
    // or the search is let go when none remain.
    LockGuard guard(m_addrLock);
    if (m_arAddrPositioningObjs.empty())
        cancelGetAddress();
    else
        beginGetAddress();
}

void CPositioningHelper::publicAddr(const std::shared_ptr<MapAddrResult>& result,
                                    const NSErrorPtr& error) {
    Objs answered;
    {
        LockGuard guard(m_addrLock);
        if (m_arAddrPositioningObjs.empty()) return;
        // Without a search of its own (a publication from outside) the first request is the
        // one answered. A cancelled searched request is in the queue no more.
        const auto searched = m_addrSearched ? std::exchange(m_addrSearched, nullptr)
                                             : m_arAddrPositioningObjs.front();
        // Every queued request for the same coordinate as the result's geoPt is answered by this
        // one result, so duplicates cost no search of their own.
        answered = takeIf(m_arAddrPositioningObjs, [&](const auto& obj) {
            return obj == searched || (result && obj->m_coord == result->geoPt());
        });
    }
    for (const auto& obj : answered) {
        if (obj->m_getResultAsyncComplete) {
            // The flag is true even when an error is passed, so a block must test the error to see
            // a failure.
            obj->m_getResultAsyncComplete(true, result, error);
        } else if (auto receiver = obj->m_receiver.lock()) {
            receiver->positioningHelperUpdateAddr(result, obj->m_userInfo, error);
        }
    }
}

bool CPositioningHelper::removeAddrReceiver(const PositioningReceiver& receiver) {
    Objs cancelled;
    {
        LockGuard guard(m_addrLock);
        cancelled =
            takeIf(m_arAddrPositioningObjs, [&](const auto& obj) { return obj->isFrom(receiver); });
        // With the queue empty the search stops, and a result still on its way then fails the
        // _bGettingAddr test.
        if (m_arAddrPositioningObjs.empty()) cancelGetAddress();
    }
    for (const auto& obj : cancelled)
        if (obj->m_getResultAsyncComplete)
            obj->m_getResultAsyncComplete(false, nullptr, error(kAddrCancelled, 2));
    return true;
}

// --- Routes -------------------------------------------------------------------------------------

bool CPositioningHelper::addRouteReceiver(const PositioningReceiver& receiver,
                                          const MapPlanNode& startNode, const MapPlanNode& endNode,
                                          int32_t type, ResultComplete completeBlock) {
    if (!m_routeLock.tryLock()) return false;
    auto obj = std::make_shared<CPositioningObj>();
    obj->m_receiver = receiver;
    obj->m_startNode = startNode;
    obj->m_endNode = endNode;
    obj->m_routeType = type;
    obj->m_getResultAsyncComplete = std::move(completeBlock);
    m_arRoutePositioningObjs.push_back(std::move(obj));
    if (!m_bGettingRoute()) beginGetRoute();
    m_routeLock.unlock();
    return true;
}

void CPositioningHelper::beginGetRoute() {
    if (m_arRoutePositioningObjs.empty()) return;
    std::shared_ptr<MapSearch> search;
    {
        std::lock_guard lock(m_searchMutex);
        _bGettingRoute = true;
        search = searchLocked();
    }
    // As with addresses, the front request is remembered so publicRoute can notice it was
    // cancelled during the search.
    m_routeSearched = m_arRoutePositioningObjs.front();
    const CPositioningObj& obj = *m_routeSearched;
    const MapPlanNode& start = obj.m_startNode;
    const MapPlanNode& end = obj.m_endNode;
    bool started = false;
    switch (obj.m_routeType) {
        case 0:
            started = search->drivingSearch(start.cityName, start, end.cityName, end);
            break;
        case 1:
            started = search->transitSearch(start.cityName, start, end);
            break;
        case 2:
            started = search->walkingSearch(start.cityName, start, end.cityName, end);
            break;
        default:
            break;
    }
    if (!started) {
        // An unknown route type, or a search that does not start, fails as a refused search
        // would, so the requests behind it are not held up.
        std::weak_ptr<CPositioningHelper> weak = weak_from_this();
        // Posted to the main queue because the caller holds m_routeLock, which
        // searchRouteCompleteWithResult takes; this skips the identity test of the route
        // callbacks.
        DispatchQueue::main()->async([weak] {
            if (auto self = weak.lock()) self->searchRouteCompleteWithResult(nullptr, 1);
        });
    }
}

void CPositioningHelper::cancelGetRoute() {
    // Callers hold m_routeLock; the shared search is released only when no address search runs.
    m_routeSearched.reset();
    std::lock_guard lock(m_searchMutex);
    _bGettingRoute = false;
    if (!_bGettingAddr && _search) {
        _search->setDelegate({});
        _search.reset();
    }
}

void CPositioningHelper::onGetTransitRouteResult(MapSearch& search,
                                                 const std::shared_ptr<MapRouteResult>& result,
                                                 int errorCode) {
    // Transit and walking results take the same path as driving ones; the route queue answers them
    // alike.
    onGetDrivingRouteResult(search, result, errorCode);
}

void CPositioningHelper::onGetWalkingRouteResult(MapSearch& search,
                                                 const std::shared_ptr<MapRouteResult>& result,
                                                 int errorCode) {
    onGetDrivingRouteResult(search, result, errorCode);
}

void CPositioningHelper::onGetDrivingRouteResult(MapSearch& search,
                                                 const std::shared_ptr<MapRouteResult>& result,
                                                 int errorCode) {
    {
        std::lock_guard lock(m_searchMutex);
        // Only the current search object's results count; the route flag is tested next, in
        // searchRouteCompleteWithResult.
        if (&search != _search.get()) return;
    }
    searchRouteCompleteWithResult(result, errorCode);
}

void CPositioningHelper::searchRouteCompleteWithResult(
    const std::shared_ptr<MapRouteResult>& result, int errorCode) {
    if (!m_bGettingRoute()) return;  // cancelled meanwhile
    // Any nonzero errorCode is passed on as an error, alongside whatever result came.
    publicRoute(result, errorCode != 0 ? error("", 0) : nullptr);
    LockGuard guard(m_routeLock);
    if (m_arRoutePositioningObjs.empty())
        cancelGetRoute();
    else
        beginGetRoute();
}

void CPositioningHelper::publicRoute(const std::shared_ptr<MapRouteResult>& result,
                                     const NSErrorPtr& error) {
    std::shared_ptr<CPositioningObj> first;
    {
        LockGuard guard(m_routeLock);
        if (m_arRoutePositioningObjs.empty()) return;
        const auto searched = std::exchange(m_routeSearched, nullptr);
        // The route of a request cancelled while it was searched is no one else's.
        if (searched && searched != m_arRoutePositioningObjs.front()) return;
        // Each result answers only the front request; equal routes queued behind it are searched
        // again.
        first = m_arRoutePositioningObjs.front();
        m_arRoutePositioningObjs.erase(m_arRoutePositioningObjs.begin());
    }
    // Route requests are answered only through their block; a receiver-only request is dropped
    // from the queue without a callback.
    if (first->m_getResultAsyncComplete) first->m_getResultAsyncComplete(true, result, error);
}

bool CPositioningHelper::removeRouteReceiver(const PositioningReceiver& receiver) {
    Objs cancelled;
    {
        LockGuard guard(m_routeLock);
        cancelled = takeIf(m_arRoutePositioningObjs,
                           [&](const auto& obj) { return obj->isFrom(receiver); });
        if (m_arRoutePositioningObjs.empty()) cancelGetRoute();
    }
    for (const auto& obj : cancelled)
        if (obj->m_getResultAsyncComplete)
            obj->m_getResultAsyncComplete(false, nullptr, error(kRouteCancelled, 2));
    return true;
}

// --- State --------------------------------------------------------------------------------------

size_t CPositioningHelper::coordRequestCount() const {
    LockGuard guard(m_coordlock);
    return m_arCoordPositioningObjs.size();
}

size_t CPositioningHelper::addrRequestCount() const {
    LockGuard guard(m_addrLock);
    return m_arAddrPositioningObjs.size();
}

size_t CPositioningHelper::routeRequestCount() const {
    LockGuard guard(m_routeLock);
    return m_arRoutePositioningObjs.size();
}

bool CPositioningHelper::m_bGettingCoord() const {
    LockGuard guard(m_coordlock);
    return _bGettingCoord;
}

// The address and route flags are guarded by m_searchMutex rather than their queue locks, because
// whether the shared search is kept depends on both.
bool CPositioningHelper::m_bGettingAddr() const {
    std::lock_guard lock(m_searchMutex);
    return _bGettingAddr;
}

bool CPositioningHelper::m_bGettingRoute() const {
    std::lock_guard lock(m_searchMutex);
    return _bGettingRoute;
}

// The returned pointer keeps the search alive even after cancelGetAddress and cancelGetRoute drop
// theirs.
std::shared_ptr<MapSearch> CPositioningHelper::m_search() const {
    std::lock_guard lock(m_searchMutex);
    return _search;
}
