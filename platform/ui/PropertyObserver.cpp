/*
 * Keeps observations in one map shared by the whole process, from an object's address to its
 * registrations in the order added: observe() appends, didChange() calls those whose key path
 * matches, and removeObserver() and objectGone() drop them. An object's entry is erased as soon as
 * its list becomes empty, so an entry present in the map always has at least one registration.
 */
#include "PropertyObserver.h"

#include <memory>
#include <unordered_map>
#include <vector>

#include "Value.h"

namespace {
struct Registration {
    const void* observer;
    std::string keyPath;
    // Shared so that didChange() can copy the callbacks and later recognise a registration by
    // pointer, even when a callback has changed the list meanwhile.
    std::shared_ptr<PropertyObserver::Callback> callback;
};
std::unordered_map<const Object*, std::vector<Registration>>& registry() {
    static std::unordered_map<const Object*, std::vector<Registration>> map;
    return map;
}
}  // namespace

void PropertyObserver::observe(const void* observer, Object& object, const std::string& keyPath,
                               Callback callback) {
    if (!callback) return;
    registry()[&object].push_back(
        {observer, keyPath, std::make_shared<Callback>(std::move(callback))});
}

void PropertyObserver::removeObserver(const void* observer, const Object& object,
                                      const std::string& keyPath) {
    auto it = registry().find(&object);
    if (it == registry().end()) return;
    auto& list = it->second;
    // An empty key path matches every registration of this observer on the object; other
    // observers' registrations stay.
    std::erase_if(list, [&](const Registration& r) {
        return r.observer == observer && (keyPath.empty() || r.keyPath == keyPath);
    });
    if (list.empty()) registry().erase(it);
}

void PropertyObserver::didChange(Object& object, const std::string& keyPath) {
    auto it = registry().find(&object);
    if (it == registry().end()) return;
    // A copy: callbacks may add or remove observations. A removed one is still checked
    // for before each call so that it is not called after its removal.
    std::vector<std::shared_ptr<Callback>> calls;
    for (const auto& r : it->second)
        if (r.keyPath == keyPath) calls.push_back(r.callback);
    for (const auto& call : calls) {
        // Looked up anew for each call, because an earlier callback may have erased the object's
        // entry or changed its list.
        auto now = registry().find(&object);
        if (now == registry().end()) return;
        bool live = false;
        for (const auto& r : now->second) live = live || r.callback == call;
        if (live) (*call)(object, keyPath);
    }
}

bool PropertyObserver::isObserved(const Object& object) {
    return !registry().empty() && registry().count(&object) != 0;
}

void PropertyObserver::objectGone(const Object& object) {
    registry().erase(&object);
}
