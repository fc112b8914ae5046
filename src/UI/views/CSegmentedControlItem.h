#pragma once
// One segment of a segmented control: a centred text label or a tinted image on a
// background that shows the segment's state.

#include <memory>
#include <string>

#include "UIFont.h"
#include "UIImage.h"
#include "UIImageView.h"
#include "UILabel.h"
#include "UIView.h"

// What a segment shows.
enum : int {
    SegmentItemStateNormal = 0,    // clear; text and image in the render colour
    SegmentItemStateTouched = 1,   // the render colour at alpha 0.2 behind the normal look
    SegmentItemStateSelected = 2,  // filled with the render colour; text and image in the
                                   // selected colour
};

class CSegmentedControlItem : public UIView {
public:
    static constexpr uint32_t kDefaultRenderColor = 0x2083C3;
    static constexpr CGFloat kTouchedAlpha = 0.2;
    static constexpr CGFloat kFontSize = 14;

    // Clear, white selected colour, render colour 0x2083C3; placed by constraints.
    explicit CSegmentedControlItem(CGRect frame = CGRect{});
    // The image at its own size, centred; tinted with the render colour, and with the
    // selected colour while selected. No image: an empty image view.
    CSegmentedControlItem(CGRect frame, std::shared_ptr<UIImage> image);
    // The text centred on a label as large as the segment, 14-point system font.
    CSegmentedControlItem(CGRect frame, const std::string& text);

    std::string className() const override { return "CSegmentedControlItem"; }

    int state() const { return m_state; }
    // Applies the look of states 0 to 2; any other value is only stored.
    void setState(int state);

    // None restores the default colour.
    const std::shared_ptr<UIColor>& renderColor() const { return m_renderColor; }
    void setRenderColor(std::shared_ptr<UIColor> color);
    const std::shared_ptr<UIColor>& selectedColor() const { return m_selectedColor; }
    void setSelectedColor(std::shared_ptr<UIColor> color);
    const std::shared_ptr<UIColor>& touchedBackgroundColor() const {
        return m_touchedBackgroundColor;
    }
    // Sets the label's font (none keeps the current one).
    void setFont(std::shared_ptr<UIFont> font);
    std::shared_ptr<UIFont> font() const;

    const std::shared_ptr<UIImageView>& imageView() const { return m_imageView; }
    const std::shared_ptr<UILabel>& textLabel() const { return m_textLabel; }

private:
    friend class CSegmentedControl;

    void applyState();
    void tintImage();

    std::shared_ptr<UIColor> m_touchedBackgroundColor;
    std::shared_ptr<UIImageView> m_imageView;
    std::shared_ptr<UILabel> m_textLabel;
    int m_state = SegmentItemStateNormal;
    std::shared_ptr<UIColor> m_renderColor;
    std::shared_ptr<UIColor> m_selectedColor;
    // The untinted image the two tinted ones are made from.
    std::shared_ptr<UIImage> m_image;
};
