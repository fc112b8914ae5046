#pragma once
// The container of the form screens: opened by view id 103439421, it shows the form asked for
// in a first form screen (tag 108342100) and stacks further form screens as the user follows
// links and runs queries (each tagged one above its opener), goes back to any of them and
// closes itself when the user leaves the first one. The status bar shows whenever a form
// screen is pushed or the browser is left, and hides again only for a target screen that
// asks for it. The screen framework's movement hooks reach the form screen on top. A form
// screen of the browser's own making that finds no form (none stored and none fetched, say
// offline) goes back after its alert as its 返回 would, once no slide is running: the first one
// closes the browser, so the person is back where the tap came from.
//
// Main thread only.

#include <cstdint>
#include <memory>

#include "CAffairBrowserViewControllerDelegate.h"
#include "CGUID.h"
#include "CSwitchViewParamForRT.h"
#include "CViewBaseViewController.h"

class CRichTextViewController;

class CAffairBrowserViewController : public CViewBaseViewController {
public:
    explicit CAffairBrowserViewController(CGRect frame = CGRect{}, ParamPtr param = nullptr);
    std::string className() const override { return "CAffairBrowserViewController"; }

    // The container that created the browser (the main frame); not owned.
    std::shared_ptr<CViewBaseViewController> m_abvclparent() const { return m_parent.lock(); }
    void setM_abvclparent(const std::shared_ptr<CViewBaseViewController>& parent) {
        m_parent = parent;
    }
    std::weak_ptr<CAffairBrowserViewControllerDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CAffairBrowserViewControllerDelegate> delegate) {
        m_delegate = std::move(delegate);
    }

    // The first form screen, from the browser's own parameter.
    void viewDidLoad() override;
    // Pushes a new form screen tagged with the id; it slides in.
    void switchViewNext(int32_t vclId, const ParamPtr& param) override;
    // Back to the screen tagged with the id: the browser's own id closes the browser; the top
    // screen's tag reloads it in place; a lower tag slides back to it and drops everything
    // above it in one animation.
    void switchViewPrev(int32_t vclId, const ParamPtr& param) override;
    // The tag of the lowest child that has loaded the workflow (the zero GUID: the lowest
    // without a workflow); -1 when none.
    int32_t FindAffairDlg(const _GUID& workflowId);

    void viewControllerDidMoveRightToCenter() override;
    void viewControllerWillMoveCenterToRight() override;
    void viewControllerWillMoveCenterToLeft() override;
    void viewControllerDidTapReAppear() override;
    void viewControllerDidTapDisappear() override;

    // A form screen of the browser found no form to show: when it is the top screen of a
    // browser still shown, it goes back (ReturnPrevView) now, or once the slide running in
    // the browser or its container has ended.
    void formScreenFoundNoForm(const std::shared_ptr<CRichTextViewController>& screen);

protected:
    // A form screen of the browser's frame for the parameter; subclasses may make their own.
    virtual std::shared_ptr<CRichTextViewController> createFormScreen(const ParamPtr& param);

private:
    static void showStatusBarIfHidden();
    // After a slide has ended: the screen left waiting by formScreenFoundNoForm goes back.
    void afterSlide();
    bool sliding();

    std::weak_ptr<CViewBaseViewController> m_parent;
    std::weak_ptr<CAffairBrowserViewControllerDelegate> m_delegate;
    // The browser has begun to leave; nothing of it goes back any more.
    bool m_leaving = false;
    // A screen without a form that waits for the slide to end.
    std::weak_ptr<CRichTextViewController> m_noFormScreen;
};
