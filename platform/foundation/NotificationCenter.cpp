/*
 * Keeps the centre's registrations in a mutex-guarded list of shared records and delivers each
 * post from a snapshot taken under the lock. Removal first flags matching records and then drops
 * them, so a post holding an older snapshot skips them. Plain observers run at once on the posting
 * thread. Main-queue observers run at once on the main thread, or are queued to it with one shared
 * copy of the notification per post.
 */
#include "NotificationCenter.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "Dispatch.h"

namespace {

// One observation, held through shared pointers so the list, a post's snapshot and a queued
// main-queue block can each keep it alive after it leaves the list.
struct Registration {
    const void* observer = nullptr;
    std::string name;              // empty: every name
    const void* object = nullptr;  // null: any object
    NotificationCenter::Handler handler;
    bool onMainQueue = false;
    // Written under the lock by removeIf but read without it by posts on any thread, hence atomic;
    // only ever set to true.
    std::atomic<bool> removed{false};

    // Empty name and null object act as wildcards. A registration for "done" with a null object
    // matches every post named "done"; one with an object also needs the post's object to have the
    // same identity address.
    bool matches(const Notification& n) const {
        return (name.empty() || name == n.name) &&
               (object == nullptr || object == n.object.identity());
    }
};

}  // namespace

struct NotificationCenter::Impl {
    std::mutex lock;
    std::vector<std::shared_ptr<Registration>> registrations;

    void add(std::shared_ptr<Registration> r) {
        std::lock_guard<std::mutex> guard(lock);
        registrations.push_back(std::move(r));
    }

    template <class Pred>
    void removeIf(Pred pred) {
        std::lock_guard<std::mutex> guard(lock);
        auto keep = registrations.begin();
        for (auto& r : registrations) {
            if (pred(*r)) {
                // Marked first: a post that already took its list skips it from now on.
                r->removed = true;
            } else {
                *keep++ = std::move(r);
            }
        }
        registrations.erase(keep, registrations.end());
    }
};

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::NotificationCenter() : m_impl(std::make_unique<Impl>()) {}
NotificationCenter::~NotificationCenter() = default;

void NotificationCenter::addObserver(const void* observer, Handler handler, const std::string& name,
                                     const NotificationObject& object) {
    // An empty handler is never stored, so postNotification calls every handler it finds without
    // checking.
    if (!handler) return;
    auto r = std::make_shared<Registration>();
    r->observer = observer;
    r->name = name;
    r->object = object.identity();
    r->handler = std::move(handler);
    m_impl->add(std::move(r));
}

std::shared_ptr<NotificationToken> NotificationCenter::addObserverForName(
    const std::string& name, const NotificationObject& object, Handler block) {
    auto token = std::make_shared<NotificationToken>();
    if (!block) return token;
    auto r = std::make_shared<Registration>();
    // The token's address is the observer, so removeObserver(token) ends exactly this
    // registration.
    r->observer = token.get();
    r->name = name;
    r->object = object.identity();
    r->handler = std::move(block);
    r->onMainQueue = true;
    m_impl->add(std::move(r));
    return token;
}

void NotificationCenter::removeObserver(const void* observer) {
    if (!observer) return;
    m_impl->removeIf([&](const Registration& r) { return r.observer == observer; });
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name,
                                        const NotificationObject& object) {
    if (!observer) return;
    const void* identity = object.identity();
    m_impl->removeIf([&](const Registration& r) {
        return r.observer == observer && (name.empty() || r.name == name) &&
               (identity == nullptr || r.object == identity);
    });
}

void NotificationCenter::removeObserver(const std::shared_ptr<NotificationToken>& token) {
    removeObserver(static_cast<const void*>(token.get()));
}

void NotificationCenter::postNotification(const Notification& notification) {
    // Matches are copied under the lock and called after it is released, so a handler may add,
    // remove or post without deadlocking.
    std::vector<std::shared_ptr<Registration>> targets;
    {
        std::lock_guard<std::mutex> guard(m_impl->lock);
        for (const auto& r : m_impl->registrations)
            if (r->matches(notification)) targets.push_back(r);
    }
    std::shared_ptr<const Notification> queued;
    for (const auto& r : targets) {
        if (r->removed) continue;
        if (!r->onMainQueue) {
            r->handler(notification);
        } else if (isMainThread()) {
            r->handler(notification);
        } else {
            // One heap copy serves every queued block of this post, since the caller's
            // notification may be gone before the main queue runs them.
            if (!queued) queued = std::make_shared<const Notification>(notification);
            DispatchQueue::main()->async([r, queued] {
                // Checked again when the block runs, so removing the observer before then stops
                // the call.
                if (!r->removed) r->handler(*queued);
            });
        }
    }
}

void NotificationCenter::postNotificationName(const std::string& name,
                                              const NotificationObject& object,
                                              const Dictionary& userInfo) {
    postNotification(Notification{name, object, userInfo});
}
