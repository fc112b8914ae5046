#include "CTabHeadsView.h"

#include "NSStringExtend.h"
#include "UIFont.h"

CTabHeadsView::CTabHeadsView(CGSize itemSize, const std::vector<std::shared_ptr<CTabItem>>& items)
    : UIView(
          CGRectMake(0, 0, itemSize.width * static_cast<CGFloat>(items.size()), itemSize.height)) {
    setBackgroundColor(UIColor::clearColor());
    setUserInteractionEnabled(false);
    for (size_t i = 0; i < items.size(); ++i) {
        setWithItem(items[i], itemSize, static_cast<unsigned>(i), false);
    }
}

void CTabHeadsView::setWithItem(const std::shared_ptr<CTabItem>& item, CGSize itemSize,
                                unsigned index, bool animated) {
    const std::shared_ptr<UIView> head = item ? item->headView() : nullptr;
    CGRect frame = CGRectZero;
    if (head) {
        const CGSize size = head->frame().size;
        const CGFloat w = itemSize.width;
        const CGFloat t =
            NSStringExtend::stringSizeWithFont(item->title(), UIFont::systemFontOfSize(14)).width;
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
    // The completions find the heads view only while it lives.
    const std::weak_ptr<Object> weakSelf = weak_from_this();
    const auto heads = [weakSelf] {
        return std::static_pointer_cast<CTabHeadsView>(weakSelf.lock());
    };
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
    if (view && !stored) {
        view->setFrame(CGRectMake(CGRectGetMidX(frame), CGRectGetMidY(frame), 0, 0));
        view->setAlpha(0);
        addSubview(view);
        UIView::animateWithDuration(
            kAnimationDuration,
            [&] {
                view->setFrame(frame);
                view->setAlpha(1);
            },
            [heads, view, index](bool) {
                if (auto self = heads()) self->m_heads[index] = view;
            });
    } else if (view && stored) {
        view->setFrame(stored->frame());
        view->setAlpha(0);
        addSubview(view);
        UIView::animateWithDuration(
            kAnimationDuration,
            [&] {
                view->setFrame(frame);
                view->setAlpha(1);
                stored->setFrame(frame);
                stored->setAlpha(0);
            },
            [heads, view, stored, index](bool) {
                stored->removeFromSuperview();
                if (auto self = heads()) self->m_heads[index] = view;
            });
    } else if (stored) {
        const CGRect own = stored->frame();
        UIView::animateWithDuration(
            kAnimationDuration,
            [&] {
                stored->setFrame(CGRectMake(CGRectGetMidX(own), CGRectGetMidY(own), 0, 0));
                stored->setAlpha(0);
            },
            [heads, stored, index](bool) {
                stored->removeFromSuperview();
                auto self = heads();
                if (!self) return;
                const auto now = self->m_heads.find(index);
                if (now != self->m_heads.end() && now->second == stored) self->m_heads.erase(now);
            });
    }
}
