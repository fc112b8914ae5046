#pragma once
// The coloured upper part of a tile: the tile's icon, 50 points square, in its middle.
// Once the tile shows its panel of values, the icon sits 8 points higher to leave room
// for the title under it.

#include <memory>
#include <string>

#include "UIImageView.h"
#include "UIView.h"

class CTileUpView : public UIView {
public:
    static constexpr CGFloat kIconSide = 50;
    static constexpr CGFloat kIconLift = 8;
    static constexpr double kMoveDuration = 0.5;

    explicit CTileUpView(CGRect frame = CGRect{});
    std::string className() const override { return "CTileUpView"; }

    // Made on first read, centred in the part.
    const std::shared_ptr<UIImageView>& iconView();
    // The icon goes kIconLift above its centred place.
    void moveIconUpAnimated(bool animated);

private:
    std::shared_ptr<UIImageView> m_iconView;
};
