#pragma once
// The system-message screen (view id 200000): one message of the enterprise (parameter key
// "1") and the action it asks for: refreshing the form catalogue (types 50 and 53), opening
// the offline data-source update (52) or the topic package (54).

#include <memory>
#include <string>

#include "CBusinessMessageManager.h"
#include "CMessageInstanceObj.h"
#include "CViewBaseViewController.h"
#include "UILabel.h"

class CSystemBrowserViewController : public CViewBaseViewController {
public:
    static constexpr int32_t kViewId = 200000;

    CSystemBrowserViewController(CGRect frame, ParamPtr param);
    std::string className() const override { return "CSystemBrowserViewController"; }
    void viewDidLoad() override;
    void barRightBtnClick(Object* sender) override;
    void barLeftBtnClick(Object* sender) override;
    void touchProgressViewPanel(CProgressViewPanel& panel) override;

    // The page's body text and the right button's title (empty for none) of a message.
    static std::string bodyTextForMessage(const CMessageInstanceObj& mi,
                                          const std::string& enterpriseName);
    static std::string rightButtonForMessage(const CMessageInstanceObj& mi);
    // The view id the message's action opens; 0 for none (the catalogue refresh is not a
    // screen).
    static int32_t actionViewIdForMessage(const CMessageInstanceObj& mi);

    // On the shared operation queue: refreshes the catalogue of the message's enterprise
    // behind the progress panel and shows the result. The screen is reached only on the main
    // thread; when it has gone by then, nothing is shown.
    static void RefreshAffairsListOnThread(
        const std::weak_ptr<CSystemBrowserViewController>& screen);
    // What the catalogue refresh tells the user: nothing for 30005, the server's message as
    // an error for 20001, "刷新成功！" as information for 1, else the time-out error.
    static void showRefreshResult(int32_t result, const std::string& serverMessage);
    const std::shared_ptr<CMessageInstanceObj>& mi() const { return m_mi; }
    const std::shared_ptr<UILabel>& bodyLabel() const { return m_bodyLabel; }

private:
    std::shared_ptr<CMessageInstanceObj> m_mi;
    std::shared_ptr<CBusinessMessageManager> m_bm;
    std::shared_ptr<UILabel> m_bodyLabel;
};
