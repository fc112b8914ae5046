#pragma once
// A dynamic animator that reports its resume and pause to blocks. Made by the class
// operations, it keeps itself alive from its creation until its animator first pauses
// (after the pause block has run), so a caller may start a simulation and forget it.

#include <functional>
#include <memory>
#include <vector>

#include "UIDynamicAnimator.h"

class UIDynamicAnimatorWithBlock : public UIDynamicAnimatorDelegate,
                                   public std::enable_shared_from_this<UIDynamicAnimatorWithBlock> {
public:
    using Block = std::function<void()>;
    using Behaviors = std::vector<std::shared_ptr<UIDynamicBehavior>>;

    UIDynamicAnimatorWithBlock();

    // None for an empty behaviour list; else an animator on the view with every behaviour
    // added in order.
    static std::shared_ptr<UIDynamicAnimatorWithBlock> initWithReferenceView(
        const std::shared_ptr<UIView>& view, const Behaviors& behaviors, Block willResumBlock,
        Block didPauseBlock);
    // The same, kept alive until its first pause by the reference view, which holds it under
    // kAssociationKey: a later animator made this way on the same view takes its place (and
    // frees it), and one whose view goes away goes with it.
    static void animatorWithReferenceView(const std::shared_ptr<UIView>& view,
                                          const Behaviors& behaviors, Block willResumBlock,
                                          Block didPauseBlock);
    static void animatorWithReferenceView(const std::shared_ptr<UIView>& view,
                                          const Behaviors& behaviors, Block didPauseBlock);
    static void animatorWithReferenceView(const std::shared_ptr<UIView>& view,
                                          const Behaviors& behaviors);

    void dynamicAnimatorWillResume(UIDynamicAnimator& animator) override;
    void dynamicAnimatorDidPause(UIDynamicAnimator& animator) override;

    const std::shared_ptr<UIDynamicAnimator>& animator() const { return _anomator; }
    const Block& willResumeBlock() const { return m_willResumeBlock; }
    const Block& didPauseBlock() const { return m_didPauseBlock; }

    static constexpr const char* kAssociationKey = "UIDynamicAnimatorWithBlock";
    // The animator the view holds under kAssociationKey; none.
    static std::shared_ptr<UIDynamicAnimatorWithBlock> heldBy(const UIView& view);

private:
    Block m_willResumeBlock;
    Block m_didPauseBlock;
    std::shared_ptr<UIDynamicAnimator> _anomator;
    // The view that holds this animator, set by the class operations; the hold is dropped
    // at the first pause.
    std::weak_ptr<UIView> m_holder;
};
