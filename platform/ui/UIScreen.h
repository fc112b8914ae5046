#pragma once
// The screen: 320 × 480 points at scale 2 unless configured otherwise (tests and the
// host configure 320 × 568 for the taller phone). Configuring the screen also sets the
// scale that image contexts of scale 0 take.

#include <memory>
#include <string>

#include "Geometry.h"
#include "Value.h"

class UIScreen : public Object {
public:
    static constexpr CGSize kDefaultSize{320, 480};
    static constexpr CGFloat kDefaultScale = 2;

    static std::shared_ptr<UIScreen> mainScreen();
    // Sets the main screen's size in points and its scale (a scale that is not positive
    // and finite is taken as 1; an empty size as the default).
    static void configureMainScreen(CGSize size, CGFloat scale);
    // Back to 320 × 480 at scale 2.
    static void resetMainScreen();

    // (0, 0, width, height) in points.
    CGRect bounds() const;
    CGFloat scale() const;
    // The bounds less the status bar when the application shows it.
    CGRect applicationFrame() const;

    std::string className() const override { return "UIScreen"; }

    struct PassKey {};
    explicit UIScreen(PassKey) {}
};
