/*
 * Static wrappers that read and write a UIButton's normal-state title, image, background and title
 * colour, and that set its title label's font, alignment and line breaking from integer codes.
 */
#include "UIButtonExtend.h"

#include "UILabel.h"

void UIButtonExtend::SetTitle(UIButton& button, const std::string& title) {
    button.setTitle(title, UIControlStateNormal);
}
std::string UIButtonExtend::GetTitle(const UIButton& button) {
    return button.titleForState(UIControlStateNormal);
}
void UIButtonExtend::SetImage(UIButton& button, std::shared_ptr<UIImage> image) {
    button.setImage(std::move(image), UIControlStateNormal);
}
std::shared_ptr<UIImage> UIButtonExtend::GetImage(const UIButton& button) {
    return button.imageForState(UIControlStateNormal);
}
void UIButtonExtend::SetBackgroundImage(UIButton& button, std::shared_ptr<UIImage> image) {
    button.setBackgroundImage(std::move(image), UIControlStateNormal);
}
std::shared_ptr<UIImage> UIButtonExtend::backgroundImage(const UIButton& button) {
    return button.backgroundImageForState(UIControlStateNormal);
}
void UIButtonExtend::SetTitleColor(UIButton& button, std::shared_ptr<UIColor> color) {
    button.setTitleColor(std::move(color), UIControlStateNormal);
}
void UIButtonExtend::SetFont(UIButton& button, std::shared_ptr<UIFont> font) {
    // Font, alignment and line breaking go to the shared title label, so they apply in every
    // control state, not only the normal one.
    button.titleLabel()->setFont(std::move(font));
}
std::shared_ptr<UIFont> UIButtonExtend::GetFont(const UIButton& button) {
    return button.titleLabel()->font();
}
void UIButtonExtend::SetTextAlignment(UIButton& button, int32_t alignment) {
    // The code is checked against the enum's last member before the cast, so for example -1 or 5
    // returns and leaves the label untouched.
    if (alignment < 0 || alignment > static_cast<int32_t>(NSTextAlignment::Natural)) return;
    button.titleLabel()->setTextAlignment(static_cast<NSTextAlignment>(alignment));
}
void UIButtonExtend::SetTextLineBreakMode(UIButton& button, int32_t mode) {
    // The same guard applies here: a negative code or one past TruncatingMiddle changes nothing.
    if (mode < 0 || mode > static_cast<int32_t>(LineBreakMode::TruncatingMiddle)) return;
    button.titleLabel()->setLineBreakMode(static_cast<LineBreakMode>(mode));
}
