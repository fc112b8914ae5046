#pragma once
// The white lower panel of a tile: two title/value pairs in small type. Pairs that fit
// their half of the panel stand side by side on one line (style 0); otherwise both pairs
// take two lines each, title above value (style 1). A value that changes cross-fades from
// the old text to the new one.

#include <memory>
#include <string>

#include "UILabel.h"
#include "UIView.h"

class CTileDownView : public UIView {
public:
    static constexpr CGFloat kFontSize = 10;
    static constexpr double kDuration = 0.25;
    static constexpr uint32_t kTitleColor = 0xA2A7AD;

    explicit CTileDownView(CGRect frame = CGRect{});
    std::string className() const override { return "CTileDownView"; }

    const std::shared_ptr<UILabel>& titleLabel1() const { return m_titleLabel1; }
    const std::shared_ptr<UILabel>& valueLabel1() const { return m_valueLabel1; }
    const std::shared_ptr<UILabel>& titleLabel2() const { return m_titleLabel2; }
    const std::shared_ptr<UILabel>& valueLabel2() const { return m_valueLabel2; }
    // 0: each pair on one line; 1: each pair on two lines.
    int style() const { return m_style; }
    void setStyle(int style) { m_style = style; }

    // Lays the four texts out by the style they fit (empty: no text). Animated, the titles
    // move within one animation and each value goes through setValue animated.
    void setTitle1(const std::string& title1, const std::string& value1, const std::string& title2,
                   const std::string& value2, bool animated);
    // Animated, a label that shows another text cross-fades to the new one while moving to
    // the frame; a label with the same text only moves. Otherwise (or for a label without
    // text) the text and the frame are set at once.
    void setValue(const std::string& value, const std::shared_ptr<UILabel>& label, CGRect newFrame,
                  bool animated);

private:
    std::shared_ptr<UILabel> makeLabel(CGRect frame, bool title);

    std::shared_ptr<UILabel> m_titleLabel1;
    std::shared_ptr<UILabel> m_valueLabel1;
    std::shared_ptr<UILabel> m_titleLabel2;
    std::shared_ptr<UILabel> m_valueLabel2;
    int m_style = 0;
};
