/*
 * Builds one label inside the control and sets it up by the attribute's control type. Preview and
 * link labels get a one-line, truncating, blue look and are wired for taps once the control is
 * created. Static text wraps, and the control's height comes from the measured text. That measured
 * size is kept in m_size, applied again on every setFrame and replaced by RecaleStaticTextSize.
 * Taps reach staticTextLabelClick through the label delegate and are routed to the event delegate
 * by type.
 */
#include "CStaticTextRT.h"

#include "CRichTextCtrlTypes.h"
#include "CRichTextTemplate.h"
#include "NSStringExtend.h"
#include "UIFont.h"

CStaticTextRT::CStaticTextRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                             std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate)
    : CRichTextCtrl(frame, std::move(attribute), std::move(ctrldelegate)) {
    // Only the click callback is advertised to the label.
    CStaticTextLabelDelegate::setResponds({CStaticTextLabelDelegateOp::Click});
    const CGFloat width = frame.size.width;
    // The label is inset 10 points on each side, so a 320-wide control gets a 300-wide label.
    m_textLabel = std::make_shared<CStaticTextLabel>(CGRectMake(10, 0, width - 20, 40));
    m_textLabel->setBackgroundColor(UIColor::clearColor());
    addSubview(m_textLabel);
    switch (m_att()->m_nCtrltype()) {
        case kRTCtrlPreview:
            m_textLabel->setFont(UIFont::systemFontOfSize(14));
            m_textLabel->setText(kPreviewText);
            // Sets m_linkLook, which makes didCreate connect the label's tap delegate.
            applyLinkLook();
            break;
        case kRTCtrlLink:
            m_textLabel->setClicktype(CStaticTextLabel::kClickTypeLink);
            m_textLabel->setFont(UIFont::systemFontOfSize(14));
            m_textLabel->setText(m_att()->m_szTitle().value_or(""));
            applyLinkLook();
            break;
        case kRTCtrlStaticText: {
            m_textLabel->setText(m_att()->m_szText().value_or(""));
            m_textLabel->setNumberOfLines(0);
            m_textLabel->setLineBreakMode(LineBreakMode::WordWrap);
            // Static text takes no touches, so it never reaches staticTextLabelClick.
            m_textLabel->setUserInteractionEnabled(false);
            const auto& tmpl = m_att()->m_template();
            // A template with any other number keeps the label's default font, colour and
            // alignment.
            if (tmpl) {
                const std::string number = tmpl->m_szNo().value_or("");
                if (number == kTitleRowTemplate) {
                    m_textLabel->setFont(UIFont::systemFontOfSize(17));
                    m_textLabel->setTextColor(UIColor::blackColor());
                    m_textLabel->setTextAlignment(NSTextAlignment::Left);
                } else if (number == kNameDateRowTemplate) {
                    m_textLabel->setFont(UIFont::systemFontOfSize(14));
                    m_textLabel->setTextColor(UIColor::grayColor());
                    m_textLabel->setTextAlignment(NSTextAlignment::Left);
                }
            } else {
                m_textLabel->setTextColor(UIColor::blackColor());
                m_textLabel->setTextAlignment(NSTextAlignment::Left);
                m_textLabel->setFont(UIFont::systemFontOfSize(14));
            }
            const CGFloat labelWidth = m_textLabel->frame().size.width;
            // The text is measured in the font just chosen, at the label's width, against a height
            // limit of 99999.
            m_size = NSStringExtend::stringSizeWithFont(m_att()->m_szText().value_or(""),
                                                        m_textLabel->font(),
                                                        CGSizeMake(labelWidth, 99999));
            m_textLabel->setFrame(CGRectMake(10, 10, labelWidth, m_size.height));
            // The control gets 10 points above and below the text. A 42-point-high text puts the
            // label at y 10 and makes the control 62 high.
            UIView::setFrame(CGRectMake(frame.origin.x, frame.origin.y, width, m_size.height + 20));
            break;
        }
        default:
            break;
    }
}

void CStaticTextRT::applyLinkLook() {
    m_textLabel->setLineBreakMode(LineBreakMode::TruncatingTail);
    m_textLabel->setTextColor(UIColor::blueColor());
    m_linkLook = true;
}

void CStaticTextRT::didCreate() {
    CRichTextCtrl::didCreate();
    // This is done here, not in the constructor, because the label's delegate is a weak pointer to
    // this control taken from sharedCtrl.
    if (m_linkLook) {
        // The label reports taps to this control (and takes touches from now on).
        m_textLabel->setDelegate(std::weak_ptr<CStaticTextLabelDelegate>(
            std::static_pointer_cast<CStaticTextRT>(sharedCtrl())));
    }
}

void CStaticTextRT::setFrame(CGRect frame) {
    CRichTextCtrl::setFrame(frame);
    // After the base class moves or resizes the control, the label keeps its origin and is given
    // the stored text size again.
    if (m_att()->m_nCtrltype() == kRTCtrlStaticText) {
        CGRect f = m_textLabel->frame();
        f.size = m_size;
        m_textLabel->setFrame(f);
    }
}

void CStaticTextRT::staticTextLabelClick(CStaticTextLabel& /*label*/) {
    const int type = m_att()->m_nCtrltype();
    if (type == kRTCtrlPreview) {
        // The event delegate is used only if it also implements CStaticTextRTDelegate; otherwise
        // the tap is dropped.
        if (auto owner = std::dynamic_pointer_cast<CStaticTextRTDelegate>(m_delegate().lock()))
            owner->PriviewRTClick(*this);
    } else if (type == kRTCtrlLink) {
        // The click event is raised before the owner is told to follow the link.
        TriggerClickEvent();
        if (auto owner = std::dynamic_pointer_cast<CStaticTextRTDelegate>(m_delegate().lock()))
            owner->LinkRTClick(*this);
    }
}

CGSize CStaticTextRT::RecaleStaticTextSize(int width) {
    if (m_att()->m_nCtrltype() == kRTCtrlStaticText) {
        // Measures in a fixed 16-point font rather than the label's font, within a height of five
        // times the width. Only static text is measured again; every other type returns the stored
        // size, which stays zero for them.
        m_size = NSStringExtend::stringSizeWithFont(m_att()->m_szText().value_or(""),
                                                    UIFont::systemFontOfSize(16),
                                                    CGSizeMake(width, 5.0 * width));
    }
    return m_size;
}
