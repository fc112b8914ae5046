#pragma once
// One tile of a tile wall: a card whose coloured upper part shows an icon and a title,
// with a white strip below. Sub items (the keys "title1", "value1", "title2", "value2")
// turn the strip into a panel of two title/value pairs: the first time they arrive the
// panel flips in from the top while the icon and the title move up into the coloured
// part; later changes cross-fade only the values that changed. A red badge with a short
// text (a count of new items) may hang near the top right corner.

#include <memory>
#include <string>

#include "CTileBadgeView.h"
#include "CTileDownView.h"
#include "CTileUpView.h"
#include "UIImage.h"
#include "UILabel.h"
#include "UIView.h"
#include "Value.h"

class CTileView : public UIView {
public:
    static constexpr const char* kTitle1 = "title1";
    static constexpr const char* kValue1 = "value1";
    static constexpr const char* kTitle2 = "title2";
    static constexpr const char* kValue2 = "value2";
    // The strip under the coloured part.
    static constexpr CGFloat kStripHeight = 34;
    static constexpr uint32_t kShadowColor = 0xCACDD1;
    static constexpr uint32_t kTitleColor = 0x72767D;
    static constexpr double kFlipDuration = 0.5;
    static constexpr double kTitleStepDuration = 0.25;

    explicit CTileView(CGRect frame = CGRect{});
    std::string className() const override { return "CTileView"; }

    // Fills the tile. With sub items the title is white in the coloured part, the icon
    // raised and the panel shows the pairs; without, the strip stays white with the grey
    // title on it.
    void setTitle(const std::string& title, std::shared_ptr<UIImage> icon,
                  std::shared_ptr<UIColor> themeColor, const Dictionary* subItems);
    // Makes the panel when there is none (not yet shown) and lays the pairs out.
    void setSubItems(const Dictionary& subItems, bool animated);
    // The first sub items flip the panel in; later ones animate the changed values.
    void updateSubItems(const Dictionary& subItems);
    const std::string& badgeText() const { return m_badgeText; }
    // A badge is made on the first text that is not empty.
    void setBadgeText(const std::string& text);

    const std::shared_ptr<UIColor>& themeColor() const { return m_themeColor; }
    void setThemeColor(std::shared_ptr<UIColor> color);
    // Made on first read: the part above the strip.
    const std::shared_ptr<CTileUpView>& upView();
    bool hasUpView() const { return m_upView != nullptr; }
    // None until sub items arrive.
    const std::shared_ptr<CTileDownView>& downView() const { return m_downView; }
    const std::shared_ptr<UIView>& emptyDownView() const { return m_emptyDownView; }
    // Made on first read: on the strip, grey and centred.
    const std::shared_ptr<UILabel>& titleLabel();
    const std::shared_ptr<UIView>& downBgView() const { return m_downBgView; }
    // None until the first badge text that is not empty.
    const std::shared_ptr<CTileBadgeView>& badgeView() const { return m_badgeView; }

private:
    // The four texts of a sub-item dictionary; a missing key or a value that is not text
    // counts as no text.
    static std::string subItemText(const Dictionary& subItems, const char* key);

    std::shared_ptr<UIColor> m_themeColor;
    std::shared_ptr<CTileUpView> m_upView;
    std::shared_ptr<CTileDownView> m_downView;
    std::shared_ptr<UIView> m_emptyDownView;
    std::shared_ptr<UILabel> m_titleLabel;
    std::shared_ptr<UIView> m_downBgView;
    std::string m_badgeText;
    std::shared_ptr<CTileBadgeView> m_badgeView;
};
