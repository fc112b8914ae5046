/*
 * Builds a narrow window over the status bar's right end that shows a label, made on first use, or
 * a custom view, and passes label taps on to a weakly held delegate. On system 7 and later its
 * background is cut from the rendering of the navigation bar background behind it; otherwise it
 * stays black.
 */
#include "CCustomStatusBar.h"

#include <cstdlib>
#include <utility>

#include "CCustomNavigationBar.h"
#include "CGContext.h"
#include "CMoveSwitchNavigationViewController.h"
#include "Snapshot.h"
#include "UIApplication.h"
#include "UIDevice.h"
#include "UIGraphics.h"
#include "UIImage.h"
#include "UIScreen.h"

namespace {

bool systemSevenOrLater() {
    // atoi reads the leading integer of the version: "7.1" gives 7 and "10.0" gives 10, while a
    // string that starts with no digit gives 0 and counts as older.
    return std::atoi(UIDevice::currentDevice()->systemVersion().c_str()) >= 7;
}

}  // namespace

std::shared_ptr<UIView> CCustomStatusBar::navigationBarBackground() {
    const auto main = CMainBaseViewController::mainBaseViewController();
    const auto top = main ? main->getTopViewController() : nullptr;
    if (!top) return nullptr;
    std::shared_ptr<CCustomNavigationBar> bar = top->navBar();
    if (!bar) {
        // The flag check keeps the first bar the walk finds and ignores any later ones.
        top->enumFindKindOfViewController(&CVclClass::of<CViewBaseViewController>(),
                                          [&bar](const CViewBaseViewController::Ptr& screen) {
                                              if (!bar) bar = screen->navBar();
                                          });
    }
    return bar ? bar->m_backgroundview() : nullptr;
}

std::shared_ptr<UIColor> CCustomStatusBar::patternUnderFrame(UIView& view, CGRect frame) {
    const double scale = UIScreen::mainScreen()->scale();
    // The whole layer is rendered first; the empty-frame test comes after, so an empty frame still
    // costs one rendering.
    CGImageRef whole = Snapshot::renderLayer(*view.layer(), scale);
    if (!whole || CGRectIsEmpty(frame)) return nullptr;
    const CGSize size = view.bounds().size;
    UIGraphicsBeginImageContextWithOptions(frame.size, false, scale);
    UIGraphicsGetCurrentContext()->drawImageUpright(
        CGRectMake(-frame.origin.x, -frame.origin.y, size.width, size.height), *whole);
    auto part = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return part ? UIColor::colorWithPatternImage(part) : nullptr;
}

CCustomStatusBar::CCustomStatusBar() : UIWindow(CGRect{}) {
    CStaticTextLabelDelegate::setResponds({CStaticTextLabelDelegateOp::Click});
    auto app = UIApplication::sharedApplication();
    CGRect bar = app->statusBarFrame();
    // In landscape the reported frame's sides are the other way round, so they are swapped back
    // before the width is used.
    if (UIInterfaceOrientationIsLandscape(app->statusBarOrientation())) {
        std::swap(bar.size.width, bar.size.height);
    }
    // For a 320-wide bar, x is 320 - 120 = 200, and the window spans 200 to 317.
    setFrame(CGRectMake(bar.size.width - kInset, bar.origin.y, kWidth, bar.size.height));
    setWindowLevel(UIWindowLevelStatusBar + 1);
    setBackgroundColor(UIColor::blackColor());
    if (!systemSevenOrLater()) return;
    if (auto background = navigationBarBackground()) {
        // The window's own frame is used as the area of the background view to cut.
        if (auto pattern = patternUnderFrame(*background, frame())) setBackgroundColor(pattern);
    }
}

std::shared_ptr<CCustomStatusBar> CCustomStatusBar::make() {
    auto bar = std::make_shared<CCustomStatusBar>();
    bar->setHidden(false);
    return bar;
}

CStaticTextLabel& CCustomStatusBar::label() {
    if (!m_textlabel) {
        m_textlabel = std::make_shared<CStaticTextLabel>(bounds());
        // shared_from_this needs the bar to be owned by a shared pointer already, which is why the
        // label is made here and not in the constructor.
        m_textlabel->setDelegate(std::static_pointer_cast<CCustomStatusBar>(shared_from_this()));
        m_textlabel->setFont(UIFont::systemFontOfSize(12));
        // Dark text only on system 7 and later with the default status bar style; otherwise white.
        const bool darkText =
            systemSevenOrLater() &&
            UIApplication::sharedApplication()->statusBarStyle() == UIStatusBarStyle::Default;
        m_textlabel->setTextColor(darkText ? UIColor::blackColor() : UIColor::whiteColor());
        m_textlabel->setBackgroundColor(UIColor::clearColor());
        m_textlabel->setTextAlignment(NSTextAlignment::Right);
        m_textlabel->setLineBreakMode(LineBreakMode::TruncatingTail);
        // A flexible left margin keeps the label against the right edge when the window's width
        // changes.
        m_textlabel->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
        addSubview(m_textlabel);
    }
    return *m_textlabel;
}

void CCustomStatusBar::setText(const std::string& text) {
    label().setText(text);
}

void CCustomStatusBar::setTextColor(std::shared_ptr<UIColor> color) {
    label().setTextColor(std::move(color));
}

void CCustomStatusBar::setTextFont(std::shared_ptr<UIFont> font) {
    label().setFont(std::move(font));
}

std::string CCustomStatusBar::szText() const {
    // Reading never makes the label: with none, the text is empty.
    return m_textlabel ? m_textlabel->text() : std::string();
}

std::shared_ptr<UIFont> CCustomStatusBar::textFont() const {
    return m_textlabel ? m_textlabel->font() : nullptr;
}

void CCustomStatusBar::setCustomView(std::shared_ptr<UIView> view) {
    // A later text setter makes a new label, added above the custom view.
    if (m_textlabel) {
        m_textlabel->removeFromSuperview();
        m_textlabel.reset();
    }
    m_customView = std::move(view);
    if (m_customView) {
        addSubview(m_customView);
        m_customView->setFrame(bounds());
    }
}

void CCustomStatusBar::staticTextLabelClick(CStaticTextLabel& /*label*/) {
    sendOptional(m_delegate, CCustomStatusBarDelegateOp::Click,
                 [&](CCustomStatusBarDelegate& d) { d.customStatusBarClick(*this); });
}
