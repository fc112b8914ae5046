/*
 * Assembles the locate control from three stacked subviews: a translucent stretchable background,
 * a custom button filling the bounds, and an activity indicator centred on top. Touch targets are
 * handed to the inner button. setLocating swaps which element is visible by hiding the button and
 * running the indicator, and it records the flag that locating() reports.
 */
#include "CTolvaMapUserLocationButton.h"

#include "UIImage.h"
#include "UIImageExtend.h"
#include "UIImageView.h"

CTolvaMapUserLocationButton::CTolvaMapUserLocationButton(CGRect frame) : UIView(frame) {
    auto background = std::make_shared<UIImageView>(bounds());
    background->setImage(UIImageExtend::resizeableCenterImage(UIImage::imageNamed("gtv_group_bg")));
    background->setAlpha(0.95);
    addSubview(background);
    _userLocationButton = UIButton::buttonWithType(UIButtonType::Custom);
    _userLocationButton->setFrame(bounds());
    _userLocationButton->setImage(UIImage::imageNamed("map_userposition"), UIControlStateNormal);
    addSubview(_userLocationButton);
    _locatingIndicator =
        std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
    // The indicator is centred from the frame's size, which the bounds share. It is added last so
    // it sits above the button.
    _locatingIndicator->setCenter(CGPointMake(frame.size.width / 2, frame.size.height / 2));
    addSubview(_locatingIndicator);
}

void CTolvaMapUserLocationButton::addTarget(const void* target, UIControlAction action,
                                            unsigned events) {
    _userLocationButton->addTarget(target, std::move(action), events);
}

void CTolvaMapUserLocationButton::setLocating(bool locating) {
    m_locating = locating;
    _userLocationButton->setHidden(locating);
    if (locating)
        _locatingIndicator->startAnimating();
    else
        _locatingIndicator->stopAnimating();
}
