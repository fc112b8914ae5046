#pragma once
// The container of the demo sign-in that the login screen presents: it slides between the
// form (type 1, view tag 1) and the notes page (type 2, view tag 2). Going back with 0
// closes the whole sign-in; confirming on the notes page hands the registration object to
// the delegate and closes.

#include <memory>
#include <string>

#include "CQuickExperienceIntroductionViewController.h"
#include "CRegisterObj.h"
#include "CViewBaseViewController.h"

class CQuickExperienceNavController;
class CQuickExperienceViewController;

class CQuickExperienceNavControllerDelegate {
public:
    virtual ~CQuickExperienceNavControllerDelegate() = default;
    virtual void quickExperienceNavControllerLoginWithRegisterObj(
        CQuickExperienceNavController& controller, std::shared_ptr<CRegisterObj> registerObj) = 0;
};

class CQuickExperienceNavController : public CViewBaseViewController,
                                      public CQuickExperienceIntroductionViewControllerDelegate {
public:
    static constexpr int32_t kForm = 1;
    static constexpr int32_t kNotes = 2;
    static constexpr const char* kRegisterObjKey = "registerObj";

    CQuickExperienceNavController(CGRect frame, ParamPtr param);
    std::string className() const override { return "CQuickExperienceNavController"; }
    void viewDidLoad() override;

    void switchViewNext(int32_t type, const ParamPtr& param) override;
    void switchViewPrev(int32_t tag, const ParamPtr& param) override;

    void quickExperienceIntroductionViewControllerConfirmBtnClicked(
        CQuickExperienceIntroductionViewController& notes) override;

    std::shared_ptr<CQuickExperienceViewController> curQuickExperienceVc() const {
        return m_curQuickExperienceVc.lock();
    }
    const std::weak_ptr<CQuickExperienceNavControllerDelegate>& delegate() const {
        return m_delegate;
    }
    void setDelegate(std::weak_ptr<CQuickExperienceNavControllerDelegate> delegate) {
        m_delegate = std::move(delegate);
    }

private:
    void close();

    std::weak_ptr<CQuickExperienceViewController> m_curQuickExperienceVc;
    std::weak_ptr<CQuickExperienceNavControllerDelegate> m_delegate;
};
