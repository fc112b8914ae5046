#pragma once
// The current drawing context of a thread and bitmap image contexts.
//
// Each thread has its own stack of contexts. Beginning an image context pushes a new
// bitmap context the stack owns; ending it pops and frees it. drawRect and layer drawing
// push the context they draw into (UIGraphicsPushContext) and pop it afterwards; the
// stack does not own pushed contexts. The current context is the top of the stack.

#include <memory>

#include "CGContext.h"
#include "Geometry.h"

class UIImage;

// Pushes a new bitmap context of the size (points) at the scale; a scale of 0 (or less)
// takes the main screen's scale. A size that cannot be drawn into (empty, not finite,
// too large) pushes an empty entry instead: the current context is then null until the
// matching UIGraphicsEndImageContext, and the image from it is null.
void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, CGFloat scale);
// Not opaque, scale 1.
void UIGraphicsBeginImageContext(CGSize size);
// An image of the current image context's pixels at its scale; null when the current
// entry is not an image context.
std::shared_ptr<UIImage> UIGraphicsGetImageFromCurrentImageContext();
// Pops the current entry when it is an image context (a pushed context on top stays).
void UIGraphicsEndImageContext();

// The context on top of this thread's stack, or null.
CGContext* UIGraphicsGetCurrentContext();
// Pushes a context the caller keeps alive until the matching pop. Null pushes an
// empty entry.
void UIGraphicsPushContext(CGContext* context);
// Pops the top entry when it was pushed with UIGraphicsPushContext.
void UIGraphicsPopContext();

// Fill or frame (1 point, inside) a rectangle in the current context's fill colour.
void UIRectFill(const CGRect& rect);
void UIRectFrame(const CGRect& rect);

// The scale image contexts of scale 0 take. The screen sets it when its scale is
// configured; 2 until then.
CGFloat UIGraphicsDefaultScale();
void UIGraphicsSetDefaultScale(CGFloat scale);
