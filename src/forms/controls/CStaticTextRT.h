#pragma once
// A control that shows text: a static text (its value, wrapped, the control as high as the
// text), a link (its caption in the link look; a tap raises the click event, then follows the
// link) or a preview ("预览"; a tap asks the form screen for the preview). Every type code
// without a runtime control of its own shows an empty label.

#include <memory>

#include "CRichTextCtrl.h"
#include "CStaticTextLabel.h"
#include "CStaticTextRTDelegate.h"

class CStaticTextRT : public CRichTextCtrl, public CStaticTextLabelDelegate {
public:
    static constexpr const char* kPreviewText = "预览";
    // Template numbers of a form template's title row and of its name-and-date row.
    static constexpr const char* kTitleRowTemplate = "9999999";
    static constexpr const char* kNameDateRowTemplate = "8888888";

    CStaticTextRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                  std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate);
    std::string className() const override { return "CStaticTextRT"; }

    void setFrame(CGRect frame) override;
    void staticTextLabelClick(CStaticTextLabel& label) override;
    // A static text measured again in the 16-point font within the width.
    CGSize RecaleStaticTextSize(int width);

    const std::shared_ptr<CStaticTextLabel>& m_label() const { return m_textLabel; }
    CGSize m_textsize() const { return m_size; }

    // Hands out the control's weak pointer (see CRichTextCtrl::create).
    void didCreate() override;

protected:
    void setM_label(std::shared_ptr<CStaticTextLabel> label) { m_textLabel = std::move(label); }

private:
    void applyLinkLook();

    std::shared_ptr<CStaticTextLabel> m_textLabel;
    CGSize m_size{};
    bool m_linkLook = false;
};
