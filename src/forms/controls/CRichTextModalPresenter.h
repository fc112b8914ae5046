#pragma once
// What the media controls need of their event delegate (the form screen) to show screens of
// their own (the position map, the camera, the album, the photo browser): the screen to present
// them from. Without an answer they present from the key window's root screen.

#include <memory>

#include "UIApplication.h"
#include "UIViewController.h"
#include "UIWindow.h"

class CRichTextModalPresenter {
public:
    virtual ~CRichTextModalPresenter() = default;
    virtual std::shared_ptr<UIViewController> GetPresentModalViewController() = 0;

    // The presenter of a control's event delegate, else the key window's root screen.
    template <class Delegate>
    static std::shared_ptr<UIViewController> presenterFor(const std::weak_ptr<Delegate>& d) {
        if (const auto presenter = std::dynamic_pointer_cast<CRichTextModalPresenter>(d.lock()))
            if (auto screen = presenter->GetPresentModalViewController()) return screen;
        auto* window = UIApplication::sharedApplication()->keyWindow();
        return window ? window->rootViewController() : nullptr;
    }
};
