#pragma once
// Kind and exact-class tests. Some screens behave differently for an object of exactly
// one class than for its subclasses ("is exactly a button", "is exactly a window"), others
// for any object of a class or its subclasses ("is a table cell"). Both are answered from
// the dynamic type of the object.

#include <memory>
#include <typeinfo>

// True when the object is a T or of a class derived from T; false for none.
template <class T, class U>
bool isKindOf(const U* object) {
    return dynamic_cast<const T*>(object) != nullptr;
}
template <class T, class U>
bool isKindOf(const std::shared_ptr<U>& object) {
    return isKindOf<T>(object.get());
}

// True when the object is exactly of class T (not of a subclass); false for none.
template <class T, class U>
bool isMemberOf(const U* object) {
    return object != nullptr && typeid(*object) == typeid(T);
}
template <class T, class U>
bool isMemberOf(const std::shared_ptr<U>& object) {
    return isMemberOf<T>(object.get());
}

// The object as a T when it is a kind of T, else empty.
template <class T, class U>
std::shared_ptr<T> asKindOf(const std::shared_ptr<U>& object) {
    return std::dynamic_pointer_cast<T>(object);
}
