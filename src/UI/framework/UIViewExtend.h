#pragma once
// Frame accessors of any view, read and written one value at a time (the rest of the frame
// kept), and the search of a view's descendants by class. Reading from no view gives 0;
// writing to no view does nothing.

#include "Geometry.h"
#include "KindOf.h"
#include "UIView.h"

class UIViewExtend {
public:
    static CGFloat left(const UIView* view);
    static void setLeft(UIView* view, CGFloat left);
    static CGFloat top(const UIView* view);
    static void setTop(UIView* view, CGFloat top);
    // x + width; the setter moves the view so that its right edge is at the value.
    static CGFloat right(const UIView* view);
    static void setRight(UIView* view, CGFloat right);
    // y + height; the setter moves the view so that its bottom edge is at the value.
    static CGFloat bottom(const UIView* view);
    static void setBottom(UIView* view, CGFloat bottom);
    static CGFloat width(const UIView* view);
    static void setWidth(UIView* view, CGFloat width);
    static CGFloat height(const UIView* view);
    static void setHeight(UIView* view, CGFloat height);
    static CGSize size(const UIView* view);
    static void setSize(UIView* view, CGSize size);
    static CGPoint origin(const UIView* view);
    static void setOrigin(UIView* view, CGPoint origin);
    static CGFloat centerX(const UIView* view);
    static void setCenterX(UIView* view, CGFloat centerX);
    static CGFloat centerY(const UIView* view);
    static void setCenterY(UIView* view, CGFloat centerY);
    // Always 0; the setter moves the frame right (down) by the value.
    static CGFloat offsetX(const UIView* view);
    static void setOffsetX(UIView* view, CGFloat offset);
    static CGFloat offsetY(const UIView* view);
    static void setOffsetY(UIView* view, CGFloat offset);

    // The first descendant of the view that is a T or of a subclass, depth first in subview
    // order (each subview, then its own descendants, before the next subview). The view
    // itself is not tested; none when nothing matches.
    template <class T>
    static T* parentView(UIView* view) {
        if (!view) return nullptr;
        for (const auto& sub : view->subviews()) {
            if (isKindOf<T>(sub.get())) return static_cast<T*>(sub.get());
            if (T* found = parentView<T>(sub.get())) return found;
        }
        return nullptr;
    }
};
