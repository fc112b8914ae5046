#pragma once
// Screen classes as values, for the operations that take a class: "exactly of the class"
// (isMemberOf) and "of the class or a subclass" (isKindOf) are different questions and are
// asked separately. Classes registered under a name are found by it; an unknown name gives
// none, and the operations then do nothing.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "Geometry.h"
#include "KindOf.h"
#include "UIViewController.h"

class CSwitchViewParam;

class CVclClass {
public:
    using Test = bool (*)(const UIViewController*);
    // Makes a screen of the class with a frame and a parameter (initWithFrame:param:).
    using Make = std::function<std::shared_ptr<UIViewController>(
        CGRect frame, const std::shared_ptr<CSwitchViewParam>& param)>;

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
    // The same, with the way to make one (for a class whose constructor takes more).
    template <class T>
    static const CVclClass& registerClass(const std::string& name, Make make) {
        mutableOf<T>().m_make = std::move(make);
        return registerClass<T>(name);
    }
    // A new screen of the class; none when the class cannot be made. A class whose
    // constructor takes (frame, parameter) is made with it unless registered otherwise.
    std::shared_ptr<UIViewController> make(CGRect frame,
                                           const std::shared_ptr<CSwitchViewParam>& param) const {
        return m_make ? m_make(frame, param) : nullptr;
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
        static CVclClass c = [] {
            CVclClass made([](const UIViewController* v) { return ::isMemberOf<T>(v); },
                           [](const UIViewController* v) { return ::isKindOf<T>(v); });
            if constexpr (std::is_constructible_v<T, CGRect, std::shared_ptr<CSwitchViewParam>>) {
                made.m_make = [](CGRect frame, const std::shared_ptr<CSwitchViewParam>& param) {
                    return std::shared_ptr<UIViewController>(std::make_shared<T>(frame, param));
                };
            }
            return made;
        }();
        return c;
    }
    static std::map<std::string, const CVclClass*, std::less<>>& registry();

    Test m_member;
    Test m_kind;
    std::string m_name;
    Make m_make;
};
