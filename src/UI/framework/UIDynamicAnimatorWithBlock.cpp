#include "UIDynamicAnimatorWithBlock.h"

UIDynamicAnimatorWithBlock::UIDynamicAnimatorWithBlock() {
    setResponds({UIDynamicAnimatorDelegateOp::WillResume, UIDynamicAnimatorDelegateOp::DidPause});
}

std::shared_ptr<UIDynamicAnimatorWithBlock> UIDynamicAnimatorWithBlock::initWithReferenceView(
    const std::shared_ptr<UIView>& view, const Behaviors& behaviors, Block willResumBlock,
    Block didPauseBlock) {
    if (behaviors.empty()) return nullptr;
    auto me = std::make_shared<UIDynamicAnimatorWithBlock>();
    me->m_willResumeBlock = std::move(willResumBlock);
    me->m_didPauseBlock = std::move(didPauseBlock);
    me->_anomator = std::make_shared<UIDynamicAnimator>(view);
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
    if (me) me->m_keepAlive = me;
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
    if (m_willResumeBlock) m_willResumeBlock();
}

void UIDynamicAnimatorWithBlock::dynamicAnimatorDidPause(UIDynamicAnimator& /*animator*/) {
    // Alive until the end of this call even when this pause frees it.
    auto keep = shared_from_this();
    if (m_didPauseBlock) m_didPauseBlock();
    m_keepAlive.reset();
}
