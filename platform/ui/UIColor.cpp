/*
 * Builds colours as shared UIColor objects that hold four RGBA components. Every factory and named
 * colour ends in colorWithRed, and the named colours pass it fixed components. The drawing calls
 * hand the stored CGColor to the current graphics context. Equality requires the same exact
 * dynamic type and the same components. A subclass in an anonymous namespace carries a tiled image
 * over clear components, and only colorWithPatternImage creates it.
 */
#include "UIColor.h"

#include <cstdio>
#include <typeinfo>

#include "UIGraphics.h"

std::shared_ptr<UIColor> UIColor::colorWithRed(CGFloat red, CGFloat green, CGFloat blue,
                                               CGFloat alpha) {
    // PassKey is protected, so outside code cannot name it and has to come through these
    // factories, while make_shared can still reach the public constructor.
    return std::make_shared<UIColor>(PassKey{}, red, green, blue, alpha);
}

std::shared_ptr<UIColor> UIColor::colorWithWhite(CGFloat white, CGFloat alpha) {
    // A grey repeats one value in all three channels, so colorWithWhite(0.5, 1) stores (0.5, 0.5,
    // 0.5, 1).
    return colorWithRed(white, white, white, alpha);
}

std::shared_ptr<UIColor> UIColor::colorWithCGColor(const CGColor& color) {
    return colorWithRed(color.red, color.green, color.blue, color.alpha);
}

std::shared_ptr<UIColor> UIColor::clearColor() {
    return colorWithWhite(0, 0);
}
std::shared_ptr<UIColor> UIColor::blackColor() {
    return colorWithWhite(0, 1);
}
std::shared_ptr<UIColor> UIColor::darkGrayColor() {
    return colorWithWhite(1.0 / 3, 1);
}
std::shared_ptr<UIColor> UIColor::grayColor() {
    return colorWithWhite(0.5, 1);
}
std::shared_ptr<UIColor> UIColor::lightGrayColor() {
    return colorWithWhite(2.0 / 3, 1);
}
std::shared_ptr<UIColor> UIColor::whiteColor() {
    return colorWithWhite(1, 1);
}
std::shared_ptr<UIColor> UIColor::redColor() {
    return colorWithRed(1, 0, 0, 1);
}
std::shared_ptr<UIColor> UIColor::greenColor() {
    return colorWithRed(0, 1, 0, 1);
}
std::shared_ptr<UIColor> UIColor::blueColor() {
    return colorWithRed(0, 0, 1, 1);
}
std::shared_ptr<UIColor> UIColor::yellowColor() {
    return colorWithRed(1, 1, 0, 1);
}
std::shared_ptr<UIColor> UIColor::orangeColor() {
    return colorWithRed(1, 0.5, 0, 1);
}

std::shared_ptr<UIColor> UIColor::colorWithAlphaComponent(CGFloat alpha) const {
    // Only the components are copied, so a pattern colour's image is dropped and the result is
    // plain.
    return colorWithRed(m_color.red, m_color.green, m_color.blue, alpha);
}

bool UIColor::getRed(CGFloat* red, CGFloat* green, CGFloat* blue, CGFloat* alpha) const {
    if (red) *red = m_color.red;
    if (green) *green = m_color.green;
    if (blue) *blue = m_color.blue;
    if (alpha) *alpha = m_color.alpha;
    return true;
}

bool UIColor::getWhite(CGFloat* white, CGFloat* alpha) const {
    // For (1, 0.5, 0) this gives (1 + 0.5 + 0) / 3 = 0.5.
    if (white) *white = (m_color.red + m_color.green + m_color.blue) / 3;
    if (alpha) *alpha = m_color.alpha;
    return true;
}

void UIColor::set() const {
    setFill();
    setStroke();
}

void UIColor::setFill() const {
    if (CGContext* context = UIGraphicsGetCurrentContext()) context->setFillColor(m_color);
}

void UIColor::setStroke() const {
    if (CGContext* context = UIGraphicsGetCurrentContext()) context->setStrokeColor(m_color);
}

bool UIColor::isEqual(const Object& other) const {
    const auto* color = dynamic_cast<const UIColor*>(&other);
    // The typeid test keeps a pattern colour, whose components are all zero, from equalling the
    // plain clear colour.
    return color && typeid(*color) == typeid(*this) && color->m_color == m_color;
}

std::string UIColor::description() const {
    char buf[160];
    // snprintf cuts the text at 159 characters plus the terminator, so a long class name shortens
    // the description instead of overrunning buf.
    std::snprintf(buf, sizeof buf, "<%s: RGBA %g %g %g %g>", className().c_str(), m_color.red,
                  m_color.green, m_color.blue, m_color.alpha);
    return buf;
}

namespace {

class UIPatternColor : public UIColor {
public:
    UIPatternColor(std::shared_ptr<UIImage> image)
        : UIColor(PassKey{}, 0, 0, 0, 0), m_image(std::move(image)) {}
    std::string className() const override { return "UIPatternColor"; }
    std::shared_ptr<UIImage> patternImage() const override { return m_image; }
    bool isEqual(const Object& other) const override {
        const auto* pattern = dynamic_cast<const UIPatternColor*>(&other);
        // Equality is by image pointer: two pattern colours built from the same shared image are
        // equal, and two built from separate image objects are not, whatever their pixels.
        return pattern && pattern->m_image == m_image;
    }

private:
    std::shared_ptr<UIImage> m_image;
};

}  // namespace

std::shared_ptr<UIColor> UIColor::colorWithPatternImage(std::shared_ptr<UIImage> image) {
    // A null image yields a plain clear colour, not a pattern colour without an image.
    if (!image) return clearColor();
    return std::make_shared<UIPatternColor>(std::move(image));
}
