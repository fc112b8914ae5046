#pragma once
// One way for every part of the client to ask for the device's coordinate, for the address
// of a coordinate and for a route between two places.
//
// Requests are queued per kind with their receiver. One platform operation of each kind runs
// at a time (a locating, a reverse geocode, a route search), and its answer serves every
// waiting request it fits: a fix answers every coordinate request, an address answers the
// address request it was started for and every other one at exactly the same point, a route
// answers the route request it was started for. A request cancelled while its search runs
// leaves that search's answer to nobody it does not fit. Each fix is also reported to the
// enterprise server as a one-sample position batch.
//
// Receivers are held weakly; cancellation is by receiver. A request with a block is answered
// through the block (also when its receiver is gone), one without through the receiver's
// delegate operations.
//
// Threads: requests and cancellations come from any thread. Platform answers arrive on the
// main thread, so blocks and delegate answers run there, except the immediate failures, which
// run on the caller's thread before the request returns. Each queue has its lock: adding a
// request only tries it (a busy queue refuses the request at once with "添加失败"); answering
// and cancelling wait for it. No block is called while a lock is held.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "CLLocationManager.h"
#include "Lock.h"
#include "MapSearch.h"
#include "NSError.h"
#include "Value.h"

using NSErrorPtr = std::shared_ptr<NSError>;

// Answers of requests made without a block. Both optional.
class CPositioningHelperDelegate {
public:
    virtual ~CPositioningHelperDelegate() = default;
    virtual void positioningHelperUpdateCoord(const CLLocationCoordinate2D& /*coord*/,
                                              const Value& /*userInfo*/,
                                              const NSErrorPtr& /*error*/) {}
    virtual void positioningHelperUpdateAddr(const std::shared_ptr<MapAddrResult>& /*result*/,
                                             const Value& /*userInfo*/,
                                             const NSErrorPtr& /*error*/) {}
};

using PositioningReceiver = std::weak_ptr<CPositioningHelperDelegate>;
using CoordComplete =
    std::function<void(bool success, const CLLocationCoordinate2D& coord, const NSErrorPtr& error)>;
// The result is a MapAddrResult (address requests) or a MapRouteResult (route requests).
using ResultComplete = std::function<void(bool success, const std::shared_ptr<Object>& result,
                                          const NSErrorPtr& error)>;

// One queued request.
class CPositioningObj {
public:
    CLLocationCoordinate2D m_coord;
    PositioningReceiver m_receiver;
    Value m_userInfo;
    ResultComplete m_getResultAsyncComplete;
    CoordComplete m_getCoordAsyncComplete;
    MapPlanNode m_startNode;
    MapPlanNode m_endNode;
    int32_t m_routeType = 0;  // 0 driving, 1 transit, 2 walking

    bool isFrom(const PositioningReceiver& receiver) const;
};

class CPositioningHelper : public UserLocationServiceDelegate,
                           public MapSearchDelegate,
                           public std::enable_shared_from_this<CPositioningHelper> {
public:
    // The error domains of the answers (their codes: see each use).
    static constexpr const char* kServiceUnusable = "定位服务不可用";  // 1
    static constexpr const char* kAddFailed = "添加失败";              // 0
    static constexpr const char* kAddrCancelled = "取消地址搜索";      // 2
    static constexpr const char* kRouteCancelled = "取消路线搜索";     // 2

    // --- The process-wide service.
    static void openService();
    static void closeService();
    // The service; null before the first request (or openService).
    static std::shared_ptr<CPositioningHelper> service();

    // Reachability of the zero address: reachable without a connection still to be made.
    static bool isNetworkReachable();
    // Location services are on and the network is reachable.
    static bool serviceVisible();

    // Delegate-style requests: false when the service is not usable or the request cannot be
    // queued.
    static bool getCoordWithReceiver(const PositioningReceiver& receiver, const Value& userInfo);
    static bool getAddrWithReceiver(const PositioningReceiver& receiver,
                                    const CLLocationCoordinate2D& coordinate,
                                    const Value& userInfo);
    // Block-style requests: when the service is not usable or the request cannot be queued,
    // the block is called at once with NO (and 0,0 or no result) and the error.
    static void getCoordWithReceiver(const PositioningReceiver& receiver, CoordComplete complete);
    static void getAddrWithReceiver(const PositioningReceiver& receiver,
                                    const CLLocationCoordinate2D& coordinate,
                                    ResultComplete complete);
    static void getRouteWithReceiver(const PositioningReceiver& receiver,
                                     const MapPlanNode& startNode, const MapPlanNode& endNode,
                                     int32_t type, ResultComplete complete);
    // False when there is no service.
    static bool cancelGetCoordWithReceiver(const PositioningReceiver& receiver);
    static bool cancelGetAddrWithReceiver(const PositioningReceiver& receiver);
    static bool cancelGetRouteWithReceiver(const PositioningReceiver& receiver);

    CPositioningHelper() = default;
    ~CPositioningHelper() override;

    // --- Instance operations.
    bool addCoordReceiver(const PositioningReceiver& receiver, const Value& userInfo,
                          CoordComplete completeBlock);
    bool addAddrReceiver(const PositioningReceiver& receiver,
                         const CLLocationCoordinate2D& coordinate, const Value& userInfo,
                         ResultComplete completeBlock);
    bool addRouteReceiver(const PositioningReceiver& receiver, const MapPlanNode& startNode,
                          const MapPlanNode& endNode, int32_t type, ResultComplete completeBlock);
    // The instance side of the class-level cancels: remove every request of the receiver;
    // cancelled address and route requests with a block are answered NO with their cancel
    // error. The platform operation of the kind ends when its queue is empty.
    bool removeCoordReceiver(const PositioningReceiver& receiver);
    bool removeAddrReceiver(const PositioningReceiver& receiver);
    bool removeRouteReceiver(const PositioningReceiver& receiver);

    // Publications: answer the waiting requests of the kind.
    void publicCoord(const CLLocationCoordinate2D& coord, const NSErrorPtr& error);
    void publicAddr(const std::shared_ptr<MapAddrResult>& result, const NSErrorPtr& error);
    void publicRoute(const std::shared_ptr<MapRouteResult>& result, const NSErrorPtr& error);

    // --- Platform callbacks (main thread).
    void viewDidGetLocatingUser(UserLocationService& service,
                                const CLLocationCoordinate2D& coordinate) override;
    void onGetAddrResult(MapSearch& search, const std::shared_ptr<MapAddrResult>& result,
                         int errorCode) override;
    void onGetTransitRouteResult(MapSearch& search, const std::shared_ptr<MapRouteResult>& result,
                                 int errorCode) override;
    void onGetDrivingRouteResult(MapSearch& search, const std::shared_ptr<MapRouteResult>& result,
                                 int errorCode) override;
    void onGetWalkingRouteResult(MapSearch& search, const std::shared_ptr<MapRouteResult>& result,
                                 int errorCode) override;
    void searchRouteCompleteWithResult(const std::shared_ptr<MapRouteResult>& result,
                                       int errorCode);

    // --- State, for observers and tests.
    size_t coordRequestCount() const;
    size_t addrRequestCount() const;
    size_t routeRequestCount() const;
    bool m_bGettingCoord() const;
    bool m_bGettingAddr() const;
    bool m_bGettingRoute() const;
    // The shared search object, null while no search needs it.
    std::shared_ptr<MapSearch> m_search() const;

private:
    using Objs = std::vector<std::shared_ptr<CPositioningObj>>;

    // The begin and cancel steps run with their queue's lock held. beginGetCoord answers
    // false when locating cannot start (location services off).
    bool beginGetCoord();
    void beginGetAddress();
    void beginGetRoute();
    void cancelGetCoord();
    void cancelGetAddress();
    void cancelGetRoute();
    // The shared search object, created when missing (with m_searchMutex held).
    std::shared_ptr<MapSearch> searchLocked();
    // The one-sample position batch of a fix, off the main thread.
    static void reportPosition(const CLLocationCoordinate2D& coord);

    Objs m_arCoordPositioningObjs;
    Objs m_arAddrPositioningObjs;
    Objs m_arRoutePositioningObjs;
    mutable Lock m_coordlock;
    mutable Lock m_addrLock;
    mutable Lock m_routeLock;
    bool _bGettingCoord = false;                          // under m_coordlock
    std::shared_ptr<UserLocationService> m_userLocation;  // under m_coordlock
    // The search object is shared by both search kinds, so its flags sit under one mutex of
    // their own (taken inside a queue lock, never the other way round).
    mutable std::mutex m_searchMutex;
    bool _bGettingAddr = false;
    bool _bGettingRoute = false;
    std::shared_ptr<MapSearch> _search;
    // The request each running search was started for (under its queue's lock). When that
    // request is cancelled while others wait, the search's answer is not theirs: an address
    // still answers the requests at exactly its point, a route answers nobody.
    std::shared_ptr<CPositioningObj> m_addrSearched;
    std::shared_ptr<CPositioningObj> m_routeSearched;
};
