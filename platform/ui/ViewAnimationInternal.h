#pragma once
// Internal to platform/ui: the view animation blocks seen from the setters of UIView.

#include "AnimationValue.h"

class UIView;

namespace viewanimation {

// Inside an animation block (with animations enabled and a duration).
bool active();
// The innermost block animates from what is on screen rather than from the model value.
bool beginsFromCurrentState();
// Animates the layer key of the view from one value to another in the innermost block.
void animate(UIView& view, const char* key, const AnimationValue& from, const AnimationValue& to);

}  // namespace viewanimation
