#pragma once
// A momentary, borderless segmented control: a row of text or image buttons with short
// separators of one text line's (or the first image's) height between them.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CSegmentedControl.h"

class CStaticSegmentedControl : public CSegmentedControl {
public:
    static constexpr CGFloat kSeparatorWidth = 0.5;

    // Momentary, no border, square corners.
    explicit CStaticSegmentedControl(CGRect frame = CGRect{});
    // Separators as high as a line of the font.
    explicit CStaticSegmentedControl(const std::vector<std::string>& titles);
    // Separators as high as the first image (0 without an image).
    explicit CStaticSegmentedControl(const std::vector<std::shared_ptr<UIImage>>& images);

    std::string className() const override { return "CStaticSegmentedControl"; }

    CGFloat separateLineH() const { return m_separateLineH; }
    void setSeparateLineH(CGFloat height);
    // Also makes the separators as high as a line of the new font.
    void setFont(std::shared_ptr<UIFont> font) override;

    // Vertical lines between the segments, centred on the control's height.
    std::vector<std::pair<CGPoint, CGPoint>> separatorLines() const override;
    CGFloat separatorLineWidth() const override { return kSeparatorWidth; }

private:
    void applyStaticLook();

    CGFloat m_separateLineH = 0;
};
