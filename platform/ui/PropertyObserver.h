#pragma once
// Observation of a few properties by name: a callback on every change of the property of
// one object, whoever makes it (code, an animation block, the object itself).
//
// The classes that own an observable property report its changes here:
//   UIView         "frame"        (setFrame, setBounds, setCenter, setTransform)
//   UIImageView    "image"
//   UITextField    "text"         (setText)
// and others (a scroll view's "contentOffset", a cell's "self.imageView.image") through
// PropertyObserver::didChange. Observations are held until removed or until the object is
// gone. Main thread only.

#include <functional>
#include <string>

class Object;

class PropertyObserver {
public:
    using Callback = std::function<void(Object& object, const std::string& keyPath)>;

    // Calls the callback after every change of the object's property. `observer`
    // identifies the registration for removal; registering twice gives two calls.
    static void observe(const void* observer, Object& object, const std::string& keyPath,
                        Callback callback);
    // Removes the observer's registrations on the object for the key path (empty: every
    // key path).
    static void removeObserver(const void* observer, const Object& object,
                               const std::string& keyPath = {});
    // Reports a change: calls the callbacks registered for the object and key path, in
    // the order registered.
    static void didChange(Object& object, const std::string& keyPath);
    // Whether anything observes the object (a quick check for the owners).
    static bool isObserved(const Object& object);
    // Forgets every registration on the object (it is going away).
    static void objectGone(const Object& object);
};
