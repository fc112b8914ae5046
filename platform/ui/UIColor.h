#pragma once
// Colours. Every colour is stored as red, green, blue and alpha on 0…1 in device RGB
// (a grey of white w is (w, w, w)). Components are kept as given, unclamped; drawing
// clamps them.
//
// CGColor is the plain value the drawing context takes (and what views keep where they
// hold a colour without owning it). UIColor is the shared object screens pass around;
// subclasses (a gradient colour, for one) derive from it and are told apart by their
// exact type.

#include <memory>
#include <string>

#include "Geometry.h"
#include "Value.h"

class UIImage;

struct CGColor {
    CGFloat red = 0;
    CGFloat green = 0;
    CGFloat blue = 0;
    CGFloat alpha = 0;
    friend bool operator==(const CGColor&, const CGColor&) = default;
};

class UIColor : public Object {
protected:
    struct PassKey {};

public:
    UIColor(PassKey, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
        : m_color{red, green, blue, alpha} {}

    static std::shared_ptr<UIColor> colorWithRed(CGFloat red, CGFloat green, CGFloat blue,
                                                 CGFloat alpha);
    static std::shared_ptr<UIColor> colorWithWhite(CGFloat white, CGFloat alpha);
    static std::shared_ptr<UIColor> colorWithCGColor(const CGColor& color);
    // A colour that paints the image tiled from the origin of what it fills (a view's
    // background). Its plain components are clear: it paints nothing where only a plain
    // colour can go. A nil image gives the clear colour.
    static std::shared_ptr<UIColor> colorWithPatternImage(std::shared_ptr<UIImage> image);

    // Named colours.
    static std::shared_ptr<UIColor> clearColor();      // 0, 0, 0 at alpha 0
    static std::shared_ptr<UIColor> blackColor();      // white 0
    static std::shared_ptr<UIColor> darkGrayColor();   // white 1/3
    static std::shared_ptr<UIColor> grayColor();       // white 0.5
    static std::shared_ptr<UIColor> lightGrayColor();  // white 2/3
    static std::shared_ptr<UIColor> whiteColor();      // white 1
    static std::shared_ptr<UIColor> redColor();        // 1, 0, 0
    static std::shared_ptr<UIColor> greenColor();      // 0, 1, 0
    static std::shared_ptr<UIColor> blueColor();       // 0, 0, 1
    static std::shared_ptr<UIColor> yellowColor();     // 1, 1, 0
    static std::shared_ptr<UIColor> orangeColor();     // 1, 0.5, 0

    // The same colour at another alpha (a plain UIColor, whatever this colour's class).
    std::shared_ptr<UIColor> colorWithAlphaComponent(CGFloat alpha) const;

    // The components; answers YES (every colour here is RGB). Any pointer may be null.
    bool getRed(CGFloat* red, CGFloat* green, CGFloat* blue, CGFloat* alpha) const;
    // The average of red, green and blue as the white value.
    bool getWhite(CGFloat* white, CGFloat* alpha) const;

    CGColor cgColor() const { return m_color; }
    // The tiled image of a pattern colour; none for a plain colour.
    virtual std::shared_ptr<UIImage> patternImage() const { return nullptr; }
    CGFloat alpha() const { return m_color.alpha; }

    // Makes the colour the fill (setFill), stroke (setStroke) or both (set) colour of
    // the current drawing context; nothing without one.
    void set() const;
    void setFill() const;
    void setStroke() const;

    std::string className() const override { return "UIColor"; }
    // Colours of the same exact class and components are equal.
    bool isEqual(const Object& other) const override;
    std::string description() const override;

private:
    CGColor m_color;
};
