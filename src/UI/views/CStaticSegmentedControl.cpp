/*
 * Sets up a segmented control that is momentary, borderless and square-cornered whichever
 * constructor is used. The separator height follows the font, the first image, or a value set
 * directly. The separators are vertical lines placed between segments and centred on the control's
 * height.
 */
#include "CStaticSegmentedControl.h"

CStaticSegmentedControl::CStaticSegmentedControl(CGRect frame) : CSegmentedControl(frame) {
    applyStaticLook();
}

CStaticSegmentedControl::CStaticSegmentedControl(const std::vector<std::string>& titles)
    : CSegmentedControl(titles) {
    applyStaticLook();
    m_separateLineH = font()->lineHeight();
}

CStaticSegmentedControl::CStaticSegmentedControl(
    const std::vector<std::shared_ptr<UIImage>>& images)
    : CSegmentedControl(images) {
    applyStaticLook();
    if (!images.empty() && images.front()) m_separateLineH = images.front()->size().height;
}

void CStaticSegmentedControl::applyStaticLook() {
    setMomentary(true);
    setBoarderSize(0);
    setCornerRadius(0);
}

void CStaticSegmentedControl::setSeparateLineH(CGFloat height) {
    m_separateLineH = height;
    setNeedsDisplay();
}

void CStaticSegmentedControl::setFont(std::shared_ptr<UIFont> font) {
    CSegmentedControl::setFont(std::move(font));
    // The height is read back from the font the base holds after its setter runs.
    setSeparateLineH(this->font()->lineHeight());
}

std::vector<std::pair<CGPoint, CGPoint>> CStaticSegmentedControl::separatorLines() const {
    std::vector<std::pair<CGPoint, CGPoint>> lines;
    const size_t n = numberOfSegments();
    const CGFloat width = segmentW();
    // A 44-point control with 20-point separators starts them at y 12. With 3 segments 100 wide,
    // separators sit at x 100 and 200, and none before the first segment.
    const CGFloat top = (bounds().size.height - m_separateLineH) / 2;
    for (size_t i = 1; i < n; ++i) {
        const CGFloat x = width * static_cast<CGFloat>(i);
        lines.emplace_back(CGPoint{x, top}, CGPoint{x, top + m_separateLineH});
    }
    return lines;
}
