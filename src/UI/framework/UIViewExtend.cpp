/*
 * Implements the frame accessors by reading the view's frame (or its centre for the centre values)
 * and writing back a whole frame through one helper, so each setter changes a single field.
 * Getters give zero values for no view and setters do nothing. The right and bottom setters keep
 * the size and move the origin, and the offset setters add to the origin rather than set it.
 */
#include "UIViewExtend.h"

namespace {

// Changes the frame of a view through the block; nothing for no view.
template <class Change>
void changeFrame(UIView* view, Change change) {
    if (!view) return;
    // The frame is read whole, changed by the block and written back with one setFrame call, so
    // the fields the block leaves alone keep their values.
    CGRect frame = view->frame();
    change(frame);
    view->setFrame(frame);
}

}  // namespace

CGFloat UIViewExtend::left(const UIView* view) {
    return view ? view->frame().origin.x : 0;
}
void UIViewExtend::setLeft(UIView* view, CGFloat left) {
    changeFrame(view, [&](CGRect& f) { f.origin.x = left; });
}
CGFloat UIViewExtend::top(const UIView* view) {
    return view ? view->frame().origin.y : 0;
}
void UIViewExtend::setTop(UIView* view, CGFloat top) {
    changeFrame(view, [&](CGRect& f) { f.origin.y = top; });
}
CGFloat UIViewExtend::right(const UIView* view) {
    return view ? view->frame().origin.x + view->frame().size.width : 0;
}
void UIViewExtend::setRight(UIView* view, CGFloat right) {
    // The width is kept and only x moves. For example, width 50 and right 200 give x 150.
    changeFrame(view, [&](CGRect& f) { f.origin.x = right - f.size.width; });
}
CGFloat UIViewExtend::bottom(const UIView* view) {
    return view ? view->frame().origin.y + view->frame().size.height : 0;
}
void UIViewExtend::setBottom(UIView* view, CGFloat bottom) {
    // The height is kept and only y moves. For example, height 30 and bottom 100 give y 70.
    changeFrame(view, [&](CGRect& f) { f.origin.y = bottom - f.size.height; });
}
CGFloat UIViewExtend::width(const UIView* view) {
    return view ? view->frame().size.width : 0;
}
void UIViewExtend::setWidth(UIView* view, CGFloat width) {
    changeFrame(view, [&](CGRect& f) { f.size.width = width; });
}
CGFloat UIViewExtend::height(const UIView* view) {
    return view ? view->frame().size.height : 0;
}
void UIViewExtend::setHeight(UIView* view, CGFloat height) {
    changeFrame(view, [&](CGRect& f) { f.size.height = height; });
}
CGSize UIViewExtend::size(const UIView* view) {
    return view ? view->frame().size : CGSize{};
}
void UIViewExtend::setSize(UIView* view, CGSize size) {
    changeFrame(view, [&](CGRect& f) { f.size = size; });
}
CGPoint UIViewExtend::origin(const UIView* view) {
    return view ? view->frame().origin : CGPoint{};
}
void UIViewExtend::setOrigin(UIView* view, CGPoint origin) {
    changeFrame(view, [&](CGRect& f) { f.origin = origin; });
}
CGFloat UIViewExtend::centerX(const UIView* view) {
    return view ? view->center().x : 0;
}
void UIViewExtend::setCenterX(UIView* view, CGFloat centerX) {
    // Goes through the centre, not the frame, so the size is untouched. The other coordinate is
    // read back and passed on unchanged.
    if (view) view->setCenter(CGPointMake(centerX, view->center().y));
}
CGFloat UIViewExtend::centerY(const UIView* view) {
    return view ? view->center().y : 0;
}
void UIViewExtend::setCenterY(UIView* view, CGFloat centerY) {
    if (view) view->setCenter(CGPointMake(view->center().x, centerY));
}
CGFloat UIViewExtend::offsetX(const UIView* /*view*/) {
    return 0;
}
void UIViewExtend::setOffsetX(UIView* view, CGFloat offset) {
    // The offset is relative. Two calls with 10 move the view 20 points in all.
    changeFrame(view, [&](CGRect& f) { f.origin.x += offset; });
}
CGFloat UIViewExtend::offsetY(const UIView* /*view*/) {
    return 0;
}
void UIViewExtend::setOffsetY(UIView* view, CGFloat offset) {
    changeFrame(view, [&](CGRect& f) { f.origin.y += offset; });
}
