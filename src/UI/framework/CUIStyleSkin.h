#pragma once
// Style skins: small value objects carrying the colours, fonts, images and numbers with
// which one kind of component dresses itself. The application registers the skins it
// wants once at launch with CUIStyleSkinManager; a component asks for its kind when it
// builds itself and keeps its built-in look where the registry has none (or where a field
// of the skin is nil).
//
// A skin is copied field by field (the copy initialiser is the copy constructor): object
// fields are shared, not duplicated. A fresh skin has every object field nil and every
// number 0, except where a kind gives a default.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Geometry.h"
#include "UIColor.h"
#include "UIFont.h"
#include "UIImage.h"
#include "Value.h"

// The kinds of skin, by code. Codes of 8 and above name no kind (a negative code passed
// as this unsigned type is among them).
using UIStyleSkinType = uint32_t;
enum : UIStyleSkinType {
    UIStyleSkinTypeNavigationBar = 0,
    UIStyleSkinTypeSTSegmented = 1,
    UIStyleSkinTypeCustomSearchBar = 2,
    UIStyleSkinTypeCustomTableView = 3,
    UIStyleSkinTypeRefreshHeaderView = 4,
    UIStyleSkinTypeEmbeddedViewController = 5,
    UIStyleSkinTypePanToPrevViewController = 6,
    UIStyleSkinTypeTabView = 7,
    UIStyleSkinTypeCount = 8,
};

// Declares a field m_<name> with its getter <name>() and setter <setter>(value).
#define OBRIN_SKIN_FIELD(Type, name, setter, init) \
public:                                            \
    const Type& name() const {                     \
        return m_##name;                           \
    }                                              \
    void setter(Type value) {                      \
        m_##name = std::move(value);               \
    }                                              \
                                                   \
private:                                           \
    Type m_##name init;

class CUIStyleSkin : public Object {
public:
    using ColorPtr = std::shared_ptr<UIColor>;
    using FontPtr = std::shared_ptr<UIFont>;
    using ImagePtr = std::shared_ptr<UIImage>;

    CUIStyleSkin() = default;
    CUIStyleSkin(const CUIStyleSkin&) = default;
    CUIStyleSkin& operator=(const CUIStyleSkin&) = default;
    std::string className() const override { return "CUIStyleSkin"; }
    // A new skin of the same kind holding the same fields.
    virtual std::shared_ptr<CUIStyleSkin> copySkin() const = 0;

    OBRIN_SKIN_FIELD(ColorPtr, normalTextColor, setNormalTextColor, )
    OBRIN_SKIN_FIELD(ColorPtr, selectedTextColor, setSelectedTextColor, )
};

// The copy initialiser and the class name of a kind.
#define OBRIN_SKIN_KIND(Kind)                                            \
public:                                                                  \
    Kind(const Kind&) = default;                                         \
    Kind& operator=(const Kind&) = default;                              \
    static std::shared_ptr<Kind> initWithUIStyleSkin(const Kind& skin) { \
        return std::make_shared<Kind>(skin);                             \
    }                                                                    \
    std::shared_ptr<CUIStyleSkin> copySkin() const override {            \
        return initWithUIStyleSkin(*this);                               \
    }                                                                    \
    std::string className() const override {                             \
        return #Kind;                                                    \
    }

class CSTSegmentedStyleSkin : public CUIStyleSkin {
    OBRIN_SKIN_KIND(CSTSegmentedStyleSkin)
public:
    CSTSegmentedStyleSkin() = default;
};

class CNavigationBarStyleSkin : public CUIStyleSkin {
    OBRIN_SKIN_KIND(CNavigationBarStyleSkin)
public:
    // The bold system font of 19 points; the background reaches under the status bar on
    // systems after 6.
    CNavigationBarStyleSkin();

    OBRIN_SKIN_FIELD(FontPtr, titleFont, setTitleFont, )
    OBRIN_SKIN_FIELD(ColorPtr, titleColor, setTitleColor, )
    OBRIN_SKIN_FIELD(FontPtr, navBtnFont, setNavBtnFont, )
    OBRIN_SKIN_FIELD(ColorPtr, navBtnTextColor, setNavBtnTextColor, )
    OBRIN_SKIN_FIELD(uint8_t, bShadow, setBShadow, = 0)
    OBRIN_SKIN_FIELD(uint8_t, bBackgroundTopAttach, setBBackgroundTopAttach, = 0)
    OBRIN_SKIN_FIELD(ImagePtr, backgroundImage, setBackgroundImage, )
};

class CCustomSearchBarStyleSkin : public CUIStyleSkin {
    OBRIN_SKIN_KIND(CCustomSearchBarStyleSkin)
public:
    CCustomSearchBarStyleSkin() = default;

    OBRIN_SKIN_FIELD(ImagePtr, searchFieldBorderImage, setSearchFieldBorderImage, )
    OBRIN_SKIN_FIELD(int32_t, searchFieldReturnKeyType, setSearchFieldReturnKeyType, = 0)
    OBRIN_SKIN_FIELD(int32_t, searchFieldBorderStyle, setSearchFieldBorderStyle, = 0)
};

class CCustomTableViewStyleSkin : public CUIStyleSkin {
    OBRIN_SKIN_KIND(CCustomTableViewStyleSkin)
public:
    // The value of every inset field that was never set.
    static constexpr CGFloat kUnsetInset = 2147483648.0;
    // Every inset field unset.
    CCustomTableViewStyleSkin();
    // Whether at least one inset field was set (a reader then applies all four).
    bool hasSeparatorInset() const;

    OBRIN_SKIN_FIELD(UIEdgeInsets, separatorInset, setSeparatorInset, )
    OBRIN_SKIN_FIELD(ColorPtr, separatorColor, setSeparatorColor, )
    OBRIN_SKIN_FIELD(ColorPtr, backgroundColor, setBackgroundColor, )
};

class CRefreshHeaderViewStyleSkin : public CUIStyleSkin {
    OBRIN_SKIN_KIND(CRefreshHeaderViewStyleSkin)
public:
    CRefreshHeaderViewStyleSkin() = default;

    OBRIN_SKIN_FIELD(std::optional<std::string>, titlePrefixText, setTitlePrefixText, )
    OBRIN_SKIN_FIELD(uint8_t, hiddenTitle, setHiddenTitle, = 0)
    OBRIN_SKIN_FIELD(uint8_t, endRefreshingImmediately, setEndRefreshingImmediately, = 0)
    OBRIN_SKIN_FIELD(uint32_t, presentType, setPresentType, = 0)
    OBRIN_SKIN_FIELD(uint32_t, refreshingAnimatedType, setRefreshingAnimatedType, = 0)
    OBRIN_SKIN_FIELD(uint32_t, refreshIndicatorAnimatedType, setRefreshIndicatorAnimatedType, = 0)
    // A frame animation: a number (seconds), a size, then the frames (images).
    OBRIN_SKIN_FIELD(Value, arRefreshingImage, setArRefreshingImage, )
    OBRIN_SKIN_FIELD(ImagePtr, refreshIndicatorImage, setRefreshIndicatorImage, )
    OBRIN_SKIN_FIELD(int32_t, stateTextAlignment, setStateTextAlignment, = 0)
    OBRIN_SKIN_FIELD(FontPtr, stateTextFont, setStateTextFont, )
    OBRIN_SKIN_FIELD(FontPtr, titleTextFont, setTitleTextFont, )
    OBRIN_SKIN_FIELD(ColorPtr, stateTextColor, setStateTextColor, )
    OBRIN_SKIN_FIELD(ColorPtr, titleTextColor, setTitleTextColor, )
};

class CEmbeddedViewControllerStyleSkin : public CUIStyleSkin {
    OBRIN_SKIN_KIND(CEmbeddedViewControllerStyleSkin)
public:
    CEmbeddedViewControllerStyleSkin() = default;

    OBRIN_SKIN_FIELD(float, centerZoomScale, setCenterZoomScale, = 0)
    OBRIN_SKIN_FIELD(float, embedZoomScale, setEmbedZoomScale, = 0)
    OBRIN_SKIN_FIELD(float, embedShadowAlpha, setEmbedShadowAlpha, = 0)
    OBRIN_SKIN_FIELD(int32_t, embeddedViewControllerType, setEmbeddedViewControllerType, = 0)
    OBRIN_SKIN_FIELD(float, centerMaskColorAlpha, setCenterMaskColorAlpha, = 0)
    OBRIN_SKIN_FIELD(uint8_t, centerShadow, setCenterShadow, = 0)
    OBRIN_SKIN_FIELD(float, leftEmbedreBoundDistance, setLeftEmbedreBoundDistance, = 0)
    OBRIN_SKIN_FIELD(float, rightEmbedreBoundDistance, setRightEmbedreBoundDistance, = 0)
};

class CPanToPrevViewControllerStyleSkin : public CUIStyleSkin {
    OBRIN_SKIN_KIND(CPanToPrevViewControllerStyleSkin)
public:
    CPanToPrevViewControllerStyleSkin() = default;

    OBRIN_SKIN_FIELD(int32_t, moveType, setMoveType, = 0)
};

class CTabViewStyleSkin : public CUIStyleSkin {
    OBRIN_SKIN_KIND(CTabViewStyleSkin)
public:
    CTabViewStyleSkin() = default;

    OBRIN_SKIN_FIELD(ColorPtr, selectedTitleColor, setSelectedTitleColor, )
};

#undef OBRIN_SKIN_KIND
#undef OBRIN_SKIN_FIELD
