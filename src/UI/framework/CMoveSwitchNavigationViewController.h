#pragma once
// Slide navigation in one program-wide container. CMoveSwitchNavigation<Class> holds the
// class operations of a container class: each acts on Class's current container
// (currentMoveSwitchNavigationViewController) and does nothing while there is none. The
// plain class has no current container; the root and main containers each keep their
// last-made instance as current (not owned: it stops being current when it is destroyed).
// The back action of every screen pops in the main container when there is one.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CQueueDictionary.h"
#include "CVclClass.h"
#include "CViewBaseViewController.h"

class CMoveSwitchNavigationViewController : public CViewBaseViewController {
public:
    using CViewBaseViewController::CViewBaseViewController;
    std::string className() const override { return "CMoveSwitchNavigationViewController"; }

    // The container the class operations act on: none for this class.
    static Ptr currentMoveSwitchNavigationViewController() { return nullptr; }
};

// The answer of one class-name lookup in a container. The screens are not owned.
class CheckNavigationExistVclClassResult : public Object {
public:
    static constexpr uint32_t kNoIndex = 2147483647;

    std::string className() const override { return "CheckNavigationExistVclClassResult"; }

    // The matching child screen; the owning screens of the subviews just below and above
    // it (none for a plain view or when there is no such subview).
    std::weak_ptr<CViewBaseViewController> currentVcl;
    std::weak_ptr<CViewBaseViewController> preVcl;
    std::weak_ptr<CViewBaseViewController> nextVcl;
    // Subview indexes; kNoIndex below the bottom and above the top subview.
    uint32_t currentVclIndex = 0;
    uint32_t preVclIndex = kNoIndex;
    uint32_t nextVclIndex = kNoIndex;
};

// The class operations on a given container (none: nothing happens).
namespace MoveSwitchNavigation {
using Ptr = CViewBaseViewController::Ptr;
using ParamPtr = CViewBaseViewController::ParamPtr;
using SlideBlock = CViewBaseViewController::SlideBlock;

void moveSwitchViewNext(const Ptr& container, const Ptr& screen,
                        const SlideBlock& willCompletion = nullptr,
                        const SlideBlock& completion = nullptr);
// The push; once done, the old screen is deallocated from the container.
void moveSwitchViewNextAndDeallocSelf(const Ptr& container, const Ptr& screen,
                                      const Ptr& oldScreen);
// A new screen of the class on the container's view bounds; none when the class is none or
// cannot be made.
Ptr makeScreen(const Ptr& container, const CVclClass* vclClass, const ParamPtr& param);
// Pushes a new screen of the class; once done, the main container deallocates the owning
// screens of its subviews from the second from the top down, counting plain views too,
// while the count stays above 0.
void moveSwitchViewClassNextAndDeallocPrevCount(const Ptr& container, const CVclClass* vclClass,
                                                const ParamPtr& param, int count);
// Whether some subview (from the top) has an owning screen exactly of the named class.
bool testIsCanPrevVclCls(const Ptr& container, const std::string& className);
// One entry per name that matches (name → CheckNavigationExistVclClassResult), in order,
// a name listed twice giving two; the match is the topmost subview whose owning screen is
// exactly of the class.
std::shared_ptr<CQueueDictionary> checkNavigationExistVclClass(
    const Ptr& container, const std::vector<std::string>& classNames);
}  // namespace MoveSwitchNavigation

template <class Container>
struct CMoveSwitchNavigation {
    using Ptr = CViewBaseViewController::Ptr;
    using ParamPtr = CViewBaseViewController::ParamPtr;
    using SlideBlock = CViewBaseViewController::SlideBlock;

    static Ptr current() { return Container::currentMoveSwitchNavigationViewController(); }

    static void moveSwitchViewNext(const Ptr& screen) {
        MoveSwitchNavigation::moveSwitchViewNext(current(), screen);
    }
    static void moveSwitchViewNext(const Ptr& screen, const SlideBlock& willCompletion,
                                   const SlideBlock& completion) {
        MoveSwitchNavigation::moveSwitchViewNext(current(), screen, willCompletion, completion);
    }
    static void moveSwitchViewNextAndDeallocSelf(const Ptr& screen, const Ptr& oldScreen) {
        MoveSwitchNavigation::moveSwitchViewNextAndDeallocSelf(current(), screen, oldScreen);
    }
    static void moveSwitchViewClassNext(const CVclClass* vclClass,
                                        const ParamPtr& param = nullptr) {
        const Ptr c = current();
        MoveSwitchNavigation::moveSwitchViewNext(
            c, MoveSwitchNavigation::makeScreen(c, vclClass, param));
    }
    static void moveSwitchViewClassNextAndDeallocSelf(const CVclClass* vclClass,
                                                      const ParamPtr& param, const Ptr& oldScreen) {
        const Ptr c = current();
        MoveSwitchNavigation::moveSwitchViewNextAndDeallocSelf(
            c, MoveSwitchNavigation::makeScreen(c, vclClass, param), oldScreen);
    }
    static void moveSwitchViewClassNext(const CVclClass* vclClass, const ParamPtr& param,
                                        const SlideBlock& willCompletion,
                                        const SlideBlock& completion) {
        const Ptr c = current();
        MoveSwitchNavigation::moveSwitchViewNext(
            c, MoveSwitchNavigation::makeScreen(c, vclClass, param), willCompletion, completion);
    }
    static void moveSwitchViewClassNextAndDeallocPrevCount(const CVclClass* vclClass,
                                                           const ParamPtr& param, int count) {
        MoveSwitchNavigation::moveSwitchViewClassNextAndDeallocPrevCount(current(), vclClass, param,
                                                                         count);
    }
    static void moveSwitchViewPrev() { CViewBaseViewController::moveSwitchViewPrev(current()); }
    static void moveSwitchViewPrevWithParam(const Value& param) {
        CViewBaseViewController::moveSwitchViewPrev(current(), param);
    }
    static void moveSwitchViewPrevWithPrevCount(unsigned prevCount, const Value& param) {
        CViewBaseViewController::moveSwitchViewPrev(current(), prevCount, param);
    }
    static void moveSwitchViewPrevWithPrevVclCls(const CVclClass* vclClass, const Value& param) {
        CViewBaseViewController::moveSwitchViewPrevPrevVclCls(current(), vclClass, param);
    }
    static void removeViewControllers(const std::vector<Ptr>& screens) {
        if (const Ptr c = current()) {
            for (const auto& s : screens) c->deallocViewController(s);
        }
    }
    static bool testIsCanPrevVclCls(const std::string& className) {
        return MoveSwitchNavigation::testIsCanPrevVclCls(current(), className);
    }
    static std::shared_ptr<CQueueDictionary> checkNavigationExistVclClass(
        const std::vector<std::string>& classNames) {
        return MoveSwitchNavigation::checkNavigationExistVclClass(current(), classNames);
    }
};

class CRootBaseViewController : public CMoveSwitchNavigationViewController {
public:
    explicit CRootBaseViewController(CGRect frame = CGRect{}, ParamPtr param = nullptr);
    ~CRootBaseViewController() override;
    std::string className() const override { return "CRootBaseViewController"; }

    // The last root container made, while it lives.
    static Ptr currentMoveSwitchNavigationViewController();
};

class CMainBaseViewController : public CMoveSwitchNavigationViewController {
public:
    explicit CMainBaseViewController(CGRect frame = CGRect{}, ParamPtr param = nullptr);
    ~CMainBaseViewController() override;
    std::string className() const override { return "CMainBaseViewController"; }

    // The last main container made, while it lives.
    static Ptr currentMoveSwitchNavigationViewController();
    static Ptr mainBaseViewController() { return currentMoveSwitchNavigationViewController(); }
    // The bounds of its view; the zero rectangle without a main container.
    static CGRect mainBaseVclBounds();

    // The base behaviour, then the same hook to the top child.
    void viewControllerWillMoveCenterToLeft() override;
    void viewControllerWillMoveRightToCenter() override;
    void viewControllerWillMoveLeftToCenter() override;
    void viewControllerDidMoveCenterToLeft() override;
};
