/*
 * Shows an optional head view for each tab, placed before the tab title, in a view as wide as all
 * tabs together that ignores touches. A map from tab index to head records which view fills each
 * slot. setHeadView swaps heads either at once or with scale-and-fade animations, and it updates
 * the map immediately so later calls see the newest head.
 */
#include "CTabHeadsView.h"

#include "NSStringExtend.h"
#include "UIFont.h"

CTabHeadsView::CTabHeadsView(CGSize itemSize, const std::vector<std::shared_ptr<CTabItem>>& items)
    : UIView(
          CGRectMake(0, 0, itemSize.width * static_cast<CGFloat>(items.size()), itemSize.height)) {
    setBackgroundColor(UIColor::clearColor());
    // Touches are ignored here and go to the views below.
    setUserInteractionEnabled(false);
    for (size_t i = 0; i < items.size(); ++i) {
        setWithItem(items[i], itemSize, static_cast<unsigned>(i), false);
    }
}

void CTabHeadsView::setWithItem(const std::shared_ptr<CTabItem>& item, CGSize itemSize,
                                unsigned index, bool animated) {
    // A null item or an item without a head clears the slot.
    const std::shared_ptr<UIView> head = item ? item->headView() : nullptr;
    CGRect frame = CGRectZero;
    if (head) {
        const CGSize size = head->frame().size;
        const CGFloat w = itemSize.width;
        const CGFloat t =
            NSStringExtend::stringSizeWithFont(item->title(), UIFont::systemFontOfSize(14)).width;
        // The title width is capped at w − 15 − head width, and the head plus a 5-point gap and
        // the title are centred as one block. Example: w = 80, a 16×16 head, a 40-wide title and
        // height 44 give x = 80·index + 9.5 and y = 14.
        const CGFloat f = t < w - 15 - size.width ? t : w - 15 - size.width;
        frame = CGRectMake(w * index + (w - f - 5 - size.width) / 2,
                           (itemSize.height - size.height) / 2, size.width, size.height);
    }
    setHeadView(head, index, frame, animated);
}

void CTabHeadsView::setHeadView(const std::shared_ptr<UIView>& view, unsigned index, CGRect frame,
                                bool animated) {
    const auto found = m_heads.find(index);
    const std::shared_ptr<UIView> stored = found == m_heads.end() ? nullptr : found->second;
    // Without animation, the old head leaves and the new one takes its frame at once; passing the
    // same view removes it and adds it again.
    if (!animated) {
        if (stored) {
            stored->removeFromSuperview();
            m_heads.erase(index);
        }
        if (view) {
            view->setFrame(frame);
            addSubview(view);
            m_heads[index] = view;
        }
        return;
    }
    // A head leaving at the end of its animation stays when it has been shown again meanwhile.
    const std::weak_ptr<Object> weakSelf = weak_from_this();
    // leave(head) builds a completion that removes head unless the map still holds it at this
    // index; if the tab view is gone, it removes head anyway.
    const auto leave = [weakSelf, index](const std::shared_ptr<UIView>& head) {
        return [weakSelf, index, head](bool) {
            if (const auto self = std::static_pointer_cast<CTabHeadsView>(weakSelf.lock())) {
                const auto now = self->m_heads.find(index);
                if (now != self->m_heads.end() && now->second == head) return;
            }
            head->removeFromSuperview();
        };
    };
    // The dictionary follows each call at once, not the end of its animation: a head shown
    // or removed while an earlier one is still animating finds that one and replaces it.
    if (view && view == stored) {
        UIView::animateWithDuration(kAnimationDuration, [&] {
            view->setFrame(frame);
            view->setAlpha(1);
        });
    } else if (view && !stored) {
        // A new head grows from a zero-size point at the centre of its target frame while fading
        // in.
        view->setFrame(CGRectMake(CGRectGetMidX(frame), CGRectGetMidY(frame), 0, 0));
        view->setAlpha(0);
        addSubview(view);
        m_heads[index] = view;
        UIView::animateWithDuration(kAnimationDuration, [&] {
            view->setFrame(frame);
            view->setAlpha(1);
        });
    } else if (view && stored) {
        // On replacement, the new head starts on the old head's frame and fades in while the old
        // one moves to the new frame, fades out and is then removed by leave.
        view->setFrame(stored->frame());
        view->setAlpha(0);
        addSubview(view);
        m_heads[index] = view;
        UIView::animateWithDuration(
            kAnimationDuration,
            [&] {
                view->setFrame(frame);
                view->setAlpha(1);
                stored->setFrame(frame);
                stored->setAlpha(0);
            },
            leave(stored));
    } else if (stored) {
        // On removal the slot empties at once, and the old head shrinks to its centre and fades
        // before leave removes it.
        const CGRect own = stored->frame();
        m_heads.erase(index);
        UIView::animateWithDuration(
            kAnimationDuration,
            [&] {
                stored->setFrame(CGRectMake(CGRectGetMidX(own), CGRectGetMidY(own), 0, 0));
                stored->setAlpha(0);
            },
            leave(stored));
    }
}
