// View animation blocks, begin/commit animations and transitions.

#include <algorithm>
#include <cmath>

#include "AnimationEngine.h"
#include "CAAnimation.h"
#include "UIView.h"
#include "ViewAnimationInternal.h"

namespace {

// The animations of one block complete together.
struct Group {
    // Animations started but not yet stopped; the completion waits for this count to reach zero.
    int pending = 0;
    // Set when the block's function returns; until then pending can fall to zero and rise again as
    // more properties are set, so the completion must not run yet.
    bool sealed = false;
    // Turns false when any member stops unfinished without having been superseded within its
    // block.
    bool allFinished = true;
    std::function<void(bool)> done;
    // The member animating each (layer, key) of this block, so that setting a property
    // twice in a block replaces the first animation without counting as an interruption.
    struct Member {
        const CALayer* layer;
        std::string key;
        // Shared with the animation's stop handler; it is set when a later change in the same
        // block replaces this member, so that member's stop does not clear allFinished.
        std::shared_ptr<bool> superseded;
        // The property's value before its first change in this block.
        AnimationValue from;
    };
    std::vector<Member> members;

    void memberStopped(bool finished, bool superseded) {
        // For example, a frame set twice in one block: the first animation is removed with
        // finished false but is superseded, so allFinished stays true.
        if (!superseded && !finished) allFinished = false;
        --pending;
        finishIfDone();
    }
    void finishIfDone() {
        if (!sealed || pending > 0 || !done) return;
        // Moved out and cleared before the call, so a callback that comes back into the group
        // cannot run it twice.
        auto callback = std::move(done);
        done = nullptr;
        callback(allFinished);
    }
};

struct Block {
    // A duration of 0 means no animation: active() reports false and changes apply at once.
    double duration = 0;
    double delay = 0;
    unsigned options = 0;
    // Set only by setAnimationRepeatCount; a value above 0 overrides the infinite repeat of the
    // Repeat option.
    double repeatCount = 0;
    bool beginsFromCurrentState = false;
    // begin/commit form
    bool legacy = false;
    std::string animationID;
    void* context = nullptr;
    UIView::DidStopHandler didStop;
    // Shared, so the stop handlers keep the group alive after the Block is popped.
    std::shared_ptr<Group> group = std::make_shared<Group>();
};

struct AnimationState {
    // Nested blocks; only the innermost block animates changes.
    std::vector<Block> stack;
    // False inside performWithoutAnimation or after setAnimationsEnabled(false); nothing animates
    // while it is false, whatever the stack holds.
    bool enabled = true;
};

AnimationState& animationState() {
    static AnimationState s;
    return s;
}

// Reads only bits 16 to 19 of the options, so the transition bits do not change the curve.
CAMediaTimingFunction curveFunction(unsigned options) {
    switch (UIViewAnimationOptionsCurve(options)) {
        case 1:
            return CAMediaTimingFunction::functionWithName(CAMediaTimingFunction::Name::EaseIn);
        case 2:
            return CAMediaTimingFunction::functionWithName(CAMediaTimingFunction::Name::EaseOut);
        case 3:
            return CAMediaTimingFunction::functionWithName(CAMediaTimingFunction::Name::Linear);
        default:
            // Ease-in-ease-out, and the keyboard's own curve (7).
            return CAMediaTimingFunction::functionWithName(
                CAMediaTimingFunction::Name::EaseInEaseOut);
    }
}

// Ends a block: its completion runs once its animations have stopped (at the next pass
// when it started none).
void seal(Block& block) {
    auto group = block.group;
    group->sealed = true;
    // An empty block's completion is deferred, so it does not run inside the call that made the
    // block. With animations pending nothing runs here: sealed lets the last memberStopped reach
    // finishIfDone.
    if (group->pending == 0 && group->done) {
        auto done = std::move(group->done);
        group->done = nullptr;
        AnimationEngine::completeSoon([done] { done(true); });
    }
}

const char* transitionName(unsigned options) {
    switch (UIViewAnimationOptionsTransition(options)) {
        case 1:
            return "flipFromLeft";
        case 2:
            return "flipFromRight";
        case 3:
            return "curlUp";
        case 4:
            return "curlDown";
        case 5:
            return "crossDissolve";
        case 6:
            return "flipFromTop";
        case 7:
            return "flipFromBottom";
        default:
            return "none";
    }
}

// A transition on screen: nothing to interpolate, only a time span on a layer.
class TransitionAnimation : public CAAnimation {
public:
    explicit TransitionAnimation(std::string name) : m_name(std::move(name)) {}
    std::string className() const override { return "CATransition"; }
    std::shared_ptr<CAAnimation> copy() const override {
        return std::make_shared<TransitionAnimation>(*this);
    }
    std::string describe() const override { return "transition " + m_name; }
    const std::string& name() const { return m_name; }

    TransitionAnimation(const TransitionAnimation&) = default;

private:
    std::string m_name;
};

void runTransition(UIView& host, double duration, unsigned options, UIView::Completion completion) {
    const std::string name = transitionName(options);
    // The negated test also catches NaN. A zero, negative or NaN duration, or animations switched
    // off, skips the layer animation but still completes later with true.
    if (!(duration > 0) || !animationState().enabled) {
        if (completion) AnimationEngine::completeSoon([completion] { completion(true); });
        return;
    }
    auto transition = std::make_shared<TransitionAnimation>(name);
    transition->setDuration(duration);
    transition->setTimingFunction(curveFunction(options));
    if (completion) transition->setStopHandler(std::move(completion));
    host.layer()->addAnimation(transition, "transition");
    // The log shows the transition by name.
    AnimationEngine::amendLast(*host.layer(), AnimationLogEntry::Kind::Transition, options, &host,
                               &name);
}

}  // namespace

namespace viewanimation {

// Animating needs animations switched on, an open block and a positive duration, so a begin/commit
// block given setAnimationDuration(0) applies its changes at once.
bool active() {
    const AnimationState& s = animationState();
    if (!s.enabled || s.stack.empty()) return false;
    return s.stack.back().duration > 0;
}

// Reads the innermost block whether or not animations are switched on.
bool beginsFromCurrentState() {
    const AnimationState& s = animationState();
    return !s.stack.empty() && s.stack.back().beginsFromCurrentState;
}

void animate(UIView& view, const char* key, const AnimationValue& from, const AnimationValue& to) {
    // Outside an active block the property change has already been applied and nothing animates.
    if (!active()) return;
    Block& block = animationState().stack.back();
    auto group = block.group;
    const CALayer* layer = view.layer().get();

    AnimationValue start = from;
    // For example, alpha set from 1 to 0.5 and then from 0.5 to 0 in one block: the first member
    // is marked superseded and the new animation runs from 1 to 0.
    for (auto& member : group->members) {
        if (member.layer == layer && member.key == key && !*member.superseded) {
            *member.superseded = true;
            start = member.from;  // the block runs from the value before its first change
        }
    }
    // Each member gets its own flag, so a third change can supersede it in turn.
    auto superseded = std::make_shared<bool>(false);
    group->members.push_back(Group::Member{layer, key, superseded, start});

    auto animation = CABasicAnimation::animationWithKeyPath(key);
    animation->setFromValue(start);
    animation->setToValue(to);
    animation->setDuration(block.duration);
    animation->setTimingFunction(curveFunction(block.options));
    if (block.delay > 0) {
        // With a delay the animation starts later; the backwards fill shows the from value during
        // the wait, because the model already holds the new value.
        animation->setBeginTime(CACurrentMediaTime() + block.delay);
        animation->setFillMode(CAFillMode::Backwards);
    }
    if (block.options & UIViewAnimationOptionRepeat) animation->setRepeatCount(INFINITY);
    // A repeat count above 0 takes precedence over the Repeat option's infinite count.
    if (block.repeatCount > 0) animation->setRepeatCount(block.repeatCount);
    if (block.options & UIViewAnimationOptionAutoreverse) animation->setAutoreverses(true);
    // Counted before addAnimation, so pending already includes this member whenever its stop
    // handler runs.
    ++group->pending;
    animation->setStopHandler(
        [group, superseded](bool finished) { group->memberStopped(finished, *superseded); });
    view.layer()->addAnimation(animation, key);
    AnimationEngine::amendLast(*view.layer(), AnimationLogEntry::Kind::View, block.options, &view);
}

}  // namespace viewanimation

// --- Block animations -------------------------------------------------------------------

void UIView::animateWithDuration(double duration, const std::function<void()>& animations) {
    animateWithDuration(duration, 0, 0, animations, nullptr);
}

void UIView::animateWithDuration(double duration, const std::function<void()>& animations,
                                 Completion completion) {
    animateWithDuration(duration, 0, 0, animations, std::move(completion));
}

void UIView::animateWithDuration(double duration, double delay, unsigned options,
                                 const std::function<void()>& animations, Completion completion) {
    Block block;
    // NaN, infinite or non-positive values become 0; for example, a duration of -1 runs the block
    // without animation, and the completion still comes later with true.
    block.duration = std::isfinite(duration) && duration > 0 ? duration : 0;
    block.delay = std::isfinite(delay) && delay > 0 ? delay : 0;
    block.options = options;
    block.beginsFromCurrentState = (options & UIViewAnimationOptionBeginFromCurrentState) != 0;
    if (completion) block.group->done = std::move(completion);
    // Pushed before animations() runs, so property changes inside it see this block as the
    // innermost one.
    animationState().stack.push_back(std::move(block));
    if (animations) animations();
    Block done = std::move(animationState().stack.back());
    animationState().stack.pop_back();
    // Sealed only after popping, so a completion that starts a new block finds the stack without
    // this one.
    seal(done);
}

void UIView::transitionFromView(UIView* fromView, const std::shared_ptr<UIView>& toView,
                                double duration, unsigned options, Completion completion) {
    // The host is fromView's superview; without a host or either view nothing changes, and the
    // completion comes later with true.
    UIView* host = fromView ? fromView->superview() : nullptr;
    if (!fromView || !toView || !host) {
        if (completion) AnimationEngine::completeSoon([completion] { completion(true); });
        return;
    }
    // With ShowHideTransitionViews both views stay in the tree and only their hidden flags swap;
    // otherwise toView takes fromView's place.
    if (options & UIViewAnimationOptionShowHideTransitionViews) {
        fromView->setHidden(true);
        toView->setHidden(false);
    } else {
        // Inserted before fromView is removed, so it can be placed relative to fromView while that
        // view is still a subview.
        host->insertSubviewAbove(toView, fromView);
        fromView->removeFromSuperview();
    }
    runTransition(*host, duration, options, std::move(completion));
}

void UIView::transitionWithView(UIView* view, double duration, unsigned options,
                                const std::function<void()>& animations, Completion completion) {
    if (!view) {
        if (animations) animations();
        if (completion) AnimationEngine::completeSoon([completion] { completion(true); });
        return;
    }
    if (animations) {
        if (options & UIViewAnimationOptionAllowAnimatedContent) {
            // Content changes animate as a nested block with the same duration and curve; masking
            // with ~0xF00000 clears the transition bits (20 to 23), and the completion is left to
            // the transition alone.
            animateWithDuration(duration, 0, options & ~0xF00000u, animations, nullptr);
        } else {
            // Otherwise the content changes apply at once, and only the transition animates.
            performWithoutAnimation(animations);
        }
    }
    runTransition(*view, duration, options, std::move(completion));
}

// --- begin / commit ---------------------------------------------------------------------

void UIView::beginAnimations(const std::string& animationID, void* context) {
    Block block;
    block.legacy = true;
    // The duration a begin/commit block has until setAnimationDuration changes it.
    block.duration = 0.2;
    block.animationID = animationID;
    block.context = context;
    animationState().stack.push_back(std::move(block));
}

void UIView::commitAnimations() {
    auto& stack = animationState().stack;
    // Only a begin/commit block may be committed.
    if (stack.empty() || !stack.back().legacy) return;
    Block done = std::move(stack.back());
    stack.pop_back();
    if (done.didStop) {
        auto handler = done.didStop;
        auto id = done.animationID;
        auto context = done.context;
        // The handler receives the ID and context held by the block at commit, together with the
        // group's finished flag.
        done.group->done = [handler, id, context](bool finished) {
            handler(id, finished, context);
        };
    }
    // A begin/commit block without a didStop handler has no completion, so seal only marks it
    // sealed.
    seal(done);
}

namespace {
// The setters below affect a block only while a begin/commit block is innermost; inside an
// animateWithDuration call they are ignored.
Block* legacyTop() {
    auto& stack = animationState().stack;
    if (stack.empty() || !stack.back().legacy) return nullptr;
    return &stack.back();
}
}  // namespace

void UIView::setAnimationDuration(double duration) {
    if (Block* b = legacyTop())
        b->duration = std::isfinite(duration) && duration > 0 ? duration : 0;
}

void UIView::setAnimationDelay(double delay) {
    if (Block* b = legacyTop()) b->delay = std::isfinite(delay) && delay > 0 ? delay : 0;
}

void UIView::setAnimationCurve(UIViewAnimationCurve curve) {
    if (Block* b = legacyTop()) {
        // Replaces bits 16 to 19 with the curve code; for example, EaseOut (2) turns options 0
        // into 0x20000.
        b->options = (b->options & ~(0xFu << 16)) | (static_cast<unsigned>(curve) << 16);
    }
}

void UIView::setAnimationRepeatCount(double count) {
    // Stored as given; animate uses it only when it is above 0.
    if (Block* b = legacyTop()) b->repeatCount = count;
}

void UIView::setAnimationBeginsFromCurrentState(bool fromCurrentState) {
    if (Block* b = legacyTop()) b->beginsFromCurrentState = fromCurrentState;
}

void UIView::setAnimationDidStopHandler(DidStopHandler handler) {
    if (Block* b = legacyTop()) b->didStop = std::move(handler);
}

void UIView::setAnimationsEnabled(bool enabled) {
    animationState().enabled = enabled;
}

bool UIView::areAnimationsEnabled() {
    return animationState().enabled;
}

// The previous flag is saved and restored, so nested calls return to the outer state.
void UIView::performWithoutAnimation(const std::function<void()>& actions) {
    const bool was = animationState().enabled;
    animationState().enabled = false;
    if (actions) actions();
    animationState().enabled = was;
}
