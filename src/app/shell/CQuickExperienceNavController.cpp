/*
 * Implements the demo sign-in container. viewDidLoad pushes the form; switchViewNext builds the
 * form or the notes page, tags its view with the type and slides it in; switchViewPrev slides back
 * and, once the animation ends, removes the screens from the tagged one to the end. The notes
 * confirm forwards the registration object to the delegate and then dismisses the whole container.
 */
#include "CQuickExperienceNavController.h"

#include "CQuickExperienceViewController.h"

CQuickExperienceNavController::CQuickExperienceNavController(CGRect frame, ParamPtr param)
    : CViewBaseViewController(frame, std::move(param)) {}

void CQuickExperienceNavController::viewDidLoad() {
    CViewBaseViewController::viewDidLoad();
    // The form is the first screen, pushed as soon as the view loads and given no parameter.
    switchViewNext(kForm, nullptr);
}

void CQuickExperienceNavController::switchViewNext(int32_t type, const ParamPtr& param) {
    const CGRect bounds = view()->bounds();
    std::shared_ptr<CViewBaseViewController> screen;
    if (type == kForm) {
        auto form = std::make_shared<CQuickExperienceViewController>(bounds, param);
        // Only a weak reference is kept; the child list added below owns the form.
        m_curQuickExperienceVc = form;
        screen = form;
    } else if (type == kNotes) {
        auto notes = std::make_shared<CQuickExperienceIntroductionViewController>(bounds, param);
        // The container becomes the notes page's delegate, so its confirm row reaches
        // quickExperienceIntroductionViewControllerConfirmBtnClicked below.
        notes->setDelegate(std::weak_ptr<CQuickExperienceIntroductionViewControllerDelegate>(
            std::static_pointer_cast<CQuickExperienceNavController>(self())));
        screen = notes;
    } else {
        // Any other type makes no screen and shows nothing.
        return;
    }
    // The tag equals the type, which is what the tag lookup in switchViewPrev matches against.
    screen->view()->setTag(type);
    addViewController(screen);
    animationShowViewController(VclSwitchAnimationNext, {}, {});
}

void CQuickExperienceNavController::switchViewPrev(int32_t tag, const ParamPtr&) {
    // Tag 0 is the close request, the one the form's back button sends.
    if (tag == 0) {
        close();
        return;
    }
    // A tag that no child view carries is ignored, with no animation.
    if (findViewIndexWithTag(tag) == kNotFound) return;
    std::weak_ptr<CQuickExperienceNavController> weak =
        std::static_pointer_cast<CQuickExperienceNavController>(self());
    // Removal waits for the completion, so the screens stay in place while sliding; the weak
    // capture lets a dismissed container go without the callback touching it.
    animationShowViewController(VclSwitchAnimationPrev, {}, [weak, tag](const auto&) {
        if (auto me = weak.lock()) me->removeViewControllerToEndFromViewTag(tag);
    });
}

void CQuickExperienceNavController::quickExperienceIntroductionViewControllerConfirmBtnClicked(
    CQuickExperienceIntroductionViewController& notes) {
    std::shared_ptr<CRegisterObj> registerObj;
    // Without a parameter, or without a registration object under the key, registerObj stays null
    // and the delegate is still called with null.
    if (const auto& list = notes.qdParam()) {
        const Value value = list->getValueForKey(Value(kRegisterObjKey));
        registerObj = std::dynamic_pointer_cast<CRegisterObj>(value.object());
    }
    // Held across the dismissal: the delegate may start the login at once.
    auto keep = self();
    if (auto delegate = m_delegate.lock())
        delegate->quickExperienceNavControllerLoginWithRegisterObj(*this, registerObj);
    // The close happens after the delegate call, so the delegate sees the container before
    // dismissal starts.
    close();
}

void CQuickExperienceNavController::close() {
    // The presenter does the dismissing when there is one; otherwise the container dismisses
    // itself.
    UIViewController* presenter = presentingViewController();
    if (presenter)
        presenter->dismissViewControllerAnimated(true);
    else
        dismissViewControllerAnimated(true);
}
