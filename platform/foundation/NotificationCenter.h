#pragma once
// The notification centre: process-wide broadcasts by name. Observers register for a name
// and an object (empty name: every name; nil object: any object) and are called
// synchronously on the posting thread; block observers are called on the main queue and are
// removed through the token they get. Thread-safe: any thread may add, remove and post.
// An observer removed while a post is under way is not called by it afterwards.

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "Value.h"

// What a notification is about: nil, an object known by its address, or a shared object
// (which the notification then carries). Two are the same when their addresses are equal; a
// polymorphic object is known by the address of its most derived part, so a pointer to any
// of its bases names it.
class NotificationObject {
public:
    NotificationObject() = default;
    NotificationObject(std::nullptr_t) {}
    template <class T>
    NotificationObject(const T* identity) : m_identity(addressOf(identity)) {}
    template <class T>
    NotificationObject(const std::shared_ptr<T>& object) : m_identity(addressOf(object.get())) {
        if constexpr (std::is_base_of_v<Object, T>) m_object = object;
    }

    bool isNil() const { return m_identity == nullptr; }
    const void* identity() const { return m_identity; }
    // The shared object when it was given as one (and derives from Object).
    std::shared_ptr<Object> object() const { return m_object; }

    friend bool operator==(const NotificationObject& a, const NotificationObject& b) {
        return a.m_identity == b.m_identity;
    }

    template <class T>
    static const void* addressOf(const T* p) {
        if constexpr (std::is_polymorphic_v<T>)
            return p ? dynamic_cast<const void*>(p) : nullptr;
        else
            return static_cast<const void*>(p);
    }

private:
    const void* m_identity = nullptr;
    std::shared_ptr<Object> m_object;
};

struct Notification {
    std::string name;
    NotificationObject object;
    Dictionary userInfo;
};

// The handle of a block observer; pass it to removeObserver to end the observation.
class NotificationToken : public Object {
public:
    std::string className() const override { return "NSNotificationObserver"; }
};

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Calls `handler` on the posting thread for every notification of `name` (empty: every
    // name) about `object` (nil: any object). `observer` identifies the registration for
    // removal; registering twice gives two calls per notification.
    void addObserver(const void* observer, Handler handler, const std::string& name,
                     const NotificationObject& object = {});
    // Calls `block` on the main queue for every matching notification: at once when posted
    // on the main thread, else queued to the main queue. The registration lasts until the
    // token is passed to removeObserver.
    std::shared_ptr<NotificationToken> addObserverForName(const std::string& name,
                                                          const NotificationObject& object,
                                                          Handler block);

    // Removes every registration of the observer.
    void removeObserver(const void* observer);
    // Removes the observer's registrations for `name` (empty: every name) and `object` (nil:
    // every object).
    void removeObserver(const void* observer, const std::string& name,
                        const NotificationObject& object = {});
    // Ends a block observation.
    void removeObserver(const std::shared_ptr<NotificationToken>& token);

    void postNotification(const Notification& notification);
    void postNotificationName(const std::string& name, const NotificationObject& object = {},
                              const Dictionary& userInfo = {});

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
