#pragma once
// Options and curves of view animations (UIView::animateWithDuration and friends).
//
// Inside an animation block, each animatable property set on a view (frame, bounds,
// center, transform, alpha, backgroundColor) takes its new value at once and gets a layer
// animation from its old value under the property's key ("position", "bounds",
// "transform", "opacity", "backgroundColor"): a later animation of the same property of
// the same view replaces it, and the earlier block then completes with finished = NO.
// The completion runs once every animation of its block has stopped: finished = YES when
// all reached their end. A block that animates nothing (or a duration of 0) completes at
// the next pass of the main run loop with finished = YES.

// Option bits.
enum : unsigned {
    UIViewAnimationOptionLayoutSubviews = 1u << 0,
    UIViewAnimationOptionAllowUserInteraction = 1u << 1,
    UIViewAnimationOptionBeginFromCurrentState = 1u << 2,
    UIViewAnimationOptionRepeat = 1u << 3,
    UIViewAnimationOptionAutoreverse = 1u << 4,
    UIViewAnimationOptionOverrideInheritedDuration = 1u << 5,
    UIViewAnimationOptionOverrideInheritedCurve = 1u << 6,
    UIViewAnimationOptionAllowAnimatedContent = 1u << 7,
    UIViewAnimationOptionShowHideTransitionViews = 1u << 8,

    UIViewAnimationOptionCurveEaseInOut = 0u << 16,
    UIViewAnimationOptionCurveEaseIn = 1u << 16,
    UIViewAnimationOptionCurveEaseOut = 2u << 16,
    UIViewAnimationOptionCurveLinear = 3u << 16,

    UIViewAnimationOptionTransitionNone = 0u << 20,
    UIViewAnimationOptionTransitionFlipFromLeft = 1u << 20,
    UIViewAnimationOptionTransitionFlipFromRight = 2u << 20,
    UIViewAnimationOptionTransitionCurlUp = 3u << 20,
    UIViewAnimationOptionTransitionCurlDown = 4u << 20,
    UIViewAnimationOptionTransitionCrossDissolve = 5u << 20,
    UIViewAnimationOptionTransitionFlipFromTop = 6u << 20,
    UIViewAnimationOptionTransitionFlipFromBottom = 7u << 20,
};

// Curves by their codes; a keyboard notification's curve (7) shifted left by 16 bits is
// used as an option value and paces like ease-in-ease-out.
enum class UIViewAnimationCurve {
    EaseInOut = 0,
    EaseIn = 1,
    EaseOut = 2,
    Linear = 3,
};

// The curve bits of an options value.
inline unsigned UIViewAnimationOptionsCurve(unsigned options) {
    return (options >> 16) & 0xF;
}
// The transition bits of an options value.
inline unsigned UIViewAnimationOptionsTransition(unsigned options) {
    return (options >> 20) & 0xF;
}
