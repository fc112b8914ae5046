#pragma once
// A small stand-in for the dynamic animator: views driven by gravity against collision
// boundaries. There is no dynamics engine. When behaviours are added the animator
// resumes, and on the clock, after the time an item needs to fall to its boundary under
// gravity (1.0 = 1000 points/s², at least one run-loop pass), it puts every item at its
// rest position and pauses: an item under gravity and collision comes to rest touching
// the boundary on the side gravity pulls to (the reference view's bounds less the insets),
// along each axis gravity has a component on. Elasticity is recorded only (no bounce is
// shown). The delegate hears the resume and the pause.

#include <memory>
#include <vector>

#include "Geometry.h"
#include "OptionalMethods.h"

class UIView;
class UIDynamicAnimator;
class Timer;

struct CGVector {
    CGFloat dx = 0;
    CGFloat dy = 0;
};

class UIDynamicBehavior {
public:
    explicit UIDynamicBehavior(std::vector<std::shared_ptr<UIView>> items = {})
        : m_items(std::move(items)) {}
    virtual ~UIDynamicBehavior() = default;
    const std::vector<std::shared_ptr<UIView>>& items() const { return m_items; }

private:
    std::vector<std::shared_ptr<UIView>> m_items;
};

class UIGravityBehavior : public UIDynamicBehavior {
public:
    static constexpr double kPointsPerSecondSquared = 1000;
    using UIDynamicBehavior::UIDynamicBehavior;
    // (0, 1) by default: down.
    CGVector gravityDirection() const { return m_direction; }
    void setGravityDirection(CGVector direction) { m_direction = direction; }

private:
    CGVector m_direction{0, 1};
};

class UICollisionBehavior : public UIDynamicBehavior {
public:
    using UIDynamicBehavior::UIDynamicBehavior;
    // The boundary is the reference view's bounds less the insets (negative insets reach
    // beyond them).
    void setTranslatesReferenceBoundsIntoBoundaryWithInsets(UIEdgeInsets insets) {
        m_insets = insets;
        m_usesReferenceBounds = true;
    }
    bool translatesReferenceBoundsIntoBoundary() const { return m_usesReferenceBounds; }
    UIEdgeInsets insets() const { return m_insets; }

private:
    UIEdgeInsets m_insets{};
    bool m_usesReferenceBounds = false;
};

class UIDynamicItemBehavior : public UIDynamicBehavior {
public:
    using UIDynamicBehavior::UIDynamicBehavior;
    double elasticity() const { return m_elasticity; }
    void setElasticity(double elasticity) { m_elasticity = elasticity; }

private:
    double m_elasticity = 0;
};

enum class UIDynamicAnimatorDelegateOp { WillResume, DidPause };

class UIDynamicAnimatorDelegate : public OptionalMethods<UIDynamicAnimatorDelegateOp> {
public:
    virtual void dynamicAnimatorWillResume(UIDynamicAnimator& /*animator*/) {}
    virtual void dynamicAnimatorDidPause(UIDynamicAnimator& /*animator*/) {}
};

class UIDynamicAnimator : public std::enable_shared_from_this<UIDynamicAnimator> {
public:
    // The reference view is not kept; an animator whose view is gone settles nothing.
    explicit UIDynamicAnimator(const std::shared_ptr<UIView>& referenceView);
    ~UIDynamicAnimator();
    UIDynamicAnimator(const UIDynamicAnimator&) = delete;
    UIDynamicAnimator& operator=(const UIDynamicAnimator&) = delete;

    std::shared_ptr<UIView> referenceView() const { return m_referenceView.lock(); }
    std::weak_ptr<UIDynamicAnimatorDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<UIDynamicAnimatorDelegate> delegate) {
        m_delegate = std::move(delegate);
    }
    // Adding a behaviour (re)starts the simulation.
    void addBehavior(std::shared_ptr<UIDynamicBehavior> behavior);
    void removeAllBehaviors();
    const std::vector<std::shared_ptr<UIDynamicBehavior>>& behaviors() const { return m_behaviors; }
    bool isRunning() const { return m_running; }

private:
    void resume();
    void settle();
    // Where the item comes to rest, and how long the fall takes.
    CGRect restFrame(const UIView& reference, const UIView& item, double& seconds) const;

    std::weak_ptr<UIView> m_referenceView;
    std::weak_ptr<UIDynamicAnimatorDelegate> m_delegate;
    std::vector<std::shared_ptr<UIDynamicBehavior>> m_behaviors;
    std::shared_ptr<Timer> m_timer;
    bool m_running = false;
};
