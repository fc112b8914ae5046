/*
 * Keeps two kinds of map search object. One is a single shared object whose one delegate slot
 * AddTVKSearchDelegate overwrites and RemoveTVKSearchDelegate clears. The other is a registry of
 * helpers, each owning its own search object and found by the pair of delegate address and
 * operation name. Every read or write of the shared object and the registry runs inside
 * CStaticVariableQueue::accessVariable. CTVKSearchHelperInternal is a separate delegate that
 * passes each answer on to a list of weakly held listeners.
 */
#include "CTVKSearchHelper.h"

#include <algorithm>

#include "CStaticVariableQueue.h"

namespace {

// A registry entry owns its helper but holds the delegate only weakly. The raw address is kept for
// lookups, so entries can be matched even after the delegate is gone.
struct TVKSearchEntry {
    const MapSearchDelegate* key;
    std::weak_ptr<MapSearchDelegate> delegate;
    std::string name;
    std::shared_ptr<CTVKSearchHelper> helper;
};

// A function-local static, so the shared object exists from the first call that fills it.
std::shared_ptr<MapSearch>& tvkSharedSearch() {
    static std::shared_ptr<MapSearch> search;
    return search;
}

std::vector<TVKSearchEntry>& tvkSearchEntries() {
    static std::vector<TVKSearchEntry> entries;
    return entries;
}

}  // namespace

CTVKSearchHelper::CTVKSearchHelper(std::weak_ptr<MapSearchDelegate> delegate)
    : m_search(MapSearch::create()) {
    // The search object gets the delegate as a weak reference, so the helper never keeps its
    // delegate alive.
    m_search->setDelegate(std::move(delegate));
}

CTVKSearchHelper::~CTVKSearchHelper() {
    // The search object stops answering the delegate once its helper goes away.
    removeDelegate();
}

void CTVKSearchHelper::removeDelegate() {
    if (m_search) m_search->setDelegate({});
}

std::shared_ptr<MapSearch> CTVKSearchHelper::GetTVKSearch() {
    std::shared_ptr<MapSearch> search;
    CStaticVariableQueue::accessVariable([&] {
        if (!tvkSharedSearch()) tvkSharedSearch() = MapSearch::create();
        search = tvkSharedSearch();
    });
    return search;
}

std::shared_ptr<MapSearch> CTVKSearchHelper::AddTVKSearchDelegate(
    std::weak_ptr<MapSearchDelegate> delegate) {
    auto search = GetTVKSearch();
    // This replaces any delegate set before, so the shared object answers only the last one added.
    search->setDelegate(std::move(delegate));
    return search;
}

void CTVKSearchHelper::RemoveTVKSearchDelegate(const std::weak_ptr<MapSearchDelegate>&) {
    // The argument is not compared: the shared object's delegate is cleared whichever one was set.
    GetTVKSearch()->setDelegate({});
}

std::shared_ptr<CTVKSearchHelper> CTVKSearchHelper::setTVKSearchDelegate(
    const std::shared_ptr<MapSearchDelegate>& delegate, const std::string& funcationName) {
    // Without a delegate there is no helper, and the geocoding calls below answer false.
    if (!delegate) return nullptr;
    std::shared_ptr<CTVKSearchHelper> found;
    CStaticVariableQueue::accessVariable([&] {
        auto& entries = tvkSearchEntries();
        // Entries of delegates gone are dropped, so that a new object at the same address
        // never gets an old one's search object.
        std::erase_if(entries, [](const TVKSearchEntry& e) { return e.delegate.expired(); });
        // The same delegate asking twice with "geocode:withCity:" gets the same helper; asking
        // with "reverseGeocode:" gets a second one.
        for (const auto& entry : entries)
            if (entry.key == delegate.get() && entry.name == funcationName) {
                found = entry.helper;
                return;
            }
        // The new helper is built and registered inside the same guarded block, so two callers
        // cannot both add the pair.
        found = std::make_shared<CTVKSearchHelper>(delegate);
        entries.push_back({delegate.get(), delegate, funcationName, found});
    });
    return found;
}

bool CTVKSearchHelper::TVKSearchDelegateReverseGeocode(
    const std::shared_ptr<MapSearchDelegate>& delegate, const CLLocationCoordinate2D& coordinate) {
    auto helper = setTVKSearchDelegate(delegate, kReverseGeocodeName);
    return helper && helper->search()->reverseGeocode(coordinate);
}

bool CTVKSearchHelper::TVKSearchDelegateGeocode(const std::shared_ptr<MapSearchDelegate>& delegate,
                                                const std::string& address,
                                                const std::string& city) {
    auto helper = setTVKSearchDelegate(delegate, kGeocodeName);
    return helper && helper->search()->geocode(address, city);
}

void CTVKSearchHelper::removeTVKSearchDelegate(const MapSearchDelegate* delegate) {
    // The removed helpers are held here until the method returns. Their destructors therefore run
    // after the guarded block ends, not inside it.
    std::vector<std::shared_ptr<CTVKSearchHelper>> released;
    CStaticVariableQueue::accessVariable([&] {
        auto& entries = tvkSearchEntries();
        for (auto it = entries.begin(); it != entries.end();) {
            // Every entry of the delegate is removed, whatever its operation name.
            if (it->key == delegate) {
                it->helper->removeDelegate();
                released.push_back(std::move(it->helper));
                it = entries.erase(it);
            } else {
                ++it;
            }
        }
    });
}

// Entries of delegates that are gone still count until the next setTVKSearchDelegate prunes them.
size_t CTVKSearchHelper::registeredCount() {
    size_t count = 0;
    CStaticVariableQueue::accessVariable([&] { count = tvkSearchEntries().size(); });
    return count;
}

bool CTVKSearchHelperInternal::Add(const std::shared_ptr<MapSearchDelegate>& delegate) {
    // A null listener is not stored, yet the call still answers true.
    if (!delegate) return true;
    for (const auto& l : m_stDelegate)
        if (l.key == delegate.get()) return true;
    m_stDelegate.push_back({delegate.get(), delegate});
    return true;
}

// Matching by address lets a listener be removed even after it has been destroyed.
bool CTVKSearchHelperInternal::Remove(const MapSearchDelegate* delegate) {
    auto it = std::find_if(m_stDelegate.begin(), m_stDelegate.end(),
                           [&](const Listener& l) { return l.key == delegate; });
    if (it == m_stDelegate.end()) return false;
    m_stDelegate.erase(it);
    return true;
}

template <class Call>
void CTVKSearchHelperInternal::each(Call call) {
    // A copy: a listener may remove itself while it hears the answer.
    const auto listeners = m_stDelegate;
    for (const auto& l : listeners)
        if (auto d = l.delegate.lock()) call(*d);
}

// Each callback passes the same search, result and error code unchanged to every live listener, in
// the order they were added.
void CTVKSearchHelperInternal::onGetAddrResult(MapSearch& search,
                                               const std::shared_ptr<MapAddrResult>& result,
                                               int errorCode) {
    each([&](MapSearchDelegate& d) { d.onGetAddrResult(search, result, errorCode); });
}

void CTVKSearchHelperInternal::onGetTransitRouteResult(
    MapSearch& search, const std::shared_ptr<MapRouteResult>& result, int errorCode) {
    each([&](MapSearchDelegate& d) { d.onGetTransitRouteResult(search, result, errorCode); });
}

void CTVKSearchHelperInternal::onGetDrivingRouteResult(
    MapSearch& search, const std::shared_ptr<MapRouteResult>& result, int errorCode) {
    each([&](MapSearchDelegate& d) { d.onGetDrivingRouteResult(search, result, errorCode); });
}

void CTVKSearchHelperInternal::onGetWalkingRouteResult(
    MapSearch& search, const std::shared_ptr<MapRouteResult>& result, int errorCode) {
    each([&](MapSearchDelegate& d) { d.onGetWalkingRouteResult(search, result, errorCode); });
}

void CTVKSearchHelperInternal::onGetGeoCodeResult(MapSearch& search,
                                                  const std::shared_ptr<MapAddrResult>& result,
                                                  int errorCode) {
    each([&](MapSearchDelegate& d) { d.onGetGeoCodeResult(search, result, errorCode); });
}
