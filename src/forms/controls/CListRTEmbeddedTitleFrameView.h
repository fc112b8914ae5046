#pragma once
// The panel of a list's embedded editing view: a light grey card with a blue title bar and a
// thin blue rounded border.

#include <memory>
#include <string>

#include "UILabel.h"
#include "UIView.h"

class CListRTEmbeddedTitleFrameView : public UIView {
public:
    static constexpr CGFloat kTitleHeight = 40;
    static constexpr uint32_t kBackgroundColor = 0xE6E6E6;
    static constexpr uint32_t kBarColor = 0x2980B9;
    static constexpr const char* kDefaultTitle = "弹出框";

    explicit CListRTEmbeddedTitleFrameView(CGRect frame = CGRect{});
    std::string className() const override { return "CListRTEmbeddedTitleFrameView"; }

    // Also widens the title bar and moves the content area below it.
    void setFrame(CGRect frame);
    // Shows the text in the title bar (not kept).
    void setTitle(const std::string& title);
    void drawRect(CGRect rect) override;

    const std::shared_ptr<UILabel>& titleLable() const { return m_titleLable; }
    CGRect contentFrame() const { return m_contentFrame; }
    CGFloat borderSize() const { return m_borderSize; }
    const std::shared_ptr<UIColor>& bgColor() const { return m_bgColor; }

private:
    std::shared_ptr<UILabel> m_titleLable;
    CGFloat m_borderSize = 2;
    std::shared_ptr<UIColor> m_bgColor;
    CGRect m_contentFrame{};
};
