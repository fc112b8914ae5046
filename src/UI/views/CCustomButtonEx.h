#pragma once
// A button whose title and image rectangles, type-7 title font and click a delegate may
// decide. Type codes: 0 to 5 the platform's button types; 6, 7 and 8 custom buttons (clear
// background, black title; 7 also a centred title in the delegate's font or the 13-point
// system font); 99999 no button at all.
//
// Built-in layouts: 6 the platform's with the image pulled 10 points left; 7 the image
// fitted above a one-line title; 8 the image fitted into the button and centred.

#include <memory>
#include <string>
#include <type_traits>

#include "OptionalMethods.h"
#include "UIButton.h"
#include "UIFont.h"

class CCustomButtonEx;

enum class CCustomButtonExDelegateOp {
    HandleTitleContentRect,
    HandleImageContentRect,
    TitleContentRect,
    ImageContentRect,
    TitleFont,
    ClickUpInside,
};

// Every operation is optional: declare the ones answered with setResponds.
class CCustomButtonExDelegate : public OptionalMethods<CCustomButtonExDelegateOp> {
public:
    // Whether customButtonExTitleContentRect decides the title rectangle (yes when not
    // answered).
    virtual bool handleTitleContentRectOfCustomButtonEx(CCustomButtonEx& /*button*/) {
        return true;
    }
    virtual bool handleImageContentRectOfCustomButtonEx(CCustomButtonEx& /*button*/) {
        return true;
    }
    virtual CGRect customButtonExTitleContentRect(CCustomButtonEx& /*button*/, CGRect contentRect) {
        return contentRect;
    }
    virtual CGRect customButtonExImageContentRect(CCustomButtonEx& /*button*/, CGRect contentRect) {
        return contentRect;
    }
    // The title font of a type-7 button; none falls back to the 13-point system font.
    virtual std::shared_ptr<UIFont> titleFontInCustomButtonEx(CCustomButtonEx& /*button*/) {
        return nullptr;
    }
    // The touch-up-inside action, registered when the button is made.
    virtual void clickCustomButtonExUpInside(CCustomButtonEx& /*button*/) {}
};

class CCustomButtonEx : public UIButton {
public:
    static constexpr int kNoButton = 99999;

    // customBtnWithType(type, none).
    static std::shared_ptr<CCustomButtonEx> customBtnWithType(int type);
    // None for kNoButton; otherwise a new button of the type with the delegate.
    static std::shared_ptr<CCustomButtonEx> customBtnWithType(
        int type, const std::weak_ptr<CCustomButtonExDelegate>& delegate);
    // The same made as a subclass (default-constructible): it gets the platform type and
    // the custom look of the code, but neither the code as its custom type nor the
    // delegate, which are the subclass's own business.
    template <class Button>
    static std::shared_ptr<Button> customBtnWithType(
        int type, const std::weak_ptr<CCustomButtonExDelegate>& delegate = {}) {
        static_assert(std::is_base_of_v<CCustomButtonEx, Button>);
        if (type == kNoButton) return nullptr;
        auto button = std::make_shared<Button>();
        static_cast<CCustomButtonEx&>(*button).setUpAsType(type, delegate);
        return button;
    }

    explicit CCustomButtonEx(CGRect frame = CGRect{});

    std::string className() const override { return "CCustomButtonEx"; }

    int customBtnType() const { return m_customBtnType; }
    void setCustomBtnType(int type) { m_customBtnType = type; }
    const std::weak_ptr<CCustomButtonExDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CCustomButtonExDelegate> delegate) {
        m_delegate = std::move(delegate);
    }
    const std::string& szTag() const { return m_szTag; }
    void setSzTag(std::string tag) { m_szTag = std::move(tag); }

    // The delegate's rectangle when it answers (and does not decline through its handle
    // operation), else the platform's.
    CGRect titleRectForContentRect(CGRect contentRect) const override;
    CGRect imageRectForContentRect(CGRect contentRect) const override;

protected:
    // The type's platform type and look; the type and delegate only for this very class.
    void setUpAsType(int type, const std::weak_ptr<CCustomButtonExDelegate>& delegate);

private:
    struct IconLayout {
        CGRect title{};
        CGRect image{};
    };
    // The type-7 title font: the delegate's, else the 13-point system font.
    std::shared_ptr<UIFont> typeSevenFont() const;
    // Type 7: the image fitted into a square above a title one line high, the three gaps
    // equal; without an image the title sits at the bottom.
    IconLayout iconAboveTitleLayout() const;

    int m_customBtnType = 0;
    std::weak_ptr<CCustomButtonExDelegate> m_delegate;
    std::string m_szTag;
};
