#pragma once
// A panel: a framed, rounded area under an optional title band that shows one view container
// (its first child) with the panel's controls.

#include <memory>

#include "CRichTextCtrl.h"
#include "UIImageView.h"
#include "UILabel.h"

class CPanelRT : public CRichTextCtrl {
public:
    static constexpr CGFloat kTitleHeight = 30;
    static constexpr double kResizeDuration = 0.25;

    CPanelRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
             std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate);
    std::string className() const override { return "CPanelRT"; }

    void setFrame(CGRect frame) override;
    void setArChildRTCtrls(CtrlList children) override;
    void richTextCtrlSizeChange(CRichTextCtrl& ctrl, CGFloat offset) override;
    // The child controls cancel their requests.
    void CancelRequest() override;
    // The first child: the view container of the panel's controls; none without children.
    std::shared_ptr<CRichTextCtrl> contentViewCtrl() const;
    // The subtitle is never made, so there is nothing to show or hide.
    void setSubTitleState(bool shown);

    const std::shared_ptr<UILabel>& m_titleLable() const { return m_title; }
    const std::shared_ptr<UILabel>& m_subTitlesLable() const { return m_subTitle; }
    const std::shared_ptr<UIView>& contentView() const { return m_contentView; }
    const std::shared_ptr<UIImageView>& bgView() const { return m_bgView; }
    const std::shared_ptr<UIImageView>& titleBgView() const { return m_titleBgView; }
    UIEdgeInsets bgEdgeInset() const { return m_insets; }
    CGFloat bgCornerRadius() const { return m_cornerRadius; }

private:
    std::shared_ptr<UILabel> m_title;
    std::shared_ptr<UILabel> m_subTitle;
    std::shared_ptr<UIView> m_contentView;
    std::shared_ptr<UIImageView> m_bgView;
    std::shared_ptr<UIImageView> m_titleBgView;
    UIEdgeInsets m_insets{1, 1, 1.5, 1};
    CGFloat m_cornerRadius = 2.5;
};
