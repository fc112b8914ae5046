#pragma once
// Buttons: a control showing a title and an image (and a background image), each chosen
// for the control's state: the value set for the exact state (highlighted, selected,
// disabled, or a combination), else the one for normal.
//
// Layout places three subviews through overridable rectangles, consulted every time the
// button lays out: the background image view at backgroundRectForBounds, the image view at
// imageRectForContentRect and the title label at titleRectForContentRect, the content
// rectangle being contentRectForBounds (the bounds less the content edge insets). By
// default image and title sit side by side, image first, placed as a whole by the content
// alignments, each within its own edge insets.

#include <map>
#include <memory>
#include <string>

#include "UIControl.h"
#include "UIImage.h"
#include "UIImageView.h"
#include "UILabel.h"

enum class UIButtonType {
    Custom = 0,
    RoundedRect = 1,
    System = RoundedRect,
    DetailDisclosure = 2,
    InfoLight = 3,
    InfoDark = 4,
    ContactAdd = 5,
};

class UIButton : public UIControl {
public:
    static std::shared_ptr<UIButton> buttonWithType(UIButtonType type);
    // A custom button.
    explicit UIButton(CGRect frame = CGRect{});
    ~UIButton() override;

    std::string className() const override { return "UIButton"; }
    UIButtonType buttonType() const { return m_type; }

    // --- Per-state content (an empty title or none clears the state's value) ---------
    void setTitle(const std::string& title, unsigned state);
    std::string titleForState(unsigned state) const;
    void setTitleColor(std::shared_ptr<UIColor> color, unsigned state);
    std::shared_ptr<UIColor> titleColorForState(unsigned state) const;
    void setTitleShadowColor(std::shared_ptr<UIColor> color, unsigned state);
    std::shared_ptr<UIColor> titleShadowColorForState(unsigned state) const;
    void setImage(std::shared_ptr<UIImage> image, unsigned state);
    std::shared_ptr<UIImage> imageForState(unsigned state) const;
    void setBackgroundImage(std::shared_ptr<UIImage> image, unsigned state);
    std::shared_ptr<UIImage> backgroundImageForState(unsigned state) const;

    // What shows in the present state.
    std::string currentTitle() const { return titleForState(state()); }
    std::shared_ptr<UIColor> currentTitleColor() const { return titleColorForState(state()); }
    std::shared_ptr<UIImage> currentImage() const { return imageForState(state()); }
    std::shared_ptr<UIImage> currentBackgroundImage() const {
        return backgroundImageForState(state());
    }

    // The views that show them (always there; shown only with content).
    const std::shared_ptr<UILabel>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<UIImageView>& imageView() const { return m_imageView; }

    UIEdgeInsets contentEdgeInsets() const { return m_contentInsets; }
    void setContentEdgeInsets(UIEdgeInsets insets);
    UIEdgeInsets titleEdgeInsets() const { return m_titleInsets; }
    void setTitleEdgeInsets(UIEdgeInsets insets);
    UIEdgeInsets imageEdgeInsets() const { return m_imageInsets; }
    void setImageEdgeInsets(UIEdgeInsets insets);

    // --- Layout hooks ----------------------------------------------------------------
    virtual CGRect backgroundRectForBounds(CGRect bounds) const;
    virtual CGRect contentRectForBounds(CGRect bounds) const;
    virtual CGRect titleRectForContentRect(CGRect contentRect) const;
    virtual CGRect imageRectForContentRect(CGRect contentRect) const;

    void layoutSubviews() override;
    // Image and title side by side plus the content insets.
    CGSize sizeThatFits(CGSize size) const override;
    CGSize intrinsicContentSize() const override;

protected:
    void stateDidChange() override;
    // What buttonWithType gives a new button of the type (subclasses made by a type).
    void applyButtonType(UIButtonType type);

private:
    // The state's value, else normal's.
    template <class T>
    static T pick(const std::map<unsigned, T>& values, unsigned state);
    // Shows the present state's content in the subviews.
    void updateContent();
    CGSize titleSize() const;
    CGSize imageSize() const;
    // Where the image-and-title block starts along x in the rectangle.
    CGFloat blockX(CGRect rect, CGFloat width) const;
    CGFloat blockY(CGRect rect, CGFloat height) const;

    UIButtonType m_type = UIButtonType::Custom;
    std::map<unsigned, std::string> m_titles;
    std::map<unsigned, std::shared_ptr<UIColor>> m_titleColors;
    std::map<unsigned, std::shared_ptr<UIColor>> m_shadowColors;
    std::map<unsigned, std::shared_ptr<UIImage>> m_images;
    std::map<unsigned, std::shared_ptr<UIImage>> m_backgroundImages;
    std::shared_ptr<UILabel> m_titleLabel;
    std::shared_ptr<UIImageView> m_imageView;
    std::shared_ptr<UIImageView> m_backgroundView;
    UIEdgeInsets m_contentInsets{};
    UIEdgeInsets m_titleInsets{};
    UIEdgeInsets m_imageInsets{};
};
