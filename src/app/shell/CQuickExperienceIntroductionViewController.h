/*
 * Declares the notes page of the demo sign-in and the interface through which it reports that the
 * confirm row was chosen. The page is both a screen and the delegate of its own group table. Its
 * delegate is held weakly: whoever sets it must keep it alive, and when it has expired the confirm
 * does nothing.
 */
#pragma once
// The notes page of the demo sign-in: what the demo account is for, and the row that enters
// the demo. "返回" goes back to the form, which keeps what was typed.

#include <memory>
#include <string>

#include "CGroupTableView.h"
#include "CViewBaseViewController.h"

class CQuickExperienceIntroductionViewController;

class CQuickExperienceIntroductionViewControllerDelegate {
public:
    virtual ~CQuickExperienceIntroductionViewControllerDelegate() = default;
    // Called when the single row is chosen, with the notes page itself, so the receiver can read
    // the page's switch parameter.
    virtual void quickExperienceIntroductionViewControllerConfirmBtnClicked(
        CQuickExperienceIntroductionViewController& notes) = 0;
};

class CQuickExperienceIntroductionViewController : public CViewBaseViewController,
                                                   public CGroupTableViewDelegate {
public:
    // The same string on every call, built once.
    static const std::string& notesText();

    CQuickExperienceIntroductionViewController(CGRect frame, ParamPtr param);
    std::string className() const override { return "CQuickExperienceIntroductionViewController"; }
    void viewDidLoad() override;
    void barLeftBtnClick(Object* sender) override;

    // Null until viewDidLoad has run.
    const std::shared_ptr<CGroupTableView>& groupTableView() const { return m_groupTableView; }
    const std::weak_ptr<CQuickExperienceIntroductionViewControllerDelegate>& delegate() const {
        return m_delegate;
    }
    // Stored weakly; the page never owns its delegate.
    void setDelegate(std::weak_ptr<CQuickExperienceIntroductionViewControllerDelegate> delegate) {
        m_delegate = std::move(delegate);
    }

    // --- CGroupTableViewDelegate
    int groupTableViewNumberOfRowsInGroup(CGroupTableView&, int) override { return 1; }
    std::shared_ptr<UIView> groupTableViewCellForRowAtIndexPath(
        CGroupTableView& table, const NSIndexPath& indexPath) override;
    void groupTableViewDidSelectRowAtIndexPath(CGroupTableView& table,
                                               const NSIndexPath& indexPath) override;
    std::shared_ptr<UIView> groupTableViewViewForHeaderInGroup(CGroupTableView& table,
                                                               int group) override;

private:
    std::shared_ptr<CGroupTableView> m_groupTableView;
    // Weak, so an expired delegate makes the confirm row do nothing.
    std::weak_ptr<CQuickExperienceIntroductionViewControllerDelegate> m_delegate;
};
