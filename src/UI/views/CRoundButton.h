#pragma once
// A rounded, outlined button with a title or an image; it fills in its render colour
// while pressed.

#include <memory>
#include <string>

#include "UIControl.h"
#include "UIImageView.h"
#include "UILabel.h"

class CRoundButton : public UIControl {
public:
    // Border 1, white selected colour, render colour 0x3498DB, corner radius 5.
    explicit CRoundButton(CGRect frame = CGRect{});
    // Sized to the title in the 14-point system font plus 10, 30 high.
    static std::shared_ptr<CRoundButton> buttonWithTitle(const std::string& title);
    // Sized to the image plus 10 each way; both images centred.
    static std::shared_ptr<CRoundButton> buttonWithNormalImage(
        std::shared_ptr<UIImage> normal, std::shared_ptr<UIImage> highlighted);

    std::string className() const override { return "CRoundButton"; }

    const std::shared_ptr<UIColor>& renderColor() const { return m_renderColor; }
    void setRenderColor(std::shared_ptr<UIColor> color);
    const std::shared_ptr<UIColor>& selectedColor() const { return m_selectedColor; }
    void setSelectedColor(std::shared_ptr<UIColor> color);
    CGFloat cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(CGFloat radius);
    const std::shared_ptr<UILabel>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<UIImageView>& imageView() const { return m_imageView; }

    void setHighlighted(bool highlighted) override;
    void drawRect(CGRect rect) override;

private:
    std::shared_ptr<UILabel> m_titleLabel;
    std::shared_ptr<UIImageView> m_imageView;
    CGFloat m_borderSize = 1;
    std::shared_ptr<UIColor> m_renderColor;
    std::shared_ptr<UIColor> m_selectedColor;
    CGFloat m_cornerRadius = 5;
};
