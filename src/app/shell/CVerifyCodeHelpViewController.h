#pragma once
// The help page about verification codes that do not arrive: a fixed text and a button that
// dials the support hotline of "uicfg.plist". Presented modally by the code forms; "返回"
// dismisses it.

#include <memory>
#include <string>

#include "CViewBaseViewController.h"
#include "UIButton.h"
#include "UILabel.h"
#include "UIScrollView.h"

class CVerifyCodeHelpViewController : public CViewBaseViewController {
public:
    static const std::string& helpText();

    CVerifyCodeHelpViewController(CGRect frame, ParamPtr param);
    std::string className() const override { return "CVerifyCodeHelpViewController"; }
    void viewDidLoad() override;
    void barLeftBtnClick(Object* sender) override;

    // The number shown and dialled.
    static std::string hotlineNumber();
    // Dials the hotline.
    void callHotline();

    const std::shared_ptr<UIScrollView>& scrollView() const { return m_scrollView; }
    const std::shared_ptr<UILabel>& helpLabel() const { return m_helpLabel; }
    const std::shared_ptr<UIButton>& hotlineButton() const { return m_hotlineButton; }

private:
    std::shared_ptr<UIScrollView> m_scrollView;
    std::shared_ptr<UILabel> m_helpLabel;
    std::shared_ptr<UIButton> m_hotlineButton;
};
