/*
 * Wraps a UIDynamicAnimator as its delegate and forwards resume and pause to stored blocks. The
 * class operations attach the wrapper to the reference view through an associated-value slot
 * holding an AnimatorHold, and that slot is what keeps the wrapper alive. On the first pause the
 * wrapper runs its pause block, then clears the slot only if it still holds this wrapper.
 */
#include "UIDynamicAnimatorWithBlock.h"

#include "UIView.h"

namespace {

// What the reference view holds: its associated values are objects.
struct AnimatorHold : Object {
    explicit AnimatorHold(std::shared_ptr<UIDynamicAnimatorWithBlock> held)
        : animator(std::move(held)) {}
    std::string className() const override { return "UIDynamicAnimatorWithBlock"; }
    std::shared_ptr<UIDynamicAnimatorWithBlock> animator;
};

const void* associationKey() {
    // Returns the same address on every call, so storing and lookup use one key.
    return UIDynamicAnimatorWithBlock::kAssociationKey;
}

}  // namespace

UIDynamicAnimatorWithBlock::UIDynamicAnimatorWithBlock() {
    // Declares that this delegate answers only will-resume and did-pause.
    setResponds({UIDynamicAnimatorDelegateOp::WillResume, UIDynamicAnimatorDelegateOp::DidPause});
}

std::shared_ptr<UIDynamicAnimatorWithBlock> UIDynamicAnimatorWithBlock::initWithReferenceView(
    const std::shared_ptr<UIView>& view, const Behaviors& behaviors, Block willResumBlock,
    Block didPauseBlock) {
    // No behaviours means nothing is made, and the class operations then attach nothing.
    if (behaviors.empty()) return nullptr;
    auto me = std::make_shared<UIDynamicAnimatorWithBlock>();
    me->m_willResumeBlock = std::move(willResumBlock);
    me->m_didPauseBlock = std::move(didPauseBlock);
    me->_anomator = std::make_shared<UIDynamicAnimator>(view);
    // The wrapper is its own animator's delegate, which is how the two callbacks below reach the
    // blocks.
    me->_anomator->setDelegate(me);
    for (const auto& behavior : behaviors) me->_anomator->addBehavior(behavior);
    return me;
}

void UIDynamicAnimatorWithBlock::animatorWithReferenceView(const std::shared_ptr<UIView>& view,
                                                           const Behaviors& behaviors,
                                                           Block willResumBlock,
                                                           Block didPauseBlock) {
    auto me =
        initWithReferenceView(view, behaviors, std::move(willResumBlock), std::move(didPauseBlock));
    // Without a view there is nowhere to hold the animator, so nothing in this call keeps it.
    if (!me || !view) return;
    me->m_holder = view;
    // Storing under the same key replaces any earlier hold and releases the animator that hold
    // kept.
    view->setAssociatedValue(associationKey(), Value(std::make_shared<AnimatorHold>(me)));
}

std::shared_ptr<UIDynamicAnimatorWithBlock> UIDynamicAnimatorWithBlock::heldBy(const UIView& view) {
    const Value* held = view.associatedValue(associationKey());
    const auto hold = held ? held->objectAs<AnimatorHold>() : nullptr;
    return hold ? hold->animator : nullptr;
}

void UIDynamicAnimatorWithBlock::animatorWithReferenceView(const std::shared_ptr<UIView>& view,
                                                           const Behaviors& behaviors,
                                                           Block didPauseBlock) {
    animatorWithReferenceView(view, behaviors, nullptr, std::move(didPauseBlock));
}

void UIDynamicAnimatorWithBlock::animatorWithReferenceView(const std::shared_ptr<UIView>& view,
                                                           const Behaviors& behaviors) {
    animatorWithReferenceView(view, behaviors, nullptr, nullptr);
}

void UIDynamicAnimatorWithBlock::dynamicAnimatorWillResume(UIDynamicAnimator& /*animator*/) {
    // A missing block is skipped.
    if (m_willResumeBlock) m_willResumeBlock();
}

void UIDynamicAnimatorWithBlock::dynamicAnimatorDidPause(UIDynamicAnimator& /*animator*/) {
    // Alive until the end of this call even when this pause frees it.
    auto keep = shared_from_this();
    if (m_didPauseBlock) m_didPauseBlock();
    // The view lets go of this animator (not of a later one that took its place).
    if (auto view = m_holder.lock(); view && heldBy(*view) == keep) {
        view->setAssociatedValue(associationKey(), Value());
    }
    // Cleared so that a later pause finds no view and leaves the slot alone.
    m_holder.reset();
}
