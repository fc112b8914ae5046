#pragma once
// A framed block of text buttons in a grid of equal cells, one button per title; a tap
// reports the title's index to the delegate.

#include <memory>
#include <string>
#include <vector>

#include "UIButton.h"
#include "UIImageView.h"
#include "UIView.h"

class CGroupButton;

class CGroupButtonDelegate {
public:
    virtual ~CGroupButtonDelegate() = default;
    virtual void groupButtonDidClickAtIndex(CGroupButton& grid, unsigned index) = 0;
};

class CGroupButton : public UIView {
public:
    // Cell pitch: a 30-pt button plus a 1-pt line, and the narrowest column.
    static constexpr CGFloat kButtonHeight = 30;
    static constexpr CGFloat kRowPitch = 31;
    static constexpr CGFloat kMinColumnPitch = 71;
    static constexpr CGFloat kFontSize = 14;
    static constexpr uint32_t kTitleColor = 0x4A99D3;
    static constexpr uint32_t kHighlightedTitleColor = 0x0000FF;
    static constexpr uint32_t kHorizontalLineColor = 0xD2D8DF;

    // Frame (0, 0, width, 30), then the grid of the titles.
    CGroupButton(CGFloat width, const std::vector<std::string>& titles);

    std::string className() const override { return "CGroupButton"; }

    const std::weak_ptr<CGroupButtonDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CGroupButtonDelegate> delegate) {
        m_delegate = std::move(delegate);
    }

    // Also keeps the background filling the view and the content inside it by the insets.
    void setFrame(CGRect frame);
    void layoutSubviews() override;

    // Rebuilds the grid and sets the view's height to fit it; an empty list changes nothing.
    void setWithTitles(const std::vector<std::string>& titles);
    void itemButtonClicked(UIButton& button);

    const std::shared_ptr<UIView>& m_contentView() const { return m_contentViewValue; }
    const std::vector<std::shared_ptr<UIButton>>& m_arButtons() const { return m_arButtonsValue; }
    const std::vector<std::shared_ptr<UIView>>& m_arVerticalSepLines() const {
        return m_arVerticalSepLinesValue;
    }
    const std::vector<std::shared_ptr<UIView>>& m_arHorizontalSepLines() const {
        return m_arHorizontalSepLinesValue;
    }
    UIEdgeInsets m_bgEdgeInsets() const { return m_bgEdgeInsetsValue; }
    unsigned m_colCnt() const { return m_colCntValue; }
    unsigned m_rowCnt() const { return m_rowCntValue; }
    CGFloat m_btnWidth() const { return m_btnWidthValue; }

private:
    void placeSubviews();

    std::weak_ptr<CGroupButtonDelegate> m_delegate;
    std::shared_ptr<UIView> m_contentViewValue;
    std::shared_ptr<UIImageView> m_bgView;
    std::vector<std::shared_ptr<UIButton>> m_arButtonsValue;
    std::vector<std::shared_ptr<UIView>> m_arVerticalSepLinesValue;
    std::vector<std::shared_ptr<UIView>> m_arHorizontalSepLinesValue;
    UIEdgeInsets m_bgEdgeInsetsValue{1, 1, 1.5, 1};
    unsigned m_colCntValue = 0;
    unsigned m_rowCntValue = 0;
    CGFloat m_btnWidthValue = 0;
};
