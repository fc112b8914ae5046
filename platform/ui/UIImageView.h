#pragma once
// An image view: shows its image (or, while highlighted, its highlighted image when it has
// one) fitted to its bounds by its content mode; a resizable image stretches nine-slice.
// Image sequences are recorded (start, stop, whether animating), not played.
//
// This is the core of the image view; the controls of the UI layer build on it.

#include <memory>
#include <string>
#include <vector>

#include "UIImage.h"
#include "UIView.h"

class UIImageView : public UIView {
public:
    // Framed at the image's size at the origin.
    explicit UIImageView(std::shared_ptr<UIImage> image,
                         std::shared_ptr<UIImage> highlightedImage = nullptr);
    explicit UIImageView(CGRect frame = CGRect{});

    std::string className() const override { return "UIImageView"; }

    const std::shared_ptr<UIImage>& image() const { return m_image; }
    void setImage(std::shared_ptr<UIImage> image);
    const std::shared_ptr<UIImage>& highlightedImage() const { return m_highlightedImage; }
    void setHighlightedImage(std::shared_ptr<UIImage> image);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    // The image shown now.
    std::shared_ptr<UIImage> displayedImage() const;

    const std::vector<std::shared_ptr<UIImage>>& animationImages() const {
        return m_animationImages;
    }
    void setAnimationImages(std::vector<std::shared_ptr<UIImage>> images);
    double animationDuration() const { return m_animationDuration; }
    void setAnimationDuration(double duration) { m_animationDuration = duration; }
    int animationRepeatCount() const { return m_animationRepeatCount; }
    void setAnimationRepeatCount(int count) { m_animationRepeatCount = count; }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }

    // The image's size (zero without one).
    CGSize sizeThatFits(CGSize size) const override;
    CGSize intrinsicContentSize() const override;
    void drawRect(CGRect rect) override;

    // Where an image of the size goes in the bounds for a content mode.
    static CGRect imageRect(CGSize imageSize, CGRect bounds, UIViewContentMode mode);

private:
    std::shared_ptr<UIImage> m_image;
    std::shared_ptr<UIImage> m_highlightedImage;
    std::vector<std::shared_ptr<UIImage>> m_animationImages;
    double m_animationDuration = 0;
    int m_animationRepeatCount = 0;
    bool m_highlighted = false;
    bool m_animating = false;
};
