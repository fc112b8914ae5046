/*
 * Builds a panel whose rounded, clipped content view holds an optional title band and label above
 * its first child control, with a stretched background image just outside it. The panel starts one
 * title tall. setArChildRTCtrls then sizes it to the first child, and setFrame lays out the
 * background and content view again whenever the frame changes. A size change reported by a child
 * grows the panel by the same offset and is passed on to the parent control, so nested containers
 * resize together.
 */
#include "CPanelRT.h"

#include "NSStringExtend.h"
#include "UIFont.h"
#include "UIImageExtend.h"

// The height given in frame is replaced by kTitleHeight; the real height is set later from the
// first child.
CPanelRT::CPanelRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                   std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate)
    : CRichTextCtrl(CGRectMake(frame.origin.x, frame.origin.y, frame.size.width, kTitleHeight),
                    std::move(attribute), std::move(ctrldelegate)) {
    const CGFloat width = bounds().size.width;
    const CGFloat height = bounds().size.height;
    const UIEdgeInsets e = m_insets;
    m_bgView = std::make_shared<UIImageView>(
        UIImageExtend::resizeableCenterImage(UIImage::imageNamed("gtv_group_bg")));
    // The background reaches past the content view by the insets. For a 300-wide panel at height
    // 30, with insets top 1, left 1, bottom 1.5 and right 1, it sits at (9, 9) and is 282 by 22.5,
    // while the content view is at (10, 10) and is 280 by 20.
    m_bgView->setFrame(CGRectMake(10 - e.left, 10 - e.top, width - 20 + e.left + e.right,
                                  height - 10 + e.top + e.bottom));
    addSubview(m_bgView);
    m_contentView = std::make_shared<UIView>(CGRectMake(10, 10, width - 20, height - 10));
    m_contentView->setBackgroundColor(UIColor::clearColor());
    // Clipping lets the corner radius round the title band and the child as well.
    m_contentView->setClipsToBounds(true);
    m_contentView->layer()->setCornerRadius(m_cornerRadius);
    addSubview(m_contentView);
    setContentFrame(CGRectMake(0, 0, m_contentView->frame().size.width, 40));
    const std::string title = m_att()->m_szTitle().value_or("");
    if (!title.empty()) {
        m_titleBgView = std::make_shared<UIImageView>(
            UIImageExtend::resizeableCenterImage(UIImage::imageNamed("rtpanel_title_bg")));
        m_titleBgView->setFrame(bounds());
        m_contentView->addSubview(m_titleBgView);
        const auto font = UIFont::systemFontOfSize(16);
        m_title = std::make_shared<UILabel>(
            CGRectMake(10, 0, NSStringExtend::stringSizeWithFont(title, font).width, kTitleHeight));
        m_title->setFont(font);
        m_title->setBackgroundColor(UIColor::clearColor());
        m_title->setText(title);
        m_contentView->addSubview(m_title);
    }
}

void CPanelRT::setFrame(CGRect frame) {
    CRichTextCtrl::setFrame(frame);
    const CGFloat width = frame.size.width;
    const CGFloat height = frame.size.height;
    const UIEdgeInsets e = m_insets;
    m_bgView->setFrame(CGRectMake(10 - e.left, 10 - e.top - e.bottom, width - 20 + e.left + e.right,
                                  height - 10 + e.top + e.bottom));
    m_contentView->setFrame(CGRectMake(10, 10 - e.bottom, width - 20, height - 10));
}

void CPanelRT::setArChildRTCtrls(CtrlList children) {
    CRichTextCtrl::setArChildRTCtrls(std::move(children));
    const auto first = contentViewCtrl();
    if (!first) return;
    const CGFloat titleHeight = m_title ? m_title->frame().size.height : 0;
    CGRect f = frame();
    // A 200-tall child under a 30-tall title makes the panel 240 tall, which leaves 230 for the
    // content view after its 10-point top margin.
    f.size.height = first->frame().size.height + 10 + titleHeight;
    setFrame(f);
    CGRect childFrame = first->frame();
    // The child sits just under the title band, or at the top when there is no title.
    childFrame.origin.y = titleHeight;
    first->setFrame(childFrame);
    m_contentView->addSubview(first);
}

void CPanelRT::richTextCtrlSizeChange(CRichTextCtrl& /*ctrl*/, CGFloat offset) {
    CGRect f = frame();
    f.size.height += offset;
    // The target frame is computed before the animation, so the panel grows by exactly offset over
    // kResizeDuration.
    UIView::animateWithDuration(kResizeDuration, [&] { setFrame(f); });
    // The parent hears this panel as the control that changed, with the same offset.
    if (auto parent = parentRTCtrl()) parent->richTextCtrlSizeChange(*this, offset);
}

void CPanelRT::CancelRequest() {
    for (const auto& child : arChildRTCtrls()) child->CancelRequest();
}

std::shared_ptr<CRichTextCtrl> CPanelRT::contentViewCtrl() const {
    const auto& children = arChildRTCtrls();
    return children.empty() ? nullptr : children.front();
}

void CPanelRT::setSubTitleState(bool shown) {
    if (!m_subTitle) return;
    const CGFloat bandHeight = m_titleBgView ? m_titleBgView->frame().size.height : 0;
    UIView::animateWithDuration(0.3, [&] {
        CGRect f = m_subTitle->frame();
        // When hidden, the subtitle drops by the title band's height while it fades out. When
        // shown, it slides back to the top at full opacity. Both take 0.3 s.
        f.origin.y = shown ? 0 : bandHeight;
        m_subTitle->setFrame(f);
        m_subTitle->setAlpha(shown ? 1 : 0);
    });
}
