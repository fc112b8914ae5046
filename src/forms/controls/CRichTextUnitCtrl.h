#pragma once
// The base of the single-value controls: a title drawn beside the content (layout 1) or above
// it (layout 2), a red "*" on required controls and a grey title on read-only ones.

#include <memory>

#include "CRichTextCtrl.h"
#include "CStaticGroup.h"
#include "UIImageView.h"
#include "UILabel.h"

class CRichTextUnitCtrl : public CRichTextCtrl {
public:
    static constexpr int kTitleBeside = 1;
    static constexpr int kTitleAbove = 2;
    static constexpr uint32_t kTitleColor = 0x494E56;
    static constexpr uint32_t kDisabledTitleColor = 0x95A5A6;

    using CRichTextCtrl::CRichTextCtrl;
    std::string className() const override { return "CRichTextUnitCtrl"; }

    // Width 10; the height that centres one 14-point line in a 40-point row.
    static CGSize marginSizeForContent();
    // Builds the title of the layout and answers the part of the bounds left for the
    // control's own views.
    CGRect CreateTitleWithType(int type);
    void setFrame(CGRect frame) override;

    int m_titleType() const { return m_type; }
    const std::shared_ptr<UILabel>& m_titleLabel() const { return m_title; }
    const std::shared_ptr<CStaticGroup>& m_titleGroup() const { return m_group; }
    void setM_titleGroup(std::shared_ptr<CStaticGroup> group) { m_group = std::move(group); }
    // The red "*" of a required control and the separator of layout 1 (none otherwise).
    const std::shared_ptr<UILabel>& requiredMark() const { return m_required; }
    const std::shared_ptr<UIImageView>& separatorView() const { return m_separator; }

private:
    int m_type = 0;
    std::shared_ptr<UILabel> m_title;
    std::shared_ptr<CStaticGroup> m_group;
    std::shared_ptr<UILabel> m_required;
    std::shared_ptr<UIImageView> m_separator;
};
