#pragma once
// The map's locate button: the user-position image on a framed background; while locating
// it shows a spinning indicator instead.

#include <memory>

#include "UIActivityIndicatorView.h"
#include "UIButton.h"
#include "UIView.h"

class CTolvaMapUserLocationButton : public UIView {
public:
    explicit CTolvaMapUserLocationButton(CGRect frame);
    std::string className() const override { return "CTolvaMapUserLocationButton"; }

    // Forwarded to the inner button.
    void addTarget(const void* target, UIControlAction action, unsigned events);
    bool locating() const { return m_locating; }
    void setLocating(bool locating);

    const std::shared_ptr<UIButton>& userLocationButton() const { return _userLocationButton; }
    const std::shared_ptr<UIActivityIndicatorView>& locatingIndicator() const {
        return _locatingIndicator;
    }

private:
    std::shared_ptr<UIButton> _userLocationButton;
    std::shared_ptr<UIActivityIndicatorView> _locatingIndicator;
    bool m_locating = false;
};
