/*
 * Keeps a stack of drawing contexts for each thread. Image contexts are created and owned by their
 * entry, while pushed contexts are only pointed to. The current context is the top entry. End and
 * pop each remove only an entry of their own kind, so a mismatched call leaves the top in place.
 */
#include "UIGraphics.h"

#include <atomic>
#include <cmath>
#include <vector>

#include "UIImage.h"

namespace {

// One entry of a thread's context stack: an image context the stack owns, a context
// pushed by drawing code, or an empty entry standing for a context that could not be made.
struct Entry {
    // Set only for image contexts; popping the entry frees the bitmap.
    std::unique_ptr<CGContext> owned;
    CGContext* context = nullptr;
    bool imageContext = false;
};

std::vector<Entry>& stack() {
    // thread_local, so each thread sees its own stack and needs no locking.
    thread_local std::vector<Entry> entries;
    return entries;
}

// Atomic because the setter and the image contexts that read it may run on different threads.
std::atomic<double> defaultScale{2.0};

}  // namespace

void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, CGFloat scale) {
    // The negated test also catches NaN; a scale of 0 or -1 takes the default (2 until set).
    if (!(scale > 0) || !std::isfinite(scale)) scale = UIGraphicsDefaultScale();
    Entry entry;
    entry.owned = CGContext::createBitmap(size, opaque, scale);
    entry.context = entry.owned.get();
    entry.imageContext = true;
    stack().push_back(std::move(entry));
}

void UIGraphicsBeginImageContext(CGSize size) {
    UIGraphicsBeginImageContextWithOptions(size, false, 1);
}

std::shared_ptr<UIImage> UIGraphicsGetImageFromCurrentImageContext() {
    auto& entries = stack();
    // Null when a pushed context is on top, even if an image context lies beneath it.
    if (entries.empty() || !entries.back().imageContext || !entries.back().context) return nullptr;
    CGContext& context = *entries.back().context;
    return UIImage::imageWithCGImage(context.makeImage(), context.scale());
}

void UIGraphicsEndImageContext() {
    auto& entries = stack();
    if (!entries.empty() && entries.back().imageContext) entries.pop_back();
}

CGContext* UIGraphicsGetCurrentContext() {
    auto& entries = stack();
    return entries.empty() ? nullptr : entries.back().context;
}

void UIGraphicsPushContext(CGContext* context) {
    Entry entry;
    entry.context = context;
    stack().push_back(std::move(entry));
}

void UIGraphicsPopContext() {
    auto& entries = stack();
    if (!entries.empty() && !entries.back().imageContext) entries.pop_back();
}

void UIRectFill(const CGRect& rect) {
    if (CGContext* context = UIGraphicsGetCurrentContext()) context->fillRect(rect);
}

void UIRectFrame(const CGRect& rect) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    // A one-point frame drawn inside the rectangle: the four edges as filled strips.
    const CGRect r = CGRectStandardize(rect);
    // Strips are clamped to the rectangle: a rectangle 0.5 wide gives w = 0.5, so no strip reaches
    // outside it.
    const CGFloat w = std::min<CGFloat>(1, r.size.width), h = std::min<CGFloat>(1, r.size.height);
    context->fillRects({{r.origin, {r.size.width, h}},
                        {{r.origin.x, r.origin.y + r.size.height - h}, {r.size.width, h}},
                        {r.origin, {w, r.size.height}},
                        {{r.origin.x + r.size.width - w, r.origin.y}, {w, r.size.height}}});
}

CGFloat UIGraphicsDefaultScale() {
    return defaultScale.load();
}

void UIGraphicsSetDefaultScale(CGFloat scale) {
    // Zero, negative or non-finite values are ignored and the previous scale stays.
    if (scale > 0 && std::isfinite(scale)) defaultScale.store(scale);
}
