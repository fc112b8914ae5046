#pragma once
// The bar under a list page in batch mode: a cancel and a confirm button, centred as a pair,
// on the bar's patterned background. The buttons report to one delegate.

#include <memory>
#include <string>

#include "UIButton.h"
#include "UIView.h"

class CInfoCollectToolBarDelegate {
public:
    virtual ~CInfoCollectToolBarDelegate() = default;
    virtual void collectToolBarCancelBtnClecked() = 0;
    virtual void collectToolBarConfirmBtnClecked() = 0;
};

class CInfoCollectToolBar : public UIView {
public:
    static constexpr CGFloat kHeight = 36;
    static constexpr CGFloat kButtonWidth = 100;
    static constexpr CGFloat kButtonHeight = 30;
    static constexpr CGFloat kButtonTop = 3;
    // From the cancel button's left edge to the confirm button's.
    static constexpr CGFloat kButtonStep = 140;
    static constexpr CGFloat kTitleFontSize = 16;

    // As wide as the main screen and kHeight high.
    CInfoCollectToolBar(const std::string& cancelTitle, const std::string& confirmTitle);
    std::string className() const override { return "CInfoCollectToolBar"; }

    const std::shared_ptr<UIButton>& m_cancelBtn() const { return _cancelBtn; }
    const std::shared_ptr<UIButton>& m_confirmBtn() const { return _confirmBtn; }
    std::shared_ptr<CInfoCollectToolBarDelegate> m_delegate() const { return _delegate.lock(); }
    void setM_delegate(std::weak_ptr<CInfoCollectToolBarDelegate> delegate) {
        _delegate = std::move(delegate);
    }

    void cancelBtnClecked();
    void confirmBtnClecked();
    // The pair stays centred: cancel at (width - 240) / 2, confirm kButtonStep to its right.
    void layoutSubviews() override;

private:
    std::shared_ptr<UIButton> makeButton(const std::string& title, const char* actionName,
                                         void (CInfoCollectToolBar::*action)());

    std::shared_ptr<UIButton> _cancelBtn;
    std::shared_ptr<UIButton> _confirmBtn;
    std::weak_ptr<CInfoCollectToolBarDelegate> _delegate;
};
