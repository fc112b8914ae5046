#pragma once
// The sign of a choice control: a check box whose white tick shrinks onto the render
// colour when selected, a radio button whose white circle shrinks to a dot, or a pair of
// images. The colours follow the highlighted, enabled and selected states.

#include <memory>
#include <string>

#include "CTickLayer.h"
#include "UIImage.h"
#include "UIImageView.h"
#include "UIView.h"

// The kinds of sign.
enum : unsigned {
    SelectorSignTypeCheckBox = 0,
    SelectorSignTypeRadio = 1,
    SelectorSignTypeImage = 2,
};

class CSelectorSignView : public UIView {
public:
    static constexpr uint32_t kDefaultRenderColor = 0x3498DB;
    static constexpr uint32_t kDisabledForeground = 0x95A5A6;
    static constexpr uint32_t kDisabledBackground = 0xECF0F1;
    static constexpr CGFloat kRimInset = 0.5;
    static constexpr CGFloat kBoxCornerRadius = 3;
    static constexpr CGFloat kSelectedTickWidth = 0.13;
    static constexpr CGFloat kUnselectedTickWidth = 1.2;
    static constexpr CGFloat kSelectedRadioScale = 0.375;
    static constexpr double kSelectDuration = 0.25;
    static constexpr double kStateDuration = 0.15;

    // A check box (type 0) or a radio button (any other type is taken as 1), enabled,
    // unselected, in the render colour 0x3498DB.
    CSelectorSignView(CGRect frame, unsigned type);
    // The image sign: the highlighted image shows while selected.
    CSelectorSignView(CGRect frame, std::shared_ptr<UIImage> image,
                      std::shared_ptr<UIImage> highlightedImage);

    std::string className() const override { return "CSelectorSignView"; }

    unsigned type() const { return m_type; }
    // The image sign takes the colour itself; the others give it to the radio circle
    // (the check box has no use for it).
    void setBackgroundColor(std::shared_ptr<UIColor> color) override;

    const std::shared_ptr<UIColor>& renderColor() const { return m_renderColor; }
    // Ignored by the image sign; none restores the default colour.
    void setRenderColor(std::shared_ptr<UIColor> color);
    const std::shared_ptr<UIColor>& highlightForegroundColor() const {
        return m_highlightForegroundColor;
    }
    const std::shared_ptr<UIColor>& highlightBackgroundColor() const {
        return m_highlightBackgroundColor;
    }

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected) { setSelected(selected, false); }
    void setSelected(bool selected, bool animated);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted) { setHighlighted(highlighted, false); }
    void setHighlighted(bool highlighted, bool animated);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { setEnabled(enabled, false); }
    void setEnabled(bool enabled, bool animated);

    // Shrinks the radio circle to a dot while selected.
    CGAffineTransform transformOfRadioView() const;
    // The tick's stroke: thin on the render colour while selected, wide enough to cover
    // the box otherwise.
    float lineWidthOfTickLayer() const;
    // The colours of the present state: behind the sign, and of the tick or circle.
    std::shared_ptr<UIColor> backgroundColorWithCurState() const;
    std::shared_ptr<UIColor> foregroundColorWithCurState() const;
    void updateDisplayColor();

    const std::shared_ptr<UIView>& backroundView() const { return m_backroundView; }
    const std::shared_ptr<UIView>& radioCircleView() const { return m_radioCircleView; }
    const std::shared_ptr<CTickLayer>& tickLayer() const { return m_tickLayer; }
    const std::shared_ptr<UIImageView>& imageView() const { return m_imageView; }

protected:
    void resizeSubviewsWithOldSize(CGSize oldSize) override;

private:
    void viewSizeChanged();
    void setLineWidthAnimated();
    void applySelected(bool animated);

    unsigned m_type = SelectorSignTypeCheckBox;
    std::shared_ptr<UIView> m_backroundView;
    std::shared_ptr<UIView> m_radioCircleView;
    std::shared_ptr<CTickLayer> m_tickLayer;
    std::shared_ptr<UIImageView> m_imageView;
    bool m_selected = false;
    bool m_highlighted = false;
    bool m_enabled = true;
    std::shared_ptr<UIColor> m_renderColor;
    std::shared_ptr<UIColor> m_highlightForegroundColor;
    std::shared_ptr<UIColor> m_highlightBackgroundColor;
};
