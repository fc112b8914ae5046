#pragma once
// A narrow window over the right end of the status bar that shows a short text (or any
// view) above everything else and reports taps on the text to its delegate.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CStaticTextLabel.h"
#include "UIWindow.h"

class CCustomStatusBar;

enum class CCustomStatusBarDelegateOp { Click };

class CCustomStatusBarDelegate : public OptionalMethods<CCustomStatusBarDelegateOp> {
public:
    virtual void customStatusBarClick(CCustomStatusBar& /*bar*/) {}
};

class CCustomStatusBar : public UIWindow, public CStaticTextLabelDelegate {
public:
    static constexpr CGFloat kWidth = 117;
    // How far the window's left edge sits from the status bar's right end.
    static constexpr CGFloat kInset = 120;

    // 117 wide over the status bar's right end (3 points short of it), one level above
    // the status bar, black, shown. On system 7 and later, when the navigation bar behind
    // it has a background view (navigationBarBackground), the window shows the part of that
    // background under it instead of black. Use make(): the label reports taps to the bar
    // through a weak reference.
    CCustomStatusBar();

    // The background view of the navigation bar behind the window: the bar of the main
    // container's top screen, else the first bar among that screen's child screens (depth
    // first); none without a main container, a top screen or a bar.
    static std::shared_ptr<UIView> navigationBarBackground();
    // The part of the view's rendering under the frame (in the view's space), as a
    // pattern colour; none when the view renders nothing.
    static std::shared_ptr<UIColor> patternUnderFrame(UIView& view, CGRect frame);
    static std::shared_ptr<CCustomStatusBar> make();
    std::string className() const override { return "CCustomStatusBar"; }

    // Each setter makes the label first when there is none.
    void setText(const std::string& text);
    void setTextColor(std::shared_ptr<UIColor> color);
    void setTextFont(std::shared_ptr<UIFont> font);
    // Does nothing.
    void setText(const std::string& /*text*/, bool /*animated*/) {}
    std::string szText() const;
    std::shared_ptr<UIFont> textFont() const;
    // Replaces the label by the view, over the whole bar.
    void setCustomView(std::shared_ptr<UIView> view);
    const std::shared_ptr<UIView>& customView() const { return m_customView; }
    const std::shared_ptr<CStaticTextLabel>& textlabel() const { return m_textlabel; }

    std::weak_ptr<CCustomStatusBarDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CCustomStatusBarDelegate> delegate) {
        m_delegate = std::move(delegate);
    }

    void staticTextLabelClick(CStaticTextLabel& label) override;

private:
    CStaticTextLabel& label();

    std::shared_ptr<CStaticTextLabel> m_textlabel;
    std::shared_ptr<UIView> m_customView;
    std::weak_ptr<CCustomStatusBarDelegate> m_delegate;
};
