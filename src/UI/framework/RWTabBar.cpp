/*
 * Builds the tab buttons and the bar that lays them out. Each RWTab loads its head and background
 * images by name for the normal and selected states, centres a fixed-size icon above a short title
 * strip, and can carry a badge view. RWTabBar owns the tab list and wires each tab's touch-down to
 * tabSelected. tabSelected changes no state itself and only forwards to the weak delegate, so a
 * tab becomes selected only through setSelectedTab, which also slides the move image. Tabs join
 * the view tree in layoutSubviews rather than in setTabs, so a layout pass must run before they
 * appear.
 */
#include "RWTabBar.h"

#include <algorithm>
#include <cmath>

#include "UIFont.h"

namespace {
constexpr const char* kTabBackground = "tabbar_bg.png";
constexpr const char* kTabSelectedBackground = "tabbar_selectedbg.png";
constexpr const char* kBarBackground = "tabbarbg.png";
constexpr const char* kMoveImage = "tabbar_move.png";
constexpr const char* kPointBadge = "point";
constexpr CGFloat kImageSide = 30;
constexpr CGFloat kTitleHeight = 12;
constexpr CGFloat kTabTitleFontSize = 11;
constexpr CGPoint kTextBadgeOffset{-15, 10};
constexpr CGPoint kPointBadgeOffset{-15, 8};

// An empty name, a failed load or an empty image all become no image, so that button state gets no
// picture at all.
std::shared_ptr<UIImage> imageOrNone(const std::string& name) {
    if (name.empty()) return nullptr;
    auto image = UIImage::imageNamed(name);
    return image && !image->isEmpty() ? image : nullptr;
}
}  // namespace

// --- RWTab ------------------------------------------------------------------------------

std::shared_ptr<UIColor> RWTab::normalTitleColor() {
    return UIColor::colorWithRed(0.6196, 0.6275, 0.6392, 1);
}

// Private base for tabWithIconImageName: it is styled but has no images, title or tag.
RWTab::RWTab() : UIButton(CGRectZero) {
    applyStyle();
}

// Each name passes through imageOrNone, so an empty or unloadable name leaves that state without
// an image instead of failing.
RWTab::RWTab(const std::string& title, const std::string& headImageName,
             const std::string& headSelectImgName, const std::string& backgroundImgName,
             const std::string& bgSelectImgName, int tag)
    : UIButton(CGRectZero) {
    setImage(imageOrNone(headImageName), UIControlStateNormal);
    setImage(imageOrNone(headSelectImgName), UIControlStateSelected);
    setImage(imageOrNone(headSelectImgName), UIControlStateHighlighted);
    setBackgroundImage(imageOrNone(backgroundImgName), UIControlStateNormal);
    setBackgroundImage(imageOrNone(bgSelectImgName), UIControlStateSelected);
    applyStyle();
    setTitle(title, UIControlStateNormal);
    setTag(tag);
}

// Forwards to the full constructor with the default normal background; the next overload also
// supplies the default selected background.
RWTab::RWTab(const std::string& title, const std::string& headImageName,
             const std::string& headSelectImgName, const std::string& bgSelectImgName, int tag)
    : RWTab(title, headImageName, headSelectImgName, kTabBackground, bgSelectImgName, tag) {}

RWTab::RWTab(const std::string& title, const std::string& headImageName,
             const std::string& headSelectImgName, int tag)
    : RWTab(title, headImageName, headSelectImgName, kTabBackground, kTabSelectedBackground, tag) {}

std::shared_ptr<RWTab> RWTab::tabWithTitle(const std::string& title, const std::string& imageName,
                                           int tag) {
    // Example: ("Home", "home.png", 1) builds a tab with heads home.png and home_selected.png and
    // both default backgrounds.
    return std::make_shared<RWTab>(title, imageName, selectedImageName(imageName), tag);
}

std::shared_ptr<RWTab> RWTab::tabWithIconImageName(const std::string& imageName) {
    // make_shared cannot reach the private default constructor, so the object is created with new
    // and handed to a shared_ptr.
    auto tab = std::shared_ptr<RWTab>(new RWTab());
    tab->setImage(imageOrNone(imageName), UIControlStateNormal);
    tab->setImage(imageOrNone(selectedImageName(imageName)), UIControlStateSelected);
    // Unlike the titled constructors, this sets no highlighted image.
    tab->setBackgroundImage(imageOrNone(kTabSelectedBackground), UIControlStateSelected);
    tab->setBackgroundImage(imageOrNone(kTabBackground), UIControlStateNormal);
    return tab;
}

RWTab::~RWTab() {
    // The badge view is made on this tab in setBadgeValue and is detached here, so it leaves the
    // view tree with its host.
    if (_badgeView) _badgeView->removeFromSuperview();
}

std::string RWTab::selectedImageName(const std::string& imageName) {
    // rfind takes the last dot, so "a.b.png" gives "a.b_selected.png"; only the final extension
    // moves after the suffix.
    const size_t dot = imageName.rfind('.');
    if (dot == std::string::npos) return imageName + "_selected.";
    return imageName.substr(0, dot) + "_selected." + imageName.substr(dot + 1);
}

void RWTab::applyStyle() {
    // Normal titles use normalTitleColor and selected ones are white. The font size and centring
    // suit the fixed strip from titleRectForContentRect.
    setTitleColor(normalTitleColor(), UIControlStateNormal);
    setTitleColor(UIColor::whiteColor(), UIControlStateSelected);
    titleLabel()->setFont(UIFont::systemFontOfSize(kTabTitleFontSize));
    titleLabel()->setTextAlignment(NSTextAlignment::Center);
}

void RWTab::setTitleColorSelected(std::shared_ptr<UIColor> normal,
                                  std::shared_ptr<UIColor> selected) {
    if (normal) setTitleColor(std::move(normal), UIControlStateNormal);
    if (selected) setTitleColor(std::move(selected), UIControlStateSelected);
}

void RWTab::setHighlighted(bool /*highlighted*/) {}

CGRect RWTab::imageRectForContentRect(CGRect r) const {
    // Centres a kImageSide square horizontally, and vertically within the height left above the
    // title strip. For a 64x49 content rect this gives x 17 and y (49-30-12)/2 = 3.5.
    return CGRectMake((r.size.width - kImageSide) / 2,
                      (r.size.height - kImageSide - kTitleHeight) / 2, kImageSide, kImageSide);
}

CGRect RWTab::titleRectForContentRect(CGRect r) const {
    // The title strip is kTitleHeight tall and sits 2 points above the bottom: for a 49-high rect
    // at y 0 it spans y 35 to 47, at full width.
    return CGRectMake(r.origin.x, r.origin.y + r.size.height - kTitleHeight - 2, r.size.width,
                      kTitleHeight);
}

void RWTab::layoutSubviews() {
    UIButton::layoutSubviews();
    // Insets come from the image's own size and centre it in the bounds. A 30x30 image in 64x49
    // gives top and bottom floor(24.5-15) = 9 and left and right floor(32-15) = 17. With no image,
    // each inset spans half the bounds.
    const CGSize image = imageView()->image() ? imageView()->image()->size() : CGSizeZero;
    const CGRect b = bounds();
    const CGFloat vertical = std::floor(b.size.height / 2 - image.height / 2);
    const CGFloat horizontal = std::floor(b.size.width / 2 - image.width / 2);
    const UIEdgeInsets insets{vertical, horizontal, vertical, horizontal};
    const UIEdgeInsets now = imageEdgeInsets();
    // Insets are set only when they differ, so a layout pass that finds them unchanged does not
    // set them again.
    if (now.top != insets.top || now.left != insets.left || now.bottom != insets.bottom ||
        now.right != insets.right) {
        setImageEdgeInsets(insets);
    }
}

void RWTab::setBadgeValue(std::optional<std::string> value) {
    // No value drops both the stored value and the badge view, so the next value builds a fresh
    // view.
    if (!value) {
        _badgeValue.reset();
        if (_badgeView) _badgeView->removeFromSuperview();
        _badgeView.reset();
        return;
    }
    _badgeValue = value;
    // Only the exact text "point" selects the dot; any other string becomes a text badge.
    if (*value == kPointBadge) {
        if (!_badgeView) {
            _badgeView = CBadgeView::badgeViewWithBadgeViewType(CBadgeViewTypePoint, this,
                                                                CBadgeViewAlignmentTopRight);
        }
        _badgeView->setBadgeViewCenterOffset(kPointBadgeOffset);
        return;
    }
    if (!_badgeView) {
        _badgeView = CBadgeView::badgeViewWithBadgeViewType(CBadgeViewTypeText, this,
                                                            CBadgeViewAlignmentTopRight);
    }
    // Text and offset are applied again on every call, so a reused view shows the newest value.
    _badgeView->setText(*value);
    _badgeView->setBadgeViewCenterOffset(kTextBadgeOffset);
}

// --- RWTabBar ---------------------------------------------------------------------------

RWTabBar::RWTabBar(CGRect frame) : UIView(frame) {
    // The background is the bar's first subview, so tabs and the move image added later in
    // layoutSubviews draw above it.
    auto background =
        std::make_shared<UIImageView>(CGRectMake(0, 0, frame.size.width, frame.size.height));
    background->setImage(UIImage::imageNamed(kBarBackground));
    addSubview(background);
}

RWTabBar::~RWTabBar() {
    // The targets' actions capture this bar, so they are removed before it goes; otherwise a tab
    // kept alive elsewhere would call into a destroyed bar on touch-down.
    for (const auto& tab : _tabs) tab->removeTarget(this, "tabSelected:", UIControlEventTouchDown);
}

void RWTabBar::setTabs(std::vector<std::shared_ptr<RWTab>> tabs) {
    // Only tabs still under this bar are taken out of it; a tab moved into another view stays
    // there.
    for (const auto& tab : _tabs) {
        tab->removeTarget(this, "tabSelected:", UIControlEventTouchDown);
        if (tab->superview() == this) tab->removeFromSuperview();
    }
    // Empty places in the list are left out.
    tabs.erase(std::remove(tabs.begin(), tabs.end(), nullptr), tabs.end());
    // The new tabs are not added as subviews here; layoutSubviews adds them on the pass that
    // setNeedsLayout requests below.
    _tabs = std::move(tabs);
    bool selectedKept = false;
    for (const auto& tab : _tabs) {
        // Pointer identity, not equality, decides whether the old selection survives into the new
        // list.
        if (tab.get() == _selectedTab) selectedKept = true;
        tab->setUserInteractionEnabled(true);
        // The action is registered under the name "tabSelected:" so that the destructor and a
        // later setTabs can remove it by that name.
        tab->addTarget(this,
                       UIControlAction{"tabSelected:",
                                       [this](UIControl& sender, UIEvent*) {
                                           // The sender is the tab that registered this action, so
                                           // the downcast to RWTab holds.
                                           tabSelected(static_cast<RWTab&>(sender));
                                       }},
                       UIControlEventTouchDown);
    }
    // The selected tab is not owned: it goes with the list that held it.
    if (!selectedKept) _selectedTab = nullptr;
    setNeedsLayout();
}

void RWTabBar::setSelectedTab(RWTab* tab, bool /*animated*/) {
    if (tab == _selectedTab) return;
    _selectedTab = tab;
    // Passing null clears every tab's selected state and skips the animation.
    for (const auto& t : _tabs) t->setSelected(t.get() == tab);
    // The move image exists only after a layout pass with showMoveImage on, so a selection made
    // before that moves nothing.
    if (_showMoveImage && m_moveimage && tab) {
        const CGRect target = tab->frame();
        auto image = m_moveimage;
        // The block captures the target frame and the image by value, so it does not depend on
        // this bar or on the tab.
        UIView::animateWithDuration(kMoveDuration, [image, target] { image->setFrame(target); });
    }
}

void RWTabBar::tabSelected(RWTab& tab) {
    // The delegate is held weakly; once it is gone, a touch is dropped and no tab changes state.
    if (auto delegate = _delegate.lock()) delegate->tabBarDidSelectTab(*this, tab);
}

void RWTabBar::layoutSubviews() {
    UIView::layoutSubviews();
    const auto& tabs = _tabs;
    const CGRect b = bounds();
    if (!tabs.empty()) {
        // Widths are equal, with floored origins and widths. For example, 320 points over 3 tabs
        // gives w 106.67 and frames at x 0, 106 and 213, each 106 wide.
        const CGFloat w = b.size.width / static_cast<CGFloat>(tabs.size());
        CGFloat x = b.origin.x;
        for (const auto& tab : tabs) {
            tab->setFrame(CGRectMake(std::floor(x), b.origin.y, std::floor(w), b.size.height));
            // Each pass adds any tab that is not already under this bar.
            if (tab->superview() != this) addSubview(tab);
            x += w;
        }
    }
    if (_showMoveImage) {
        // The move image is created once, on the first layout pass with the option on.
        if (!m_moveimage) {
            m_moveimage = std::make_shared<UIImageView>(CGRectZero);
            m_moveimage->setImage(UIImage::imageNamed(kMoveImage));
            addSubview(m_moveimage);
        }
        // Each layout pass places the image on the first tab's frame; with no tabs it keeps its
        // last frame.
        if (!tabs.empty()) m_moveimage->setFrame(tabs.front()->frame());
    }
}
