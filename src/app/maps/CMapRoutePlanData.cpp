/*
 * Runs one route search between a start and an end annotation and caches each result under a plan
 * key made from the search type and direction. updateRoutePlanComplete answers from the cache when
 * it can. Otherwise it refreshes the address of the user's own position through
 * prepareSearchRoutePlanComplete, then asks CPositioningHelper for a route with this object as the
 * receiver. m_dicHistoryPlanResultState marks the keys whose search is running, so a second
 * request for the same key does nothing. Callbacks hold only weak pointers, so a plan that has
 * been destroyed drops late answers. The object must be owned by a shared_ptr.
 */
#include "CMapRoutePlanData.h"

CMapRoutePlanData::~CMapRoutePlanData() {
    // When neither owner_before call orders the two, the receiver shares ownership with an empty
    // one. That means no search ever assigned it, so there is nothing to cancel.
    if (!m_routeReceiver.owner_before(PositioningReceiver{}) &&
        !PositioningReceiver{}.owner_before(m_routeReceiver))
        return;  // never searched
    CPositioningHelper::cancelGetRouteWithReceiver(m_routeReceiver);
}

PositioningReceiver CMapRoutePlanData::receiver() {
    // shared_from_this requires the plan to be held by a shared_ptr already.
    auto self = std::static_pointer_cast<CMapRoutePlanData>(shared_from_this());
    return std::static_pointer_cast<CPositioningHelperDelegate>(self);
}

std::string CMapRoutePlanData::planResultKey() const {
    // For example, transit (1) reversed gives 1*2+1 = "3", and walking (2) forward gives "4". The
    // three types and two directions give six distinct keys.
    return std::to_string(m_searchType * 2 + (m_reverse ? 1 : 0));
}

std::shared_ptr<MapRouteResult> CMapRoutePlanData::planResultInHistory() const {
    auto it = m_dicHistoryPlanResult.find(planResultKey());
    return it == m_dicHistoryPlanResult.end() ? nullptr : it->second;
}

void CMapRoutePlanData::setPlanResult(std::shared_ptr<MapRouteResult> result,
                                      const std::string& key) {
    // Passing a null result removes the key, so the next update searches again.
    if (result)
        m_dicHistoryPlanResult[key] = std::move(result);
    else
        m_dicHistoryPlanResult.erase(key);
}

void CMapRoutePlanData::clearHistoryPlanResult() {
    m_dicHistoryPlanResult.clear();
}

std::string CMapRoutePlanData::annotationAddr(
    const std::shared_ptr<CTolvaMapAnnotation>& annotation) {
    if (!annotation) return {};
    return annotation->aliasName().empty() ? annotation->address() : annotation->aliasName();
}

std::string CMapRoutePlanData::startAnnotationAddr() const {
    return annotationAddr(m_startAnnotation);
}

std::string CMapRoutePlanData::endAnnotationAddr() const {
    return annotationAddr(m_endAnnotation);
}

std::string CMapRoutePlanData::startAddr() const {
    return m_reverse ? endAnnotationAddr() : startAnnotationAddr();
}

std::string CMapRoutePlanData::endAddr() const {
    return m_reverse ? startAnnotationAddr() : endAnnotationAddr();
}

// City and street name come from the address component only when it exists, while the coordinate
// is always copied. A null annotation gives a default node.
MapPlanNode CMapRoutePlanData::planNodeOf(const std::shared_ptr<CTolvaMapAnnotation>& annotation) {
    MapPlanNode node;
    if (!annotation) return node;
    if (const auto& component = annotation->addressComponent()) {
        node.cityName = component->city;
        node.name = component->streetName;
    }
    node.pt = annotation->coordinate();
    return node;
}

void CMapRoutePlanData::prepareSearchRoutePlanComplete(PrepareComplete complete) {
    std::shared_ptr<CTolvaMapAnnotation> mine;
    // Any other id leaves mine null, and completion is reported as success synchronously, before
    // this method returns.
    if (m_myPlaceId == 1) mine = m_startAnnotation;
    if (m_myPlaceId == 2) mine = m_endAnnotation;
    if (!mine) {
        if (complete) complete(true);
        return;
    }
    if (mine->searchingAddr()) {
        // This plan's own lookup answers the request that started it.
        if (m_ownLookupRunning) return;
        // A lookup started elsewhere (the map's callout) never answers here: go on with the
        // components the annotation has, as after a failed lookup.
        if (complete) complete(false);
        return;
    }
    // The flag is set before the lookup starts and cleared in its callback, but only if the plan
    // still exists then.
    m_ownLookupRunning = true;
    std::weak_ptr<Object> weakSelf = weak_from_this();
    mine->updateAddrComplete(
        [weakSelf, complete = std::move(complete)](bool success, CTolvaMapAnnotation&) {
            if (auto self = std::static_pointer_cast<CMapRoutePlanData>(weakSelf.lock()))
                self->m_ownLookupRunning = false;
            if (complete) complete(success);
        });
}

void CMapRoutePlanData::updateRoutePlanComplete(RouteComplete complete) {
    // A cached result answers synchronously, with no search.
    if (planResultInHistory()) {
        if (complete) complete(true, *this);
        return;
    }
    auto running = m_dicHistoryPlanResultState.find(planResultKey());
    // While this key's search runs, the new complete is dropped and never called.
    if (running != m_dicHistoryPlanResultState.end() && running->second) return;

    std::weak_ptr<Object> weakSelf = weak_from_this();
    // The lookup's success is not used. The route is searched with whatever address components the
    // annotations have at that point.
    prepareSearchRoutePlanComplete([weakSelf, complete = std::move(complete)](bool) mutable {
        auto self = std::static_pointer_cast<CMapRoutePlanData>(weakSelf.lock());
        if (!self) return;
        MapPlanNode start = planNodeOf(self->m_startAnnotation);
        MapPlanNode end = planNodeOf(self->m_endAnnotation);
        if (self->m_reverse) std::swap(start, end);
        // The key is captured now, so a type or direction change during the search does not store
        // the result under the wrong key.
        const std::string key = self->planResultKey();
        // A second caller may have started this key while the address was looked up.
        auto again = self->m_dicHistoryPlanResultState.find(key);
        if (again != self->m_dicHistoryPlanResultState.end() && again->second) return;
        self->m_dicHistoryPlanResultState[key] = true;
        // The receiver is kept so that cancelUpdateRoutePlan and the destructor can cancel this
        // request.
        self->m_routeReceiver = self->receiver();
        CPositioningHelper::getRouteWithReceiver(
            self->m_routeReceiver, start, end, self->m_searchType,
            [weakSelf, key, complete = std::move(complete)](
                bool success, const std::shared_ptr<Object>& result, const NSErrorPtr& error) {
                auto self = std::static_pointer_cast<CMapRoutePlanData>(weakSelf.lock());
                if (!self) return;
                // The running mark is cleared on every answer, including failures, so a later call
                // can search the key again.
                self->m_dicHistoryPlanResultState[key] = false;
                auto route = std::dynamic_pointer_cast<MapRouteResult>(result);
                // Only a MapRouteResult with at least one plan, and no error, is cached. A failure
                // is not stored, so the next update searches again.
                const bool found = success && !error && route && !route->plans().empty();
                if (found) self->m_dicHistoryPlanResult[key] = route;
                // The caller hears back only if the plan still shows this key. For example, a
                // driving search ("0") that finishes after the user switched to walking ("4") is
                // stored under "0", but complete is not called.
                if (key == self->planResultKey() && complete) complete(found, *self);
            });
    });
}

void CMapRoutePlanData::cancelUpdateRoutePlan() {
    if (m_startAnnotation) m_startAnnotation->cancelUpdateAddr();
    if (m_endAnnotation) m_endAnnotation->cancelUpdateAddr();
    // Cancels both address lookups and the route request tied to the stored receiver.
    CPositioningHelper::cancelGetRouteWithReceiver(m_routeReceiver);
}
