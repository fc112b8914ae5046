#pragma once
// A round button floating over full-screen boards and the image browser: a translucent
// white disc with an image centred in it and, optionally, a caption on its left or below.
// While highlighted or selected it shows its highlighted image (when it has one) and a
// white ring.

#include <memory>
#include <string>

#include "UIControl.h"
#include "UIImage.h"
#include "UIImageView.h"
#include "UILabel.h"

class CCircleButton : public UIControl {
public:
    static constexpr double kAnimationDuration = 0.25;
    static constexpr CGFloat kTitleFontSize = 12;
    // Between the caption and the disc.
    static constexpr CGFloat kTitleGap = 5;

    // A disc filling the frame: radius half the width, no image view, no caption.
    explicit CCircleButton(CGRect frame = CGRect{});
    // A disc of the radius with the images; a non-empty title becomes a caption on the
    // left (position 0, outside the bounds) or below (any other position, inside them).
    static std::shared_ptr<CCircleButton> initWithNormalImage(
        std::shared_ptr<UIImage> normalImage, std::shared_ptr<UIImage> highlightedImage,
        CGFloat radius, const std::string& title, int titlePosition);
    // The same without caption, radius half the frame's width, placed at the frame.
    static std::shared_ptr<CCircleButton> initWithFrame(CGRect frame,
                                                        std::shared_ptr<UIImage> normalImage,
                                                        std::shared_ptr<UIImage> highlightedImage);

    std::string className() const override { return "CCircleButton"; }

    void setHighlighted(bool highlighted) override;
    void setSelected(bool selected) override;
    // Shows the highlighted image while highlighted or selected (when there is one), else
    // the normal image, at its natural size centred in the disc. Nothing without an image
    // view.
    void updateImage();
    // The caption fades in (true) or out, over 0.25 s when animated; nothing without one.
    void setTitleState(bool state, bool animated);

    void drawRect(CGRect rect) override;

    // --- Fields (the setters only store) -------------------------------------------------
    const std::shared_ptr<UIImageView>& imageView() const { return m_imageView; }
    const std::shared_ptr<UIImage>& normalImage() const { return m_normalImage; }
    void setNormalImage(std::shared_ptr<UIImage> image) { m_normalImage = std::move(image); }
    const std::shared_ptr<UIImage>& highlightedImage() const { return m_highlightedImage; }
    void setHighlightedImage(std::shared_ptr<UIImage> image) {
        m_highlightedImage = std::move(image);
    }
    CGFloat radius() const { return m_radius; }
    void setRadius(CGFloat radius) { m_radius = radius; }
    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    int titlePosition() const { return m_titlePosition; }
    void setTitlePosition(int position) { m_titlePosition = position; }
    const std::shared_ptr<UILabel>& titleLable() const { return m_titleLable; }
    void setTitleLable(std::shared_ptr<UILabel> label) { m_titleLable = std::move(label); }
    CGRect circleFrame() const { return m_circleFrame; }
    void setCircleFrame(CGRect frame) { m_circleFrame = frame; }

protected:
    // The captioned set-up on a button made by the plain constructor.
    void setUpCaptioned(std::shared_ptr<UIImage> normalImage,
                        std::shared_ptr<UIImage> highlightedImage, CGFloat radius,
                        const std::string& title, int titlePosition);

private:
    std::shared_ptr<UIImageView> m_imageView;
    std::shared_ptr<UIImage> m_normalImage;
    std::shared_ptr<UIImage> m_highlightedImage;
    CGFloat m_radius = 0;
    std::string m_title;
    int m_titlePosition = 0;
    std::shared_ptr<UILabel> m_titleLable;
    CGRect m_circleFrame;
};
