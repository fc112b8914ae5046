#pragma once
// The bottom tab bar: equal-width tabs from left to right, one of them selected, a tap on
// a tab reported to the delegate on touch-down (the delegate selects it), and an optional
// selection image that slides under the selected tab. A tab shows an icon above a small
// title and may carry a badge: "point" hangs a red dot, any other text a text badge.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CBadgeView.h"
#include "UIButton.h"
#include "UIImageView.h"

class RWTab : public UIButton {
public:
    // The title's colour in the normal state.
    static std::shared_ptr<UIColor> normalTitleColor();

    // Images by name: the head for normal, the selected head for selected and highlighted,
    // the backgrounds for normal and selected.
    RWTab(const std::string& title, const std::string& headImageName,
          const std::string& headSelectImgName, const std::string& backgroundImgName,
          const std::string& bgSelectImgName, int tag);
    // Normal background "tabbar_bg.png".
    RWTab(const std::string& title, const std::string& headImageName,
          const std::string& headSelectImgName, const std::string& bgSelectImgName, int tag);
    // Backgrounds "tabbar_bg.png" and "tabbar_selectedbg.png".
    RWTab(const std::string& title, const std::string& headImageName,
          const std::string& headSelectImgName, int tag);
    // As above, the selected head being the image's name with "_selected" before its
    // extension (home.png → home_selected.png).
    static std::shared_ptr<RWTab> tabWithTitle(const std::string& title,
                                               const std::string& imageName, int tag);
    // An icon-only tab without title, tag or highlighted image.
    static std::shared_ptr<RWTab> tabWithIconImageName(const std::string& imageName);
    ~RWTab() override;

    std::string className() const override { return "RWTab"; }

    // The colours given (none keeps the state's colour).
    void setTitleColorSelected(std::shared_ptr<UIColor> normal, std::shared_ptr<UIColor> selected);
    // A tab never shows the highlighted state.
    void setHighlighted(bool highlighted) override;
    CGRect imageRectForContentRect(CGRect contentRect) const override;
    CGRect titleRectForContentRect(CGRect contentRect) const override;
    void layoutSubviews() override;

    const std::optional<std::string>& badgeValue() const { return _badgeValue; }
    // None removes the badge; "point" makes a dot, any other text a text badge; an
    // existing badge of either kind is kept.
    void setBadgeValue(std::optional<std::string> value);
    const std::shared_ptr<CBadgeView>& badgeView() const { return _badgeView; }

    // The "name_selected.ext" form of an image name.
    static std::string selectedImageName(const std::string& imageName);

private:
    RWTab();
    void applyStyle();

    std::shared_ptr<CBadgeView> _badgeView;
    std::optional<std::string> _badgeValue;
};

class RWTabBar;

class RWTabBarDelegate {
public:
    virtual ~RWTabBarDelegate() = default;
    virtual void tabBarDidSelectTab(RWTabBar& tabBar, RWTab& tab) = 0;
};

class RWTabBar : public UIView {
public:
    static constexpr double kMoveDuration = 0.3;

    explicit RWTabBar(CGRect frame = CGRect{});
    ~RWTabBar() override;
    std::string className() const override { return "RWTabBar"; }

    const std::vector<std::shared_ptr<RWTab>>& tabs() const { return _tabs; }
    // The old tabs leave the bar; each new one reports touch-down to the bar (empty places
    // in the list are left out).
    void setTabs(std::vector<std::shared_ptr<RWTab>> tabs);
    RWTab* selectedTab() const { return _selectedTab; }
    // Nothing for the selected tab; else it alone is selected and the selection image
    // (when shown) slides to it.
    void setSelectedTab(RWTab* tab, bool animated = true);
    // A touch came down on the tab: the delegate hears of it.
    void tabSelected(RWTab& tab);

    bool showMoveImage() const { return _showMoveImage; }
    void setShowMoveImage(bool show) { _showMoveImage = show; }
    const std::shared_ptr<UIImageView>& moveImage() const { return m_moveimage; }
    const std::shared_ptr<UIImage>& backgroundImage() const { return _backgroundImage; }
    void setBackgroundImage(std::shared_ptr<UIImage> image) { _backgroundImage = std::move(image); }
    const std::weak_ptr<RWTabBarDelegate>& delegate() const { return _delegate; }
    void setDelegate(std::weak_ptr<RWTabBarDelegate> delegate) { _delegate = std::move(delegate); }

    void layoutSubviews() override;

private:
    std::shared_ptr<UIImageView> m_moveimage;
    bool _showMoveImage = false;
    std::vector<std::shared_ptr<RWTab>> _tabs;
    RWTab* _selectedTab = nullptr;
    std::shared_ptr<UIImage> _backgroundImage;
    std::weak_ptr<RWTabBarDelegate> _delegate;
};
