#pragma once
// Shorthands of a button's normal-state content and of its title label. An unknown
// alignment or line-break code changes nothing.

#include <cstdint>
#include <memory>
#include <string>

#include "UIButton.h"

class UIButtonExtend {
public:
    static void SetTitle(UIButton& button, const std::string& title);
    static std::string GetTitle(const UIButton& button);
    static std::string title(const UIButton& button) { return GetTitle(button); }
    static void SetImage(UIButton& button, std::shared_ptr<UIImage> image);
    static std::shared_ptr<UIImage> GetImage(const UIButton& button);
    static void SetBackgroundImage(UIButton& button, std::shared_ptr<UIImage> image);
    static std::shared_ptr<UIImage> backgroundImage(const UIButton& button);
    static void SetTitleColor(UIButton& button, std::shared_ptr<UIColor> color);
    static void SetFont(UIButton& button, std::shared_ptr<UIFont> font);
    static std::shared_ptr<UIFont> GetFont(const UIButton& button);
    // NSTextAlignment codes 0-4.
    static void SetTextAlignment(UIButton& button, int32_t alignment);
    // LineBreakMode codes 0-5.
    static void SetTextLineBreakMode(UIButton& button, int32_t mode);
};
