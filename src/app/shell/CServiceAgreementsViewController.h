#pragma once
// The trial agreement of the service, shown read-only; presented modally by the trial
// application, "返回" dismisses it.

#include <memory>
#include <string>

#include "CViewBaseViewController.h"
#include "UITextView.h"

class CServiceAgreementsViewController : public CViewBaseViewController {
public:
    static const std::string& agreementText();

    CServiceAgreementsViewController(CGRect frame, ParamPtr param);
    std::string className() const override { return "CServiceAgreementsViewController"; }
    void viewDidLoad() override;
    void barLeftBtnClick(Object* sender) override;

    const std::shared_ptr<UITextView>& textView() const { return m_textView; }

private:
    std::shared_ptr<UITextView> m_textView;
};
