// The screen base's services: its navigation bar, the keyboard bookkeeping and the
// wrappers around its progress panel.

#include <cmath>

#include "CCustomButtonEx.h"
#include "CCustomNavigationBar.h"
#include "CDispatchHelpers.h"
#include "CUIStyleSkinManager.h"
#include "CViewBaseViewController.h"
#include "Keyboard.h"
#include "NSStringExtend.h"
#include "UIApplication.h"
#include "UIButtonExtend.h"
#include "UIDevice.h"
#include "UIFont.h"
#include "UILabel.h"
#include "UINotifications.h"

namespace {

// Builds the screen's custom navigation bar (centre title or view, optional left and right
// buttons) just below the status bar. It also tracks whether the keyboard is shown and how tall it
// is, and forwards progress-panel calls to a helper on the main thread. Every createNavigationBar
// and createTitleBar overload ends in createMemuBar, which records the bar's parts in _centerItem,
// _lbtnItem and _rbtnItem; setNavigationBarTitle, the progress panel and its cover rect read these
// and _navBar later. Keyboard handlers run only between addKeyboardObserver and
// removeKeyboardObserver, while keyboardWillShow and keyboardWillHide switch _bKbvisible and
// _nKboffSet keeps the latest keyboard extent.
constexpr int kLeft = 0;
// Position codes handed to the menu item block; createBarButton treats every position other than
// kLeft as the right side.
constexpr int kRight = 1;

// Falls back to white when there is no navigation bar skin or the skin has no title colour.
std::shared_ptr<UIColor> skinTitleColor() {
    auto skin = CUIStyleSkinManager::getNavigationBarStyleSkin();
    return skin && skin->titleColor() ? skin->titleColor() : UIColor::whiteColor();
}

// The bundle image made stretchable about its middle; none when missing.
std::shared_ptr<UIImage> stretchableBarImage(const char* name) {
    auto image = UIImage::imageNamed(name);
    if (!image || image->isEmpty()) return nullptr;
    const CGSize s = image->size();
    // Caps are half the size, truncated to int, so only the middle column and row stretch: a 41x30
    // image gets caps of 20 and 15.
    return image->stretchableImageWithLeftCapWidth(static_cast<int>(s.width / 2),
                                                   static_cast<int>(s.height / 2));
}

// A missing image leaves that state's earlier background in place, which createTitleBar relies on
// when it replaces the left images.
void setBarBackgrounds(UIButton& button, const char* normal, const char* pressed) {
    if (auto image = stretchableBarImage(normal)) {
        button.setBackgroundImage(image, UIControlStateNormal);
    }
    if (auto image = stretchableBarImage(pressed)) {
        button.setBackgroundImage(image, UIControlStateHighlighted);
    }
}

bool isPortrait() {
    return UIInterfaceOrientationIsPortrait(
        UIApplication::sharedApplication()->statusBarOrientation());
}

// Looks up the frame stored under the given userInfo key and converts it with
// keyboardFrameFromValue.
CGRect frameOf(const Notification& notification, const char* key) {
    return keyboardFrameFromValue(notification.userInfo.get(key));
}

// The system version's first dot-separated component is above 4.
bool observesFrameChanges() {
    return UIDevice::currentDevice()->systemMajorVersion() > 4;
}

}  // namespace

// --- Navigation bar -------------------------------------------------------------------------

CGFloat CViewBaseViewController::VclContentStartY() {
    // Below major version 7 the content starts at 0 and the status bar is not measured.
    if (UIDevice::currentDevice()->systemMajorVersion() < 7) return 0;
    auto root = getRootViewController();
    // When the root has presented a controller, that controller's status-bar preference decides
    // whether the bar is hidden.
    if (root && root->presentedViewController()) root = root->presentedViewController();
    if (root && root->prefersStatusBarHidden()) return 0;
    auto app = UIApplication::sharedApplication();
    const CGRect bar = app->statusBarFrame();
    // In landscape the status bar's thickness is its frame width, so that is taken instead: a
    // 20-point-high portrait bar yields 20.
    return isPortrait() ? bar.size.height : bar.size.width;
}

// The label is sized exactly to the text in the bold bar-title font; setNavigationBarTitle
// measures with the same font so later widths match.
std::shared_ptr<UILabel> CViewBaseViewController::makeTitleLabel(const std::string& title) {
    auto font = UIFont::boldSystemFontOfSize(kBarTitleFontSize);
    const CGSize size = NSStringExtend::stringSizeWithFont(title, font);
    auto label = std::make_shared<UILabel>(CGRectMake(0, 0, size.width, size.height));
    label->setBackgroundColor(UIColor::clearColor());
    label->setText(title);
    label->setTextColor(skinTitleColor());
    label->setFont(font);
    label->setTextAlignment(NSTextAlignment::Center);
    return label;
}

void CViewBaseViewController::createMemuBar(const Value& centre,
                                            const MenuItemBlock& createMenuItem) {
    auto v = view();
    // The bar starts at the content start below the status bar and spans the view's full width,
    // stretching with it.
    _navBar = std::make_shared<CCustomNavigationBar>(
        CGRectMake(0, VclContentStartY(), v->frame().size.width, kNavigationBarHeight));
    _navBar->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    auto skin = CUIStyleSkinManager::getNavigationBarStyleSkin();
    // The shadow is added only when the skin's bShadow is exactly 1.
    if (skin && skin->bShadow() == 1) {
        const auto& layer = _navBar->layer();
        layer->setShadowOffset(CGSizeMake(0, 1));
        layer->setShadowOpacity(0.5);
        layer->setShadowColor(UIColor::blackColor()->cgColor());
        layer->setShadowRadius(2);
    }
    auto item = std::make_shared<CCustomNavigationBarItem>();

    // An empty string leaves the centre unset and _centerItem as it was; a non-string value is
    // used only when it is a UIView.
    if (const std::string* text = centre.string()) {
        if (!text->empty()) {
            item->m_centeritemcontent()->setCustomview(makeTitleLabel(*text));
            _centerItem = item->m_centeritemcontent();
        }
    } else if (auto centreView = centre.objectAs<UIView>()) {
        item->m_centeritemcontent()->setCustomview(centreView);
        _centerItem = item->m_centeritemcontent();
    }
    // The block is called once for the left and once for the right; a null result leaves that side
    // empty and its member unchanged.
    if (createMenuItem) {
        if (auto left = createMenuItem(kLeft)) {
            item->m_leftitemcontent()->setCustomview(left);
            _lbtnItem = item->m_leftitemcontent();
        }
        if (auto right = createMenuItem(kRight)) {
            item->m_rightitemcontent()->setCustomview(right);
            _rbtnItem = item->m_rightitemcontent();
        }
    }
    // The bar carries a single item and is added on top of the view's existing subviews.
    _navBar->setM_arItem({item});
    v->addSubview(_navBar);
}

std::shared_ptr<UIView> CViewBaseViewController::createBarButton(int type, int position) {
    std::shared_ptr<CCustomButtonEx> button;
    // Image buttons are square at kBarButtonHeight; text buttons are kBarTextButtonWidth wide and
    // take the skin's font and colour, or bold 13-point white.
    if (type == kBarImageButton) {
        button = CCustomButtonEx::customBtnWithType(kBarImageButton);
        button->setFrame(CGRectMake(0, 0, kBarButtonHeight, kBarButtonHeight));
    } else if (type == kBarTextButton) {
        button = CCustomButtonEx::customBtnWithType(kBarTextButton);
        button->setFrame(CGRectMake(0, 0, kBarTextButtonWidth, kBarButtonHeight));
        auto skin = CUIStyleSkinManager::getNavigationBarStyleSkin();
        UIButtonExtend::SetFont(*button, skin && skin->navBtnFont()
                                             ? skin->navBtnFont()
                                             : UIFont::boldSystemFontOfSize(13));
        UIButtonExtend::SetTitleColor(*button, skin && skin->navBtnTextColor()
                                                   ? skin->navBtnTextColor()
                                                   : UIColor::whiteColor());
        // Left text buttons get a 6-point left title inset and the left-hand backgrounds; every
        // other position uses the right-hand images.
        if (position == kLeft) {
            button->setTitleEdgeInsets(UIEdgeInsets{0, 6, 0, 0});
            setBarBackgrounds(*button, "barleftbtn_normal.png", "barleftbtn_press.png");
        } else {
            setBarBackgrounds(*button, "barrightbtn_normal.png", "barrightbtn_press.png");
        }
    } else {
        // Any other type yields null, which createMemuBar treats as no button on that side.
        return nullptr;
    }
    // The action holds only a weak pointer, so the button does not keep the screen alive and a tap
    // after the screen is gone is ignored.
    std::weak_ptr<CViewBaseViewController> weak = self();
    const bool left = position == kLeft;
    button->addTarget(this,
                      UIControlAction{left ? "barLeftBtnClick:" : "barRightBtnClick:",
                                      [weak, left](UIControl& sender, UIEvent*) {
                                          auto screen = weak.lock();
                                          if (!screen) return;
                                          if (left) {
                                              screen->barLeftBtnClick(&sender);
                                          } else {
                                              screen->barRightBtnClick(&sender);
                                          }
                                      }},
                      UIControlEventTouchUpInside);
    return button;
}

void CViewBaseViewController::createNavigationBar(const Value& centre, int leftBtnType,
                                                  int rightBtnType) {
    // The block captures this but runs only inside createMemuBar, once per side.
    createMemuBar(centre, [this, leftBtnType, rightBtnType](int position) {
        return createBarButton(position == kLeft ? leftBtnType : rightBtnType, position);
    });
}

void CViewBaseViewController::createNavigationBar(const Value& centre,
                                                  const std::string& leftBtnText,
                                                  const std::string& rightBtnText) {
    // An empty text asks for no button; a non-empty one asks for a text button, whose title is set
    // in the loop below.
    createNavigationBar(centre, leftBtnText.empty() ? CCustomButtonEx::kNoButton : kBarTextButton,
                        rightBtnText.empty() ? CCustomButtonEx::kNoButton : kBarTextButton);
    for (const auto& [content, text] :
         {std::pair{_lbtnItem, leftBtnText}, {_rbtnItem, rightBtnText}}) {
        // A side may have no content, or hold a view that is not a button; the title is then
        // skipped.
        auto* button = content ? dynamic_cast<UIButton*>(content->customview().get()) : nullptr;
        if (button) UIButtonExtend::SetTitle(*button, text);
    }
}

void CViewBaseViewController::createTitleBar(const Value& centre, int leftBtnType,
                                             int rightBtnType) {
    // A title bar is a navigation bar whose left button loses its title inset and takes the
    // right-hand backgrounds, so both sides look alike.
    createNavigationBar(centre, leftBtnType, rightBtnType);
    auto* left = _lbtnItem ? dynamic_cast<UIButton*>(_lbtnItem->customview().get()) : nullptr;
    // Nothing more to do when there is no left button or it is not a UIButton.
    if (!left) return;
    left->setTitleEdgeInsets(UIEdgeInsets{});
    setBarBackgrounds(*left, "barrightbtn_normal.png", "barrightbtn_press.png");
}

void CViewBaseViewController::createTitleBar(const Value& centre, const std::string& leftBtnText,
                                             const std::string& rightBtnText) {
    createTitleBar(centre, leftBtnText.empty() ? CCustomButtonEx::kNoButton : kBarTextButton,
                   rightBtnText.empty() ? CCustomButtonEx::kNoButton : kBarTextButton);
    // Titles are set after createTitleBar has restyled the left button, matching the navigation
    // bar overload above.
    for (const auto& [content, text] :
         {std::pair{_lbtnItem, leftBtnText}, {_rbtnItem, rightBtnText}}) {
        auto* button = content ? dynamic_cast<UIButton*>(content->customview().get()) : nullptr;
        if (button) UIButtonExtend::SetTitle(*button, text);
    }
}

void CViewBaseViewController::setNavigationBarTitle(const std::string& title) {
    // Without a bar or a top item the title change is ignored.
    if (!_navBar) return;
    auto item = _navBar->m_topitem();
    if (!item) return;
    const auto& centre = item->m_centeritemcontent();
    auto* label = dynamic_cast<UILabel*>(centre->customview().get());
    // An existing label keeps its place: the centre's width is set to the new text's measured
    // width before the text is replaced.
    if (label) {
        const CGSize size = NSStringExtend::stringSizeWithFont(
            title, UIFont::boldSystemFontOfSize(kBarTitleFontSize));
        centre->modifyCustomViewWidth(size.width);
        label->setText(title);
    } else {
        // No centre yet, or a centre view that cannot show a text: a title label takes it.
        centre->setCustomview(makeTitleLabel(title));
    }
    // Records the centre even when it was replaced with a new label.
    _centerItem = centre;
}

std::shared_ptr<UIBarButtonItem> CViewBaseViewController::createFlexibleLine() {
    // A flexible space for toolbars, with no target and an empty action.
    return std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FlexibleSpace, nullptr,
                                             UIBarButtonItem::Action{});
}

std::shared_ptr<UIBarButtonItem> CViewBaseViewController::createToolBarButtonCustomView(
    std::shared_ptr<UIView> view) {
    return std::make_shared<UIBarButtonItem>(std::move(view));
}

// --- Keyboard ---------------------------------------------------------------------------------

void CViewBaseViewController::addKeyboardObserver() {
    // Each handler captures this, so removeKeyboardObserver must run while the screen is still
    // alive.
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(
        this, [this](const Notification& n) { observerKeyboardWillShow(n); },
        UIKeyboardWillShowNotification);
    center.addObserver(
        this, [this](const Notification& n) { observerKeyboardDidShow(n); },
        UIKeyboardDidShowNotification);
    center.addObserver(
        this, [this](const Notification& n) { observerKeyboardWillHide(n); },
        UIKeyboardWillHideNotification);
    // The frame-change observer is registered only when the major system version is above 4;
    // removal applies the same check so the pair matches.
    if (observesFrameChanges()) {
        center.addObserver(
            this, [this](const Notification& n) { observerkeyboardFrameWillChange(n); },
            kKeyboardFrameWillChangeNotification);
    }
}

void CViewBaseViewController::removeKeyboardObserver() {
    auto& center = NotificationCenter::defaultCenter();
    center.removeObserver(this, UIKeyboardWillShowNotification);
    center.removeObserver(this, UIKeyboardDidShowNotification);
    center.removeObserver(this, UIKeyboardWillHideNotification);
    if (observesFrameChanges()) center.removeObserver(this, kKeyboardFrameWillChangeNotification);
}

void CViewBaseViewController::observerKeyboardWillShow(const Notification& notification) {
    // Each observer forwards to its keyboard handler and drops the boolean result.
    keyboardWillShow(notification);
}

void CViewBaseViewController::observerKeyboardDidShow(const Notification& notification) {
    keyboardDidShow(notification);
}

void CViewBaseViewController::observerKeyboardWillHide(const Notification& notification) {
    keyboardWillHide(notification);
}

void CViewBaseViewController::observerkeyboardFrameWillChange(const Notification& notification) {
    keyboardFrameWillChange(notification);
}

bool CViewBaseViewController::keyboardWillShow(const Notification& notification) {
    const CGRect end = frameOf(notification, UIKeyboardFrameEndUserInfoKey);
    // The extent is the end frame's height in portrait and its width in landscape.
    const float extent = static_cast<float>(isPortrait() ? end.size.height : end.size.width);
    // A show while already visible changes nothing here; if the extent differs, the same userInfo
    // is reposted as a frame change so keyboardFrameWillChange records it. For example, showing at
    // 252 while 216 is stored reposts and returns false.
    if (_bKbvisible) {
        if (extent != _nKboffSet) {
            NotificationCenter::defaultCenter().postNotificationName(
                kKeyboardFrameWillChangeNotification, {}, notification.userInfo);
        }
        return false;
    }
    // Only the first show stores the extent and returns true.
    _nKboffSet = extent;
    _bKbvisible = true;
    return true;
}

bool CViewBaseViewController::keyboardDidShow(const Notification& notification) {
    const CGRect end = frameOf(notification, UIKeyboardFrameEndUserInfoKey);
    const CGRect begin = frameOf(notification, UIKeyboardFrameBeginUserInfoKey);
    // True only when the keyboard moved along the axis for the orientation while its height stayed
    // the same: begin y 480, end y 264, both 216 high.
    const bool moved =
        isPortrait() ? end.origin.y != begin.origin.y : end.origin.x != begin.origin.x;
    return moved && end.size.height == begin.size.height;
}

bool CViewBaseViewController::keyboardWillHide(const Notification& /*notification*/) {
    // True only on the change from visible to hidden; the stored extent is kept.
    if (!_bKbvisible) return false;
    _bKbvisible = false;
    return true;
}

bool CViewBaseViewController::keyboardFrameWillChange(const Notification& notification) {
    const CGRect end = frameOf(notification, UIKeyboardFrameEndUserInfoKey);
    const CGRect begin = frameOf(notification, UIKeyboardFrameBeginUserInfoKey);
    const bool portrait = isPortrait();
    const float extent = static_cast<float>(portrait ? end.size.height : end.size.width);
    const float before = static_cast<float>(portrait ? begin.size.height : begin.size.width);
    // Compares the end extent with the begin extent, not with the stored one; an equal size leaves
    // _nKboffSet alone and returns false.
    if (extent == before) return false;
    _nKboffSet = extent;
    return true;
}

void CViewBaseViewController::closeKeyBoard() {
    // Does nothing when no responder is first.
    if (UIResponder* responder = UIResponder::currentFirstResponder())
        responder->resignFirstResponder();
}

// --- Progress panel ---------------------------------------------------------------------------

void CViewBaseViewController::onMainThread(std::function<void(CViewBaseViewController&)> work) {
    // On the main thread the work runs at once, before this call returns.
    if (isMainThread()) {
        work(*this);
        return;
    }
    auto me = self();
    if (!me) return;  // nothing would keep the screen alive until the work runs
    // The shared pointer captured here keeps the screen alive until the queued work runs.
    dispatchMainThread(false, [me, work = std::move(work)] { work(*me); });
}

void CViewBaseViewController::beginProgressViewPanel(const std::string& title,
                                                     std::function<void()> complete) {
    // Title and callback are copied into the work because it may run later on the main thread.
    onMainThread([title, complete = std::move(complete)](CViewBaseViewController& screen) {
        // Only the right button is disabled while the panel shows; progressViewPanelDidRemove
        // enables both again.
        if (screen._rbtnItem) screen._rbtnItem->setM_bEnable(false);
        screen._progressViewHelper->progressViewPanelHelperWithActivity(true, title, "",
                                                                        screen.self());
        // The callback runs on the main thread after the panel is started.
        if (complete) complete();
    });
}

void CViewBaseViewController::beginProgressViewPanel(const std::string& title) {
    beginProgressViewPanel(title, nullptr);
}

void CViewBaseViewController::beginProgressViewPanel() {
    beginProgressViewPanel(kDefaultProgressTitle);
}

void CViewBaseViewController::retainProgressViewPanel() {
    // Unlike begin and end, retain is forwarded directly on the calling thread.
    _progressViewHelper->retainProgressViewPanel();
}

void CViewBaseViewController::endProgressViewPanel(std::function<void()> complete) {
    onMainThread([complete = std::move(complete)](CViewBaseViewController& screen) {
        // The panel is released before the callback runs.
        screen._progressViewHelper->releaseProgressViewPanel();
        if (complete) complete();
    });
}

void CViewBaseViewController::endProgressViewPanel() {
    endProgressViewPanel(nullptr);
}

void CViewBaseViewController::setProgressViewPanelReleaseDelayTime(double seconds) {
    // Forwarded directly on the calling thread.
    _progressViewHelper->setDelayReleaseTime(seconds);
}

void CViewBaseViewController::setProgressViewPanelText(const std::string& text) {
    _progressViewHelper->setText(text);
}

std::shared_ptr<UIView> CViewBaseViewController::getProgressViewPanelParent(
    CProgressViewPanel& /*panel*/) {
    // The panel is placed in the screen's root view.
    return view();
}

CGRect CViewBaseViewController::getProgressViewPanelCoverRect(CProgressViewPanel& /*panel*/) {
    // The cover starts below the bar's bottom edge and is shortened by the bar's height: with a
    // bar at y 20, 44 high, in a 320x480 view it is y 64, height 436. Without a bar the zero rect
    // gives the full view.
    const CGRect bar = _navBar ? _navBar->frame() : CGRectZero;
    const CGRect f = view()->frame();
    return CGRectMake(0, CGRectGetMaxY(bar), f.size.width, f.size.height - bar.size.height);
}

void CViewBaseViewController::progressViewPanelDidRemove(CProgressViewPanel& /*panel*/) {
    // Enables the left button too, even though beginProgressViewPanel left it untouched.
    if (_lbtnItem) _lbtnItem->setM_bEnable(true);
    if (_rbtnItem) _rbtnItem->setM_bEnable(true);
}
