#pragma once
// Screen classes as values, for the operations that take a class: "exactly of the class"
// (isMemberOf) and "of the class or a subclass" (isKindOf) are different questions and are
// asked separately. Classes registered under a name are found by it; an unknown name gives
// none, and the operations then do nothing.

#include <map>
#include <string>
#include <string_view>

#include "KindOf.h"
#include "UIViewController.h"

class CVclClass {
public:
    using Test = bool (*)(const UIViewController*);

    // The descriptor of the class T (one per class for the life of the process).
    template <class T>
    static const CVclClass& of() {
        return mutableOf<T>();
    }
    // Registers T under the name and answers its descriptor.
    template <class T>
    static const CVclClass& registerClass(const std::string& name) {
        CVclClass& c = mutableOf<T>();
        c.m_name = name;
        registry()[name] = &c;
        return c;
    }
    // The class registered under the name, or none.
    static const CVclClass* named(std::string_view name);

    // The registered name; empty for a class never registered.
    const std::string& name() const { return m_name; }
    bool isMemberOf(const UIViewController* controller) const { return m_member(controller); }
    bool isKindOf(const UIViewController* controller) const { return m_kind(controller); }

private:
    CVclClass(Test member, Test kind) : m_member(member), m_kind(kind) {}

    template <class T>
    static CVclClass& mutableOf() {
        static CVclClass c([](const UIViewController* v) { return ::isMemberOf<T>(v); },
                           [](const UIViewController* v) { return ::isKindOf<T>(v); });
        return c;
    }
    static std::map<std::string, const CVclClass*, std::less<>>& registry();

    Test m_member;
    Test m_kind;
    std::string m_name;
};
